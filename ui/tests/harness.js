// Runs the real page in headless Chromium as the desktop window shows it: the
// three files of ui/ served from one origin with the program's content
// policy, a stand-in for WebKit's message handler that hands each command to
// a backend, and events dispatched the way the shell dispatches them.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "..", "..");

export const ORIGIN = "https://app.kestrova.test";

// The page files as the shell serves them.
const PAGE_FILES = {
  "/": ["index.html", "text/html"],
  "/index.html": ["index.html", "text/html"],
  "/assets/app.js": ["app.js", "text/javascript"],
  "/assets/style.css": ["style.css", "text/css"],
};

// The content policy the shell sends, read from its configuration so the two
// cannot drift apart.
function contentPolicy() {
  const config = fs.readFileSync(path.join(repoRoot, "app", "page", "config.h"), "utf8");
  const match = /kContentPolicy\s*=\s*((?:"[^"]*"\s*)+);/.exec(config);
  if (!match) throw new Error("kContentPolicy not found in the page's configuration");
  return [...match[1].matchAll(/"([^"]*)"/g)].map((m) => m[1]).join("");
}

// Chromium as the machine has it, with nothing that reaches the network.
const BROWSER_FLAGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--host-resolver-rules=MAP * ~NOTFOUND",
];

export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kestrova-page-test-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.KESTROVA_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: BROWSER_FLAGS,
    viewport: { width: 1280, height: 800 },
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Stands in for window.webkit.messageHandlers.invoke: the message and the
// reply cross as JSON, as they do through WebKit, and an error reply rejects
// with an Error whose message is the text.
const SHIM = `(() => {
  const send = window.__kestrovaCommand;
  window.webkit = { messageHandlers: { invoke: { postMessage(message) {
    // Counts answered calls, so a test can wait until the page has handled
    // every reply.
    const settled = () => { window.__kestrovaSettled = (window.__kestrovaSettled ?? 0) + 1; };
    return send(JSON.stringify(message)).then((reply) => {
      settled();
      if (!reply.ok) throw new Error(reply.error);
      return JSON.parse(reply.json);
    });
  } } } };
})();`;

// The page's local clock stands here; its timers fire only when a test moves
// the clock on.
export const PAGE_TIME = new Date(2026, 9, 10, 9, 0, 0);

// Opens the page on `backend` (anything with call(cmd, args) → {ok, value} or
// {ok: false, error}, and an eventSink). Resolves once the first report is
// drawn. `t.close()` fails the test on any console error, unless allowed.
// With `realClock` the page keeps the browser's own clock (and the real time
// stamps of input events) instead of the test's; the test's clock, once
// installed, holds for every page of the browser, so such a page needs a
// browser whose pages never installed it. `pageDir` serves the page's
// files from another folder than ui/ (a benchmark's earlier version).
export async function openPage(
  browser,
  backend,
  {
    colorScheme = "light",
    viewport,
    wait = true,
    realClock = false,
    pageDir = path.join(repoRoot, "ui"),
  } = {},
) {
  const page = await browser.context.newPage();
  if (viewport) await page.setViewportSize(viewport);
  await page.emulateMedia({ colorScheme });
  const consoleErrors = [];
  const foreignRequests = [];
  page.on("console", (message) => {
    if (message.type() === "error") consoleErrors.push(message.text());
  });
  page.on("pageerror", (error) => consoleErrors.push(error.message));

  const policy = contentPolicy();
  await page.route("**/*", (route) => {
    const url = new URL(route.request().url());
    const file = url.origin === ORIGIN ? PAGE_FILES[url.pathname] : undefined;
    if (!file) {
      foreignRequests.push(url.href);
      return route.abort("blockedbyclient");
    }
    return route.fulfill({
      status: 200,
      headers: { "Content-Type": `${file[1]}; charset=utf-8`, "Content-Security-Policy": policy },
      body: fs.readFileSync(path.join(pageDir, file[0])),
    });
  });
  await page.exposeFunction("__kestrovaCommand", async (text) => {
    const message = JSON.parse(text);
    const isObject = message !== null && typeof message === "object";
    const cmd = isObject && typeof message.cmd === "string" ? message.cmd : "";
    const args =
      isObject && message.args !== undefined && message.args !== null ? message.args : {};
    const reply = await backend.call(cmd, args);
    return reply.ok
      ? { ok: true, json: JSON.stringify(reply.value) }
      : { ok: false, error: reply.error };
  });
  await page.addInitScript(SHIM);
  // Resolves once the page's handlers have run.
  backend.eventSink = (name, payload) =>
    page
      .evaluate(
        ([eventName, json]) =>
          window.dispatchEvent(
            new CustomEvent("kestrova-event", {
              detail: { name: eventName, payload: JSON.parse(json) },
            }),
          ),
        [name, JSON.stringify(payload)],
      )
      .catch(() => {});
  // The installed clock runs until paused, and pausing only moves forward: start
  // it a minute early so that the pause lands on PAGE_TIME exactly.
  if (!realClock) {
    await page.clock.install({ time: new Date(PAGE_TIME.getTime() - 60000) });
    await page.clock.pauseAt(PAGE_TIME);
  }
  await page.goto(`${ORIGIN}/index.html`);

  const t = {
    page,
    backend,
    consoleErrors,
    foreignRequests,
    allowConsoleErrors: false,
    // Polls `probe`, run in the page with `arg`, until it returns something
    // truthy, and resolves with that once the redraw it saw counts as shown:
    // the page drops input on its panels until then, as a person could not
    // yet have seen what the press lands on.
    async until(what, probe, arg) {
      const value = await poll(what, () => page.evaluate(probe, arg));
      await page.evaluate(SHOWN);
      return value;
    },
    // The same with `probe` run here, for the backend's record.
    untilNode(what, probe) {
      return poll(what, async () => probe());
    },
    // Waits until every command that reached the backend has been answered
    // and the page has handled the answer.
    async idle() {
      await poll("the page to handle every reply", async () => {
        const settled = await page.evaluate(() => window.__kestrovaSettled ?? 0);
        return settled === backend.calls.length;
      });
      await page.evaluate(SHOWN);
    },
    // The element's text as drawn. A block the engine may leave unlaid while
    // off screen (content-visibility: auto) reads as empty until a frame after
    // it was inserted, so an empty reading of an element that holds text is
    // taken again, for at most a second.
    async text(selector) {
      const element = page.locator(selector).first();
      for (let tries = 0; ; ++tries) {
        const [drawn, held] = await element.evaluate((e) => [e.innerText, e.textContent.trim()]);
        if (drawn !== "" || held === "" || tries === 50) return drawn;
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    },
    emit: (name, payload) => backend.emit(name, payload),
    async close() {
      await page.close();
      if (!t.allowConsoleErrors && consoleErrors.length > 0) {
        throw new Error(`console errors:\n${consoleErrors.join("\n")}`);
      }
      if (foreignRequests.length > 0)
        throw new Error(`requests outside the page:\n${foreignRequests.join("\n")}`);
    },
  };
  if (wait) {
    await t.until(
      "the first report",
      () => document.getElementById("source-name").textContent !== "",
    );
  }
  return t;
}

// Waits without a clock of the page's: a bounded wait for something that must
// happen, never a measure of how long it takes. The bound is generous because
// the tests share the machine with the rest of the test run.
const POLL_LIMIT_MS = 30000;

// Resolves after the page's next rendering step and two tasks after it: a
// redraw the page made before the call is then laid out, and the page has
// taken it as shown (it waits for its layout, then a task; a browser without
// the window's frame handler answers at once). Timers and animation frames
// are held by the test's clock; a resize observer's first report and the
// messages the window posts to itself, as the page's own tasks are, are not.
const SHOWN = () =>
  new Promise((resolve) => {
    const task = (then) => {
      const mark = "harness-task";
      const heard = (event) => {
        if (event.source !== window || event.data !== mark) return;
        window.removeEventListener("message", heard);
        then();
      };
      window.addEventListener("message", heard);
      window.postMessage(mark, "*");
    };
    const observer = new ResizeObserver(() => {
      observer.disconnect();
      task(() => task(resolve));
    });
    observer.observe(document.body);
  });

async function poll(what, probe) {
  const deadline = Date.now() + POLL_LIMIT_MS;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

export function outputFolder() {
  const folder = process.env.KESTROVA_PAGE_TEST_OUT ?? path.join(repoRoot, "build", "page-tests");
  fs.mkdirSync(folder, { recursive: true });
  return folder;
}
