// Kestrova's page script. The desktop shell carries commands and events:
// invoke() posts {cmd, args} to the "invoke" message handler and resolves with
// the command's JSON reply (or rejects with its error text); events arrive as
// a "kestrova-event" on the window with {name, payload}.
//
// The page computes nothing of the check: it sends one command per user
// action and redraws every region from the report it accepts. Every text that
// comes from a schedule is put on the page as text, never as markup.

// A long reply or event payload (the report of a long schedule) comes as
// pieces of its JSON text, each one call of window.kestrovaPiece(key, text,
// end): end is "" while more are to come, "last" for the last one and "drop"
// when the text was given up. The reply is then {$pieces: key}; an event's
// script takes its pieces itself with window.kestrovaTakePieces(key).
const pieces = new Map();

function pieceEntry(key) {
  let entry = pieces.get(key);
  if (!entry) {
    entry = { parts: [], end: "", wake: null };
    pieces.set(key, entry);
  }
  return entry;
}

// The text of the pieces under `key`: "" unless they all came.
function takePieces(key) {
  const entry = pieces.get(key);
  pieces.delete(key);
  return entry && entry.end === "last" ? entry.parts.join("") : "";
}

window.kestrovaPiece = (key, text, end) => {
  const entry = pieceEntry(key);
  entry.parts.push(text);
  entry.end = end;
  if (end === "drop") pieces.delete(key);
  if (end && entry.wake) entry.wake();
};
window.kestrovaTakePieces = takePieces;

// The joined text once the last piece is in; the shell sends the pieces
// before the reply, but the page does not count on their order.
function joinedPieces(key) {
  return new Promise((resolve) => {
    const entry = pieceEntry(key);
    const finish = () => resolve(takePieces(key));
    if (entry.end) finish();
    else entry.wake = finish;
  });
}

export async function invoke(cmd, args = {}) {
  const reply = await window.webkit.messageHandlers.invoke.postMessage({ cmd, args });
  if (reply !== null && typeof reply === "object" && typeof reply.$pieces === "string") {
    return JSON.parse(await joinedPieces(reply.$pieces));
  }
  return reply;
}

export function listen(name, handler) {
  window.addEventListener("kestrova-event", (event) => {
    if (event.detail && event.detail.name === name) handler(event.detail.payload);
  });
}

// ---------------------------------------------------------------------------
// Script errors go to the backend's log (and fail a self-test). The reporter
// must never feed itself: with the command channel down its own call fails,
// so it swallows that failure and sends each message at most once.

const reportedErrors = new Set();

function reportPageError(message) {
  if (reportedErrors.has(message)) return;
  reportedErrors.add(message);
  try {
    Promise.resolve(invoke("page_error", { message })).catch(() => {});
  } catch {
    // No command channel at all; there is nowhere else to report to.
  }
}

// An error's text: the message of an Error (a command's error reply is one),
// anything else as text.
function errorText(error) {
  return error instanceof Error ? error.message : String(error);
}

window.addEventListener("error", (event) => {
  reportPageError(`${event.message} at ${event.filename}:${event.lineno}`);
});
window.addEventListener("unhandledrejection", (event) => {
  reportPageError(errorText(event.reason));
});

// ---------------------------------------------------------------------------
// Fixed texts and limits

const EXAMPLE_NAME = "Example week";
const WEEKDAYS = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"];
const DAY_LETTERS = ["M", "T", "W", "Th", "F", "Sa", "Su"];
const SHORT_WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const PRESETS = [
  ["Mon–Fri", [true, true, true, true, true, false, false]],
  ["Mon–Sat", [true, true, true, true, true, true, false]],
  ["All 7", [true, true, true, true, true, true, true]],
];
const MAKER_ADDRESS = "veltrane.example";
const SHELL_LICENSE = "WebKitGTK and GTK: GNU LGPL 2.1 or later";
const LICENSE_TEXTS_NOTE =
  "The full MIT license texts are below; GTK, WebKitGTK and the system's other libraries come with their own.";

// A burst of keystrokes in the editor becomes one check this long after the last.
const EDIT_DELAY_MS = 400;
// A command that takes longer than this shows the busy pointer. Not sooner:
// the pointer is inherited by every element of the page, and switching it
// restyles them all, which for a large schedule costs the window more than
// a quick command takes, and would flicker for one.
const BUSY_POINTER_MS = 150;
// A command that takes longer than this says what it is doing beside the
// busy pointer.
const BUSY_NOTE_MS = 400;
// The most findings, notes, question cards and chips drawn in one list; a
// schedule of thousands of names can have tens of thousands, which nobody
// reads on screen and which would stall the page. The rest are counted.
const DRAW_LIMIT = 100;
// A longer list of findings scrolls in a box of its own, so that the
// questions below it stay near.
const FINDINGS_IN_VIEW = 8;
// So does a longer list of question cards, so that the week and the jobs
// are not a hundred cards away, below them or beside their end.
const QUESTIONS_IN_VIEW = 6;
// A problem stays long enough to be read twice; a confirmation goes sooner.
const PROBLEM_TOAST_MS = 9000;
const TOAST_MS = 5000;

// ---------------------------------------------------------------------------
// State

const state = {
  report: null, // the shown report
  mode: null, // the reply of app_mode
  // The editor's table: null until loaded; then {rows, why, tag}, where tag
  // holds whatever else the reply carried to tie it to its schedule, sent back
  // with every edit.
  table: null,
  tableLoading: false,
  editorOpen: false,
  editorBuilt: false,
  editTimer: null,
  tableSending: false, // a set_table is in flight
  tableQueued: false, // edits made while it was; sent when it answers
  // Counts new schedules, so that a table reply made for an earlier one is
  // dropped.
  schedule: 0,
  // Working-day changes are built from the latest report, one at a time, so a
  // click made before the previous reply is not lost.
  workdaysChain: Promise.resolve(),
  toastTimer: null,
  busyTimer: null,
  pointerTimer: null,
  // The nodes drawn from earlier reports (see reusedNodes() and part()).
  nodes: {
    week: nodeCache(),
    jobs: nodeCache(),
    findings: nodeCache(),
    questions: nodeCache(),
    settled: nodeCache(),
  },
  parts: {},
  drawn: {}, // what each panel was last drawn from (see unchanged())
  busy: 0, // commands out whose result is not drawn yet
  settledAt: 0, // when the last of them was shown, on eventClock()
  showing: null, // set while the last of them is drawn but not yet shown
  pressHeld: false, // the latest mouse press was dropped
};

// ---------------------------------------------------------------------------
// Small helpers

const byId = (id) => document.getElementById(id);

// Appends children to a node one by one: strings become text nodes, a list
// is taken item by item, and null, undefined and false are skipped. Lists are
// never spread into call arguments, which overflow the stack with long lists.
function appendAll(node, children) {
  for (const child of children) {
    if (child === null || child === undefined || child === false) continue;
    if (Array.isArray(child)) appendAll(node, child);
    else node.append(child);
  }
}

// Replaces a node's content with `children` (as appendAll takes them) in one
// step.
function fill(node, children) {
  const fragment = document.createDocumentFragment();
  appendAll(fragment, children);
  node.replaceChildren(fragment);
}

// Builds an element. Strings among `children` become text nodes; a child may
// be a list of children.
// props: class, text, key (data-key), on<event> handlers, other attributes;
// null, undefined and false values are left out.
function h(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(props)) {
    if (value === null || value === undefined || value === false) continue;
    if (name === "class") node.className = value;
    else if (name === "text") node.textContent = value;
    else if (name === "key") node.dataset.key = value;
    else if (name.startsWith("on")) node.addEventListener(name.slice(2), value);
    else node.setAttribute(name, value === true ? "" : String(value));
  }
  appendAll(node, children);
  return node;
}

// The first DRAW_LIMIT items of a list, each made by `make`.
function drawnItems(items, make) {
  const out = [];
  const count = Math.min(items.length, DRAW_LIMIT);
  for (let i = 0; i < count; i += 1) out.push(make(items[i], i));
  return out;
}

// "1,234", as the page writes counts. Written out here: the first number
// formatted through the browser's locale support costs more than drawing a
// whole large schedule.
function countText(n) {
  return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
}

// Sets a node's text, its hidden flag or an attribute only when it changes.
// Each write marks the node for repainting, even of the value it had, and a
// redraw that marks places all over the window is painted whole: an answer
// would repaint the week beside its card.
function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

function setHidden(node, hidden) {
  if (node.hidden !== hidden) node.hidden = hidden;
}

function setAttr(node, name, value) {
  if (node.getAttribute(name) !== value) node.setAttribute(name, value);
}

function button(text, props = {}) {
  return h("button", { type: "button", text, ...props });
}

function pressed(on) {
  return on ? "true" : "false";
}

function pad2(n) {
  return String(n).padStart(2, "0");
}

// The local calendar date, as the backend reads it.
function todayIso() {
  const now = new Date();
  return `${now.getFullYear()}-${pad2(now.getMonth() + 1)}-${pad2(now.getDate())}`;
}

// "2026-10-12" → "Mon 10/12"; a calendar date, so no time zone applies.
function shortDate(iso) {
  const [year, month, day] = iso.split("-").map(Number);
  const date = new Date(0);
  date.setUTCFullYear(year, month - 1, day);
  return `${SHORT_WEEKDAYS[date.getUTCDay()]} ${month}/${day}`;
}

function sameDays(a, b) {
  return a.length === b.length && a.every((day, i) => day === b[i]);
}

// ---------------------------------------------------------------------------
// Toasts, busy mark, focus

function toast(text, problem = false) {
  const node = byId("toast");
  clearTimeout(state.toastTimer);
  node.textContent = text;
  node.classList.toggle("problem", problem);
  node.hidden = false;
  state.toastTimer = setTimeout(
    () => {
      node.hidden = true;
    },
    problem ? PROBLEM_TOAST_MS : TOAST_MS,
  );
}

// The busy mark lasts from the moment a command is sent until its result is
// drawn; with commands overlapping it stays until the last of them is drawn.
// `note` says what is going on once the command has taken a while.
function setBusy(on, note = "Working…") {
  clearTimeout(state.busyTimer);
  clearTimeout(state.pointerTimer);
  state.busyTimer = null;
  state.pointerTimer = null;
  const shown = byId("busy-note");
  state.busy = Math.max(0, state.busy + (on ? 1 : -1));
  if (on) {
    document.body.dataset.busy = "1";
    state.pointerTimer = setTimeout(() => {
      document.body.dataset.waiting = "1";
    }, BUSY_POINTER_MS);
    state.busyTimer = setTimeout(() => {
      shown.textContent = note;
      shown.hidden = false;
    }, BUSY_NOTE_MS);
  } else if (state.busy === 0) {
    delete document.body.dataset.busy;
    delete document.body.dataset.waiting;
    setHidden(shown, true);
    setText(shown, "");
    settleOnceShown();
  }
}

// Input made before the redraw is on the screen was aimed at what the screen
// showed before it. In the window, the page's paint reaches the screen only
// when the window draws it, a frame later: until the window says it has
// drawn the frame after the page's paint, input on the panels is dropped
// (state.showing), and input made before that moment but handed over after
// it is older than the mark set then. A browser without that channel shows
// the page's paint itself: the redraw counts as shown once it is laid out
// and painted.
function settleOnceShown() {
  state.settledAt = eventClock();
  const showing = {};
  state.showing = showing;
  const shown = () => {
    if (state.showing !== showing) return;
    state.showing = null;
    state.settledAt = eventClock();
  };
  // A resize observer reports just after the layout of the redraw (whatever
  // moved); a task after that runs once the page has painted it.
  const laidOut = new ResizeObserver(() => {
    laidOut.disconnect();
    afterTask(() => frameShown().then(shown, shown));
  });
  laidOut.observe(document.body);
}

// Resolves once the window has drawn on the screen what the page painted
// before the call.
function frameShown() {
  const frame = window.webkit?.messageHandlers?.frame;
  return frame ? frame.postMessage(null) : Promise.resolve();
}

// Runs `task` as a task of its own, after whatever the page is doing now.
// Not a timer: a page's timers may be held. Nor a MessageChannel: the
// window's engine carries a channel's messages through another of its
// processes, which a busy machine may hold back for as long as it likes,
// and input stays dropped meanwhile. A message the window posts to itself
// stays in the page, and such messages run in the order posted.
const AFTER_TASK_MESSAGE = "kestrova-after-task";
const afterTasks = [];

function afterTask(task) {
  afterTasks.push(task);
  window.postMessage(AFTER_TASK_MESSAGE, "*");
}

window.addEventListener("message", (event) => {
  if (event.source !== window || event.data !== AFTER_TASK_MESSAGE) return;
  event.stopImmediatePropagation();
  afterTasks.shift()?.();
});

// Now, on the clock of input events' time stamps (the page's own timers may
// run on another).
function eventClock() {
  return new Event("now").timeStamp;
}

// A redraw moves what is under the pointer. A click or key made on the panels
// while a command is out, or made while the page was drawing and handed over
// only afterwards, would land on whatever the redraw put there (a question
// the user never saw, the same day-off button toggled back): it is dropped.
// The toolbar's controls stay where they are, and the table editor is not
// redrawn by a report, so typing there goes on.
const HELD_EVENTS = [
  "pointerdown",
  "mousedown",
  "pointerup",
  "mouseup",
  "click",
  "auxclick",
  "dblclick",
];
const HELD_KEYS = new Set([
  "Enter",
  " ",
  "ArrowUp",
  "ArrowDown",
  "ArrowLeft",
  "ArrowRight",
  "Home",
  "End",
  "PageUp",
  "PageDown",
]);

function heldBack(event) {
  const target = event.target;
  const guarded =
    target instanceof Element &&
    target.closest("main, #problem-banner") !== null &&
    target.closest("#table-body") === null;
  const late =
    guarded &&
    (state.busy > 0 || state.showing !== null || event.timeStamp < state.settledAt);
  // A click whose press was dropped is dropped too, though it may be let go
  // only after the redraw.
  if (event.type === "pointerdown" || event.type === "mousedown") {
    state.pressHeld = late;
    return late;
  }
  if (!guarded) return false;
  if (event.type.startsWith("key")) return HELD_KEYS.has(event.key) && late;
  return late || state.pressHeld;
}

function holdBackInputWhileBusy() {
  for (const type of [...HELD_EVENTS, "keydown", "keyup"]) {
    document.addEventListener(
      type,
      (event) => {
        if (!heldBack(event)) return;
        event.preventDefault();
        event.stopImmediatePropagation();
      },
      true,
    );
  }
}

function findKey(key) {
  for (const node of document.querySelectorAll("[data-key]")) {
    if (node.dataset.key === key) return node;
  }
  return null;
}

// Focuses the first of `nodes` that takes the focus (one hidden, or inside a
// closed block, does not); false when none does.
function focusFirst(nodes) {
  for (const node of nodes) {
    node.focus();
    if (document.activeElement === node) return true;
  }
  return false;
}

// Runs a redraw and puts the focus back on the control with the same data-key,
// or on its section's first control (its heading when it has none), or on the
// findings heading.
function keepingFocus(draw) {
  const active = document.activeElement;
  const key = active instanceof HTMLElement ? active.dataset.key : undefined;
  const section = active instanceof HTMLElement ? active.closest("section") : null;
  draw();
  if (key === undefined) return;
  const same = findKey(key);
  if (same !== null) {
    if (document.activeElement !== same) same.focus();
    return;
  }
  if (section !== null) {
    if (!focusFirst(section.querySelectorAll("button, select, input"))) {
      section.querySelector("h2").focus();
    }
  } else {
    byId("findings-h").focus();
  }
}

// ---------------------------------------------------------------------------
// Reports

// The newest generation wins; of two reports of one generation only the
// model pass's ("done") may replace the shown one.
function accept(report) {
  const shown = state.report;
  if (
    shown !== null &&
    (report.generation < shown.generation ||
      (report.generation === shown.generation && report.smart !== "done"))
  ) {
    return false;
  }
  // A read the user's own choice broke stays blamed on it while the choice
  // stands.
  const cause = shown?.[CAUSE];
  if (cause && hasError(report) && report.answered.some((a) => a.subject === cause.subject)) {
    report[CAUSE] = cause;
  }
  state.report = report;
  keepingFocus(() => {
    drawWorkdays(report);
    drawStatus(report);
    drawWeek(report);
    drawJobs(report);
    drawFindings(report);
    drawQuestions(report);
    drawReading(report);
    drawSchedulePanel(false);
  });
  return true;
}

// The answer that made the shown report unreadable, when the page knows it.
const CAUSE = Symbol("cause");

// A column's role. When the choice leaves nothing readable, the banner says
// that it did, with the way to take it back, and the focus goes there: the
// list it was chosen in went with the reading.
async function chooseRole(header, role) {
  const before = state.report;
  const reply = await run("set_role", { header, role });
  if (reply === null || state.report !== reply || !hasError(reply) || hasError(before)) return;
  const text = `What \u201c${header}\u201d holds`;
  const answer =
    reply.answered.find((a) => a.text === text) ??
    reply.answered.findLast((a) => a.subject.startsWith("column_role:") && a.answer === role);
  if (answer === undefined) return;
  reply[CAUSE] = { header, role, subject: answer.subject };
  drawStatus(reply);
  findKey("banner-change")?.focus();
}

// A different schedule: forget the editor's table and any edit not yet sent.
function newSchedule(report) {
  state.schedule += 1;
  state.table = null;
  state.tableLoading = false;
  clearTimeout(state.editTimer);
  state.editTimer = null;
  state.tableQueued = false;
  state.editorOpen = report.name === EXAMPLE_NAME;
  state.editorBuilt = false;
}

// Runs a command that may answer with a report: busy mark, acceptance, and a
// problem toast with the error text. `fresh` marks a command that brings a
// new schedule. Resolves with the reply, or null after a failure.
//
// The command names the week page the page holds (week_id), and a report
// whose week page is that one leaves its rows out, carrying the week's dates
// and working days alone: the page keeps the rows it holds, and an answer or
// a day off that leaves them as they were neither sends nor redraws them.
async function run(cmd, args = {}, fresh = false, note = "Checking the schedule…") {
  setBusy(true, note);
  try {
    const held = fresh ? null : state.report;
    const heldWeek = held?.week;
    const weekId = held?.week_id;
    let reply;
    try {
      reply = await invoke(cmd, typeof weekId === "string" ? { ...args, week_id: weekId } : args);
    } catch (error) {
      toast(errorText(error), true);
      return null;
    }
    if (reply !== null && reply !== undefined) {
      if (reply.week !== undefined && reply.week.people === undefined && heldWeek !== undefined) {
        reply.week = { ...heldWeek, dates: reply.week.dates, working: reply.week.working };
      }
      if (fresh) newSchedule(reply);
      accept(reply);
    }
    return reply;
  } finally {
    setBusy(false);
  }
}

// ---------------------------------------------------------------------------
// Working days and the status bar

function changeWorkdays(build) {
  state.workdaysChain = state.workdaysChain
    .then(() => run("set_workdays", { days: build(state.report.workdays) }))
    .catch((reason) => reportPageError(errorText(reason)));
}

function drawWorkdays(report) {
  const days = report.workdays;
  if (unchanged("workdays", days)) return;
  const parts = [h("span", { id: "workdays-label", class: "label", text: "Working days" })];
  WEEKDAYS.forEach((name, i) => {
    const working = days[i] === true;
    parts.push(
      button(DAY_LETTERS[i], {
        class: "day",
        key: `day-${i}`,
        "aria-pressed": pressed(working),
        "aria-label": `${name}: ${working ? "working day" : "day off"}`,
        title: `${name}: click to make it ${working ? "a day off" : "a working day"}`,
        onclick: () => changeWorkdays((now) => now.map((day, j) => (j === i ? !day : day))),
      }),
    );
  });
  for (const [label, pattern] of PRESETS) {
    parts.push(
      button(label, {
        class: "preset",
        key: `preset-${label}`,
        "aria-pressed": pressed(sameDays(pattern, days)),
        onclick: () => changeWorkdays(() => pattern),
      }),
    );
  }
  fill(byId("workdays"), parts);
}

function drawStatus(report) {
  setText(byId("source-name"), report.name);
  // Offered unless the example is what is shown, untouched.
  setHidden(byId("example"), report.name === EXAMPLE_NAME && report.answered.length === 0);
  const smart = byId("smart-status");
  setText(
    smart,
    report.smart === "pending"
      ? "Smart matching is checking the unsure items…"
      : report.status_line,
  );
  setAttr(smart, "data-state", report.smart);
  const banner = byId("problem-banner");
  if (hasError(report)) {
    const cause = report[CAUSE];
    fill(
      banner,
      cause
        ? [
            `Nothing could be read with \u201c${cause.header}\u201d read as ${cause.role}: that was your choice. `,
            button("Change", {
              class: "link",
              key: "banner-change",
              "aria-label": `Change what \u201c${cause.header}\u201d holds`,
              onclick: () => run("forget_answer", { subject: cause.subject }),
            }),
            " it to read the schedule again.",
          ]
        : [report.error],
    );
    banner.hidden = false;
  } else {
    setText(banner, "");
    setHidden(banner, true);
  }
}

// ---------------------------------------------------------------------------
// Week and jobs

function emptyState(text) {
  return h("p", { class: "empty", text });
}

function hasError(report) {
  return report.error !== null && report.error !== undefined;
}

const KIND_MARKS = { placeholder: " (role)", subcontractor: " (sub)" };

// Whether a panel was last drawn from the same `input` (which is then kept):
// a report that leaves a panel's part as it was does not redraw it, so an
// answer redraws only what it changed, and the focus and any block the user
// opened there stay as they were.
function unchanged(panel, input) {
  const drawn = JSON.stringify(input);
  if (state.drawn[panel] === drawn) return true;
  state.drawn[panel] = drawn;
  return false;
}

// As unchanged(), for a table: `rows` are compared by identity alone, for
// rows the program left out of a report are the very list the page holds.
// Rows it sent are drawn again, though each row as it was keeps its nodes;
// comparing them by their text would cost about as much as drawing them.
function unchangedTable(panel, head, rows) {
  const sig = JSON.stringify(head);
  const drawn = state.drawn[panel];
  if (drawn && drawn.rows === rows && drawn.sig === sig) return true;
  state.drawn[panel] = { sig, rows };
  return false;
}

// Nodes drawn from earlier reports, by what they show, so that a redraw
// makes only the nodes whose input changed (a row, a finding, a question
// card) and keeps the rest as they are.
function nodeCache() {
  return new Map();
}

function reusedNodes(cache, items, make) {
  const old = new Map(cache);
  cache.clear();
  return items.map((item) => {
    const sig = JSON.stringify(item);
    let node = old.get(sig)?.pop();
    if (node === undefined) node = make(item);
    if (!cache.has(sig)) cache.set(sig, []);
    cache.get(sig).push(node);
    return node;
  });
}

// One part of a panel (a pager, a table, a line under a list), made again
// only when `input` differs from what it was last made from.
function part(panel, name, input, make) {
  const parts = (state.parts[panel] ??= new Map());
  const sig = JSON.stringify(input);
  const kept = parts.get(name);
  if (kept !== undefined && kept.sig === sig) return kept.node;
  const node = make();
  parts.set(name, { sig, node });
  return node;
}

// Makes `nodes` (nulls skipped) the children of `parent`, removing, adding
// and moving only what differs: a node already in its place is not touched,
// so it keeps its layout, its focus and whatever the user opened in it.
function patchChildren(parent, nodes) {
  const wanted = nodes.filter((node) => node !== null && node !== undefined && node !== false);
  const keep = new Set(wanted);
  let at = parent.firstChild;
  for (const node of wanted) {
    while (at !== null && !keep.has(at)) {
      const next = at.nextSibling;
      at.remove();
      at = next;
    }
    if (node === at) at = at.nextSibling;
    else parent.insertBefore(node, at);
  }
  while (at !== null) {
    const next = at.nextSibling;
    at.remove();
    at = next;
  }
}

// The week and the jobs show one page of rows at a time, as the report
// carries it; Previous and Next ask the program for the page that holds the
// row before or after it. The people come in pages of 50; a page of jobs ends
// sooner when its rows list many names, each job's row listing everyone on it.
const TURN_LABELS = {
  people: ["Previous 50", "Next 50"],
  jobs: ["Previous page", "Next page"],
};

// The line above a table drawn in pages, with the buttons that turn them;
// nothing when every row fits on one page. The page shown holds `shown` rows
// from row `from`. It stands above the table's scrolling box, in view
// however far the table is scrolled.
function pager(what, from, shown, total, turn) {
  if (from === 0 && shown >= total) return null;
  const to = from + shown;
  const step = (way, row, text, last) =>
    button(text, {
      key: `${what}-${way}`,
      "aria-disabled": last ? "true" : null,
      onclick: () => {
        if (!last) turn(row);
      },
    });
  const [previous, next] = TURN_LABELS[what];
  // The buttons come first, so that they stay where they are as the line
  // beside them grows from "1–50" to "51–100".
  return h(
    "div",
    { class: "pager" },
    step("previous", from - 1, previous, from === 0),
    step("next", to, next, to >= total),
    h("span", {
      text: `Showing ${what} ${countText(from + 1)}–${countText(to)} of ${countText(total)}.`,
    }),
  );
}

// Widths of the week's and the jobs' columns (also in the style sheet): the
// tables are laid out from these alone, never from their cells' texts, which
// for hundreds of rows would cost more than drawing them.
const NAME_COLUMN_PX = 160;
const DATE_COLUMN_PX = 120;

function weekTable(classes, days) {
  const table = h(
    "table",
    { class: classes },
    h("colgroup", {}, h("col", { class: "name" }), Array.from({ length: days }, () => h("col"))),
    h("thead"),
    h("tbody"),
  );
  table.style.minWidth = `${NAME_COLUMN_PX + days * DATE_COLUMN_PX}px`;
  return table;
}

// What each table's header row was drawn from, and for which dates.
const drawnHeads = new WeakMap();

// Draws a table's header row when `head.input` changed, puts the rows in its
// body and marks the cells of dates that are not working days: a row drawn
// for an earlier report keeps its cells, and only the marks that changed are
// set. A header row of the same dates is marked again where it stands
// (`head.mark`): a new row would have the engine lay out and repaint the
// whole table below it, for a day off that changes one button.
function fillTable(table, head, rows, working, keepsDay = () => false) {
  const sig = JSON.stringify(head.input);
  const dates = JSON.stringify(head.dates);
  const drawn = drawnHeads.get(table);
  if (drawn?.sig !== sig) {
    const row = table.tHead.rows[0];
    if (row !== undefined && drawn?.dates === dates) {
      head.mark(row);
    } else {
      const made = head.make();
      head.mark(made);
      table.tHead.replaceChildren(made);
    }
    drawnHeads.set(table, { sig, dates });
  }
  patchChildren(table.tBodies[0], rows);
  for (const row of rows) {
    const cells = row.cells;
    for (let i = 1; i < cells.length; i += 1) {
      const cell = cells[i];
      cell.classList.toggle("nonworking", working[i - 1] !== true && !keepsDay(cell));
    }
  }
}

// Asks the program for another page of the people or the jobs and shows it;
// rows of another check than the one shown are dropped (that check's report
// brings its own page).
async function turnPage(list, from) {
  setBusy(true, "Turning the page…");
  try {
    let reply;
    try {
      reply = await invoke("week_rows", { list, from });
    } catch (error) {
      toast(errorText(error), true);
      return;
    }
    const report = state.report;
    if (report === null || reply === null || reply.generation !== report.generation) return;
    // A new week object: a command sent before the turn keeps the page it
    // named. The program named no page like this one, so the next report
    // brings its week.
    report.week = {
      ...report.week,
      [list]: reply.rows,
      [`${list}_from`]: reply.from,
      [`${list}_total`]: reply.total,
    };
    report.week_id = null;
    keepingFocus(() => (list === "people" ? drawWeek(report) : drawJobs(report)));
    byId(list === "people" ? "grid-body" : "jobs-body").scrollTop = 0;
  } finally {
    setBusy(false);
  }
}

// Each cell's content sits in a block of its own.
function personRow(person) {
  return h(
    "tr",
    { "data-person-row": person.name },
    h(
      "th",
      { scope: "row" },
      person.name,
      KIND_MARKS[person.kind] ? h("span", { class: "kind", text: KIND_MARKS[person.kind] }) : null,
    ),
    person.cells.map((cell) => {
      const lead =
        cell.mark === "red"
          ? h("span", { class: "sr", text: "Problem: " })
          : cell.mark === "amber"
            ? h("span", { class: "sr", text: "Not booked: " })
            : null;
      const items = cell.items.map((item) => h("div", { text: item }));
      const dash =
        cell.mark === "amber" && cell.items.length === 0
          ? h("span", { "aria-hidden": "true", text: "—" })
          : null;
      return h("td", { class: cell.mark ?? null }, h("div", { class: "cell" }, lead, items, dash));
    }),
  );
}

function drawWeek(report) {
  const body = byId("grid-body");
  const week = report.week;
  if (week.people.length === 0) {
    state.drawn.week = null;
    fill(byId("grid-pager"), []);
    fill(body, [
      emptyState(hasError(report) ? "Nothing to show yet." : "No people found in this schedule."),
    ]);
    return;
  }
  const from = week.people_from ?? 0;
  const total = week.people_total ?? week.people.length;
  const daysOff = new Set(report.days_off);
  const headInput = [week.dates, week.working, week.dates.map((date) => daysOff.has(date))];
  if (unchangedTable("week", [headInput, from, total], week.people)) return;
  const make = () =>
    h(
      "tr",
      {},
      h("th", { class: "corner", scope: "col", text: "Person" }),
      week.dates.map((date) => {
        const day = shortDate(date);
        return h(
          "th",
          { scope: "col" },
          h("span", { class: "date", text: day }),
          button("", {
            class: "dayoff",
            key: `off-${date}`,
            "aria-label": `Make ${day} a day off for everyone`,
            onclick: () => run("toggle_day_off", { date }),
          }),
        );
      }),
    );
  const mark = (row) =>
    week.dates.forEach((date, i) => {
      const cell = row.cells[i + 1];
      const off = daysOff.has(date);
      const dayOff = cell.querySelector(".dayoff");
      cell.classList.toggle("nonworking", week.working[i] !== true);
      setText(dayOff, off ? "Day off ✓" : "Day off?");
      setAttr(dayOff, "aria-pressed", pressed(off));
      setAttr(
        dayOff,
        "title",
        off
          ? "Marked a day off for everyone. Click to make it a working day again."
          : "Mark this date a day off for everyone (a holiday)",
      );
    });
  const table = part("week", "table", week.dates.length, () =>
    weekTable("week", week.dates.length),
  );
  const rows = reusedNodes(state.nodes.week, week.people, personRow);
  fillTable(table, { input: headInput, dates: week.dates, make, mark }, rows, week.working);
  patchChildren(byId("grid-pager"), [
    part("week", "pager", [from, week.people.length, total], () =>
      pager("people", from, week.people.length, total, (at) => turnPage("people", at)),
    ),
  ]);
  patchChildren(body, [table]);
}

function jobRow(job) {
  return h(
    "tr",
    {},
    h("th", { scope: "row", text: job.name }),
    job.cells.map((cell) =>
      cell.unstaffed
        ? h(
            "td",
            { class: "unstaffed" },
            h("div", { class: "cell" }, h("span", { class: "sr", text: "Unstaffed: " }), "Nobody"),
          )
        : h("td", {}, h("div", { class: "cell", text: cell.people.join(", ") })),
    ),
  );
}

function drawJobs(report) {
  const body = byId("jobs-body");
  const week = report.week;
  if (week.jobs.length === 0) {
    state.drawn.jobs = null;
    fill(byId("jobs-pager"), []);
    fill(body, [emptyState("No jobs found.")]);
    return;
  }
  const from = week.jobs_from ?? 0;
  const total = week.jobs_total ?? week.jobs.length;
  const headInput = [week.dates, week.working];
  if (unchangedTable("jobs", [headInput, from, total], week.jobs)) return;
  const make = () =>
    h(
      "tr",
      {},
      h("th", { class: "corner", scope: "col", text: "Job" }),
      week.dates.map((date) =>
        h("th", { scope: "col" }, h("span", { class: "date", text: shortDate(date) })),
      ),
    );
  const mark = (row) => {
    for (let i = 0; i < week.dates.length; i += 1) {
      row.cells[i + 1].classList.toggle("nonworking", week.working[i] !== true);
    }
  };
  const table = part("jobs", "table", week.dates.length, () =>
    weekTable("week jobs", week.dates.length),
  );
  const rows = reusedNodes(state.nodes.jobs, week.jobs, jobRow);
  fillTable(
    table,
    { input: headInput, dates: week.dates, make, mark },
    rows,
    week.working,
    (cell) => cell.classList.contains("unstaffed"),
  );
  patchChildren(byId("jobs-pager"), [
    part("jobs", "pager", [from, week.jobs.length, total], () =>
      pager("jobs", from, week.jobs.length, total, (at) => turnPage("jobs", at)),
    ),
  ]);
  patchChildren(body, [table]);
}

// ---------------------------------------------------------------------------
// Findings, chips, questions

function chipView(chip) {
  return h(
    "span",
    { class: "chip" },
    chip.text,
    button("Undo", {
      class: "undo",
      key: `chip-${chip.text}`,
      "aria-label": `Undo: ${chip.text}`,
      title: `Why: ${chip.reason}. Undo if they're not the same.`,
      onclick: () => run("undo_chip", { index: chip.index }),
    }),
  );
}

// The line under a list drawn only in part.
function moreLine(text) {
  return h("p", { class: "more", text });
}

// The findings, notes and chips of the whole check: those the report
// carries and those it only counts.
function flagCount(report) {
  return report.flags.length + (report.flags_more ?? 0);
}

function infoCount(report) {
  return report.info.length + (report.info_more ?? 0);
}

// The report's chips by their index, which is how a finding names them.
function chipsByIndex(report) {
  return new Map(report.chips.map((chip) => [chip.index, chip]));
}

function findingItem({ flag, chips }) {
  return h(
    "li",
    { class: `finding ${flag.kind}`, "data-flag": flag.kind },
    h("span", { class: "tag", text: flag.label }),
    h("p", { text: flag.message }),
    chips.length > 0 ? h("div", { class: "chips" }, chips.map(chipView)) : null,
  );
}

function drawFindings(report) {
  const error = hasError(report);
  const count = flagCount(report);
  setText(byId("findings-count"), error ? "" : `(${count})`);
  const byIndex = chipsByIndex(report);
  const drawn = report.flags.slice(0, DRAW_LIMIT).map((flag) => ({
    flag,
    chips: flag.chips.map((index) => byIndex.get(index)).filter(Boolean),
  }));
  const info = report.info.slice(0, DRAW_LIMIT);
  if (unchanged("findings", [error, count, drawn, infoCount(report), info])) return;
  const body = byId("findings-body");
  if (error) {
    patchChildren(body, [
      part("findings", "error", null, () => emptyState("Open or paste a schedule to check it.")),
    ]);
    return;
  }
  const parts = [];
  if (count > 0) {
    const long = count > FINDINGS_IN_VIEW;
    const list = part("findings", "list", long, () =>
      h("ul", { class: long ? "findings long" : "findings" }),
    );
    patchChildren(list, reusedNodes(state.nodes.findings, drawn, findingItem));
    parts.push(list);
    const more = count - drawn.length;
    if (more > 0) {
      parts.push(
        part("findings", "more", more, () =>
          moreLine(
            `${countText(more)} more ${more === 1 ? "finding" : "findings"}. Save the check to see every finding.`,
          ),
        ),
      );
    }
  } else {
    parts.push(
      part("findings", "good", null, () =>
        h("p", {
          class: "good",
          text: "No problems found. Nobody is double-booked, booked while off, idle or missing.",
        }),
      ),
    );
  }
  const notes = infoCount(report);
  if (notes > 0) {
    parts.push(
      part("findings", "info", [notes, info], () => {
        const more = notes - info.length;
        return h(
          "details",
          { class: "info" },
          h("summary", { text: `Also noticed (${notes}), not problems` }),
          h(
            "ul",
            {},
            info.map((note) => h("li", {}, h("b", { text: `${note.label}: ` }), note.message)),
          ),
          more > 0 ? moreLine(`${countText(more)} more. Save the check to see them all.`) : null,
        );
      }),
    );
  }
  patchChildren(body, parts);
}

const KEEPING_LINES = {
  same_person: "For now I'm keeping them apart.",
  same_site: "For now I'm keeping them apart.",
  weekday_mismatch: "For now I'm using the date.",
  fill_down: "For now I'm filling the blanks.",
};

function currentLine(view) {
  if (typeof view.current === "string" && view.current !== "") {
    return `For now I'm using: ${view.current}.`;
  }
  return KEEPING_LINES[view.question?.type] ?? "";
}

// The open questions: those the report carries and those it only counts.
function openQuestions(report) {
  return report.questions.length + (report.questions_more ?? 0);
}

function questionCard(view) {
  const answers =
    view.options.length > 0
      ? h(
          "div",
          { class: "answers" },
          view.options.map((option) =>
            button(option, {
              class: option === "Yes" ? "primary" : null,
              key: `q-${view.subject}-${option}`,
              onclick: () => run("answer", { subject: view.subject, option }),
            }),
          ),
        )
      : null;
  return h(
    "div",
    {
      class: "question",
      role: "group",
      "aria-label": view.text,
      "data-question": view.subject,
    },
    h("p", { text: view.text }),
    h("p", { class: "current", text: currentLine(view) }),
    answers,
  );
}

// A question the check still asks although the user has answered it: it
// stands answered, with the way to change the answer.
function settledCard(item) {
  const said =
    item.answer === "Yes" || item.answer === "No"
      ? `You said ${item.answer}.`
      : `You chose: ${item.answer}.`;
  return h(
    "div",
    { class: "question settled", role: "group", "aria-label": item.text },
    h("p", { text: item.text }),
    h(
      "p",
      { class: "current" },
      said,
      " ",
      button("Change", {
        class: "link",
        key: `settled-${item.subject}`,
        onclick: () => run("forget_answer", { subject: item.subject }),
      }),
    ),
  );
}

function drawQuestions(report) {
  const open = openQuestions(report);
  const error = hasError(report);
  // A schedule that could not be read asked nothing because nothing was
  // read: no count, and no word that it was all clear.
  setText(byId("questions-count"), error ? "" : `(${open})`);
  const views = report.questions.slice(0, DRAW_LIMIT);
  const settled = report.answered.filter((item) => item.still_asked === true);
  if (unchanged("questions", [open, views, report.answered, error])) return;
  // Each card is made once and kept while its question stands: an answer
  // takes its own card away and leaves the others as they are.
  const cards = [
    ...reusedNodes(state.nodes.settled, settled, settledCard),
    ...reusedNodes(state.nodes.questions, views, questionCard),
  ];
  const long = cards.length > QUESTIONS_IN_VIEW;
  const list = part("questions", "list", long, () =>
    h("div", { class: long ? "questions long" : "questions" }),
  );
  patchChildren(list, cards);
  const parts = [
    error
      ? part("questions", "error", null, () => emptyState("Nothing read yet."))
      : open === 0
        ? part("questions", "none", null, () => emptyState("Nothing to ask. Everything was clear."))
        : null,
    cards.length > 0 ? list : null,
  ];
  const more = open - views.length;
  if (more > 0) {
    parts.push(
      part("questions", "more", more, () =>
        moreLine(
          `${countText(more)} more ${more === 1 ? "question comes" : "questions come"} up as you answer these.`,
        ),
      ),
    );
  }
  if (report.answered.length > 0) {
    parts.push(
      part("questions", "answered", [report.answered, error], () => answeredBlock(report)),
    );
  }
  patchChildren(byId("questions-body"), parts);
}

function answeredBlock(report) {
  const items = report.answered.map((item) =>
    h(
      "li",
      {},
      `${item.text} `,
      h("b", { text: item.undid_chip ? "Undone." : item.answer }),
      " ",
      button(item.undid_chip ? "Put back" : "Change", {
        class: "link",
        key: `forget-${item.subject}`,
        onclick: () => run("forget_answer", { subject: item.subject }),
      }),
    ),
  );
  // When nothing could be read, an answer (a column's role, a sheet) may be
  // the cause, and taking it back the way out: the list stands open.
  return h(
    "details",
    { class: "answered", open: hasError(report) },
    h("summary", { text: `Your answers (${report.answered.length})` }),
    h("ul", {}, items),
  );
}

// ---------------------------------------------------------------------------
// What I read

function select(choices, chosen, props) {
  const node = h(
    "select",
    props,
    choices.map((choice) => h("option", { value: choice, text: choice })),
  );
  node.value = chosen;
  return node;
}

// Keys that move a closed list's choice without opening it.
const CHOICE_KEYS = new Set(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End"]);

// A select that sends its choice once the choice is made: picked from the
// open list at once; stepped to with the keyboard, when Enter is pressed or
// the focus leaves it (Escape puts the shown choice back). Each arrow key
// alone would otherwise start a check, and the redraw would take the list
// away under the keys still coming.
function choiceSelect(choices, chosen, props, send) {
  const node = select(choices, chosen, props);
  let stepping = false;
  const commit = () => {
    stepping = false;
    if (node.value !== chosen) send(node.value);
  };
  node.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      // Enter makes the choice stepped to; the engine would also open its own
      // list, which would stay over the panel that the reply redraws. Enter
      // on a list not stepped through opens it.
      if (stepping) {
        event.preventDefault();
        commit();
      }
    } else if (event.key === "Escape") {
      stepping = false;
      node.value = chosen;
    } else if (CHOICE_KEYS.has(event.key) || event.key.length === 1) {
      stepping = true;
    }
  });
  node.addEventListener("change", () => {
    if (!stepping) commit();
  });
  node.addEventListener("blur", () => {
    if (stepping) commit();
  });
  return node;
}

function readRow(label, control) {
  return h("div", { class: "read-row" }, h("span", { class: "label", text: label }), control);
}

// Columns as listed: with fixed roles, a run of the columns the program marks
// as day columns is one entry "first to last", read as "Days".
function columnEntries(columns, editable) {
  if (editable)
    return columns.map((column) => ({ column, header: column.header, role: column.role }));
  const entries = [];
  for (let i = 0; i < columns.length;) {
    if (columns[i].day !== true) {
      entries.push({ header: columns[i].header, role: columns[i].role });
      i += 1;
      continue;
    }
    let end = i;
    while (end + 1 < columns.length && columns[end + 1].day === true) end += 1;
    const header =
      end === i
        ? columns[i].header
        : `${headerText(columns[i].header)} to ${headerText(columns[end].header)}`;
    entries.push({ header, role: "Days" });
    i = end + 1;
  }
  return entries;
}

function headerText(header) {
  return header === "" ? "(no header)" : header;
}

function drawReading(report) {
  // The report carries the chips its findings name and the first of those no
  // finding names: these are the latter.
  const named = new Set(report.flags.flatMap((flag) => flag.chips));
  const matched = report.chips.filter((chip) => !named.has(chip.index));
  const input = [hasError(report), report.reading, report.notes, matched, report.chips_more];
  if (unchanged("reading", input)) return;
  const body = byId("read-body");
  if (hasError(report)) {
    fill(body, [emptyState("Nothing read yet.")]);
    return;
  }
  const reading = report.reading;
  const parts = [];
  if (reading.sheets.length > 1) {
    parts.push(
      readRow(
        "Sheet",
        choiceSelect(reading.sheets, reading.sheet, { "aria-label": "Sheet", key: "sheet" }, (sheet) =>
          run("set_sheet", { sheet }),
        ),
      ),
    );
  }
  if (reading.layout !== null && reading.layout !== undefined) {
    const choices = reading.layout_options.length > 0 ? reading.layout_options : [reading.layout];
    parts.push(
      readRow(
        "Layout",
        choices.length > 1
          ? choiceSelect(
              choices,
              reading.layout,
              { "aria-label": "Layout", key: "layout" },
              (layout) => run("set_layout", { layout }),
            )
          : h("span", { class: "value", text: reading.layout }),
      ),
    );
  }
  if (reading.columns.length > 0) {
    const rows = columnEntries(reading.columns, reading.roles_editable).map((entry) => {
      const role = entry.column
        ? choiceSelect(
            reading.roles,
            entry.role,
            { "aria-label": `What "${entry.header}" holds`, key: `role-${entry.header}` },
            (role) => chooseRole(entry.header, role),
          )
        : entry.role;
      return h("tr", {}, h("td", { text: headerText(entry.header) }), h("td", {}, role));
    });
    parts.push(
      h(
        "table",
        { class: "columns" },
        h("thead", {}, h("tr", {}, h("th", { text: "Column" }), h("th", { text: "Read as" }))),
        h("tbody", {}, rows),
      ),
    );
  }
  if (matched.length > 0) {
    const chips = drawnItems(matched, chipView);
    const more = matched.length - chips.length + (report.chips_more ?? 0);
    parts.push(
      h("h3", { text: "Names and jobs I matched" }),
      h("div", { class: "chips" }, chips),
      more > 0 ? moreLine(`${countText(more)} more. Save the check to see them all.`) : null,
    );
  }
  if (report.notes.length > 0) {
    parts.push(h("ul", { class: "notes" }, report.notes.map((note) => h("li", { text: note }))));
  }
  fill(body, parts);
}

// ---------------------------------------------------------------------------
// The schedule panel and its table editor

function loadTable() {
  if (state.tableLoading) return;
  state.tableLoading = true;
  const schedule = state.schedule;
  // A failure is not caught here: it is reported as a page error.
  invoke("table")
    .then((reply) => {
      if (schedule !== state.schedule) return; // made for an earlier schedule
      const { rows = null, why = null, ...tag } = reply ?? {};
      state.table = { rows, why, tag };
      if (state.report !== null) keepingFocus(() => drawSchedulePanel(true));
    })
    .finally(() => {
      if (schedule === state.schedule) state.tableLoading = false;
    });
}

function restartEditTimer() {
  clearTimeout(state.editTimer);
  state.editTimer = setTimeout(sendEdits, EDIT_DELAY_MS);
}

// Edits travel one at a time; edits made while one is in flight go together
// when it has answered, so an older table never lands after a newer one.
function sendEdits() {
  state.editTimer = null;
  const table = state.table;
  if (table === null || table.rows === null) return;
  if (state.tableSending) {
    state.tableQueued = true;
    return;
  }
  state.tableSending = true;
  const schedule = state.schedule;
  run("set_table", { ...table.tag, rows: table.rows })
    .finally(() => {
      state.tableSending = false;
      if (state.tableQueued && schedule === state.schedule) {
        state.tableQueued = false;
        sendEdits();
      }
    })
    .catch((reason) => reportPageError(errorText(reason)));
}

function cellName(rows, r, c) {
  const title = rows[0][c] ?? "";
  return r > 0 && title !== "" ? `Row ${r + 1}, ${title}` : `Row ${r + 1}, column ${c + 1}`;
}

// The editor's columns are as wide as their longest text, so that no text is
// cut, within bounds: a narrow column stays easy to click, and a very long
// text scrolls inside its cell instead of pushing the rest away.
const EDIT_MIN_PX = 64;
const EDIT_MAX_PX = 360;
// The input's padding and border on both sides, and room for the caret.
const EDIT_EXTRA_PX = 16;

function editorColumnWidths(rows, width) {
  const style = getComputedStyle(document.body);
  const context = document.createElement("canvas").getContext("2d");
  const widths = new Array(width).fill(EDIT_MIN_PX);
  if (context === null) return widths;
  context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  for (const row of rows) {
    for (let c = 0; c < row.length; c += 1) {
      const text = row[c] ?? "";
      if (text === "") continue;
      const needed = Math.ceil(context.measureText(text).width) + EDIT_EXTRA_PX;
      widths[c] = Math.min(EDIT_MAX_PX, Math.max(widths[c], needed));
    }
  }
  return widths;
}

function buildEditor(rows) {
  let width = 1;
  for (const row of rows) width = Math.max(width, row.length);
  const widths = editorColumnWidths(rows, width);
  const lines = rows.map((row, r) => {
    const cells = [];
    for (let c = 0; c < width; c += 1) {
      const input = h("input", {
        type: "text",
        key: `cell-${r}-${c}`,
        "aria-label": cellName(rows, r, c),
        oninput: (event) => {
          while (row.length < c) row.push("");
          row[c] = event.target.value;
          restartEditTimer();
        },
      });
      input.value = row[c] ?? "";
      input.style.width = `${widths[c]}px`;
      cells.push(h("td", {}, input));
    }
    cells.push(
      h(
        "td",
        { class: "rowtools" },
        button("Delete", {
          class: "link",
          key: `del-${r}`,
          "aria-label": `Delete row ${r + 1}`,
          onclick: () => {
            rows.splice(r, 1);
            restartEditTimer();
            keepingFocus(() => drawSchedulePanel(true));
          },
        }),
      ),
    );
    return h("tr", {}, cells);
  });
  return [
    h("p", {
      class: "hint",
      text: "Type to change a name, job or day. Results update as you type.",
    }),
    h("div", { class: "edit-scroll" }, h("table", { class: "edit" }, h("tbody", {}, lines))),
    button("Add a row", {
      key: "add-row",
      onclick: () => {
        rows.push(new Array(width).fill(""));
        drawSchedulePanel(true);
        findKey(`cell-${rows.length - 1}-0`)?.focus();
      },
    }),
  ];
}

// An ordinary redraw leaves a built editor alone, so typing goes on where it
// was; `force` rebuilds it.
function drawSchedulePanel(force) {
  const report = state.report;
  const toggle = byId("table-toggle");
  const body = byId("table-body");
  setHidden(toggle, !report.editable && !state.editorOpen);
  setText(toggle, state.editorOpen ? "Hide the table" : "Edit the schedule");
  setAttr(toggle, "aria-expanded", String(state.editorOpen));
  if (!state.editorOpen) {
    if (body.firstChild !== null) fill(body, []);
    state.editorBuilt = false;
    return;
  }
  if (state.editorBuilt && !force) return;
  if (state.table === null) {
    fill(body, [emptyState("Loading…")]);
    state.editorBuilt = false;
    loadTable();
    return;
  }
  const { rows, why } = state.table;
  fill(body, rows === null ? [why ? emptyState(why) : null] : buildEditor(rows));
  state.editorBuilt = true;
}

// ---------------------------------------------------------------------------
// Toolbar, dialogs, keyboard and clipboard

function openFile() {
  run("open_file", {}, true, "Opening…");
}

async function save() {
  setBusy(true, "Saving…");
  try {
    const reply = await invoke("save");
    if (reply !== null && reply !== undefined) {
      toast(
        reply.format === "csv"
          ? `Saved the findings as ${reply.name}.`
          : `Saved ${reply.name}. Open it here again to pick up where you left off.`,
      );
    }
  } catch (error) {
    toast(`Couldn't save: ${errorText(error)}`, true);
  } finally {
    setBusy(false);
  }
}

function pasteText(text) {
  if (text.trim() !== "") run("paste", { text }, true);
}

// The full license texts the program carries, each under its name, in a
// collapsed block.
function licenseTexts(licenses) {
  if (!Array.isArray(licenses) || licenses.length === 0) return null;
  return h(
    "details",
    { class: "licenses" },
    h("summary", { text: "Full license texts" }),
    licenses.map((license) => [
      h("h4", { text: license.name }),
      h("pre", { text: license.text }),
    ]),
  );
}

// A failure of `about` is not caught: it is reported as a page error.
async function showAbout() {
  const info = await invoke("about");
  const model = typeof info.model_name === "string" && info.model_name !== "";
  const p = (text) => h("p", { text });
  const li = (text) => h("li", { text });
  const parts = [
    p(`Kestrova ${info.version}, a free tool from Veltrane.`),
    p(MAKER_ADDRESS),
    h("p", {
      class: "privacy",
      text: "Nothing leaves this computer. The app has no internet code at all. To check, turn Wi-Fi off: everything still works.",
    }),
    h("h3", { text: model ? "Smart matching" : "Unsure names and sites" }),
    p(info.model_status),
    model ? p(`Model: ${info.model_name} (license: ${info.model_license})`) : null,
    info.built_with_llama === true ? p("Built with Llama.") : null,
    h("h3", { text: "Licenses" }),
    h(
      "ul",
      {},
      li("llama.cpp: MIT License"),
      li("nlohmann/json: MIT License"),
      li(SHELL_LICENSE),
      model ? li(`${info.model_name}: ${info.model_license}`) : null,
      li(LICENSE_TEXTS_NOTE),
    ),
    licenseTexts(info.licenses),
  ];
  fill(byId("about-body"), parts);
  byId("about-dialog").showModal();
}

// A failure of `diagnostics` is not caught: it is reported as a page error.
async function showDiagnostics() {
  const text = await invoke("diagnostics");
  byId("diag-text").textContent = text;
  byId("about-dialog").close();
  byId("diag-dialog").showModal();
}

async function saveDiagnostics() {
  try {
    const name = await invoke("save_diagnostics", { text: byId("diag-text").textContent });
    if (name !== null && name !== undefined) {
      byId("diag-dialog").close();
      toast(`Saved ${name}.`);
    }
  } catch (error) {
    toast(`Couldn't save: ${errorText(error)}`, true);
  }
}

function wire() {
  holdBackInputWhileBusy();
  byId("open").addEventListener("click", openFile);
  byId("save").addEventListener("click", save);
  byId("paste").addEventListener("click", () => {
    const text = byId("paste-text");
    text.value = "";
    byId("paste-dialog").showModal();
    text.focus();
  });
  byId("paste-go").addEventListener("click", () => {
    byId("paste-dialog").close();
    pasteText(byId("paste-text").value);
  });
  byId("example").addEventListener("click", () => run("example", { todayIso: todayIso() }, true));
  byId("about").addEventListener("click", showAbout);
  byId("diag-button").addEventListener("click", showDiagnostics);
  byId("diag-save").addEventListener("click", saveDiagnostics);
  byId("table-toggle").addEventListener("click", () => {
    state.editorOpen = !state.editorOpen;
    if (state.report !== null) keepingFocus(() => drawSchedulePanel(true));
  });
  for (const closer of document.querySelectorAll("[data-close]")) {
    closer.addEventListener("click", () => closer.closest("dialog")?.close());
  }

  listen("drag", (over) => {
    byId("drop-overlay").hidden = over !== true;
  });
  // A report the page did not ask for is a dropped file, or the model pass's
  // second look at the shown schedule ("done"). A dropped file is always a new
  // schedule, even one with the shown name: an updated file dropped again.
  listen("report", (report) => {
    if (state.report === null || report.name !== state.report.name || report.smart !== "done") {
      newSchedule(report);
    }
    if (accept(report) && state.busy === 0) settleOnceShown();
  });
  listen("problem", (text) => toast(String(text), true));
  listen("model", () => {
    if (state.report !== null) drawStatus(state.report);
  });

  // Wherever the focus is, editor cells included.
  window.addEventListener(
    "keydown",
    (event) => {
      if (!event.ctrlKey && !event.metaKey) return;
      const key = event.key.toLowerCase();
      if (key === "o") {
        event.preventDefault();
        openFile();
      } else if (key === "s") {
        event.preventDefault();
        save();
      }
    },
    true,
  );
  document.addEventListener("paste", (event) => {
    if (event.target instanceof Element && event.target.closest("input, textarea, select")) return;
    const text = event.clipboardData?.getData("text/plain") ?? "";
    if (text.trim() === "") return;
    event.preventDefault();
    pasteText(text);
  });
}

// ---------------------------------------------------------------------------
// Loading. Failures of the start-up calls are not caught: they are reported
// as page errors (and fail a self-test).

async function load() {
  document.title = "Kestrova";
  byId("brand-from").textContent = "a free tool from Veltrane";
  wire();
  state.mode = await invoke("app_mode");
  const report = await invoke("start", { todayIso: todayIso() });
  state.editorOpen = report.name === EXAMPLE_NAME;
  accept(report);
  if (state.mode?.selfTest === true) {
    const count = (selector) => document.querySelectorAll(selector).length;
    await invoke("self_test_done", {
      rendered: {
        flags: count("[data-flag]"),
        questions: count("[data-question]"),
        people: count("[data-person-row]"),
      },
    });
  }
}

load();
