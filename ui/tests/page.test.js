// The page's behaviour in headless Chromium: what it sends for each user
// action, what it draws from each report, and how it keeps its state between
// them. Timers run on the page's own fake clock, moved by the tests.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { launchBrowser, openPage, outputFolder } from "./harness.js";
import { HostBackend, fixture } from "./host-backend.js";
import { ScriptedBackend } from "./scripted-backend.js";

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// Opens the page on a fresh backend, runs `body`, and fails on any console
// error the test did not allow. The backend is the real one (the headless
// host) unless `scripted`, for what the real one cannot be made to do: a
// slow reply, an error reply where none can happen, a broken command channel.
// `holdAtLoad` holds the replies of the first calls of those commands
// (scripted only; handles in t.held).
async function withPage(options, body) {
  const backend =
    options.backend ??
    (options.scripted ? new ScriptedBackend(options.backendOptions) : new HostBackend());
  const held = Object.fromEntries(
    (options.holdAtLoad ?? []).map((cmd) => [cmd, backend.hold(cmd)]),
  );
  try {
    const t = await openPage(options.browser ?? browser, backend, {
      ...options,
      wait: !held.start,
    });
    t.held = held;
    try {
      await body(t);
    } finally {
      await t.close();
    }
  } finally {
    await backend.close?.();
  }
}

// The example week with its editor loaded, as the page shows it after start.
async function example(body, options = {}) {
  await withPage(options, async (t) => {
    await t.until("the editor", () => document.querySelector("table.edit"));
    await body(t);
  });
}

// The same on the scripted backend.
const scriptedExample = (body, options = {}) => example(body, { ...options, scripted: true });

// A report as a "report" event would bring it: the backend's report of the
// example (its start reply) changed by `change`, of a generation above any the
// test's backend reaches.
let eventGeneration = 1000;
function reportAfter(t, change) {
  const start =
    t.backend.lastReply?.("start") ?? new ScriptedBackend().cmd_start({ todayIso: "2026-10-10" });
  const report = structuredClone(start);
  eventGeneration += 1;
  report.generation = eventGeneration;
  // Its week may be changed below: it names no week page a backend sent.
  delete report.week_id;
  change(report);
  return report;
}

// Waits until the page shows the schedule named `name`.
function untilShown(t, name) {
  return t.until(
    `"${name}" shown`,
    (expected) => document.getElementById("source-name").textContent === expected,
    name,
  );
}

// Opens `file` through "Open file…", as the open dialog would choose it.
async function openFile(t, file, shown = path.basename(file)) {
  t.backend.answerDialogs(file);
  await t.page.click("#open");
  await untilShown(t, shown);
}

// A small schedule file: one person over two days.
const crew = (person) => `Crew,Mon 10/12,Tue 10/13\n${person},Shop,Oak St\n`;

// Writes a file into the test's folder; resolves to its path.
function writeFile(t, name, text) {
  const file = path.join(t.backend.folder, name);
  fs.writeFileSync(file, text);
  return file;
}

async function showReport(t, report) {
  await t.emit("report", report);
  assert.equal(await t.text("#source-name"), report.name);
}

const texts = (t, selector) => t.page.$$eval(selector, (nodes) => nodes.map((n) => n.textContent));
const attr = (t, selector, name) => t.page.$eval(selector, (n, a) => n.getAttribute(a), name);
const key = (k) => `[data-key="${k.replaceAll('"', '\\"')}"]`;
const focusedKey = (t) =>
  t.page.evaluate(() => document.activeElement?.dataset.key ?? document.activeElement?.id);
// The arguments of each call of `cmd`, but the id of the week page the page
// holds, which it sends with every command that answers with a report.
const callsOf = (t, cmd) =>
  t.backend.named(cmd).map((call) => {
    const args = { ...call.args };
    delete args.week_id;
    return args;
  });

async function paste(t, text, selector = null) {
  await t.page.evaluate(
    ([data, target]) => {
      const node = target ? document.querySelector(target) : document.activeElement;
      const transfer = new DataTransfer();
      transfer.setData("text/plain", data);
      node.dispatchEvent(
        new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }),
      );
    },
    [text, selector],
  );
}

// ---------------------------------------------------------------------------

describe("loading", () => {
  test("asks for the mode, then starts with today's date, then loads the example's table", async () => {
    await example(async (t) => {
      assert.deepEqual(
        t.backend.calls.map((c) => [c.cmd, c.args]),
        [
          ["app_mode", {}],
          ["start", { todayIso: "2026-10-10" }],
          ["table", {}],
        ],
      );
      assert.equal(await t.page.title(), "Kestrova");
      assert.equal(await t.text("#brand-from"), "a free tool from Veltrane");
      assert.equal(await t.text("#source-name"), "Example week");
      assert.equal(
        await t.text("#smart-status"),
        "I'll ask you about any name or site I'm unsure of",
      );
      assert.equal(await attr(t, "#smart-status", "data-state"), "off");
      assert.equal(await attr(t, "#table-toggle", "aria-expanded"), "true");
      assert.equal(await t.text("#table-toggle"), "Hide the table");
      assert.equal(await t.page.$eval("body", (b) => b.hasAttribute("data-busy")), false);
    });
  });

  test("in self-test mode reports what it drew", async () => {
    await withPage({ scripted: true, backendOptions: { selfTest: true } }, async (t) => {
      const [done] = await t.untilNode("self_test_done", () => callsOf(t, "self_test_done"));
      const drawn = await t.page.evaluate(() => ({
        flags: document.querySelectorAll("[data-flag]").length,
        questions: document.querySelectorAll("[data-question]").length,
        people: document.querySelectorAll("[data-person-row]").length,
      }));
      assert.deepEqual(done, { rendered: drawn });
      assert.deepEqual(drawn, { flags: 9, questions: 1, people: 7 });
    });
  });

  test("outside self-test mode reports nothing", async () => {
    await example(async (t) => {
      assert.equal(callsOf(t, "self_test_done").length, 0);
    });
  });
});

describe("accepting reports", () => {
  test("keeps the newest generation; the same generation only from the model pass", async () => {
    await example(async (t) => {
      const at = (generation, name, smart = "off") =>
        reportAfter(t, (r) => Object.assign(r, { generation, name, smart }));
      const cases = [
        { what: "newer", report: at(60, "Six"), shown: "Six" },
        { what: "older", report: at(50, "Five"), shown: "Six" },
        { what: "same, rule-based", report: at(60, "Six again"), shown: "Six" },
        { what: "same, pending", report: at(60, "Six pending", "pending"), shown: "Six" },
        { what: "same, done", report: at(60, "Six done", "done"), shown: "Six done" },
        {
          what: "same as done, done again",
          report: at(60, "Six done twice", "done"),
          shown: "Six done twice",
        },
        { what: "newer again", report: at(61, "Seven"), shown: "Seven" },
      ];
      for (const c of cases) {
        await t.emit("report", c.report);
        assert.equal(await t.text("#source-name"), c.shown, c.what);
      }
    });
  });

  test("the first report is accepted whatever its generation; a stale start reply is ignored", async () => {
    const options = { scripted: true, holdAtLoad: ["start"], backendOptions: { selfTest: true } };
    await withPage(options, async (t) => {
      await t.held.start.arrived;
      await t.emit(
        "report",
        reportAfter(t, (r) => Object.assign(r, { generation: 50, name: "Early" })),
      );
      assert.equal(await t.text("#source-name"), "Early");
      t.held.start.release();
      // The self-test report follows the handling of the start reply.
      await t.untilNode("self_test_done", () => callsOf(t, "self_test_done").length === 1);
      assert.equal(await t.text("#source-name"), "Early");
    });
  });

  test("a report event with another name resets the editor even when it is stale", async () => {
    await example(async (t) => {
      await showReport(
        t,
        reportAfter(t, (r) => Object.assign(r, { generation: 60, name: "Crew.xlsx" })),
      );
      assert.equal(await t.text("#table-body"), "");
      assert.equal(await t.text("#table-toggle"), "Edit the schedule");
      // Stale, but named like the example: the editor opens with the next report.
      await t.emit(
        "report",
        reportAfter(t, (r) => Object.assign(r, { generation: 59 })),
      );
      assert.equal(await t.text("#source-name"), "Crew.xlsx");
      await showReport(
        t,
        reportAfter(t, (r) =>
          Object.assign(r, { generation: 60, name: "Crew.xlsx", smart: "done" }),
        ),
      );
      await t.untilNode("a second table call", () => callsOf(t, "table").length === 2);
      assert.equal(await t.text("#table-toggle"), "Hide the table");
    });
  });
});

describe("panels of the example week", () => {
  test("week: dates, day-off buttons, people with their marks", async () => {
    await example(async (t) => {
      assert.deepEqual(await texts(t, "#grid-body thead .date"), [
        "Mon 10/12",
        "Tue 10/13",
        "Wed 10/14",
        "Thu 10/15",
        "Fri 10/16",
      ]);
      assert.equal(await t.text("#grid-body .corner"), "Person");
      assert.deepEqual(await texts(t, "#grid-body .dayoff"), [
        "Day off?",
        "Day off?",
        "Day off?",
        "Day off?",
        "Day off?",
      ]);
      assert.equal(
        await attr(t, key("off-2026-10-12"), "title"),
        "Mark this date a day off for everyone (a holiday)",
      );
      // Each button is named by its date.
      assert.deepEqual(await t.page.$$eval("#grid-body .dayoff", (n) => n.map((b) => b.ariaLabel)), [
        "Make Mon 10/12 a day off for everyone",
        "Make Tue 10/13 a day off for everyone",
        "Make Wed 10/14 a day off for everyone",
        "Make Thu 10/15 a day off for everyone",
        "Make Fri 10/16 a day off for everyone",
      ]);
      assert.equal(await attr(t, key("off-2026-10-12"), "aria-pressed"), "false");
      assert.deepEqual(
        await t.page.$$eval("[data-person-row]", (rows) =>
          rows.map((r) => [r.dataset.personRow, r.querySelector("th").textContent]),
        ),
        [
          ["Richard Keller", "Richard Keller"],
          ["Martín Chávez", "Martín Chávez"],
          ["Carlos Navarro", "Carlos Navarro"],
          ["Dan Lee", "Dan Lee"],
          ["Elena Flores", "Elena Flores"],
          ["Tom Shah", "Tom Shah"],
          ["Helper 1", "Helper 1 (role)"],
        ],
      );
      const richard = await t.page.$$eval('[data-person-row="Richard Keller"] td', (cells) =>
        cells.map((c) => [
          c.className,
          [...c.querySelectorAll(".cell > div")].map((d) => d.textContent),
          c.textContent,
        ]),
      );
      assert.deepEqual(richard[2], [
        "red",
        ["1420 Johnson Street", "Smith remodel"],
        "Problem: 1420 Johnson StreetSmith remodel",
      ]);
      assert.deepEqual(richard[0], ["", ["1420 Johnson Street"], "1420 Johnson Street"]);
      const carlos = await t.page.$eval(
        '[data-person-row="Carlos Navarro"] td:nth-of-type(4)',
        (c) => ({
          cls: c.className,
          text: c.textContent,
          hidden: c.querySelector("[aria-hidden=true]")?.textContent,
        }),
      );
      assert.deepEqual(carlos, { cls: "amber", text: "Not booked: —", hidden: "—" });
    });
  });

  test("jobs: people per date, unstaffed cells", async () => {
    await example(async (t) => {
      assert.equal(await t.text("#jobs-body .corner"), "Job");
      assert.equal(await attr(t, "#jobs-body table", "class"), "week jobs");
      const johnson = await t.page.$$eval(
        "#jobs-body tbody tr",
        (rows) =>
          rows
            .find((r) => r.querySelector("th").textContent === "Johnson job")
            .querySelectorAll("td").length,
      );
      assert.equal(johnson, 5);
      const cells = await t.page.$$eval("#jobs-body tbody tr:last-child td", (tds) =>
        tds.map((c) => [c.className, c.textContent]),
      );
      // A job booked on one day is not missing its crew on the others.
      assert.deepEqual(cells, [
        ["", ""],
        ["", "Tom Shah"],
        ["", ""],
        ["", ""],
        ["", ""],
      ]);
      const oak = await t.page.$$eval("#jobs-body tbody tr:nth-child(4) td", (tds) =>
        tds.map((c) => [c.className, c.textContent]),
      );
      assert.deepEqual(oak[2], ["unstaffed", "Unstaffed: Nobody"]);
      // A cell is laid out, and so shows its text, once it is scrolled near.
      await t.page.locator("#jobs-body tbody tr:first-child td").first().scrollIntoViewIfNeeded();
      await t.until(
        "the cell laid out",
        () => document.querySelector("#jobs-body tbody tr:first-child td").innerText !== "",
      );
      assert.equal(
        await t.text("#jobs-body tbody tr:first-child td"),
        "Richard Keller, Tom Shah, Helper 1",
      );
    });
  });

  test("findings: count, labels, messages, the chips that explain them", async () => {
    await example(async (t) => {
      assert.equal(await t.text("#findings-count"), "(5)");
      const items = await t.page.$$eval("#findings-body li.finding", (lis) =>
        lis.map((li) => ({
          cls: li.className,
          flag: li.dataset.flag,
          tag: li.querySelector(".tag").textContent,
          chips: [...li.querySelectorAll(".chip")].map((c) => c.firstChild.textContent),
        })),
      );
      assert.deepEqual(items[0], {
        cls: "finding double_booked",
        flag: "double_booked",
        tag: "Double-booked",
        chips: [
          "Treating Rick K as Richard Keller",
          "Treating 1420 Johnson St as 1420 Johnson Street",
        ],
      });
      assert.deepEqual(
        items.map((i) => i.flag),
        ["double_booked", "unstaffed", "double_booked", "assigned_while_off", "not_booked"],
      );
      assert.equal(
        await t.text("#findings-body li p"),
        "Richard Keller is at 1420 Johnson Street and Smith remodel on Wed 10/14.",
      );
      // The chips a finding explains are not repeated under "Names and jobs I matched".
      assert.deepEqual(await texts(t, "#read-body .chip"), []);
      const undo = await t.page.$eval(
        `#findings-body ${key("chip-Treating 1420 Johnson St as 1420 Johnson Street")}`,
        (b) => [b.getAttribute("aria-label"), b.title, b.className],
      );
      assert.deepEqual(undo, [
        "Undo: Treating 1420 Johnson St as 1420 Johnson Street",
        "Why: same address, different abbreviation. Undo if they're not the same.",
        "undo",
      ]);
    });
  });

  test("questions and what I read", async () => {
    await example(async (t) => {
      assert.equal(await t.text("#questions-count"), "(1)");
      const card = await t.page.$eval("[data-question]", (q) => ({
        subject: q.dataset.question,
        role: q.getAttribute("role"),
        label: q.getAttribute("aria-label"),
        text: q.querySelector("p").textContent,
        current: q.querySelector(".current").textContent,
        buttons: [...q.querySelectorAll(".answers button")].map((b) => [
          b.textContent,
          b.className,
          b.dataset.key,
        ]),
      }));
      assert.deepEqual(card, {
        subject: "same_site:1420 johnson street|johnson job",
        role: "group",
        label: "Are “1420 Johnson Street” and “Johnson job” the same job?",
        text: "Are “1420 Johnson Street” and “Johnson job” the same job?",
        current: "For now I'm keeping them apart.",
        buttons: [
          ["Yes", "primary", "q-same_site:1420 johnson street|johnson job-Yes"],
          ["No", "", "q-same_site:1420 johnson street|johnson job-No"],
        ],
      });
      const read = await t.page.$eval("#read-body", (b) => ({
        rows: [...b.querySelectorAll(".read-row")].map((r) => r.innerText.replaceAll("\n", " ")),
        selects: b.querySelectorAll("select").length,
        columns: [...b.querySelectorAll("table.columns tr")].map((tr) =>
          [...tr.children].map((c) => c.textContent),
        ),
        heading: b.querySelector("h3")?.textContent,
      }));
      assert.deepEqual(read, {
        rows: ["Layout people down the side, days across the top"],
        selects: 0,
        columns: [
          ["Column", "Read as"],
          ["Crew", "Person"],
          ["Mon 10/12 to Fri 10/16", "Days"],
        ],
        // Both matches explain a finding: no list of them here.
        heading: undefined,
      });
    });
  });

  test("working days: buttons and presets", async () => {
    await example(async (t) => {
      const group = await t.page.$eval("#workdays", (g) => ({
        label: g.querySelector("#workdays-label").textContent,
        buttons: [...g.querySelectorAll("button")].map((b) => [
          b.textContent,
          b.className,
          b.dataset.key,
          b.getAttribute("aria-pressed"),
          b.getAttribute("aria-label"),
          b.title,
        ]),
      }));
      assert.equal(group.label, "Working days");
      assert.deepEqual(group.buttons[0], [
        "M",
        "day",
        "day-0",
        "true",
        "Monday: working day",
        "Monday: click to make it a day off",
      ]);
      assert.deepEqual(
        group.buttons.map((b) => b[0]),
        ["M", "T", "W", "Th", "F", "Sa", "Su", "Mon–Fri", "Mon–Sat", "All 7"],
      );
      assert.deepEqual(
        group.buttons.slice(7).map((b) => [b[1], b[2], b[3]]),
        [
          ["preset", "preset-Mon–Fri", "false"],
          ["preset", "preset-Mon–Sat", "false"],
          ["preset", "preset-All 7", "true"],
        ],
      );
    });
  });
});

describe("commands from the panels", () => {
  test("answering a question changes the report; Change forgets the answer", async () => {
    await example(async (t) => {
      await t.page.click(key("q-same_site:1420 johnson street|johnson job-Yes"));
      await t.until(
        "the answer's report",
        () => document.getElementById("questions-count").textContent === "(0)",
      );
      assert.deepEqual(callsOf(t, "answer"), [
        { subject: "same_site:1420 johnson street|johnson job", option: "Yes" },
      ]);
      assert.equal(await t.text("#questions-body > p"), "Nothing to ask. Everything was clear.");
      assert.equal(await t.text("#findings-count"), "(5)");
      assert.equal(
        await t.page.$eval("#questions-body .answered summary", (s) => s.textContent),
        "Your answers (1)",
      );
      const item = await t.page.$eval("#questions-body .answered li", (li) => [
        li.textContent,
        li.querySelector("b").textContent,
      ]);
      assert.deepEqual(item, [
        "Are “1420 Johnson Street” and “Johnson job” the same job? Yes Change",
        "Yes",
      ]);
      await t.page.click("#questions-body .answered summary");
      await t.page.click(key("forget-same_site:1420 johnson street|johnson job"));
      await t.until(
        "the question back",
        () => document.getElementById("questions-count").textContent === "(1)",
      );
      assert.deepEqual(callsOf(t, "forget_answer"), [
        { subject: "same_site:1420 johnson street|johnson job" },
      ]);
      assert.equal(await t.page.$("#questions-body .answered"), null);
    });
  });

  test("undoing a chip shows it undone; Put back restores it", async () => {
    await example(async (t) => {
      await t.page.click(`#findings-body ${key("chip-Treating Rick K as Richard Keller")}`);
      await t.until(
        "the undo's report",
        () => document.querySelectorAll('[data-person-row="Rick K"]').length === 1,
      );
      assert.deepEqual(callsOf(t, "undo_chip"), [{ index: 0 }]);
      await t.page.click("#questions-body .answered summary");
      const item = await t.page.$eval("#questions-body .answered li", (li) => [
        li.querySelector("b").textContent,
        li.querySelector("button").textContent,
      ]);
      assert.deepEqual(item, ["Undone.", "Put back"]);
      await t.page.click(key("forget-same_person:richard keller|rick k"));
      await t.until(
        "the chip back",
        () => document.querySelectorAll('[data-person-row="Rick K"]').length === 0,
      );
      assert.deepEqual(callsOf(t, "forget_answer"), [
        { subject: "same_person:richard keller|rick k" },
      ]);
    });
  });

  test("a day button sends all seven days with that day flipped; a preset its pattern", async () => {
    await example(async (t) => {
      await t.page.click(key("day-6"));
      await t.until(
        "Sunday off",
        () => document.querySelector('[data-key="day-6"]').getAttribute("aria-pressed") === "false",
      );
      await t.page.click(key("preset-Mon–Fri"));
      await t.until(
        "Mon–Fri",
        () =>
          document.querySelector('[data-key="preset-Mon–Fri"]').getAttribute("aria-pressed") ===
          "true",
      );
      assert.deepEqual(callsOf(t, "set_workdays"), [
        { days: [true, true, true, true, true, true, false] },
        { days: [true, true, true, true, true, false, false] },
      ]);
      const sunday = await t.page.$eval(key("day-6"), (b) => [
        b.getAttribute("aria-label"),
        b.title,
      ]);
      assert.deepEqual(sunday, ["Sunday: day off", "Sunday: click to make it a working day"]);
    });
  });

  test("a click made before the previous reply is built from the newer report", async () => {
    await scriptedExample(async (t) => {
      const first = t.backend.hold("set_workdays");
      await t.page.click(key("day-0"));
      await first.arrived;
      await t.page.click(key("day-1"));
      assert.equal(callsOf(t, "set_workdays").length, 1);
      first.release();
      await t.untilNode("the second change", () => callsOf(t, "set_workdays").length === 2);
      assert.deepEqual(callsOf(t, "set_workdays"), [
        { days: [false, true, true, true, true, true, true] },
        { days: [false, false, true, true, true, true, true] },
      ]);
      await t.until("both days off", () =>
        ["day-0", "day-1"].every(
          (k) =>
            document.querySelector(`[data-key="${k}"]`).getAttribute("aria-pressed") === "false",
        ),
      );
    });
  });

  test("a date's day-off button toggles it and the date stops being a working day", async () => {
    await example(async (t) => {
      await t.page.click(key("off-2026-10-14"));
      await t.until(
        "the day off",
        () => document.querySelector('[data-key="off-2026-10-14"]').textContent === "Day off ✓",
      );
      assert.deepEqual(callsOf(t, "toggle_day_off"), [{ date: "2026-10-14" }]);
      const button = await t.page.$eval(key("off-2026-10-14"), (b) => [
        b.getAttribute("aria-pressed"),
        b.title,
        b.closest("th").className,
      ]);
      assert.deepEqual(button, [
        "true",
        "Marked a day off for everyone. Click to make it a working day again.",
        "nonworking",
      ]);
      const wednesday = await t.page.$$eval("#grid-body tbody tr", (rows) =>
        rows.map((r) => r.children[3].className),
      );
      assert.ok(
        wednesday.every((cls) => cls.split(" ").includes("nonworking")),
        wednesday.join(),
      );
      const jobsHeader = await t.page.$$eval("#jobs-body thead th", (ths) =>
        ths.map((th) => th.className),
      );
      assert.deepEqual(jobsHeader, ["corner", "", "", "nonworking", "", ""]);
    });
  });

  test("the busy mark lasts while a command runs and is released after an error reply", async () => {
    await scriptedExample(async (t) => {
      const slow = t.backend.hold("answer");
      t.backend.fail("answer", "That question was already settled.");
      await t.page.click(key("q-same_site:1420 johnson st|johnson job-No"));
      await slow.arrived;
      assert.equal(await attr(t, "body", "data-busy"), "1");
      // A wait long enough to notice shows the busy pointer; a quick command
      // never switches it.
      const pointer = () => t.page.$eval("body", (b) => getComputedStyle(b).cursor);
      assert.equal(await pointer(), "auto");
      await t.page.clock.runFor(150);
      assert.equal(await pointer(), "progress");
      // A check that takes a while says so.
      const note = () => t.page.$eval("#busy-note", (n) => (n.hidden ? null : n.textContent));
      assert.equal(await note(), null);
      await t.page.clock.runFor(250);
      assert.equal(await note(), "Checking the schedule…");
      slow.release();
      await t.until("the problem toast", () => !document.getElementById("toast").hidden);
      assert.equal(await t.page.$eval("body", (b) => b.hasAttribute("data-busy")), false);
      assert.equal(await pointer(), "auto");
      assert.equal(await note(), null);
      assert.deepEqual(await t.page.$eval("#toast", (n) => [n.textContent, n.className]), [
        "That question was already settled.",
        "toast problem",
      ]);
      assert.equal(await t.text("#questions-count"), "(1)");
    });
  });
});

describe("input while a command is out", () => {
  // Three questions, each answer taking one card away.
  const THREE_SITES =
    "Crew,Mon 10/12,Tue 10/13,Wed 10/14\nAnn Lee,1420 Johnson Street,Johnson job,Shop\n" +
    "Bo Diaz,88 Oak Street,Oak job,Shop\nCy Park,12 Elm Street,Elm job,Shop\n";

  // Clicks `selector`, and while the page is drawing the result (held at its
  // redraw of `region` until the browser has input waiting), presses and
  // releases the mouse on the same spot again: the second click of a double
  // press, made during the freeze and handed to the page only after it.
  async function clickTwiceAcrossTheRedraw(t, selector, region) {
    const box = await t.page.locator(selector).boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    const cdp = await t.page.context().newCDPSession(t.page);
    let second = null;
    await t.page.exposeFunction("__drawing", () => {
      const press = (type) =>
        cdp.send("Input.dispatchMouseEvent", { type, x, y, button: "left", clickCount: 1 });
      second = Promise.all([press("mousePressed"), press("mouseReleased")]);
    });
    // The redraw of the region begins with its first change of the page: a
    // node put in or taken out, or an attribute set on one that stays.
    await t.page.evaluate((id) => {
      const region = document.getElementById(id);
      const changes = [
        [Element.prototype, "replaceChildren"],
        [Element.prototype, "remove"],
        [Element.prototype, "setAttribute"],
        [Node.prototype, "insertBefore"],
      ].map(([proto, name]) => [proto, name, proto[name]]);
      for (const [proto, name, change] of changes) {
        proto[name] = function (...args) {
          if (region.contains(this)) {
            for (const [p, n, c] of changes) p[n] = c;
            window.__drawing();
            const end = performance.now() + 30000;
            while (!navigator.scheduling.isInputPending() && performance.now() < end);
          }
          return change.apply(this, args);
        };
      }
    }, region);
    await t.page.mouse.click(x, y);
    await t.untilNode("the second click sent", () => second !== null);
    await second;
    await cdp.detach();
    await t.idle();
  }

  test("a second click during the redraw does nothing to what the redraw put under it", async () => {
    const cases = [
      {
        what: "No twice: the next question moves up under the pointer",
        target: key("q-same_site:1420 johnson street|johnson job-No"),
        region: "questions-body",
        cmd: "answer",
        sent: [{ subject: "same_site:1420 johnson street|johnson job", option: "No" }],
        again: key("q-same_site:88 oak street|oak job-No"),
        check: async (t) => assert.equal(await t.text("#questions-count"), "(2)"),
      },
      {
        what: "Day off? twice: the same button comes back pressed",
        target: key("off-2026-10-13"),
        region: "grid-body",
        cmd: "toggle_day_off",
        sent: [{ date: "2026-10-13" }],
        again: key("off-2026-10-13"),
        check: async (t) =>
          assert.equal(await attr(t, key("off-2026-10-13"), "aria-pressed"), "true"),
      },
    ];
    // The test's clock, once installed, holds for every page of its browser:
    // these pages get a browser of their own.
    const own = await launchBrowser();
    try {
      for (const c of cases) {
        await withPage({ realClock: true, browser: own }, async (t) => {
          await paste(t, THREE_SITES, "#about");
          await t.until("three questions", () => document.querySelectorAll("[data-question]").length === 3);
          await clickTwiceAcrossTheRedraw(t, c.target, c.region);
          assert.deepEqual(callsOf(t, c.cmd), c.sent, c.what);
          await c.check(t);
          // Once drawn, the panels take clicks again.
          await t.page.click(c.again);
          await t.idle();
          assert.equal(callsOf(t, c.cmd).length, 2, c.what);
        });
      }
    } finally {
      await own.close();
    }
  });

  test("while a command is out the panels take no clicks or keys; the toolbar does", async () => {
    await scriptedExample(async (t) => {
      const slow = t.backend.hold("toggle_day_off");
      await t.page.click(key("off-2026-10-12"));
      await slow.arrived;
      await t.page.click(key("off-2026-10-13"));
      await t.page.focus(key("off-2026-10-14"));
      await t.page.keyboard.press("Enter");
      await t.page.keyboard.press(" ");
      await t.page.click(key("day-6"));
      await t.untilNode("the day button's command", () => t.backend.named("set_workdays").length === 1);
      assert.deepEqual(callsOf(t, "toggle_day_off"), [{ date: "2026-10-12" }]);
      slow.release();
      await t.idle();
      assert.deepEqual(callsOf(t, "toggle_day_off"), [{ date: "2026-10-12" }]);
      assert.equal(await t.page.$eval("body", (b) => b.hasAttribute("data-busy")), false);
    });
  });
});

describe("answers that stay within reach", () => {
  // A list of assignments, whose columns' roles may be chosen.
  const ASSIGNMENTS =
    "Employee,Date,Job\nAnn Lee,10/12/2026,Oak St\nBo Diaz,10/12/2026,Shop\nAnn Lee,10/13/2026,Shop\n";

  test("a role choice that loses the reading is listed with Change, which brings the reading back", async () => {
    await example(async (t) => {
      const file = writeFile(t, "Assignments.csv", ASSIGNMENTS);
      await openFile(t, file);
      assert.equal(await t.page.$eval(key("role-Job"), (n) => n.value), "Job");
      await t.page.selectOption(key("role-Job"), "Ignore");
      await t.until("the read error", () => !document.getElementById("problem-banner").hidden);
      assert.equal(await t.text("#read-body"), "Nothing read yet.");
      assert.equal(await t.page.$(key("role-Job")), null);
      // The answers stand open, the role choice among them.
      assert.equal(await t.page.$eval("#questions-body details.answered", (d) => d.open), true);
      assert.deepEqual(await texts(t, "#questions-body details.answered li"), [
        "What \u201cJob\u201d holds Ignore Change",
      ]);
      await t.page.click(key("forget-column_role:job"));
      await t.until("the reading back", () => document.getElementById("problem-banner").hidden);
      assert.equal(await t.page.$eval(key("role-Job"), (n) => n.value), "Job");
      assert.equal(await t.page.$("#questions-body details.answered"), null);
      assert.equal(await t.page.$$eval("[data-person-row]", (rows) => rows.length), 2);
      assert.deepEqual(callsOf(t, "forget_answer"), [{ subject: "column_role:job" }]);
    });
  });

  test("a role list sends its choice once it is made, not at each arrow key", async () => {
    const cases = [
      { what: "three steps down, then Enter", keys: ["ArrowDown", "ArrowDown", "ArrowDown", "Enter"], role: "Time" },
      { what: "a step up, then Tab away", keys: ["ArrowUp", "Tab"], role: "Person" },
      { what: "steps, then Escape, then Tab away", keys: ["ArrowDown", "ArrowDown", "Escape", "Tab"], role: null },
    ];
    for (const c of cases) {
      await example(async (t) => {
        const file = writeFile(t, "Assignments.csv", ASSIGNMENTS);
        await openFile(t, file);
        await t.page.focus(key("role-Job"));
        for (const k of c.keys.slice(0, -1)) await t.page.keyboard.press(k);
        await t.idle();
        assert.deepEqual(callsOf(t, "set_role"), [], `${c.what}: nothing sent before the choice is made`);
        await t.page.keyboard.press(c.keys.at(-1));
        await t.idle();
        assert.deepEqual(
          callsOf(t, "set_role"),
          c.role === null ? [] : [{ header: "Job", role: c.role }],
          c.what,
        );
      });
    }
  });

  test("a role choice that leaves nothing readable says so, and its Change in the banner has the focus", async () => {
    await example(async (t) => {
      const file = writeFile(t, "Assignments.csv", ASSIGNMENTS);
      await openFile(t, file);
      await t.page.focus(key("role-Job"));
      await t.page.keyboard.press("End");
      await t.page.keyboard.press("Enter");
      await t.until("the read error", () => !document.getElementById("problem-banner").hidden);
      assert.deepEqual(callsOf(t, "set_role"), [{ header: "Job", role: "Ignore" }]);
      assert.equal(
        await t.text("#problem-banner"),
        "Nothing could be read with \u201cJob\u201d read as Ignore: that was your choice. Change it to read the schedule again.",
      );
      assert.equal(await focusedKey(t), "banner-change");
      assert.equal(
        await attr(t, key("banner-change"), "aria-label"),
        "Change what \u201cJob\u201d holds",
      );
      // Another change while the choice stands keeps the blame where it is.
      await t.page.click(key("day-6"));
      await t.idle();
      assert.match(await t.text("#problem-banner"), /that was your choice/);
      await t.page.click(key("banner-change"));
      await t.until("the reading back", () => document.getElementById("problem-banner").hidden);
      assert.deepEqual(callsOf(t, "forget_answer"), [{ subject: "column_role:job" }]);
      assert.equal(await t.page.$eval(key("role-Job"), (n) => n.value), "Job");
    });
  });

  test("a read that fails on its own still blames the file", async () => {
    await example(async (t) => {
      const file = writeFile(t, "empty.csv", "");
      await openFile(t, file);
      const report = t.backend.lastReply("open_file");
      assert.equal(await t.text("#problem-banner"), report.error);
    });
  });

  test("a file that cannot be read is never shown or saved as a clean check", async () => {
    await example(async (t) => {
      const file = writeFile(t, "broken.xlsx", "PK\u0003\u0004 not a workbook");
      await openFile(t, file);
      assert.ok(t.backend.lastReply("open_file").error);
      assert.equal(await t.text("#questions-count"), "");
      assert.equal(await t.text("#questions-body"), "Nothing read yet.");
      assert.equal(await t.text("#findings-count"), "");
      const dialogs = t.backend.dialogs.length;
      await t.page.click("#save");
      await t.untilNode("save", () => t.backend.replies.some((r) => r.cmd === "save"));
      await t.until("idle", () => !document.body.hasAttribute("data-busy"));
      const toast = await t.page.$eval("#toast", (n) => [n.textContent, n.classList.contains("problem")]);
      assert.deepEqual(toast, [
        "Couldn't save: The schedule couldn't be read, so there is no check to save.",
        true,
      ]);
      assert.equal(t.backend.dialogs.length, dialogs);
    });
  });

  test("a question the check still asks after its answer shows as answered, not open", async () => {
    await example(async (t) => {
      const file = writeFile(
        t,
        "Late November.csv",
        "Crew,Fri 11/21,Mon 11/23\nAnn Lee,Oak St,Shop\nBo Diaz,Shop,Oak St\n",
      );
      await openFile(t, file);
      const subject = "weekday_mismatch:fri 11/21";
      assert.equal(await t.text("#questions-count"), "(1)");
      assert.equal(await t.text(`[data-question="${subject}"] .current`), "For now I'm using the date.");
      await t.page.click(key(`q-${subject}-No`));
      await t.until("the answered card", () => document.querySelector(".question.settled"));
      assert.equal(await t.text("#questions-count"), "(0)");
      assert.equal(await t.page.$(`[data-question="${subject}"]`), null);
      assert.equal(
        await t.text(".question.settled .current"),
        "You said No. Change",
      );
      assert.equal(await t.text("#grid-body thead th:nth-child(2) .date"), "Fri 11/20");
      assert.equal(await t.text("#questions-body .empty"), "Nothing to ask. Everything was clear.");

      await t.page.click(key(`settled-${subject}`));
      await t.until("the question open again", () => !document.querySelector(".question.settled"));
      assert.equal(await t.text("#questions-count"), "(1)");
      assert.equal(await t.text("#grid-body thead th:nth-child(2) .date"), "Sat 11/21");
      assert.deepEqual(callsOf(t, "forget_answer"), [{ subject }]);
    });
  });
});

describe("a large schedule", () => {
  // 2,000 different people over a week, every third of them idle on Wednesday.
  // Every tenth is written on Monday only, with a surname a letter from the
  // row before's: a slip the check asks about, where rows that only look
  // alike but share their days are two people.
  const FIRST = (
    "Aaron Abigail Adebayo Adetokunbo Adrianna Ahmad Akua Alberta Alejandra Alexa Alfreda " +
    "Alisha Allyson Alta Alvina Amanda Amparo Andrea Ángel Angelita Anna Annmarie Antonette " +
    "Archie Arleen Arnold Arturo Athena Aura Avis Barbra Beatriz Belva Bennie Bernie Bertram " +
    "Bette Beverly Blair Bobbie Boyd Brandi Brendan Briana Brigitte Brook Bryce Burton Calvin Candice"
  ).split(" ");
  const LAST = (
    "Smith Hernandez Lee Walker Green Gomez Stewart Peterson Watson Price Powell Gonzales " +
    "Reynolds Ellis Harrison Freeman Gordon Holmes Warren Soto Arnold Cunningham Delgado " +
    "Carpenter Greene Franklin Vega Espinoza Fuller Little Davidson Douglas Stanley Byrd Sutton " +
    "Cohen Terry Graves Lara Chang"
  ).split(" ");

  function schedule() {
    const lines = ["Name\tMon 10/12\tTue 10/13\tWed 10/14\tThu 10/15\tFri 10/16"];
    let i = 0;
    for (const first of FIRST) {
      for (const last of LAST) {
        let cells = [0, 1, 2, 3, 4].map((d) => `Job ${(i + d) % 40}`);
        if (i % 3 === 0) cells[2] = "";
        let name = `${first} ${last}`;
        if (i % 20 === 7 || i % 20 === 17) {
          name = `${first} ${LAST[LAST.indexOf(last) - 1]}s`;
          cells = [cells[0], "", "", "", ""];
        }
        lines.push(`${name}\t${cells.join("\t")}`);
        i += 1;
      }
    }
    return `${lines.join("\n")}\n`;
  }

  test("2,000 names: the week in pages of 50, the page no taller than its content, the questions near", async (context) => {
    await example(async (t) => {
      // The check's own time (the host's answer to the paste, as the page's
      // channel sees it) and the drawing (from that answer to the drawn page)
      // are reported, not held to a bound (bench/page_bench.js measures them).
      const times = {};
      const call = t.backend.call.bind(t.backend);
      t.backend.call = async (cmd, args) => {
        const sent = Date.now();
        const reply = await call(cmd, args);
        times[cmd] = { sent, answered: Date.now() };
        return reply;
      };
      await t.page.click("#paste");
      await t.page.fill("#paste-text", schedule());
      await t.page.click("#paste-go");
      await t.until(
        "the first 50 people drawn",
        () =>
          document.querySelectorAll("[data-person-row]").length === 50 &&
          !document.body.hasAttribute("data-busy"),
      );
      const drawn = Date.now();
      const check = times.paste.answered - times.paste.sent;
      const drawing = drawn - times.paste.answered;
      context.diagnostic(`drawing took ${drawing} ms, the check ${check} ms`);

      const rowNames = () =>
        t.page.$$eval("[data-person-row]", (rows) => rows.map((r) => r.dataset.personRow));
      const names = (rows) => rows.map((row) => row.name);
      // The report carries the first page of the week; the program sends
      // every other page when it is turned to.
      const report = t.backend.lastReply("paste");
      assert.equal(report.week.people_total, 2000);
      assert.equal(report.week.people.length, 50);
      assert.deepEqual(await rowNames(), names(report.week.people));
      assert.equal(await t.text("#grid-pager .pager span"), "Showing people 1–50 of 2,000.");
      assert.equal(await t.text(key("people-next")), "Next 50");
      assert.equal(await attr(t, key("people-previous"), "aria-disabled"), "true");
      // A page of jobs ends sooner when its rows list many names (each row
      // lists everyone on the job); Next and Previous step a page either way.
      const jobs = report.week.jobs.length;
      assert.ok(jobs > 1 && jobs < 25 && report.week.jobs_total === 40, String(jobs));
      const jobRows = () => t.page.$$eval("#jobs-body tbody tr", (n) => n.length);
      assert.equal(await jobRows(), jobs);
      assert.equal(await t.text("#jobs-pager .pager span"), `Showing jobs 1–${jobs} of 40.`);
      assert.equal(await t.text(key("jobs-next")), "Next page");
      await t.page.click(key("jobs-next"));
      await t.idle();
      const next = t.backend.lastReply("week_rows");
      assert.equal(next.from, jobs);
      assert.equal(await jobRows(), next.rows.length);
      assert.equal(
        await t.text("#jobs-pager .pager span"),
        `Showing jobs ${jobs + 1}–${jobs + next.rows.length} of 40.`,
      );
      await t.page.click(key("jobs-previous"));
      await t.idle();
      assert.equal(await t.text("#jobs-pager .pager span"), `Showing jobs 1–${jobs} of 40.`);

      // The page ends where its content ends: no blank scroll area below.
      const heights = () =>
        t.page.evaluate(() => ({
          page: document.documentElement.scrollHeight,
          content: Math.ceil(document.querySelector("main").getBoundingClientRect().bottom + scrollY),
        }));
      const tall = await heights();
      assert.ok(tall.page <= tall.content, JSON.stringify(tall));

      // The questions are within reach, ahead of the long tables.
      const firstQuestion = await t.page.evaluate(
        () => document.querySelector("[data-question]").getBoundingClientRect().top + scrollY,
      );
      assert.ok(firstQuestion < 1.5 * 800, String(firstQuestion));

      // The buttons stand above the table's scrolling box, and stay where
      // they are as the table scrolls and as its page turns.
      const turners = () =>
        t.page.evaluate(() =>
          ["people-previous", "people-next"].map((k) => {
            const box = document.querySelector(`[data-key="${k}"]`).getBoundingClientRect();
            return [box.left, box.top + scrollY];
          }),
        );
      const placed = await turners();
      assert.equal(await t.page.$("#grid-body .pager"), null);
      await t.page.$eval("#grid-body", (body) => {
        body.scrollTop = body.scrollHeight;
      });
      assert.deepEqual(await turners(), placed);

      // Next shows the next 50, keeping the focus on it; the last page ends
      // at the last person.
      await t.page.focus(key("people-next"));
      await t.page.keyboard.press("Enter");
      await t.until(
        "people 51 on",
        (first) => document.querySelector("[data-person-row]").dataset.personRow !== first,
        report.week.people[0].name,
      );
      const peopleCalls = () => callsOf(t, "week_rows").filter((c) => c.list === "people");
      assert.deepEqual(peopleCalls(), [{ list: "people", from: 50 }]);
      const second = t.backend.lastReply("week_rows");
      assert.equal(second.from, 50);
      assert.deepEqual(await rowNames(), names(second.rows));
      assert.equal(await focusedKey(t), "people-next");
      assert.equal(await t.text("#grid-pager .pager span"), "Showing people 51–100 of 2,000.");
      assert.deepEqual(await turners(), placed);
      for (let i = 0; i < 38; i += 1) {
        await t.page.click(key("people-next"));
        await t.idle();
      }
      const last = names(t.backend.lastReply("week_rows").rows);
      assert.equal(last.length, 50);
      assert.deepEqual(await rowNames(), last);
      assert.equal(await t.text("#grid-pager .pager span"), "Showing people 1,951–2,000 of 2,000.");
      assert.equal(await attr(t, key("people-next"), "aria-disabled"), "true");
      // The last Next does nothing.
      await t.page.click(key("people-next"), { force: true });
      await t.idle();
      assert.deepEqual(await rowNames(), last);
      assert.equal(peopleCalls().length, 39);
      // A report that changes nothing but the findings keeps the page shown
      // and its rows as they were drawn.
      await t.page.evaluate(() => {
        document.querySelector("[data-person-row]").dataset.drawnBefore = "1";
      });
      await t.page.click(key("preset-Mon–Fri"));
      await t.idle();
      // The page turned to holds no page the program named, so it names none.
      assert.equal(t.backend.named("set_workdays")[0].args.week_id, undefined);
      assert.equal(t.backend.lastReply("set_workdays").week.people_from, 1950);
      assert.deepEqual(await rowNames(), last);
      assert.equal(await attr(t, "[data-person-row]", "data-drawn-before"), "1");
      const end = await heights();
      assert.ok(end.page <= end.content, JSON.stringify(end));

      assert.equal(await t.text("#findings-count"), "(650)");
      assert.equal(await t.page.$$eval("li.finding", (n) => n.length), 100);
      assert.equal(
        await t.text("#findings-body .more"),
        "550 more findings. Save the check to see every finding.",
      );
      const open = report.questions.length + report.questions_more;
      assert.ok(report.questions.length <= 100 && open > 100, String(open));
      assert.equal(await t.text("#questions-count"), `(${open})`);
      assert.equal(await t.page.$$eval("[data-question]", (n) => n.length), 100);
      assert.equal(
        await t.text("#questions-body .more"),
        `${open - 100} more questions come up as you answer these.`,
      );

      // The cards scroll in their own box. A card not drawn yet holds the
      // room of a drawn one, so the box does not grow under End as the last
      // cards are drawn: End reaches the last.
      const cardHeights = await t.page.$$eval("[data-question]", (cards) =>
        [cards[0], cards.at(-1)].map((card) => card.getBoundingClientRect().height),
      );
      assert.ok(cardHeights[1] >= cardHeights[0], JSON.stringify(cardHeights));
      const list = "#questions-body .questions";
      await t.page.$eval(list, (box) => box.scrollIntoView());
      await t.page.click(`${list} [data-question] p`);
      await t.page.keyboard.press("End");
      await t.until(
        "the list's end",
        (selector) => {
          const box = document.querySelector(selector);
          return box.scrollTop > 0 && box.scrollTop + box.clientHeight >= box.scrollHeight - 1;
        },
        list,
      );
      const lastCard = await t.page.$eval(list, (box) => {
        const card = box.querySelector("[data-question]:last-child").getBoundingClientRect();
        const view = box.getBoundingClientRect();
        return { top: card.top, bottom: card.bottom, viewTop: view.top, viewBottom: view.bottom };
      });
      assert.ok(
        lastCard.top >= lastCard.viewTop && lastCard.bottom <= lastCard.viewBottom,
        JSON.stringify(lastCard),
      );
    });
  });
});

describe("the week within reach of a hundred questions", () => {
  // A report of a hundred open questions and a page of fifty people.
  function manyQuestions(t) {
    return reportAfter(t, (r) => {
      const view = r.questions[0];
      r.questions = Array.from({ length: 100 }, (_, i) => ({
        ...view,
        subject: `${view.subject}-${i}`,
        text: `${view.text} (${i + 1})`,
      }));
      r.questions_more = 400;
      const person = r.week.people[0];
      r.week.people_total = 150;
      r.week.people = Array.from({ length: 50 }, (_, i) => ({ ...person, name: `Person ${i + 1}` }));
    });
  }

  test("the cards scroll in their own box: the week is not below them all, nor left far above them", async () => {
    for (const width of [960, 1100, 1280]) {
      await example(
        async (t) => {
          await showReport(t, manyQuestions(t));
          const where = await t.page.evaluate(() => {
            const top = (id) => document.getElementById(id).getBoundingClientRect().top + scrollY;
            const bottom = (id) =>
              document.getElementById(id).getBoundingClientRect().bottom + scrollY;
            const list = document.querySelector("#questions-body .questions");
            return {
              view: innerHeight,
              cards: list.querySelectorAll("[data-question]").length,
              listScrolls: list.scrollHeight > list.clientHeight,
              week: top("grid-h"),
              jobs: top("jobs-h"),
              questionsEnd: bottom("questions-panel"),
              page: document.documentElement.scrollHeight,
            };
          });
          const what = `${width} px: ${JSON.stringify(where)}`;
          assert.equal(where.cards, 100, what);
          assert.equal(where.listScrolls, true, what);
          // A few screens at most to the week and the jobs, whether they stand
          // below the questions (one column) or beside them; and the page is
          // not a hundred cards long.
          assert.ok(where.week < 2.5 * where.view && where.jobs < 3.5 * where.view, what);
          assert.ok(where.questionsEnd < 2 * where.view, what);
          assert.ok(where.page < 5 * where.view, what);
        },
        { scripted: true, viewport: { width, height: 800 } },
      );
    }
  });
});

describe("a redraw changes only what the report changed", () => {
  const SITES =
    "Crew,Mon 10/12,Tue 10/13,Wed 10/14\nAnn Lee,1420 Johnson Street,Johnson job,Shop\n" +
    "Bo Diaz,88 Oak Street,Oak job,Shop\nCy Park,12 Elm Street,Elm job,\n";

  // The question cards, person rows, job rows and findings on the page, each
  // with what it shows in the report and whether it is the node drawn before
  // `act`.
  async function afterRedraw(t, act) {
    const drawn = "[data-question], [data-person-row], #jobs-body tbody tr, li.finding";
    await t.page.evaluate((selector) => {
      window.__drawnBefore = new Set(document.querySelectorAll(selector));
    }, drawn);
    await act();
    await t.idle();
    return t.page.$$eval(drawn, (nodes) =>
      nodes.map((node) => ({
        what: node.dataset.question
          ? `question ${node.dataset.question}`
          : node.dataset.personRow
            ? `person ${node.dataset.personRow}`
            : node.matches("li")
              ? `finding ${node.querySelector("p").textContent}`
              : `job ${node.querySelector("th").textContent}`,
        kept: window.__drawnBefore.has(node),
      })),
    );
  }

  // What each drawn thing shows, by the name afterRedraw gives it.
  function shown(report) {
    const out = new Map();
    for (const view of report.questions) out.set(`question ${view.subject}`, view);
    for (const row of report.week.people) out.set(`person ${row.name}`, row);
    for (const row of report.week.jobs) out.set(`job ${row.name}`, row);
    for (const flag of report.flags) out.set(`finding ${flag.message}`, flag);
    return out;
  }

  // Exactly the things whose part of the report is the same are kept.
  function assertKeptUnchanged(nodes, before, after, what) {
    const old = shown(before);
    const now = shown(after);
    assert.equal(nodes.length, now.size, what);
    for (const node of nodes) {
      const same = JSON.stringify(old.get(node.what)) === JSON.stringify(now.get(node.what));
      assert.equal(node.kept, same, `${what}: ${node.what}`);
    }
  }

  test("an answer redraws only its own card; a day off only the cells and findings it changes", async () => {
    await example(async (t) => {
      await paste(t, SITES, "#about");
      await t.until("three questions", () => document.querySelectorAll("[data-question]").length === 3);
      const pasted = t.backend.lastReply("paste");

      const subject = pasted.questions[0].subject;
      const week = () => t.page.$eval("#grid-body", (body) => body.innerText);
      const weekBefore = await week();
      const answered = await afterRedraw(t, () => t.page.click(key(`q-${subject}-No`)));
      // The answer leaves the week page as it was: the page names the one it
      // holds, the program leaves its rows out of its report, and the page
      // keeps showing them.
      assert.equal(t.backend.named("answer")[0].args.week_id, pasted.week_id);
      const answer = t.backend.lastReply("answer");
      assert.equal(answer.week_id, pasted.week_id);
      assert.deepEqual(answer.week, { dates: pasted.week.dates, working: pasted.week.working });
      answer.week = pasted.week;
      assertKeptUnchanged(answered, pasted, answer, "an answer");
      assert.equal(answered.filter((n) => n.what.startsWith("question")).length, 2);
      assert.ok(answered.every((node) => node.kept), JSON.stringify(answered));
      assert.equal(await week(), weekBefore);

      // A day off changes the page: the report brings it, and it is shown.
      const off = await afterRedraw(t, () => t.page.click(key("off-2026-10-14")));
      assert.equal(t.backend.named("toggle_day_off")[0].args.week_id, pasted.week_id);
      const toggled = t.backend.lastReply("toggle_day_off");
      assert.notEqual(toggled.week_id, pasted.week_id);
      assertKeptUnchanged(off, answer, toggled, "a day off");
      assert.ok(off.some((node) => node.kept) && off.some((node) => !node.kept), JSON.stringify(off));
      assert.equal(await attr(t, key("off-2026-10-14"), "aria-pressed"), "true");
      // Cy Park is idle on the day no longer worked: his row and finding go,
      // and every cell of the date, kept or not, is drawn as not a working
      // day.
      assert.ok(!off.find((node) => node.what === "person Cy Park").kept);
      const marks = await t.page.$$eval(
        "#grid-body tbody td:nth-child(4), #jobs-body tbody td:nth-child(4):not(.unstaffed)",
        (cells) => cells.map((cell) => cell.classList.contains("nonworking")),
      );
      assert.ok(marks.length >= 3 && marks.every(Boolean), JSON.stringify(marks));
    });
  });

  test("a day off that leaves every row as it was keeps the rows and marks its cells", async () => {
    await example(async (t) => {
      // Everyone works both days and every job is staffed on both.
      await paste(
        t,
        "Crew,Mon 10/12,Tue 10/13\nAnn Lee,12 Oak Street,12 Oak Street\n" +
          "Bo Diaz,88 Elm Street,88 Elm Street\n",
        "#about",
      );
      await untilShown(t, "Pasted schedule");
      const pasted = t.backend.lastReply("paste");
      const tuesday = () =>
        t.page.$$eval("#grid-body tbody td:nth-child(3), #jobs-body tbody td:nth-child(3)", (cells) =>
          cells.map((cell) => cell.classList.contains("nonworking")),
        );
      assert.deepEqual(await tuesday(), [false, false, false, false]);

      const off = await afterRedraw(t, () => t.page.click(key("off-2026-10-13")));
      const toggled = t.backend.lastReply("toggle_day_off");
      assert.equal(toggled.week_id, pasted.week_id);
      assert.deepEqual(toggled.week, { dates: pasted.week.dates, working: [true, false] });
      const rows = off.filter((node) => !node.what.startsWith("finding"));
      assert.equal(rows.length, 4);
      assert.ok(rows.every((node) => node.kept), JSON.stringify(rows));
      assert.equal(await attr(t, key("off-2026-10-13"), "aria-pressed"), "true");
      assert.deepEqual(await tuesday(), [true, true, true, true]);

      // And back: the same rows, the date worked again.
      await afterRedraw(t, () => t.page.click(key("off-2026-10-13")));
      assert.equal(await attr(t, key("off-2026-10-13"), "aria-pressed"), "false");
      assert.deepEqual(await tuesday(), [false, false, false, false]);
    });
  });

  test("rows of a page turned after another schedule came are dropped", async () => {
    await scriptedExample(async (t) => {
      const rows = ["Crew\tMon 10/12\tTue 10/13"];
      for (let i = 1; i <= 120; i += 1) rows.push(`Person ${i}\tOak St\tShop`);
      await paste(t, `${rows.join("\n")}\n`, "#about");
      await untilShown(t, "Pasted schedule");
      assert.equal(await t.text("#grid-pager .pager span"), "Showing people 1–50 of 120.");
      const slow = t.backend.hold("week_rows");
      await t.page.click(key("people-next"));
      await slow.arrived;
      await t.page.click("#example");
      await untilShown(t, "Example week");
      slow.release();
      await t.idle();
      assert.deepEqual(callsOf(t, "week_rows"), [{ list: "people", from: 50 }]);
      assert.equal(await t.page.$("#grid-pager .pager"), null);
      assert.equal(
        await t.page.$eval("[data-person-row]", (row) => row.dataset.personRow),
        "Richard Keller",
      );
    });
  });
});

describe("the page's height", () => {
  test("a week longer than its box leaves no blank scroll area below the page", async () => {
    await example(async (t) => {
      await showReport(
        t,
        reportAfter(t, (r) => {
          const person = r.week.people[0];
          r.week.people_total = 150;
          r.week.people = Array.from({ length: 50 }, (_, i) => ({
            ...person,
            name: `Person ${i + 1}`,
            cells: person.cells.map(() => ({ mark: "amber", items: [] })),
          }));
        }),
      );
      const heights = await t.page.evaluate(() => ({
        page: document.documentElement.scrollHeight,
        content: Math.ceil(document.querySelector("main").getBoundingClientRect().bottom + scrollY),
        rows: document.querySelectorAll("[data-person-row]").length,
      }));
      // A page of the week, longer than the box it scrolls in.
      assert.equal(heights.rows, 50);
      assert.ok(heights.page <= heights.content, JSON.stringify(heights));
    });
  });
});

describe("toasts", () => {
  test("a problem stays 9 s, anything else 5 s, and a newer toast keeps its own full time", async () => {
    await example(async (t) => {
      const visible = () => t.page.$eval("#toast", (n) => !n.hidden);
      t.emit("problem", "The file went away.");
      await t.until("the problem toast", () => !document.getElementById("toast").hidden);
      await t.page.clock.runFor(8999);
      assert.equal(await visible(), true);
      await t.page.clock.runFor(1);
      assert.equal(await visible(), false);

      t.backend.answerDialogs(path.join(t.backend.folder, "Example week check.xlsx"));
      await t.page.click("#save");
      await t.until("the save toast", () => !document.getElementById("toast").hidden);
      assert.deepEqual(await t.page.$eval("#toast", (n) => [n.textContent, n.className]), [
        "Saved Example week check.xlsx. Open it here again to pick up where you left off.",
        "toast",
      ]);
      await t.page.clock.runFor(4999);
      assert.equal(await visible(), true);
      await t.page.clock.runFor(1);
      assert.equal(await visible(), false);

      t.emit("problem", "First.");
      await t.until("first", () => document.getElementById("toast").textContent === "First.");
      await t.page.clock.runFor(4000);
      t.backend.answerDialogs(path.join(t.backend.folder, "Second.xlsx"));
      await t.page.click("#save");
      await t.until("second", () =>
        document.getElementById("toast").textContent.startsWith("Saved"),
      );
      assert.equal(await attr(t, "#toast", "class"), "toast");
      await t.page.clock.runFor(4999);
      assert.equal(await visible(), true);
      await t.page.clock.runFor(1);
      assert.equal(await visible(), false);
    });
  });

  test("saving: workbook, findings, cancel and failure", async () => {
    const cases = [
      {
        answer: "Crew check.xlsx",
        toast: "Saved Crew check.xlsx. Open it here again to pick up where you left off.",
        problem: false,
      },
      {
        answer: "Crew findings.csv",
        toast: "Saved the findings as Crew findings.csv.",
        problem: false,
      },
      {
        answer: "Crew week",
        toast: "Saved Crew week.xlsx. Open it here again to pick up where you left off.",
        problem: false,
      },
      {
        answer: path.join("no such folder", "Crew.xlsx"),
        toast: /^Couldn't save: ./,
        problem: true,
      },
      { answer: null, toast: null },
    ];
    await example(async (t) => {
      for (const c of cases) {
        t.backend.answerDialogs(c.answer && path.join(t.backend.folder, c.answer));
        await t.page.evaluate(() => {
          const toast = document.getElementById("toast");
          toast.hidden = true;
          toast.textContent = "";
        });
        const before = t.backend.named("save").length;
        await t.page.click("#save");
        await t.untilNode(
          "save",
          () => t.backend.replies.filter((r) => r.cmd === "save").length === before + 1,
        );
        await t.until("idle", () => !document.body.hasAttribute("data-busy"));
        const toast = await t.page.$eval("#toast", (n) =>
          n.hidden ? null : [n.textContent, n.classList.contains("problem")],
        );
        if (c.toast instanceof RegExp) {
          assert.match(toast[0], c.toast, c.answer);
          assert.equal(toast[1], c.problem, c.answer);
        } else {
          assert.deepEqual(toast, c.toast === null ? null : [c.toast, c.problem], c.answer);
        }
      }
      assert.deepEqual(fs.readdirSync(t.backend.folder).sort(), [
        "Crew check.xlsx",
        "Crew findings.csv",
        "Crew week.xlsx",
      ]);
      assert.equal(await t.text("#source-name"), "Example week");
      // The dialog proposes the report's name for the check workbook.
      assert.equal(t.backend.dialogs[0].kind, "save");
      assert.equal(t.backend.dialogs[0].name, t.backend.lastReply("start").save_name);
    });
  });

  test("the CSV filter chosen in the save dialog writes the findings under a name typed bare", async () => {
    await example(async (t) => {
      const csv = "CSV, findings only";
      t.backend.answerDialogs({ path: path.join(t.backend.folder, "findings2"), filter: csv });
      await t.page.click("#save");
      await t.until("the save toast", () => !document.getElementById("toast").hidden);
      assert.equal(await t.text("#toast"), "Saved the findings as findings2.csv.");
      assert.deepEqual(
        t.backend.dialogs[0].filters.map((f) => f.name),
        ["Excel workbook (reopens with your answers)", csv],
      );
      const bytes = fs.readFileSync(path.join(t.backend.folder, "findings2.csv"), "utf8");
      assert.ok(bytes.startsWith("\uFEFF"), "the findings CSV, not a workbook");
      assert.deepEqual(fs.readdirSync(t.backend.folder), ["findings2.csv"]);
    });
  });

  test("picking the CSV filter in the save dialog makes the proposed name a CSV name", async () => {
    await example(async (t) => {
      const csv = "CSV, findings only";
      t.backend.answerDialogs({ folder: t.backend.folder, filter: csv });
      await t.page.click("#save");
      await t.until("the save toast", () => !document.getElementById("toast").hidden);
      const proposed = t.backend.dialogs[0].name;
      assert.match(proposed, /\.xlsx$/);
      const written = proposed.replace(/\.xlsx$/, ".csv");
      assert.equal(await t.text("#toast"), `Saved the findings as ${written}.`);
      assert.deepEqual(fs.readdirSync(t.backend.folder), [written]);
      const bytes = fs.readFileSync(path.join(t.backend.folder, written), "utf8");
      assert.ok(bytes.startsWith("\uFEFF"), "the findings CSV, not a workbook");
    });
  });

  test("a saved check opens again with its answers", async () => {
    await example(async (t) => {
      await t.page.click(key("q-same_site:1420 johnson street|johnson job-Yes"));
      await t.until("the answer", () => document.querySelector("#questions-body .answered"));
      const findings = await texts(t, "#findings-body li.finding p");
      const saved = path.join(t.backend.folder, "Week check.xlsx");
      t.backend.answerDialogs(saved);
      await t.page.click("#save");
      await t.until("the save toast", () => !document.getElementById("toast").hidden);
      await t.page.click("#example");
      await t.until("the question back", () => document.querySelector("[data-question]"));
      // The saved check comes back with its answer, which the example lacks.
      t.backend.answerDialogs(saved);
      await t.page.click("#open");
      await t.until("the saved answers", () =>
        document.querySelector("#questions-body .answered"),
      );
      // Named as the file opened.
      assert.equal(await t.text("#source-name"), "Week check.xlsx");
      assert.equal(await t.text("#questions-count"), "(0)");
      assert.equal(
        await t.page.$eval("#questions-body .answered summary", (n) => n.textContent),
        "Your answers (1)",
      );
      assert.deepEqual(await texts(t, "#findings-body li.finding p"), findings);
    });
  });
});

describe("the schedule editor", () => {
  test("cells, their names and the row tools", async () => {
    await example(async (t) => {
      const editor = await t.page.$eval("#table-body", (b) => ({
        hint: b.querySelector(".hint").textContent,
        rows: b.querySelectorAll("table.edit tr").length,
        cells: b.querySelector("table.edit tr").querySelectorAll("input").length,
        names: [
          b.querySelector('[data-key="cell-0-0"]').getAttribute("aria-label"),
          b.querySelector('[data-key="cell-0-1"]').getAttribute("aria-label"),
          b.querySelector('[data-key="cell-3-1"]').getAttribute("aria-label"),
          b.querySelector('[data-key="cell-3-0"]').getAttribute("aria-label"),
        ],
        value: b.querySelector('[data-key="cell-3-3"]').value,
        remove: [
          b.querySelector('[data-key="del-2"]').textContent,
          b.querySelector('[data-key="del-2"]').getAttribute("aria-label"),
        ],
        add: b.querySelector('[data-key="add-row"]').textContent,
      }));
      assert.deepEqual(editor, {
        hint: "Type to change a name, job or day. Results update as you type.",
        rows: 9,
        cells: 6,
        names: ["Row 1, column 1", "Row 1, column 2", "Row 4, Mon 10/12", "Row 4, Crew"],
        value: "PTO",
        remove: ["Delete", "Delete row 3"],
        add: "Add a row",
      });
    });
  });

  test("a burst of typing sends one set_table 400 ms after the last key, and typing goes on", async () => {
    await example(async (t) => {
      await t.page.focus(key("cell-5-0"));
      await t.page.keyboard.press("End");
      for (const letter of "son") {
        await t.page.keyboard.type(letter);
        await t.page.clock.runFor(100);
      }
      await t.page.clock.runFor(299);
      assert.equal(callsOf(t, "set_table").length, 0);
      await t.page.clock.runFor(1);
      await t.untilNode("set_table", () => callsOf(t, "set_table").length === 1);
      const [sent] = callsOf(t, "set_table");
      assert.equal(sent.rows[5][0], "Dan Leeson");
      assert.deepEqual(sent.rows[0], t.backend.lastReply("table").rows[0]);
      // The table reply's tag goes back with the edit.
      assert.equal(sent.session, t.backend.lastReply("table").session);
      assert.equal(typeof sent.session, "number");
      await t.until("the edited report", () =>
        document.querySelector('[data-person-row="Dan Leeson"]'),
      );
      assert.equal(await focusedKey(t), "cell-5-0");
      await t.page.keyboard.type("!");
      assert.equal(await t.page.$eval(key("cell-5-0"), (i) => i.value), "Dan Leeson!");
    });
  });

  test("typing past a row's end pads the row", async () => {
    const backend = new ScriptedBackend();
    backend.cmd_table = () => ({
      rows: [["Crew", "Mon 10/12", "Tue 10/13"], ["Ann"]],
      why: null,
      session: backend.sessionsOpened,
    });
    await example(
      async (t) => {
        assert.equal(await attr(t, key("cell-1-2"), "aria-label"), "Row 2, Tue 10/13");
        await t.page.fill(key("cell-1-2"), "Oak");
        await t.page.clock.runFor(400);
        await t.untilNode("set_table", () => callsOf(t, "set_table").length === 1);
        assert.deepEqual(callsOf(t, "set_table")[0].rows, [
          ["Crew", "Mon 10/12", "Tue 10/13"],
          ["Ann", "", "Oak"],
        ]);
      },
      { backend },
    );
  });

  test("Delete sends the table later without typing; Add a row sends nothing and focuses the new row", async () => {
    await example(async (t) => {
      await t.page.click(key("del-8"));
      assert.equal(await t.page.$$eval("table.edit tr", (rows) => rows.length), 8);
      await t.page.clock.runFor(400);
      await t.untilNode("set_table", () => callsOf(t, "set_table").length === 1);
      assert.equal(callsOf(t, "set_table")[0].rows.length, 8);
      await t.until("Helper 1 gone", () => !document.querySelector('[data-person-row="Helper 1"]'));

      await t.page.click(key("add-row"));
      assert.equal(await focusedKey(t), "cell-8-0");
      assert.equal(
        await t.page.$$eval("table.edit tr:last-child input", (inputs) =>
          inputs.map((i) => i.value).join("|"),
        ),
        "|||||",
      );
      await t.page.clock.runFor(1000);
      assert.equal(callsOf(t, "set_table").length, 1);
      await t.page.keyboard.type("Zoe");
      await t.page.clock.runFor(400);
      await t.untilNode("set_table", () => callsOf(t, "set_table").length === 2);
      assert.deepEqual(callsOf(t, "set_table")[1].rows[8], ["Zoe", "", "", "", "", ""]);
    });
  });

  test("edits go one at a time; the newest pending table wins", async () => {
    await scriptedExample(async (t) => {
      const first = t.backend.hold("set_table");
      await t.page.fill(key("cell-5-0"), "Dan A");
      await t.page.clock.runFor(400);
      await first.arrived;
      await t.page.fill(key("cell-5-0"), "Dan B");
      await t.page.clock.runFor(400);
      await t.page.fill(key("cell-5-0"), "Dan C");
      await t.page.clock.runFor(400);
      assert.equal(callsOf(t, "set_table").length, 1);
      first.release();
      await t.untilNode("the pending edit", () => callsOf(t, "set_table").length === 2);
      assert.deepEqual(
        callsOf(t, "set_table").map((c) => c.rows[5][0]),
        ["Dan A", "Dan C"],
      );
      await t.until("Dan C", () => document.querySelector('[data-person-row="Dan C"]'));
    });
  });

  test("a schedule too big to edit shows the reason", async () => {
    const rows = [
      "Crew,Mon 10/12,Tue 10/13",
      ...Array.from({ length: 401 }, (_, i) => `P${i},Shop,Oak St`),
    ];
    await withPage({}, async (t) => {
      await openFile(t, writeFile(t, "Big.csv", rows.join("\n")));
      await t.page.click("#table-toggle");
      await t.until(
        "the reason",
        () =>
          document.querySelector("#table-body .empty")?.textContent !== "Loading…" &&
          document.querySelector("#table-body .empty"),
      );
      assert.equal(
        await t.text("#table-body"),
        "This schedule is too big to edit here (over 400 rows or 60 columns). Edit it in your spreadsheet and open it again.",
      );
    });
  });

  test("the toggle hides and shows the table; hidden when nothing can be edited", async () => {
    await example(async (t) => {
      await t.page.focus("#table-toggle");
      await t.page.keyboard.press("Enter");
      assert.equal(await t.text("#table-body"), "");
      assert.deepEqual(
        await t.page.$eval("#table-toggle", (b) => [
          b.textContent,
          b.getAttribute("aria-expanded"),
        ]),
        ["Edit the schedule", "false"],
      );
      await t.page.keyboard.press("Enter");
      await t.until("the editor again", () => document.querySelector("table.edit"));
      assert.equal(callsOf(t, "table").length, 1); // still loaded
      await showReport(
        t,
        reportAfter(t, (r) =>
          Object.assign(r, { name: "Scan.pdf", editable: false, error: "That file is empty." }),
        ),
      );
      assert.equal(await t.page.$eval("#table-toggle", (b) => b.hidden), true);
    });
  });

  test("a new schedule forgets the table and the edit not yet sent", async () => {
    await example(async (t) => {
      await t.page.fill(key("cell-5-0"), "Dan Typed");
      await t.page.click("#paste");
      await t.page.fill("#paste-text", "Crew\tMon 10/12\nAnn\tShop\n");
      await t.page.click("#paste-go");
      await untilShown(t, "Pasted schedule");
      await t.page.clock.runFor(1000);
      assert.equal(callsOf(t, "set_table").length, 0);
      assert.equal(await t.text("#table-body"), "");
      await t.page.click("#table-toggle");
      await t.until(
        "the pasted table",
        () => document.querySelector('[data-key="cell-1-0"]')?.value === "Ann",
      );
      assert.equal(callsOf(t, "table").length, 2);
    });
  });

  test("an updated file dropped again under the same name resets the editor", async () => {
    await withPage({}, async (t) => {
      const file = writeFile(t, "Crew.csv", crew("Ann"));
      await openFile(t, file);
      await t.page.click("#table-toggle");
      await t.until(
        "its table",
        () => document.querySelector('[data-key="cell-1-0"]')?.value === "Ann",
      );
      writeFile(t, "Crew.csv", crew("Bea"));
      t.backend.drop(file);
      await t.until("the dropped file", () => document.querySelector('[data-person-row="Bea"]'));
      assert.equal(await t.text("#table-body"), "");
      await t.page.click("#table-toggle");
      await t.until(
        "the new table",
        () => document.querySelector('[data-key="cell-1-0"]')?.value === "Bea",
      );
    });
  });

  test("rows made for a schedule no longer open are refused, and the page keeps the new one", async () => {
    await example(async (t) => {
      const { session, rows } = t.backend.lastReply("table");
      await openFile(t, writeFile(t, "Crew.csv", crew("Ann")));
      rows[5][0] = "Dan Late";
      assert.deepEqual(await t.backend.call("set_table", { session, rows }), {
        ok: false,
        error:
          "That table belongs to a schedule that is no longer open, so the edit was not applied.",
      });
      // The page asks for the new schedule's table, tagged anew, and its edit applies.
      await t.page.click("#table-toggle");
      await t.until(
        "the new table",
        () => document.querySelector('[data-key="cell-1-0"]')?.value === "Ann",
      );
      assert.notEqual(t.backend.lastReply("table").session, session);
      await t.page.fill(key("cell-1-0"), "Ann Lee");
      await t.page.clock.runFor(400);
      await t.until("the edit", () => document.querySelector('[data-person-row="Ann Lee"]'));
      assert.equal(callsOf(t, "set_table").at(-1).session, t.backend.lastReply("table").session);
    });
  });

  test("a table reply made for an earlier schedule is dropped", async () => {
    await withPage({ scripted: true, holdAtLoad: ["table"] }, async (t) => {
      await t.held.table.arrived;
      await paste(t, "Crew\tMon 10/12\nAnn\tShop\n", "#open");
      await untilShown(t, "Pasted schedule");
      await t.page.click("#table-toggle");
      await t.until(
        "the pasted table",
        () => document.querySelector('[data-key="cell-1-0"]')?.value === "Ann",
      );
      t.held.table.release();
      await t.idle();
      assert.equal(await t.page.$eval(key("cell-1-0"), (i) => i.value), "Ann");
      assert.equal(await t.page.$$eval("table.edit tr", (rows) => rows.length), 2);
    });
  });
});

describe("what each state shows", () => {
  test("a report with a read error", async () => {
    await example(async (t) => {
      await openFile(t, fixture("damaged-empty.csv"));
      const shown = await t.page.evaluate(() => {
        const text = (id) => document.getElementById(id).textContent;
        return {
          week: text("grid-body"),
          jobs: text("jobs-body"),
          findingsCount: text("findings-count"),
          findings: text("findings-body"),
          questionsCount: text("questions-count"),
          questions: text("questions-body"),
          read: text("read-body"),
          banner: [text("problem-banner"), document.getElementById("problem-banner").hidden],
          toggle: document.getElementById("table-toggle").hidden,
          empties: [...document.querySelectorAll(".empty")].length,
        };
      });
      assert.deepEqual(shown, {
        week: "Nothing to show yet.",
        jobs: "No jobs found.",
        findingsCount: "",
        findings: "Open or paste a schedule to check it.",
        questionsCount: "",
        questions: "Nothing read yet.",
        read: "Nothing read yet.",
        banner: ["That file is empty.", false],
        toggle: true,
        empties: 5,
      });
    });
  });

  test("a schedule without people, problems or jobs", async () => {
    await example(async (t) => {
      await showReport(
        t,
        reportAfter(t, (r) => Object.assign(r, { error: "That file is empty." })),
      );
      await showReport(
        t,
        reportAfter(t, (r) => {
          r.flags = [];
          r.chips = [];
          r.week = { dates: r.week.dates, working: r.week.working, people: [], jobs: [] };
        }),
      );
      const shown = await t.page.evaluate(() => ({
        week: document.getElementById("grid-body").textContent,
        jobs: document.getElementById("jobs-body").textContent,
        findingsCount: document.getElementById("findings-count").textContent,
        good: [...document.querySelectorAll("#findings-body .good")].map((p) => p.textContent),
        banner: [
          document.getElementById("problem-banner").textContent,
          document.getElementById("problem-banner").hidden,
        ],
      }));
      assert.deepEqual(shown, {
        week: "No people found in this schedule.",
        jobs: "No jobs found.",
        findingsCount: "(0)",
        good: ["No problems found. Nobody is double-booked, booked while off, idle or missing."],
        banner: ["", true],
      });
    });
  });

  test("each question kind says what is in use for now", async () => {
    const q = (type, fields, options, current) => ({
      subject: `${type}:s`,
      text: `About ${type}?`,
      options,
      ...(current === undefined ? {} : { current }),
      question: { type, ...fields },
    });
    const cases = [
      [q("same_person", { a: "Ann", b: "Anne" }, ["Yes", "No"]), "For now I'm keeping them apart."],
      [q("same_site", { a: "Oak", b: "Oak St" }, ["Yes", "No"]), "For now I'm keeping them apart."],
      [
        q("weekday_mismatch", { text: "Mon 10/13", used: "2026-10-13" }, ["Yes", "No"]),
        "For now I'm using the date.",
      ],
      [
        q("fill_down", { column: "Job", block_row: 3 }, ["Yes", "No"]),
        "For now I'm filling the blanks.",
      ],
      [
        q(
          "column_role",
          { header: "Who", options: ["Person", "Job"], chosen: "Person" },
          ["Person", "Job"],
          "Person",
        ),
        "For now I'm using: Person.",
      ],
      [
        q("pick_sheet", { options: ["A", "B"], chosen: "A" }, ["A", "B"], "A"),
        "For now I'm using: A.",
      ],
      [q("pick_layout", { options: ["x"], chosen: "" }, ["x"], ""), ""],
      [q("cell_meaning", { text: "7-3" }, []), ""],
      [q("paste_as_table", {}, []), ""],
    ];
    await example(async (t) => {
      await showReport(
        t,
        reportAfter(t, (r) => (r.questions = cases.map((c) => c[0]))),
      );
      const cards = await t.page.$$eval("[data-question]", (nodes) =>
        nodes.map((n) => [
          n.querySelector(".current").textContent,
          [...n.querySelectorAll(".answers button")].map((b) => b.className),
        ]),
      );
      assert.deepEqual(
        cards.map((c) => c[0]),
        cases.map((c) => c[1]),
      );
      assert.deepEqual(cards[0][1], ["primary", ""]);
      assert.deepEqual(cards[4][1], ["", ""]);
      assert.equal(await t.page.$$eval("[data-question] .answers", (rows) => rows.length), 7);
      assert.equal(await t.text("#questions-count"), "(9)");
      await t.page.click(key("q-pick_sheet:s-B"));
      await t.untilNode("answer", () => callsOf(t, "answer").length === 1);
      assert.deepEqual(callsOf(t, "answer"), [{ subject: "pick_sheet:s", option: "B" }]);
    });
  });

  test("information notes and earlier answers", async () => {
    await example(async (t) => {
      await showReport(
        t,
        reportAfter(t, (r) => {
          r.info = [
            {
              label: "Split day",
              date: "2026-10-12",
              message: "Dan Lee works at two jobs on Mon 10/12.",
            },
            {
              label: "Shop and a job",
              date: "2026-10-14",
              message: "Elena Flores is at the shop and a job.",
            },
          ];
          r.answered = [
            {
              subject: "same_person:ann|anne",
              text: 'Are "Ann" and "Anne" the same person?',
              answer: "No",
              undid_chip: true,
            },
            { subject: "pick_sheet", text: "Which sheet?", answer: "Week 2", undid_chip: false },
          ];
        }),
      );
      const info = await t.page.$eval("#findings-body details.info", (d) => ({
        open: d.open,
        summary: d.querySelector("summary").textContent,
        items: [...d.querySelectorAll("li")].map((li) => [
          li.querySelector("b").textContent,
          li.textContent,
        ]),
      }));
      assert.deepEqual(info, {
        open: false,
        summary: "Also noticed (2), not problems",
        items: [
          ["Split day: ", "Split day: Dan Lee works at two jobs on Mon 10/12."],
          ["Shop and a job: ", "Shop and a job: Elena Flores is at the shop and a job."],
        ],
      });
      const answered = await t.page.$eval("#questions-body details.answered", (d) => ({
        summary: d.querySelector("summary").textContent,
        items: [...d.querySelectorAll("li")].map((li) => [
          li.textContent,
          li.querySelector("button").dataset.key,
          li.querySelector("button").className,
        ]),
      }));
      assert.deepEqual(answered, {
        summary: "Your answers (2)",
        items: [
          [
            'Are "Ann" and "Anne" the same person? Undone. Put back',
            "forget-same_person:ann|anne",
            "link",
          ],
          ["Which sheet? Week 2 Change", "forget-pick_sheet", "link"],
        ],
      });
    });
  });

  test("what I read: sheet and layout choices, column roles", async () => {
    const reading = (change) => (r) => Object.assign(r.reading, change);
    // [header, role, day]: day marks the program's day columns.
    const cols = (...rows) => rows.map(([header, role, day = false]) => ({ header, role, day }));
    const cases = [
      {
        what: "several sheets and layouts",
        change: reading({
          sheet: "Week 2",
          sheets: ["Week 1", "Week 2"],
          layout_options: ["one row per assignment", "people down the side, days across the top"],
          layout: "people down the side, days across the top",
        }),
        rows: [
          "Sheet Week 1Week 2",
          "Layout one row per assignmentpeople down the side, days across the top",
        ],
        selects: [
          ["Sheet", "sheet", "Week 2"],
          ["Layout", "layout", "people down the side, days across the top"],
        ],
      },
      {
        what: "one sheet with a name, one layout",
        change: reading({ sheet: "Only", sheets: ["Only"], layout_options: [] }),
        rows: ["Layout people down the side, days across the top"],
        selects: [],
      },
      {
        what: "no layout",
        change: reading({ layout: null, layout_options: [] }),
        rows: [],
        selects: [],
      },
      {
        what: "fixed roles: a run of days is one entry",
        change: reading({
          columns: cols(
            ["Name", "Person"],
            ["Mon", "Day", true],
            ["Tue", "Day", true],
            ["Wed", "Day", true],
            ["Job", "Job"],
            ["Thu", "Date", true],
            ["", "Note"],
          ),
        }),
        columns: [
          ["Name", "Person"],
          ["Mon to Wed", "Days"],
          ["Job", "Job"],
          ["Thu", "Days"],
          ["(no header)", "Note"],
        ],
      },
      {
        what: "fixed roles: the program says which columns are days, not the role's words",
        change: reading({
          columns: cols(
            ["Name", "Person"],
            ["Monday", "Mon"],
            ["Tuesday", "Tue"],
            ["Start", "Day shift"],
            ["Week 1", "Job", true],
            ["Week 2", "Crew", true],
            ["Notes", "Date notes"],
          ),
        }),
        columns: [
          ["Name", "Person"],
          ["Monday", "Mon"],
          ["Tuesday", "Tue"],
          ["Start", "Day shift"],
          ["Week 1 to Week 2", "Days"],
          ["Notes", "Date notes"],
        ],
      },
      {
        what: "roles to choose",
        change: reading({
          roles_editable: true,
          columns: cols(["Name", "Person"], ["Mon", "Day"], ["", "Ignore"]),
        }),
        columns: [
          ["Name", "PersonJobDateDayTimeStart timeEnd timeStatusNoteIgnore"],
          ["Mon", "PersonJobDateDayTimeStart timeEnd timeStatusNoteIgnore"],
          ["(no header)", "PersonJobDateDayTimeStart timeEnd timeStatusNoteIgnore"],
        ],
        selects: [
          ['What "Name" holds', "role-Name", "Person"],
          ['What "Mon" holds', "role-Mon", "Day"],
          ['What "" holds', "role-", "Ignore"],
        ],
      },
    ];
    await example(async (t) => {
      for (const c of cases) {
        await showReport(t, reportAfter(t, c.change));
        const read = await t.page.$eval("#read-body", (b) => ({
          rows: [...b.querySelectorAll(".read-row")].map((r) =>
            r.textContent.replace(/^(Sheet|Layout)/, "$1 "),
          ),
          selects: [...b.querySelectorAll("select")].map((s) => [
            s.getAttribute("aria-label"),
            s.dataset.key,
            s.value,
          ]),
          columns: [...b.querySelectorAll("table.columns tbody tr")].map((tr) =>
            [...tr.children].map((td) => td.textContent),
          ),
        }));
        if (c.rows) assert.deepEqual(read.rows, c.rows, c.what);
        if (c.selects) assert.deepEqual(read.selects, c.selects, c.what);
        if (c.columns) assert.deepEqual(read.columns, c.columns, c.what);
      }
      await t.page.selectOption(key("role-Mon"), "Start time");
      await showReport(t, reportAfter(t, cases[0].change));
      await t.page.selectOption(key("sheet"), "Week 1");
      await t.page.selectOption(key("layout"), "one row per assignment");
      await t.untilNode("the choices", () => t.backend.named("set_layout").length === 1);
      assert.deepEqual(
        t.backend.calls.filter((c) => c.cmd.startsWith("set_")).map((c) => [c.cmd, c.args]),
        [
          ["set_role", { header: "Mon", role: "Start time" }],
          ["set_sheet", { sheet: "Week 1" }],
          ["set_layout", { layout: "one row per assignment" }],
        ],
      );
    });
  });

  test("smart matching at work, and the model announcement", async () => {
    await example(async (t) => {
      const pending = reportAfter(t, (r) => (r.smart = "pending"));
      await showReport(t, pending);
      const status = () =>
        t.page.$eval("#smart-status", (s) => [
          s.textContent,
          s.dataset.state,
          getComputedStyle(s, "::before").content,
        ]);
      assert.deepEqual(await status(), [
        "Smart matching is checking the unsure items…",
        "pending",
        '"⏳ "',
      ]);
      await t.emit("report", { ...pending, smart: "done" });
      assert.deepEqual(await status(), [
        "I'll ask you about any name or site I'm unsure of",
        "done",
        "none",
      ]);
      await t.page.evaluate(
        () => (document.getElementById("source-name").textContent = "scribbled"),
      );
      await t.emit("model", "anything");
      assert.equal(await t.text("#source-name"), "Example week");
    });
  });
});

describe("schedule text stays text", () => {
  const PAYLOAD = '<img src=x onerror="window.__injected=1">';
  const SCRIPT = "</td><script>window.__injected=2</script>";

  const injected = (t) =>
    t.page.evaluate(() => ({
      injected: window.__injected ?? null,
      images: document.querySelectorAll("img").length,
      scripts: document.querySelectorAll("script").length,
    }));

  test("a schedule file whose cells hold markup", async () => {
    const NAME = "<b>Bea</b> <script>window.__injected=2</script>";
    await example(async (t) => {
      const text = [
        "Crew\tMon 10/12\tTue 10/13",
        `Ann Lee\t${PAYLOAD}\tOak St`,
        `${NAME}\tOak St\tShop`,
      ].join("\n");
      await openFile(t, writeFile(t, "Markup.txt", text));
      assert.deepEqual(await injected(t), { injected: null, images: 0, scripts: 1 });
      assert.equal(
        await t.page.$eval('[data-person-row="Ann Lee"] td', (td) => td.textContent),
        PAYLOAD,
      );
      assert.deepEqual(
        await t.page.$$eval("[data-person-row] th", (ths) => ths.map((th) => th.textContent)),
        ["Ann Lee", NAME],
      );
      assert.equal(
        await t.page.$eval("[data-person-row]:nth-child(2)", (tr) => tr.dataset.personRow),
        NAME,
      );
      assert.equal(await t.page.$eval("#jobs-body tbody th", (th) => th.textContent), PAYLOAD);
      await t.page.click("#table-toggle");
      await t.until("the editor", () => document.querySelector('[data-key="cell-1-1"]'));
      assert.equal(await t.page.$eval(key("cell-1-1"), (i) => i.value), PAYLOAD);
      assert.equal(await t.page.$eval(key("cell-2-0"), (i) => i.value), NAME);
      assert.deepEqual(await injected(t), { injected: null, images: 0, scripts: 1 });
    });
  });

  test("every text of a report, an event and a reply", async () => {
    await example(async (t) => {
      const report = reportAfter(t, (r) => {
        r.name = PAYLOAD;
        r.notes = [PAYLOAD];
        r.flags[0] = { ...r.flags[0], label: PAYLOAD, message: SCRIPT };
        r.info = [{ label: PAYLOAD, date: "2026-10-12", message: SCRIPT }];
        r.chips[0] = { ...r.chips[0], text: PAYLOAD, reason: SCRIPT };
        r.chips[1] = { ...r.chips[1], text: SCRIPT };
        r.questions = [
          {
            subject: PAYLOAD,
            text: SCRIPT,
            options: [PAYLOAD, "No"],
            current: PAYLOAD,
            question: { type: "column_role", header: PAYLOAD, options: [], chosen: "" },
          },
        ];
        r.answered = [{ subject: SCRIPT, text: PAYLOAD, answer: SCRIPT, undid_chip: false }];
        r.week.people[0].name = PAYLOAD;
        r.week.people[0].cells[0].items = [SCRIPT];
        r.week.jobs[0].name = PAYLOAD;
        r.week.jobs[0].cells[0].people = [SCRIPT];
        Object.assign(r.reading, {
          sheet: PAYLOAD,
          sheets: [PAYLOAD, SCRIPT],
          layout: PAYLOAD,
          layout_options: [PAYLOAD, SCRIPT],
          roles_editable: true,
        });
        r.reading.columns = [{ header: PAYLOAD, role: "Person", day: false }];
      });
      await showReport(t, report);
      await t.emit("problem", SCRIPT);
      await t.page.click("#findings-body details, #questions-body details").catch(() => {});
      const texts = await t.page.evaluate(() => document.body.innerText);
      for (const shown of [PAYLOAD, SCRIPT, `For now I'm using: ${PAYLOAD}.`])
        assert.ok(texts.includes(shown), shown);
      assert.equal(await attr(t, "[data-question]", "data-question"), PAYLOAD);
      assert.equal(
        await attr(t, `[aria-label='What "${PAYLOAD}" holds']`, "data-key"),
        `role-${PAYLOAD}`,
      );
      assert.deepEqual(await injected(t), { injected: null, images: 0, scripts: 1 });
    });
  });
});

describe("keyboard, clipboard and focus", () => {
  test("Ctrl or ⌘ with O opens a file and with S saves, wherever the focus is", async () => {
    const cases = [
      { keys: "Control+o", focus: "#about", cmd: "open_file" },
      { keys: "Control+Shift+O", focus: "#about", cmd: "open_file" },
      { keys: "Meta+o", focus: key("day-3"), cmd: "open_file" },
      { keys: "Control+s", focus: key("cell-2-1"), cmd: "save" },
      { keys: "Meta+s", focus: key("cell-2-1"), cmd: "save" },
      { keys: "Control+s", focus: "#paste-text", cmd: "save", dialog: true },
    ];
    await example(async (t) => {
      for (const c of cases) {
        if (c.dialog) await t.page.click("#paste");
        await t.page.focus(c.focus);
        const before = t.backend.named(c.cmd).length;
        await t.page.evaluate(() => {
          window.__prevented = null;
          const seen = (e) => {
            if (!["o", "s"].includes(e.key.toLowerCase())) return;
            window.__prevented = e.defaultPrevented;
            window.removeEventListener("keydown", seen);
          };
          window.addEventListener("keydown", seen);
        });
        await t.page.keyboard.press(c.keys);
        await t.untilNode(c.keys, () => t.backend.named(c.cmd).length === before + 1);
        assert.equal(await t.page.evaluate(() => window.__prevented), true, c.keys);
        if (c.dialog) await t.page.click("#paste-dialog [data-close]");
      }
      // The cancelled open dialog left everything as it was, and quiet.
      assert.equal(await t.text("#source-name"), "Example week");
      assert.equal(await t.page.$eval(key("cell-2-1"), (i) => i.value), "");
      await t.idle();
      assert.equal(
        await t.page.$$eval(
          "#toast:not([hidden])",
          (n) => n.map((x) => x.textContent).filter((x) => !x.startsWith("Saved")).length,
        ),
        0,
      );
    });
  });

  test("a paste outside inputs starts a check; inside them, or blank, it does not", async () => {
    const cases = [
      { what: "on a button", target: "#about", text: "Crew\tMon 10/12\nAnn\tShop\n", sent: true },
      { what: "on the page", target: "body", text: " a \n", sent: true },
      { what: "blank", target: "#about", text: " \t\n\u00a0", sent: false },
      {
        what: "into an editor cell",
        target: key("cell-1-1"),
        text: "Crew\tMon 10/12\n",
        sent: false,
      },
      {
        what: "into the paste dialog",
        target: "#paste-text",
        text: "Crew\tMon 10/12\n",
        sent: false,
      },
    ];
    await example(async (t) => {
      for (const c of cases) {
        // The last case's editor is still on the page until the example's
        // report replaces it: wait for that report, not for a cell.
        // "Show the example" is offered once something else is shown.
        if (await t.page.isVisible("#example")) {
          const examples = t.backend.named("example").length;
          await t.page.click("#example");
          await t.untilNode("the example", () => t.backend.named("example").length > examples);
          await t.idle();
        }
        await t.until("the editor", () => document.querySelector('[data-key="cell-1-1"]'));
        const before = t.backend.named("paste").length;
        await paste(t, c.text, c.target);
        await t.idle();
        assert.deepEqual(
          callsOf(t, "paste").slice(before),
          c.sent ? [{ text: c.text }] : [],
          c.what,
        );
      }
    });
  });

  test("the paste dialog", async () => {
    await example(async (t) => {
      await t.page.click("#paste");
      assert.deepEqual(
        await t.page.evaluate(() => [
          document.getElementById("paste-dialog").open,
          document.activeElement.id,
        ]),
        [true, "paste-text"],
      );
      await t.page.keyboard.type("   ");
      await t.page.click("#paste-go");
      assert.equal(await t.page.$eval("#paste-dialog", (d) => d.open), false);
      await t.page.click("#paste");
      assert.equal(await t.page.$eval("#paste-text", (a) => a.value), "");
      await t.page.fill("#paste-text", "Crew\tMon 10/12\n Ann \tShop\n");
      await t.page.click("#paste-dialog [data-close]");
      await t.page.click("#paste");
      await t.page.fill("#paste-text", "Crew\tMon 10/12\n Ann \tShop\n");
      await t.page.click("#paste-go");
      await untilShown(t, "Pasted schedule");
      assert.deepEqual(callsOf(t, "paste"), [{ text: "Crew\tMon 10/12\n Ann \tShop\n" }]);
    });
  });

  test("the focus stays on the control with the same key, or moves to its section", async () => {
    await example(async (t) => {
      await t.page.focus(key("day-2"));
      await t.page.keyboard.press("Enter");
      await t.until(
        "Wednesday off",
        () => document.querySelector('[data-key="day-2"]').getAttribute("aria-pressed") === "false",
      );
      assert.equal(await focusedKey(t), "day-2");
      await t.page.focus(key("off-2026-10-13"));
      await t.page.keyboard.press("Space");
      await t.until(
        "a day off",
        () =>
          document.querySelector('[data-key="off-2026-10-13"]').getAttribute("aria-pressed") ===
          "true",
      );
      assert.equal(await focusedKey(t), "off-2026-10-13");
      // The answered question's buttons are gone: the panel's heading takes the focus.
      await t.page.focus(key("q-same_site:1420 johnson street|johnson job-No"));
      await t.page.keyboard.press("Enter");
      await t.until(
        "no question",
        () => document.getElementById("questions-count").textContent === "(0)",
      );
      assert.equal(await focusedKey(t), "questions-h");
      // The undone chip's button is gone: the first control of its section.
      await t.page.focus(key("chip-Treating 1420 Johnson St as 1420 Johnson Street"));
      await t.page.keyboard.press("Enter");
      await t.until(
        "the chip undone",
        () =>
          !document.querySelector(
            '[data-key="chip-Treating 1420 Johnson St as 1420 Johnson Street"]',
          ),
      );
      assert.equal(await focusedKey(t), "chip-Treating Rick K as Richard Keller");
      // With no control left in the section, its heading.
      await t.page.keyboard.press("Enter");
      await t.until("the chip undone", () => !document.querySelector("#findings-body .chip"));
      assert.equal(await focusedKey(t), "findings-h");
    });
  });

  test("opening a file: a report, a cancel, a failure", async () => {
    await example(async (t) => {
      await t.page.click("#open"); // the dialog cancelled
      await t.idle();
      assert.equal(await t.text("#source-name"), "Example week");
      assert.equal(await t.page.$eval("#toast", (n) => n.hidden), true);
      assert.deepEqual(
        t.backend.dialogs.map((d) => [d.kind, d.title]),
        [["open", "Open a schedule"]],
      );

      // An error reply: the problem is shown and the busy mark released.
      t.backend.answerDialogs(t.backend.folder);
      await t.page.click("#open");
      await t.until("the problem", () => !document.getElementById("toast").hidden);
      assert.deepEqual(await t.page.$eval("#toast", (n) => [n.textContent, n.className]), [
        "I couldn't open that file (it is a folder).",
        "toast problem",
      ]);
      assert.equal(await t.page.$eval("body", (b) => b.hasAttribute("data-busy")), false);
      assert.equal(await t.page.$eval("body", (b) => getComputedStyle(b).cursor), "auto");
      assert.equal(await t.text("#source-name"), "Example week");
      assert.ok(await t.page.$("table.edit"));

      // A file gone since it was chosen is said plainly.
      t.backend.answerDialogs(path.join(t.backend.folder, "gone.xlsx"));
      await t.page.click("#open");
      await t.until("the second problem", () =>
        document.getElementById("toast").textContent.startsWith("That"),
      );
      assert.equal(await t.text("#toast"), "That file no longer exists.");

      // The example week as a spreadsheet program saved it.
      await openFile(t, fixture("example-week.libreoffice.xlsx"));
      assert.equal(await t.text("#table-body"), "");
      assert.deepEqual(await t.page.$eval("#table-toggle", (b) => [b.hidden, b.textContent]), [
        false,
        "Edit the schedule",
      ]);
      assert.equal(await t.text("#findings-count"), "(5)");
      assert.equal(await t.text("#questions-count"), "(1)");
      assert.equal(await t.page.$$eval("[data-person-row]", (rows) => rows.length), 7);

      // "Show the example" brings the example back with its editor open.
      await t.page.click("#example");
      await untilShown(t, "Example week");
      assert.deepEqual(callsOf(t, "example"), [{ todayIso: "2026-10-10" }]);
      await t.until("the example's table", () => document.querySelector("table.edit"));
      assert.equal(callsOf(t, "table").length, 2);
    });
  });

  test("Tab reaches every control of the page in turn", async () => {
    await example(async (t) => {
      const controls = await t.page.$$eval(
        "button, select, input, summary, [tabindex='0']",
        (nodes) =>
          nodes
            .filter((n) => n.checkVisibility())
            .map((n) => n.dataset.key ?? n.id ?? n.textContent),
      );
      const reached = [];
      for (let i = 0; i < controls.length + 1; i += 1) {
        await t.page.keyboard.press("Tab");
        reached.push(
          await t.page.evaluate(() => {
            const n = document.activeElement;
            return n.dataset.key ?? n.id ?? n.textContent;
          }),
        );
      }
      assert.deepEqual(reached.slice(0, controls.length), controls);
      assert.ok(controls.length > 80, String(controls.length));
      // The question comes within a few Tabs, before the week and the
      // editor's cells.
      const question = controls.indexOf("q-same_site:1420 johnson street|johnson job-Yes");
      assert.ok(question >= 0 && question < 30, String(question));
      assert.ok(question < controls.indexOf("off-2026-10-12"));
      assert.ok(controls.indexOf("off-2026-10-12") < controls.indexOf("cell-0-0"));
    });
  });

  test("Show the example is offered unless the untouched example is shown", async () => {
    await example(async (t) => {
      assert.equal(await t.page.isVisible("#example"), false);
      await t.page.click(key("q-same_site:1420 johnson street|johnson job-No"));
      await t.idle();
      assert.equal(await t.page.isVisible("#example"), true);
      await t.page.click("#example");
      await t.idle();
      assert.equal(await t.page.isVisible("#example"), false);
      await openFile(t, writeFile(t, "Crew.csv", crew("Ann Lee")));
      assert.equal(await t.page.isVisible("#example"), true);
    });
  });
});

describe("events", () => {
  test("drag shows the drop overlay; a dropped file opens or gives a problem", async () => {
    await example(async (t) => {
      const overlayShown = (shown) =>
        t.until(
          `the overlay ${shown ? "shown" : "hidden"}`,
          (expected) => document.getElementById("drop-overlay").hidden !== expected,
          shown,
        );
      t.backend.drag("enter");
      await overlayShown(true);
      t.backend.drag("leave");
      await overlayShown(false);
      t.backend.drop(t.backend.folder);
      await t.until("the problem", () => !document.getElementById("toast").hidden);
      assert.deepEqual(await t.page.$eval("#toast", (n) => [n.textContent, n.className]), [
        "I couldn't open that file (it is a folder).",
        "toast problem",
      ]);
      // Of several files only the first opens.
      const week = writeFile(t, "Week 42.csv", crew("Ann"));
      t.backend.drop(week, writeFile(t, "Week 43.csv", crew("Bea")));
      await untilShown(t, "Week 42.csv");
      assert.ok(await t.page.$('[data-person-row="Ann"]'));
    });
  });
});

describe("dialogs", () => {
  test("About, diagnostics and saving them", async () => {
    await example(async (t) => {
      await t.page.click("#about");
      await t.until("the About dialog", () => document.getElementById("about-dialog").open);
      assert.equal(
        await t.page.$eval("#about-body", (b) => b.childNodes.length === b.children.length),
        true,
      );
      const about = await t.page.$$eval("#about-body > *", (nodes) =>
        nodes.map((n) =>
          n.tagName === "UL"
            ? [...n.children].map((li) => li.textContent)
            : [n.tagName, n.className, n.textContent],
        ),
      );
      assert.deepEqual(about, [
        ["P", "", "Kestrova 0.1.0, a free tool from Veltrane."],
        ["P", "", "veltrane.example"],
        [
          "P",
          "privacy",
          "Nothing leaves this computer. The app has no internet code at all. To check, turn Wi-Fi off: everything still works.",
        ],
        ["H3", "", "Unsure names and sites"],
        [
          "P",
          "",
          "Names and sites I'm unsure of come to you as quick Yes or No questions. Sure matches show as a chip you can undo.",
        ],
        ["H3", "", "Licenses"],
        [
          "llama.cpp: MIT License",
          "nlohmann/json: MIT License",
          "WebKitGTK and GTK: GNU LGPL 2.1 or later",
          "The full MIT license texts are below; GTK, WebKitGTK and the system's other libraries come with their own.",
        ],
        [
          "DETAILS",
          "licenses",
          await t.page.$eval("#about-body details.licenses", (n) => n.textContent),
        ],
      ]);
      // The texts themselves, as the program carries them.
      await t.page.click("#about-body details.licenses summary");
      const licenses = await t.page.$$eval("#about-body details.licenses > h4, #about-body details.licenses > pre", (nodes) =>
        nodes.map((n) => n.textContent),
      );
      const sent = t.backend.lastReply("about").licenses;
      assert.deepEqual(
        licenses,
        sent.flatMap((l) => [l.name, l.text]),
      );
      assert.deepEqual(
        sent.map((l) => [l.name, l.text.split("\n")[2]]),
        [
          ["llama.cpp", "Copyright (c) 2023-2026 The ggml authors"],
          ["nlohmann/json", "Copyright (c) 2013-2022 Niels Lohmann"],
        ],
      );
      await t.page.click("#about-body details.licenses summary");
      await t.page.click("#diag-button");
      await t.until("the diagnostics dialog", () => document.getElementById("diag-dialog").open);
      assert.equal(await t.page.$eval("#about-dialog", (d) => d.open), false);
      assert.equal(
        await t.page.$eval("#diag-text", (p) => p.textContent),
        t.backend.lastReply("diagnostics"),
      );
      assert.match(t.backend.lastReply("diagnostics"), /^Kestrova diagnostics\n/);

      t.backend.answerDialogs(path.join(t.backend.folder, "no such folder", "diagnostics.txt"));
      await t.page.click("#diag-save");
      await t.until("the problem", () => !document.getElementById("toast").hidden);
      const problem = await t.page.$eval("#toast", (n) => [n.textContent, n.className]);
      assert.match(problem[0], /^Couldn't save: ./);
      assert.equal(problem[1], "toast problem");
      assert.equal(await t.page.$eval("#diag-dialog", (d) => d.open), true);

      await t.page.click("#diag-save"); // the dialog cancelled
      await t.idle();
      assert.equal(await t.page.$eval("#diag-dialog", (d) => d.open), true);

      const saved = path.join(t.backend.folder, "Kestrova diagnostics.txt");
      t.backend.answerDialogs(saved);
      await t.page.click("#diag-save");
      await t.until("closed", () => !document.getElementById("diag-dialog").open);
      assert.deepEqual(await t.page.$eval("#toast", (n) => [n.textContent, n.className]), [
        "Saved Kestrova diagnostics.txt.",
        "toast",
      ]);
      assert.deepEqual(callsOf(t, "save_diagnostics").at(-1), {
        text: t.backend.lastReply("diagnostics"),
      });
      assert.equal(fs.readFileSync(saved, "utf8"), t.backend.lastReply("diagnostics"));
      assert.deepEqual(
        t.backend.dialogs.map((d) => [d.kind, d.name]),
        Array(3).fill(["save", "Kestrova diagnostics.txt"]),
      );
    });
  });

  // This program is built without a model; the scripted backend plays a build
  // with one.
  test("About in a build with a model names it and its licence", async () => {
    await scriptedExample(async (t) => {
      const plain = t.backend.cmd_about();
      t.backend.cmd_about = () => ({
        ...plain,
        model_name: "Tiny 1B",
        model_license: "Apache-2.0",
        built_with_llama: true,
      });
      await t.page.click("#about");
      await t.until("the About dialog", () => document.getElementById("about-dialog").open);
      assert.deepEqual(await texts(t, "#about-body > *"), [
        "Kestrova 0.1.0, a free tool from Veltrane.",
        "veltrane.example",
        "Nothing leaves this computer. The app has no internet code at all. To check, turn Wi-Fi off: everything still works.",
        "Smart matching",
        plain.model_status,
        "Model: Tiny 1B (license: Apache-2.0)",
        "Built with Llama.",
        "Licenses",
        "llama.cpp: MIT Licensenlohmann/json: MIT LicenseWebKitGTK and GTK: GNU LGPL 2.1 or laterTiny 1B: Apache-2.0The full MIT license texts are below; GTK, WebKitGTK and the system's other libraries come with their own.",
        "Full license textsllama.cppMIT Licensenlohmann/jsonMIT License",
      ]);
      await t.page.click("#about-dialog [data-close]");
      assert.equal(await t.page.$eval("#about-dialog", (d) => d.open), false);
    });
  });
});

describe("script errors", () => {
  test("an error and an unhandled rejection reach page_error", async () => {
    await scriptedExample(async (t) => {
      t.allowConsoleErrors = true;
      await t.page.evaluate(() => {
        const target = document.createElement("div");
        target.addEventListener("poke", () => {
          throw new Error("boom");
        });
        target.dispatchEvent(new Event("poke"));
      });
      await t.untilNode("page_error", () => callsOf(t, "page_error").length === 1);
      assert.match(callsOf(t, "page_error")[0].message, /^Uncaught Error: boom at .*:\d+$/);
      t.backend.fail("about", "About is broken.");
      await t.page.click("#about");
      await t.untilNode("page_error", () => callsOf(t, "page_error").length === 2);
      assert.deepEqual(callsOf(t, "page_error")[1], { message: "About is broken." });
      assert.equal(await t.page.$eval("#about-dialog", (d) => d.open), false);
    });
  });

  test("with the command channel down the reporter neither loops nor repeats itself", async () => {
    await scriptedExample(async (t) => {
      t.allowConsoleErrors = true;
      t.backend.fail("page_error", "The channel is down.", true);
      t.backend.fail("about", "About is broken.", true);
      for (let i = 0; i < 3; i += 1) await t.page.click("#about");
      await t.idle();
      await t.page.clock.runFor(1000);
      await t.idle();
      assert.deepEqual(callsOf(t, "page_error"), [{ message: "About is broken." }]);
      const calls = t.backend.calls.length;
      // No channel at all: the reporter's own call throws, and nothing follows.
      await t.page.evaluate(() => {
        delete window.webkit;
        document.getElementById("about").click();
        document.getElementById("about").click();
      });
      await t.page.clock.runFor(1000);
      assert.equal(t.backend.calls.length, calls);
    });
  });
});

describe("looks", () => {
  test("the example week in light and dark", async () => {
    for (const colorScheme of ["light", "dark"]) {
      await example(
        async (t) => {
          await t.page.screenshot({
            path: path.join(outputFolder(), `example-week-${colorScheme}.png`),
            fullPage: true,
          });
          const background = await t.page.$eval("body", (b) => getComputedStyle(b).backgroundColor);
          assert.equal(
            background,
            colorScheme === "dark" ? "rgb(23, 25, 27)" : "rgb(246, 246, 244)",
          );
        },
        { colorScheme },
      );
    }
  });

  test("the layout at 960 and 1280 px, light and dark: toolbar, editor, long job names", async () => {
    // No space or hyphen to break at.
    const long = "HollingsworthResidenceBasementWaterproofingAndFoundationRepairPhase2";
    for (const width of [960, 1280]) {
      for (const colorScheme of ["light", "dark"]) {
        const what = `${width} px, ${colorScheme}`;
        await example(
          async (t) => {
            const start = t.backend.lastReply("start");
            const report = reportAfter(t, (r) => {
              r.week.jobs[0].name = long;
              r.week.jobs[0].cells[0] = { people: [long], unstaffed: false };
              r.week.people[0].cells[0] = { items: [long] };
            });
            report.name = start.name;
            await t.emit("report", report);
            await t.until("the long name", () =>
              document.getElementById("jobs-body").textContent.includes("Hollingsworth"),
            );
            // An open error as it reads, in the picture too.
            t.backend.answerDialogs(path.join(t.backend.folder, "gone.xlsx"));
            await t.page.click("#open");
            await t.until("the toast", () => !document.getElementById("toast").hidden);
            assert.equal(await t.text("#toast"), "That file no longer exists.", what);
            await t.page.screenshot({
              path: path.join(outputFolder(), `layout-${width}-${colorScheme}.png`),
              fullPage: true,
            });
            const looks = await t.page.evaluate(() => {
              const rect = (n) => n.getBoundingClientRect();
              // Every control of the toolbar level with "Open file…".
              const open = rect(document.getElementById("open"));
              const oneRow = [
                ...document.querySelectorAll(".toolbar button, .toolbar .label"),
              ].every((n) => rect(n).top < open.bottom && rect(n).bottom > open.top);
              const scroll = rect(document.querySelector(".edit-scroll"));
              const inputs = [...document.querySelectorAll("table.edit input")];
              const deletes = [...document.querySelectorAll("table.edit .rowtools button")];
              const wide = (id) => {
                const n = document.getElementById(id);
                return n.scrollWidth > n.clientWidth;
              };
              return {
                oneRow,
                cutInputs: inputs.filter((n) => n.scrollWidth > n.clientWidth).map((n) => n.value),
                deletesOffScreen: deletes.filter((n) => {
                  const r = rect(n);
                  return r.left < scroll.left || r.right > scroll.right || r.right > innerWidth;
                }).length,
                deletes: deletes.length,
                gridScrolls: wide("grid-body"),
                jobsScrolls: wide("jobs-body"),
              };
            });
            if (width === 1280) assert.equal(looks.oneRow, true, `${what}: one toolbar row`);
            assert.deepEqual(looks.cutInputs, [], `${what}: editor texts cut`);
            assert.ok(looks.deletes > 0, what);
            assert.equal(looks.deletesOffScreen, 0, `${what}: Delete buttons off-screen`);
            assert.equal(looks.gridScrolls, false, `${what}: the week scrolls sideways`);
            assert.equal(looks.jobsScrolls, false, `${what}: the jobs scroll sideways`);
          },
          { colorScheme, viewport: { width, height: 800 } },
        );
      }
    }
  });

  test("between 1,101 and 1,240 px: About stays on the toolbar's first row, the names keep their borders", async () => {
    for (const width of [1101, 1180, 1240]) {
      await example(
        async (t) => {
          const looks = await t.page.evaluate(() => {
            const about = document.getElementById("about").getBoundingClientRect();
            const open = document.getElementById("open").getBoundingClientRect();
            const grid = document.getElementById("grid-body");
            const name = grid.querySelector("tbody th");
            const style = getComputedStyle(name);
            return {
              aboutOnFirstRow: about.top < open.bottom && about.bottom > open.top,
              scrollsSideways: grid.scrollWidth > grid.clientWidth,
              nameEdges: [style.borderBottomWidth, style.borderLeftWidth, style.borderRightWidth],
              separate: getComputedStyle(grid.querySelector("table")).borderCollapse,
            };
          });
          assert.deepEqual(
            looks,
            { aboutOnFirstRow: true, scrollsSideways: true, nameEdges: ["1px", "1px", "1px"], separate: "separate" },
            `${width} px`,
          );
        },
        { viewport: { width, height: 800 } },
      );
    }
  });

  test("the focus ring and the buttons' edges stand out 3:1 from the panel, light and dark", async () => {
    for (const colorScheme of ["light", "dark"]) {
      await example(
        async (t) => {
          await t.page.focus("#open");
          await t.page.keyboard.press("Tab");
          const colours = await t.page.evaluate(() => {
            const focused = getComputedStyle(document.activeElement);
            const open = getComputedStyle(document.getElementById("open"));
            return {
              panel: getComputedStyle(document.querySelector(".toolbar")).backgroundColor,
              edge: open.borderTopColor,
              ring: /rgba?\([^)]*\)/.exec(focused.boxShadow)?.[0],
              outline: focused.outlineColor,
            };
          });
          const luminance = (css) => {
            const [r, g, b] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((v) => {
              const c = v / 255;
              return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
            });
            return 0.2126 * r + 0.7152 * g + 0.0722 * b;
          };
          const contrast = (a, b) => {
            const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
            return (hi + 0.05) / (lo + 0.05);
          };
          assert.ok(contrast(colours.edge, colours.panel) >= 3, `${colorScheme}: ${JSON.stringify(colours)}`);
          // The ring inside the outline, or the outline itself, stands out.
          const ring = Math.max(contrast(colours.ring, colours.panel), contrast(colours.outline, colours.panel));
          assert.ok(ring >= 3, `${colorScheme}: ${JSON.stringify(colours)}`);
        },
        { colorScheme },
      );
    }
  });

  test("no sideways scroll at the window's minimum size, even with a wide week and long texts", async () => {
    const long = "Supercalifragilisticexpialidocious-Renovation-Project-Number-4711-Phase-Two";
    await example(
      async (t) => {
        const scrolls = () =>
          t.page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
        assert.equal(await scrolls(), false);
        await showReport(
          t,
          reportAfter(t, (r) => {
            const dates = Array.from(
              { length: 14 },
              (_, i) => `2026-10-${String(12 + i).padStart(2, "0")}`,
            );
            r.name = long;
            r.notes = [long];
            r.flags[0].message = long;
            r.week.dates = dates;
            r.week.working = dates.map(() => true);
            for (const p of r.week.people) p.cells = dates.map(() => ({ items: [long] }));
            for (const j of r.week.jobs)
              j.cells = dates.map(() => ({ people: [long], unstaffed: false }));
            r.reading.columns = [{ header: long, role: "Person", day: false }];
            r.reading.sheets = [long, "B"];
            r.reading.sheet = long;
            r.questions[0].text = long;
          }),
        );
        assert.equal(await scrolls(), false);
        await t.page.click("#about");
        await t.until("the About dialog", () => document.getElementById("about-dialog").open);
        assert.equal(await scrolls(), false);
        await t.page.screenshot({ path: path.join(outputFolder(), "minimum-size.png") });
      },
      { viewport: { width: 960, height: 640 } },
    );
  });
});

describe("the scripted backend", () => {
  // Where each object of a reply stands and its keys in order: the objects of
  // a list stand at "path[]" (their keys in the order first met), and a
  // question at the path of its type, as each kind has keys of its own.
  function keysOf(value, path = "", out = new Map()) {
    if (Array.isArray(value)) {
      for (const item of value) keysOf(item, `${path}[]`, out);
    } else if (value !== null && typeof value === "object") {
      const at = typeof value.type === "string" ? `${path}<${value.type}>` : path;
      const keys = out.get(at) ?? [];
      for (const name of Object.keys(value)) if (!keys.includes(name)) keys.push(name);
      out.set(at, keys);
      for (const [name, item] of Object.entries(value)) keysOf(item, `${at}.${name}`, out);
    }
    return out;
  }

  // The objects of a report, which both backends must key alike.
  const REPORT_PARTS = [
    "",
    ".flags[]",
    ".chips[]",
    ".questions[]",
    ".week",
    ".week.people[]",
    ".week.people[].cells[]",
    ".week.jobs[]",
    ".week.jobs[].cells[]",
    ".reading",
    ".reading.columns[]",
  ];

  // The same commands to both backends, each given the arguments that its own
  // example week calls for.
  const STEPS = [
    { cmd: "app_mode", args: () => ({}) },
    { cmd: "about", args: () => ({}) },
    { cmd: "start", args: () => ({ todayIso: "2026-10-10" }), parts: REPORT_PARTS },
    { cmd: "table", args: () => ({}) },
    {
      cmd: "week_rows",
      args: () => ({ list: "people", from: 0 }),
      parts: ["", ".rows[]", ".rows[].cells[]"],
    },
    {
      cmd: "week_rows",
      args: () => ({ list: "jobs", from: 60 }),
      parts: ["", ".rows[]", ".rows[].cells[]"],
    },
    {
      cmd: "answer",
      args: (start) => ({ subject: start.questions[0].subject, option: "No" }),
      parts: ["", ".answered[]"],
    },
    { cmd: "toggle_day_off", args: (start) => ({ date: start.week.dates[1] }) },
    { cmd: "set_workdays", args: () => ({ days: [true, true, true, true, true, false, false] }) },
    { cmd: "paste", args: () => ({ text: "Crew\tMon 10/12\tTue 10/13\nAnn Lee\tOak St\tShop\n" }) },
    { cmd: "week_rows", args: () => ({ list: "days", from: 0 }) },
    { cmd: "answer", args: () => ({ subject: "same_person:no|one", option: "No" }) },
    { cmd: "paste", args: () => ({ text: " \n" }) },
  ];

  async function replies(backend) {
    const out = [];
    let start = null;
    for (const step of STEPS) {
      const reply = await backend.call(step.cmd, step.args(start));
      if (step.cmd === "start") start = reply.value;
      out.push(reply);
    }
    await backend.close?.();
    return out;
  }

  test("its replies have the program's keys in the program's order, and its error texts", async () => {
    const [host, scripted] = [await replies(new HostBackend()), await replies(new ScriptedBackend())];
    STEPS.forEach((step, i) => {
      const what = `${step.cmd} (step ${i + 1})`;
      assert.equal(scripted[i].ok, host[i].ok, what);
      if (!host[i].ok) {
        assert.equal(scripted[i].error, host[i].error, what);
        return;
      }
      const real = keysOf(host[i].value);
      const double = keysOf(scripted[i].value);
      const both = [...real.keys()].filter((path) => double.has(path));
      for (const path of both) assert.deepEqual(double.get(path), real.get(path), `${what} at "${path}"`);
      for (const part of step.parts ?? [""]) assert.ok(both.includes(part), `${what}: "${part}" compared`);
    });
  });
});
