// The page's behaviour in headless Chromium: what it sends for each user
// action, what it draws from each report, and how it keeps its state between
// them. Timers run on the page's own fake clock, moved by the tests.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { launchBrowser, openPage, outputFolder } from "./harness.js";
import { ScriptedBackend, exampleTable } from "./scripted-backend.js";

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// Opens the page on a fresh backend, runs `body`, and fails on any console
// error the test did not allow. `holdAtLoad` holds the replies of the first
// calls of those commands (handles in t.held).
async function withPage(options, body) {
  const backend = options.backend ?? new ScriptedBackend(options.backendOptions);
  const held = Object.fromEntries((options.holdAtLoad ?? []).map((cmd) => [cmd, backend.hold(cmd)]));
  const t = await openPage(browser, backend, { ...options, wait: !held.start });
  t.held = held;
  try {
    await body(t);
  } finally {
    await t.close();
  }
}

// The example week with its editor loaded, as the page shows it after start.
async function example(body, options = {}) {
  await withPage(options, async (t) => {
    await t.until("the editor", () => document.querySelector("table.edit"));
    await body(t);
  });
}

// A report of the next generation, from the backend's own example report
// changed by `change`.
function reportAfter(t, change) {
  const backend = new ScriptedBackend();
  const report = backend.cmd_start({ todayIso: "2026-10-10" });
  report.generation = t.backend.generation + 100 + (t.extra = (t.extra ?? 0) + 1);
  change(report);
  return report;
}

async function showReport(t, report) {
  await t.emit("report", report);
  assert.equal(await t.text("#source-name"), report.name);
}

const texts = (t, selector) => t.page.$$eval(selector, (nodes) => nodes.map((n) => n.textContent));
const attr = (t, selector, name) => t.page.$eval(selector, (n, a) => n.getAttribute(a), name);
const key = (k) => `[data-key="${k.replaceAll('"', '\\"')}"]`;
const focusedKey = (t) => t.page.evaluate(() => document.activeElement?.dataset.key ?? document.activeElement?.id);
const callsOf = (t, cmd) => t.backend.named(cmd).map((call) => call.args);

async function paste(t, text, selector = null) {
  await t.page.evaluate(
    ([data, target]) => {
      const node = target ? document.querySelector(target) : document.activeElement;
      const transfer = new DataTransfer();
      transfer.setData("text/plain", data);
      node.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));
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
      assert.equal(await t.text("#smart-status"), "I'll ask you about any name or site I'm unsure of");
      assert.equal(await attr(t, "#smart-status", "data-state"), "off");
      assert.equal(await attr(t, "#table-toggle", "aria-expanded"), "true");
      assert.equal(await t.text("#table-toggle"), "Hide the table");
      assert.equal(await t.page.$eval("body", (b) => b.hasAttribute("data-busy")), false);
    });
  });

  test("in self-test mode reports what it drew", async () => {
    await withPage({ backendOptions: { selfTest: true } }, async (t) => {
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
        { what: "same as done, done again", report: at(60, "Six done twice", "done"), shown: "Six done twice" },
        { what: "newer again", report: at(61, "Seven"), shown: "Seven" },
      ];
      for (const c of cases) {
        await t.emit("report", c.report);
        assert.equal(await t.text("#source-name"), c.shown, c.what);
      }
    });
  });

  test("the first report is accepted whatever its generation; a stale start reply is ignored", async () => {
    await withPage({ holdAtLoad: ["start"], backendOptions: { selfTest: true } }, async (t) => {
      await t.held.start.arrived;
      await t.emit("report", reportAfter(t, (r) => Object.assign(r, { generation: 50, name: "Early" })));
      assert.equal(await t.text("#source-name"), "Early");
      t.held.start.release();
      // The self-test report follows the handling of the start reply.
      await t.untilNode("self_test_done", () => callsOf(t, "self_test_done").length === 1);
      assert.equal(await t.text("#source-name"), "Early");
    });
  });

  test("a report event with another name resets the editor even when it is stale", async () => {
    await example(async (t) => {
      await showReport(t, reportAfter(t, (r) => Object.assign(r, { generation: 60, name: "Crew.xlsx" })));
      assert.equal(await t.text("#table-body"), "");
      assert.equal(await t.text("#table-toggle"), "Edit the schedule");
      // Stale, but named like the example: the editor opens with the next report.
      await t.emit("report", reportAfter(t, (r) => Object.assign(r, { generation: 59 })));
      assert.equal(await t.text("#source-name"), "Crew.xlsx");
      await showReport(t, reportAfter(t, (r) => Object.assign(r, { generation: 60, name: "Crew.xlsx", smart: "done" })));
      await t.untilNode("a second table call", () => callsOf(t, "table").length === 2);
      assert.equal(await t.text("#table-toggle"), "Hide the table");
    });
  });
});

describe("panels of the example week", () => {
  test("week: dates, day-off buttons, people with their marks", async () => {
    await example(async (t) => {
      assert.deepEqual(await texts(t, "#grid-body thead .date"), ["Mon 10/12", "Tue 10/13", "Wed 10/14", "Thu 10/15", "Fri 10/16"]);
      assert.equal(await t.text("#grid-body .corner"), "Person");
      assert.deepEqual(await texts(t, "#grid-body .dayoff"), ["Day off?", "Day off?", "Day off?", "Day off?", "Day off?"]);
      assert.equal(await attr(t, key("off-2026-10-12"), "title"), "Mark this date a day off for everyone (a holiday)");
      assert.equal(await attr(t, key("off-2026-10-12"), "aria-pressed"), "false");
      assert.deepEqual(
        await t.page.$$eval("[data-person-row]", (rows) => rows.map((r) => [r.dataset.personRow, r.querySelector("th").textContent])),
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
        cells.map((c) => [c.className, [...c.querySelectorAll(":scope > div")].map((d) => d.textContent), c.textContent]),
      );
      assert.deepEqual(richard[2], ["red", ["1420 Johnson St", "Smith remodel"], "Problem: 1420 Johnson StSmith remodel"]);
      assert.deepEqual(richard[0], ["", ["1420 Johnson St"], "1420 Johnson St"]);
      const carlos = await t.page.$eval('[data-person-row="Carlos Navarro"] td:nth-of-type(4)', (c) => ({
        cls: c.className,
        text: c.textContent,
        hidden: c.querySelector("[aria-hidden=true]")?.textContent,
      }));
      assert.deepEqual(carlos, { cls: "amber", text: "Not booked: —", hidden: "—" });
    });
  });

  test("jobs: people per date, unstaffed cells", async () => {
    await example(async (t) => {
      assert.equal(await t.text("#jobs-body .corner"), "Job");
      assert.equal(await attr(t, "#jobs-body table", "class"), "week jobs");
      const johnson = await t.page.$$eval("#jobs-body tbody tr", (rows) =>
        rows.find((r) => r.querySelector("th").textContent === "Johnson job").querySelectorAll("td").length,
      );
      assert.equal(johnson, 5);
      const cells = await t.page.$$eval("#jobs-body tbody tr:last-child td", (tds) => tds.map((c) => [c.className, c.textContent]));
      assert.deepEqual(cells, [
        ["unstaffed", "Unstaffed: Nobody"],
        ["", "Tom Shah"],
        ["unstaffed", "Unstaffed: Nobody"],
        ["unstaffed", "Unstaffed: Nobody"],
        ["unstaffed", "Unstaffed: Nobody"],
      ]);
      assert.equal(await t.text("#jobs-body tbody tr:first-child td"), "Richard Keller, Tom Shah, Helper 1");
    });
  });

  test("findings: count, labels, messages, the chips that explain them", async () => {
    await example(async (t) => {
      assert.equal(await t.text("#findings-count"), "(9)");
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
        chips: ["Treating Rick K as Richard Keller"],
      });
      assert.deepEqual(
        items.map((i) => i.flag),
        ["double_booked", "double_booked", "assigned_while_off", "not_booked", "unstaffed", "unstaffed", "unstaffed", "unstaffed", "unstaffed"],
      );
      assert.equal(await t.text("#findings-body li p"), "Richard Keller is on 1420 Johnson St and Smith remodel on Wed 10/14.");
      // The chip a finding explains is not repeated under "Names and jobs I matched".
      assert.deepEqual(await texts(t, "#read-body .chip"), ["Treating 1420 Johnson Street as 1420 Johnson StUndo"]);
      const undo = await t.page.$eval(`#read-body ${key("chip-Treating 1420 Johnson Street as 1420 Johnson St")}`, (b) => [
        b.getAttribute("aria-label"),
        b.title,
        b.className,
      ]);
      assert.deepEqual(undo, [
        "Undo: Treating 1420 Johnson Street as 1420 Johnson St",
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
        buttons: [...q.querySelectorAll(".answers button")].map((b) => [b.textContent, b.className, b.dataset.key]),
      }));
      assert.deepEqual(card, {
        subject: "same_site:1420 johnson st|johnson job",
        role: "group",
        label: 'Are "1420 Johnson St" and "Johnson job" the same job?',
        text: 'Are "1420 Johnson St" and "Johnson job" the same job?',
        current: "For now I'm keeping them apart.",
        buttons: [
          ["Yes", "primary", "q-same_site:1420 johnson st|johnson job-Yes"],
          ["No", "", "q-same_site:1420 johnson st|johnson job-No"],
        ],
      });
      const read = await t.page.$eval("#read-body", (b) => ({
        rows: [...b.querySelectorAll(".read-row")].map((r) => r.innerText.replaceAll("\n", " ")),
        selects: b.querySelectorAll("select").length,
        columns: [...b.querySelectorAll("table.columns tr")].map((tr) => [...tr.children].map((c) => c.textContent)),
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
        heading: "Names and jobs I matched",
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
      assert.deepEqual(group.buttons[0], ["M", "day", "day-0", "true", "Monday: working day", "Monday: click to make it a day off"]);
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
      await t.page.click(key("q-same_site:1420 johnson st|johnson job-Yes"));
      await t.until("the answer's report", () => document.getElementById("questions-count").textContent === "(0)");
      assert.deepEqual(callsOf(t, "answer"), [{ subject: "same_site:1420 johnson st|johnson job", option: "Yes" }]);
      assert.equal(await t.text("#questions-body > p"), "Nothing to ask. Everything was clear.");
      assert.equal(await t.text("#findings-count"), "(5)");
      assert.equal(await t.page.$eval("#questions-body .answered summary", (s) => s.textContent), "Your answers (1)");
      const item = await t.page.$eval("#questions-body .answered li", (li) => [li.textContent, li.querySelector("b").textContent]);
      assert.deepEqual(item, ['Are "1420 Johnson St" and "Johnson job" the same job? Yes Change', "Yes"]);
      await t.page.click("#questions-body .answered summary");
      await t.page.click(key("forget-same_site:1420 johnson st|johnson job"));
      await t.until("the question back", () => document.getElementById("questions-count").textContent === "(1)");
      assert.deepEqual(callsOf(t, "forget_answer"), [{ subject: "same_site:1420 johnson st|johnson job" }]);
      assert.equal(await t.page.$("#questions-body .answered"), null);
    });
  });

  test("undoing a chip shows it undone; Put back restores it", async () => {
    await example(async (t) => {
      await t.page.click(`#findings-body ${key("chip-Treating Rick K as Richard Keller")}`);
      await t.until("the undo's report", () => document.querySelectorAll('[data-person-row="Rick K"]').length === 1);
      assert.deepEqual(callsOf(t, "undo_chip"), [{ index: 0 }]);
      await t.page.click("#questions-body .answered summary");
      const item = await t.page.$eval("#questions-body .answered li", (li) => [li.querySelector("b").textContent, li.querySelector("button").textContent]);
      assert.deepEqual(item, ["Undone.", "Put back"]);
      await t.page.click(key("forget-same_person:richard keller|rick k"));
      await t.until("the chip back", () => document.querySelectorAll('[data-person-row="Rick K"]').length === 0);
      assert.deepEqual(callsOf(t, "forget_answer"), [{ subject: "same_person:richard keller|rick k" }]);
    });
  });

  test("a day button sends all seven days with that day flipped; a preset its pattern", async () => {
    await example(async (t) => {
      await t.page.click(key("day-6"));
      await t.until("Sunday off", () => document.querySelector('[data-key="day-6"]').getAttribute("aria-pressed") === "false");
      await t.page.click(key("preset-Mon–Fri"));
      await t.until("Mon–Fri", () => document.querySelector('[data-key="preset-Mon–Fri"]').getAttribute("aria-pressed") === "true");
      assert.deepEqual(callsOf(t, "set_workdays"), [
        { days: [true, true, true, true, true, true, false] },
        { days: [true, true, true, true, true, false, false] },
      ]);
      const sunday = await t.page.$eval(key("day-6"), (b) => [b.getAttribute("aria-label"), b.title]);
      assert.deepEqual(sunday, ["Sunday: day off", "Sunday: click to make it a working day"]);
    });
  });

  test("a click made before the previous reply is built from the newer report", async () => {
    await example(async (t) => {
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
        ["day-0", "day-1"].every((k) => document.querySelector(`[data-key="${k}"]`).getAttribute("aria-pressed") === "false"),
      );
    });
  });

  test("a date's day-off button toggles it and the date stops being a working day", async () => {
    await example(async (t) => {
      await t.page.click(key("off-2026-10-14"));
      await t.until("the day off", () => document.querySelector('[data-key="off-2026-10-14"]').textContent === "Day off ✓");
      assert.deepEqual(callsOf(t, "toggle_day_off"), [{ date: "2026-10-14" }]);
      const button = await t.page.$eval(key("off-2026-10-14"), (b) => [b.getAttribute("aria-pressed"), b.title, b.closest("th").className]);
      assert.deepEqual(button, ["true", "Marked a day off for everyone. Click to make it a working day again.", "nonworking"]);
      const wednesday = await t.page.$$eval("#grid-body tbody tr", (rows) => rows.map((r) => r.children[3].className));
      assert.ok(wednesday.every((cls) => cls.split(" ").includes("nonworking")), wednesday.join());
      const jobsHeader = await t.page.$$eval("#jobs-body thead th", (ths) => ths.map((th) => th.className));
      assert.deepEqual(jobsHeader, ["corner", "", "", "nonworking", "", ""]);
    });
  });

  test("the busy mark lasts while a command runs and is released after an error reply", async () => {
    await example(async (t) => {
      const slow = t.backend.hold("answer");
      t.backend.fail("answer", "That question was already settled.");
      await t.page.click(key("q-same_site:1420 johnson st|johnson job-No"));
      await slow.arrived;
      assert.equal(await attr(t, "body", "data-busy"), "1");
      assert.equal(await t.page.$eval("body", (b) => getComputedStyle(b).cursor), "progress");
      slow.release();
      await t.until("the problem toast", () => !document.getElementById("toast").hidden);
      assert.equal(await t.page.$eval("body", (b) => b.hasAttribute("data-busy")), false);
      assert.deepEqual(await t.page.$eval("#toast", (n) => [n.textContent, n.className]), ["That question was already settled.", "toast problem"]);
      assert.equal(await t.text("#questions-count"), "(1)");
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
      await t.page.click("#save");
      await t.until("second", () => document.getElementById("toast").textContent.startsWith("Saved"));
      assert.equal(await attr(t, "#toast", "class"), "toast");
      await t.page.clock.runFor(4999);
      assert.equal(await visible(), true);
      await t.page.clock.runFor(1);
      assert.equal(await visible(), false);
    });
  });

  test("saving: workbook, findings, cancel and failure", async () => {
    const cases = [
      { choice: { name: "Crew check.xlsx", format: "xlsx" }, toast: "Saved Crew check.xlsx. Open it here again to pick up where you left off.", problem: false },
      { choice: { name: "Crew findings.csv", format: "csv" }, toast: "Saved the findings as Crew findings.csv.", problem: false },
      { choice: { error: "The folder is read-only." }, toast: "Couldn't save: The folder is read-only.", problem: true },
      { choice: null, toast: null },
    ];
    await example(async (t) => {
      for (const c of cases) {
        t.backend.saveChoice = c.choice;
        await t.page.evaluate(() => {
          const toast = document.getElementById("toast");
          toast.hidden = true;
          toast.textContent = "";
        });
        const before = t.backend.named("save").length;
        await t.page.click("#save");
        await t.untilNode("save", () => t.backend.named("save").length === before + 1);
        await t.until("idle", () => !document.body.hasAttribute("data-busy"));
        const toast = await t.page.$eval("#toast", (n) => (n.hidden ? null : [n.textContent, n.classList.contains("problem")]));
        assert.deepEqual(toast, c.toast === null ? null : [c.toast, c.problem], JSON.stringify(c.choice));
      }
      assert.equal(await t.text("#source-name"), "Example week");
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
        remove: [b.querySelector('[data-key="del-2"]').textContent, b.querySelector('[data-key="del-2"]').getAttribute("aria-label")],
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
      assert.deepEqual(sent.rows[0], exampleTable("2026-10-10")[0]);
      // The table reply's tag goes back with the edit.
      assert.equal(sent.generation, 1);
      await t.until("the edited report", () => document.querySelector('[data-person-row="Dan Leeson"]'));
      assert.equal(await focusedKey(t), "cell-5-0");
      await t.page.keyboard.type("!");
      assert.equal(await t.page.$eval(key("cell-5-0"), (i) => i.value), "Dan Leeson!");
    });
  });

  test("typing past a row's end pads the row", async () => {
    const backend = new ScriptedBackend();
    backend.cmd_table = () => ({ rows: [["Crew", "Mon 10/12", "Tue 10/13"], ["Ann"]], why: null });
    await example(async (t) => {
      assert.equal(await attr(t, key("cell-1-2"), "aria-label"), "Row 2, Tue 10/13");
      await t.page.fill(key("cell-1-2"), "Oak");
      await t.page.clock.runFor(400);
      await t.untilNode("set_table", () => callsOf(t, "set_table").length === 1);
      assert.deepEqual(callsOf(t, "set_table")[0].rows, [["Crew", "Mon 10/12", "Tue 10/13"], ["Ann", "", "Oak"]]);
    }, { backend });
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
      assert.equal(await t.page.$$eval("table.edit tr:last-child input", (inputs) => inputs.map((i) => i.value).join("|")), "|||||");
      await t.page.clock.runFor(1000);
      assert.equal(callsOf(t, "set_table").length, 1);
      await t.page.keyboard.type("Zoe");
      await t.page.clock.runFor(400);
      await t.untilNode("set_table", () => callsOf(t, "set_table").length === 2);
      assert.deepEqual(callsOf(t, "set_table")[1].rows[8], ["Zoe", "", "", "", "", ""]);
    });
  });

  test("edits go one at a time; the newest pending table wins", async () => {
    await example(async (t) => {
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
      assert.deepEqual(callsOf(t, "set_table").map((c) => c.rows[5][0]), ["Dan A", "Dan C"]);
      await t.until("Dan C", () => document.querySelector('[data-person-row="Dan C"]'));
    });
  });

  test("a schedule too big to edit shows the reason", async () => {
    const backend = new ScriptedBackend();
    const rows = ["Crew\tMon 10/12", ...Array.from({ length: 401 }, (_, i) => `P${i}\tShop`)];
    backend.openChoice = { name: "Big.csv", text: rows.join("\n") };
    await withPage({ backend }, async (t) => {
      await t.page.click("#open");
      await t.until("the file", () => document.getElementById("source-name").textContent === "Big.csv");
      await t.page.click("#table-toggle");
      await t.until("the reason", () => document.querySelector("#table-body .empty")?.textContent !== "Loading…" && document.querySelector("#table-body .empty"));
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
      assert.deepEqual(await t.page.$eval("#table-toggle", (b) => [b.textContent, b.getAttribute("aria-expanded")]), ["Edit the schedule", "false"]);
      await t.page.keyboard.press("Enter");
      await t.until("the editor again", () => document.querySelector("table.edit"));
      assert.equal(callsOf(t, "table").length, 1); // still loaded
      await showReport(t, reportAfter(t, (r) => Object.assign(r, { name: "Scan.pdf", editable: false, error: "That file is empty." })));
      assert.equal(await t.page.$eval("#table-toggle", (b) => b.hidden), true);
    });
  });

  test("a new schedule forgets the table and the edit not yet sent", async () => {
    await example(async (t) => {
      await t.page.fill(key("cell-5-0"), "Dan Typed");
      await t.page.click("#paste");
      await t.page.fill("#paste-text", "Crew\tMon 10/12\nAnn\tShop\n");
      await t.page.click("#paste-go");
      await t.until("the pasted schedule", () => document.getElementById("source-name").textContent === "Pasted schedule");
      await t.page.clock.runFor(1000);
      assert.equal(callsOf(t, "set_table").length, 0);
      assert.equal(await t.text("#table-body"), "");
      await t.page.click("#table-toggle");
      await t.until("the pasted table", () => document.querySelector('[data-key="cell-1-0"]')?.value === "Ann");
      assert.equal(callsOf(t, "table").length, 2);
    });
  });

  test("an updated file dropped again under the same name resets the editor", async () => {
    const backend = new ScriptedBackend();
    backend.openChoice = { name: "Crew.csv", text: "Crew\tMon 10/12\nAnn\tShop\n" };
    await withPage({ backend }, async (t) => {
      await t.page.click("#open");
      await t.until("the file", () => document.getElementById("source-name").textContent === "Crew.csv");
      await t.page.click("#table-toggle");
      await t.until("its table", () => document.querySelector('[data-key="cell-1-0"]')?.value === "Ann");
      t.backend.drop({ name: "Crew.csv", text: "Crew\tMon 10/12\nBea\tShop\n" });
      await t.until("the dropped file", () => document.querySelector('[data-person-row="Bea"]'));
      assert.equal(await t.text("#table-body"), "");
      await t.page.click("#table-toggle");
      await t.until("the new table", () => document.querySelector('[data-key="cell-1-0"]')?.value === "Bea");
    });
  });

  test("a table reply made for an earlier schedule is dropped", async () => {
    await withPage({ holdAtLoad: ["table"] }, async (t) => {
      await t.held.table.arrived;
      await paste(t, "Crew\tMon 10/12\nAnn\tShop\n", "#open");
      await t.until("the pasted schedule", () => document.getElementById("source-name").textContent === "Pasted schedule");
      await t.page.click("#table-toggle");
      await t.until("the pasted table", () => document.querySelector('[data-key="cell-1-0"]')?.value === "Ann");
      t.held.table.release();
      await t.idle();
      assert.equal(await t.page.$eval(key("cell-1-0"), (i) => i.value), "Ann");
      assert.equal(await t.page.$$eval("table.edit tr", (rows) => rows.length), 2);
    });
  });
});
