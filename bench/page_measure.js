// What the page benchmarks run inside the page, the same in headless Chromium
// (page_bench.js) and in the program's own window (window_paint_bench): a
// script evaluated in the page once it has loaded, which defines
// window.kestrovaMeasure.
//
// untilPainted(selector, drawn) clicks the element `selector` and waits, frame
// by frame, until `drawn` holds and the page is no longer busy, and then, in
// the program's window, until the window has drawn that frame on the screen
// (its "frame" message handler answers then; the page's own paint reaches the
// screen a frame later). `drawn` is {name}: the status bar shows that
// schedule; {gone: selector}: the element is gone; or {pressed: selector}: the
// element is pressed. It resolves with {ms, lastPiece, painted}: the
// milliseconds from the click to the frame that showed it on the screen (null
// when it never did), and on the wall clock (Date.now()) when the reply's last
// piece reached the page (null for a reply that came whole) and when the wait
// ended.
//
// targets() gives the selectors of the first question's "No" and of the
// second date's "Day off?", each null when the page shows none.
window.kestrovaMeasure = {
  async untilPainted(selector, drawn) {
    const frame = () =>
      new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const holds = () => {
      if (document.body.hasAttribute("data-busy")) return false;
      if (drawn.name) return document.getElementById("source-name").textContent === drawn.name;
      if (drawn.gone) return document.querySelector(drawn.gone) === null;
      if (drawn.pressed)
        return document.querySelector(drawn.pressed)?.getAttribute("aria-pressed") === "true";
      return false;
    };
    const piece = window.kestrovaPiece;
    let lastPiece = null;
    window.kestrovaPiece = (key, text, end) => {
      lastPiece = Date.now();
      piece(key, text, end);
    };
    try {
      const start = performance.now();
      document.querySelector(selector).click();
      const deadline = start + 120000;
      do await frame();
      while (!holds() && performance.now() < deadline);
      if (!holds()) return { ms: null, lastPiece, painted: Date.now() };
      await window.webkit?.messageHandlers?.frame?.postMessage(null);
      return { ms: performance.now() - start, lastPiece, painted: Date.now() };
    } finally {
      window.kestrovaPiece = piece;
    }
  },

  targets() {
    const byKey = (node) =>
      node ? `[data-key="${node.dataset.key.replaceAll('"', '\\"')}"]` : null;
    const card = document.querySelector("[data-question]");
    const no = card && [...card.querySelectorAll("button")].find((b) => b.textContent === "No");
    return { answer: byKey(no), dayoff: byKey(document.querySelectorAll("#grid-body .dayoff")[1]) };
  },
};
