// Kestrova's page script. The desktop shell carries commands and events:
// invoke() posts {cmd, args} to the "invoke" message handler and resolves with
// the command's JSON reply (or rejects with its error text); events arrive as
// a "kestrova-event" on the window with {name, payload}.

export function invoke(cmd, args = {}) {
  return window.webkit.messageHandlers.invoke.postMessage({ cmd, args });
}

export function listen(name, handler) {
  window.addEventListener("kestrova-event", (event) => {
    if (event.detail && event.detail.name === name) handler(event.detail.payload);
  });
}

const state = { mode: null };

async function load() {
  document.title = "Kestrova";
  document.getElementById("brand-from").textContent = "a free tool from Veltrane";
  state.mode = await invoke("app_mode");
}

load();
