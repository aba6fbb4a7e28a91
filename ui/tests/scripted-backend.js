// A stand-in for the desktop program's command dispatcher, for the page tests.
//
// It keeps a small session (a table of texts, answers, working days, days
// off) and answers the page's commands with replies shaped exactly like the
// real ones: reports with every key in its place and order, EditableTable,
// SaveResult, AppMode, AboutInfo, and the same error texts. Its "check" is a
// toy over a people-by-days table, enough for a report to change the way a
// real one would when the page answers, undoes, edits or sets days.
//
// Tests steer it: hold a command's reply until released, make a command fail,
// choose what the open and save dialogs return, and emit events.

const EXAMPLE_NAME = "Example week";
const STATUS_LINE = "I'll ask you about any name or site I'm unsure of";
const ROLES = [
  "Person",
  "Job",
  "Date",
  "Day",
  "Time",
  "Start time",
  "End time",
  "Status",
  "Note",
  "Ignore",
];
const PERSON_BY_DAY = "people down the side, days across the top";
const NOT_A_SCHEDULE =
  "I couldn't find a schedule in that file: no column or row of dates or weekdays next to names. If it's a picture or a PDF, copy the cells from the spreadsheet instead and paste them here.";
const TOO_BIG =
  "This schedule is too big to edit here (over 400 rows or 60 columns). Edit it in your spreadsheet and open it again.";
const STALE_TABLE =
  "That table belongs to a schedule that is no longer open, so the edit was not applied.";
const MAX_EDIT_ROWS = 400;
// What a report carries of long lists: the first findings, and one page of
// the week's people and jobs.
const REPORT_ITEMS = 100;
const REPORT_ROWS = 50;
const REPORT_JOB_ROWS = 25;
const REPORT_JOB_NAMES = 1000;
const MAX_EDIT_COLUMNS = 60;
const SHORT_WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const OFF_WORDS = new Set(["pto", "off", "sick", "vacation", "holiday", "out"]);
const SHOP_WORDS = new Set(["shop", "yard", "office"]);

// The built-in example week, as the program carries it.
const EXAMPLE_ROWS = [
  [
    "Richard Keller",
    "1420 Johnson St",
    "1420 Johnson St",
    "1420 Johnson St / Smith remodel",
    "Smith remodel",
    "1420 Johnson Street",
  ],
  ["Rick K", "", "", "", "Parker kitchen", ""],
  [
    "Martín Chávez",
    "Oak Ridge Apts",
    "Oak Ridge Apts",
    "PTO",
    "PTO / Oak Ridge Apts",
    "Oak Ridge Apts",
  ],
  ["Carlos Navarro", "Smith remodel", "Smith remodel", "Smith remodel", "", "Smith remodel"],
  [
    "Dan Lee",
    "Parker kitchen",
    "Parker kitchen",
    "Parker kitchen",
    "Parker kitchen",
    "Parker kitchen",
  ],
  ["Elena Flores", "Oak Ridge Apts", "Oak Ridge Apts", "Shop", "Oak Ridge Apts", "Oak Ridge Apts"],
  [
    "Tom Shah",
    "1420 Johnson St",
    "Johnson job",
    "1420 Johnson St",
    "1420 Johnson St",
    "1420 Johnson St",
  ],
  ["Helper 1", "1420 Johnson St", "1420 Johnson St", "", "", ""],
];

// Sure matches (chips) and unsure pairs (questions) the toy matcher knows.
const SURE_MATCHES = [
  { written: "Rick K", treated: "Richard Keller", kind: "person", reason: "nickname" },
  {
    written: "1420 Johnson Street",
    treated: "1420 Johnson St",
    kind: "site",
    reason: "same address, different abbreviation",
  },
];
const UNSURE_PAIRS = [{ a: "1420 Johnson St", b: "Johnson job", kind: "site" }];

// ---------------------------------------------------------------------------
// Dates

function parseIso(text) {
  const m = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(text ?? "");
  if (!m) return null;
  const date = new Date(Date.UTC(+m[1], +m[2] - 1, +m[3]));
  return date.getUTCMonth() === +m[2] - 1 ? date : null;
}

function iso(date) {
  return date.toISOString().slice(0, 10);
}

function short(date) {
  return `${SHORT_WEEKDAYS[date.getUTCDay()]} ${date.getUTCMonth() + 1}/${date.getUTCDate()}`;
}

function addDays(date, n) {
  return new Date(date.getTime() + n * 86400000);
}

// Monday to Friday of the week to show; a weekend looks ahead.
function exampleDays(today) {
  const weekday = (today.getUTCDay() + 6) % 7;
  const monday = addDays(today, -weekday + (weekday >= 5 ? 7 : 0));
  return [0, 1, 2, 3, 4].map((i) => addDays(monday, i));
}

export function exampleTable(todayText = "2026-10-10") {
  const today = parseIso(todayText) ?? parseIso("2026-10-10");
  return [["Crew", ...exampleDays(today).map(short)], ...EXAMPLE_ROWS.map((row) => [...row])];
}

// ---------------------------------------------------------------------------
// Sessions

const DEFAULT_SETTINGS = () => ({
  workdays: [true, true, true, true, true, true, true],
  days_off: [],
  today: "2026-10-10",
});

function subjectKey(question) {
  const pair = (a, b) =>
    [a, b]
      .map((x) => x.trim().toLowerCase())
      .sort()
      .join("|");
  switch (question.type) {
    case "same_person":
    case "same_site":
      return `${question.type}:${pair(question.a, question.b)}`;
    case "column_role":
      return `column_role:${question.header.toLowerCase()}`;
    case "cell_meaning":
      return `cell_meaning:${question.text.toLowerCase()}`;
    default:
      return question.type;
  }
}

function questionText(question) {
  switch (question.type) {
    case "same_person":
      return `Are "${question.a}" and "${question.b}" the same person?`;
    case "same_site":
      return `Are "${question.a}" and "${question.b}" the same job?`;
    case "pick_sheet":
      return "Which sheet is the schedule?";
    case "pick_layout":
      return "How is this schedule laid out?";
    case "column_role":
      return `What does the column "${question.header}" hold?`;
    default:
      return "Should I read this as a table?";
  }
}

function questionView(question) {
  const view = { subject: subjectKey(question), text: questionText(question) };
  if (question.type === "same_person" || question.type === "same_site")
    view.options = ["Yes", "No"];
  else view.options = question.options ?? [];
  if (["pick_sheet", "pick_layout", "column_role"].includes(question.type))
    view.current = question.chosen;
  view.question = question;
  return view;
}

function splitTable(text) {
  return text
    .split(/\r?\n/)
    .filter((line, i, lines) => !(i === lines.length - 1 && line === ""))
    .map((line) => line.split("\t"));
}

function padRows(rows) {
  const width = Math.max(0, ...rows.map((row) => row.length));
  return rows.map((row) => [...row, ...new Array(width - row.length).fill("")]);
}

// ---------------------------------------------------------------------------
// The toy check: a people-by-days table becomes a reading, findings, chips,
// questions and a week view.

function check(session) {
  const { rows, settings, answers } = session;
  const year = (parseIso(settings.today) ?? parseIso("2026-10-10")).getUTCFullYear();
  const header = rows[0] ?? [];
  const dateColumns = [];
  header.forEach((text, c) => {
    const m = /^[A-Za-z]{3} (\d{1,2})\/(\d{1,2})$/.exec(text.trim());
    if (c > 0 && m) dateColumns.push({ c, date: new Date(Date.UTC(year, +m[1] - 1, +m[2])) });
  });
  if (dateColumns.length === 0 || rows.length < 2) return { error: NOT_A_SCHEDULE };

  const latest = new Map();
  for (const { question, answer } of answers) latest.set(subjectKey(question), answer);

  const present = new Set(rows.slice(1).flatMap((row) => row.map((cell) => cell.trim())));
  for (const row of rows.slice(1)) {
    for (const cell of row) for (const part of cell.split(" / ")) present.add(part.trim());
  }
  const chips = [];
  const alias = new Map();
  for (const match of SURE_MATCHES) {
    if (!present.has(match.written)) continue;
    const question = {
      type: match.kind === "person" ? "same_person" : "same_site",
      a: match.written,
      b: match.treated,
    };
    if (latest.get(subjectKey(question)) === "no") continue;
    alias.set(match.written, match.treated);
    chips.push({
      written: match.written,
      treated: match.treated,
      kind: match.kind,
      reason: match.reason,
    });
  }
  const questions = [];
  for (const pair of UNSURE_PAIRS) {
    if (!present.has(pair.a) || !present.has(pair.b)) continue;
    const question = {
      type: pair.kind === "person" ? "same_person" : "same_site",
      a: pair.a,
      b: pair.b,
    };
    const answer = latest.get(subjectKey(question));
    if (answer === "yes") {
      alias.set(pair.b, pair.a);
      chips.push({ written: pair.b, treated: pair.a, kind: pair.kind, reason: "you said so" });
    } else if (answer === undefined) {
      questions.push(question);
    }
  }
  const name = (text) => alias.get(text) ?? text;
  const chipOf = (text) => chips.findIndex((chip) => chip.written === text);

  const dates = dateColumns.map(({ date }) => date);
  const daysOff = new Set(settings.days_off);
  const working = dates.map(
    (date) => settings.workdays[(date.getUTCDay() + 6) % 7] && !daysOff.has(iso(date)),
  );

  // person → {kind, cells: [{items, jobs, off, chips}]}
  const people = new Map();
  const jobs = new Map();
  for (const row of rows.slice(1)) {
    const written = row[0]?.trim() ?? "";
    if (written === "") continue;
    const person = name(written);
    if (!people.has(person)) {
      const kind = /^helper \d+$/i.test(person)
        ? "placeholder"
        : /\b(llc|inc)\b/i.test(person)
          ? "subcontractor"
          : "employee";
      people.set(person, {
        kind,
        cells: dates.map(() => ({ items: [], jobs: [], off: null, chips: [] })),
      });
    }
    const entry = people.get(person);
    if (chipOf(written) >= 0) entry.cells.forEach((cell) => cell.chips.push(chipOf(written)));
    dateColumns.forEach(({ c }, i) => {
      const cell = entry.cells[i];
      for (const part of (row[c] ?? "")
        .split(" / ")
        .map((p) => p.trim())
        .filter(Boolean)) {
        if (OFF_WORDS.has(part.toLowerCase())) {
          cell.off = part;
          cell.items.push(part);
        } else if (SHOP_WORDS.has(part.toLowerCase())) {
          cell.items.push(part);
        } else {
          const job = name(part);
          cell.items.push(job);
          if (!cell.jobs.includes(job)) cell.jobs.push(job);
          if (chipOf(part) >= 0 && !cell.chips.includes(chipOf(part)))
            cell.chips.push(chipOf(part));
          if (!jobs.has(job))
            jobs.set(
              job,
              dates.map(() => []),
            );
          if (!jobs.get(job)[i].includes(person)) jobs.get(job)[i].push(person);
        }
      }
    });
  }

  const flags = [];
  const weekPeople = [];
  for (const [person, entry] of people) {
    const cells = entry.cells.map((cell, i) => {
      const out = { items: cell.items };
      const date = dates[i];
      if (entry.kind !== "employee") return out;
      if (cell.jobs.length > 1) {
        out.mark = "red";
        flags.push({
          kind: "double_booked",
          label: "Double-booked",
          date: iso(date),
          message: `${person} is on ${cell.jobs.join(" and ")} on ${short(date)}.`,
          person,
          site: null,
          sites: cell.jobs,
          chips: cell.chips,
        });
      } else if (cell.off && cell.jobs.length > 0) {
        out.mark = "red";
        flags.push({
          kind: "assigned_while_off",
          label: "Assigned while off",
          date: iso(date),
          message: `${person} is marked ${cell.off} but is on ${cell.jobs[0]} on ${short(date)}.`,
          person,
          site: cell.jobs[0],
          sites: [],
          chips: cell.chips,
        });
      } else if (cell.items.length === 0 && working[i]) {
        out.mark = "amber";
        flags.push({
          kind: "not_booked",
          label: "Not booked",
          date: iso(date),
          message: `${person} has nothing booked on ${short(date)}.`,
          person,
          site: null,
          sites: [],
          chips: [],
        });
      }
      return out;
    });
    weekPeople.push({ name: person, kind: entry.kind, cells });
  }
  weekPeople.sort((a, b) => (a.kind === "employee" ? 0 : 1) - (b.kind === "employee" ? 0 : 1));
  const weekJobs = [...jobs].map(([job, byDate]) => ({
    name: job,
    cells: byDate.map((names, i) => {
      if (names.length === 0 && working[i]) {
        flags.push({
          kind: "unstaffed",
          label: "Unstaffed",
          date: iso(dates[i]),
          message: `Nobody is on ${job} on ${short(dates[i])}.`,
          person: null,
          site: job,
          sites: [],
          chips: [chipOf(job)].filter((at) => at >= 0),
        });
      }
      return { people: names, unstaffed: names.length === 0 && working[i] };
    }),
  }));

  return {
    error: null,
    chips,
    flags,
    questions,
    week: { dates: dates.map(iso), working, people: weekPeople, jobs: weekJobs },
    reading: {
      sheet: session.sheet,
      layout: PERSON_BY_DAY,
      layout_options: [PERSON_BY_DAY],
      columns: header.map((text, c) => {
        const day = dateColumns.some((d) => d.c === c);
        return { header: text, role: c === 0 ? "Person" : day ? "Day" : "Ignore", day };
      }),
      roles_editable: false,
      roles: ROLES,
      sheets: [],
    },
  };
}

// The page of the people that holds row `from`: pages of REPORT_ROWS; the
// last page for a row past the end.
function peoplePage(from, total) {
  const last = total === 0 ? 0 : Math.floor((total - 1) / REPORT_ROWS) * REPORT_ROWS;
  const start = Math.min(Math.floor(from / REPORT_ROWS) * REPORT_ROWS, last);
  return { start, count: Math.min(REPORT_ROWS, total - start) };
}

// The page of the jobs that holds row `from`: pages from the first row, each
// ending after REPORT_JOB_ROWS rows or before the row that takes its names
// past REPORT_JOB_NAMES; the last page for a row past the end.
function jobsPage(jobs, from) {
  let page = { start: 0, count: 0 };
  let names = 0;
  for (let i = 0; i < jobs.length; i += 1) {
    const rowNames = jobs[i].cells.reduce((n, cell) => n + cell.people.length, 0);
    if (page.count > 0 && (page.count === REPORT_JOB_ROWS || names + rowNames > REPORT_JOB_NAMES)) {
      if (from < i) return page;
      page = { start: i, count: 0 };
      names = 0;
    }
    page.count += 1;
    names += rowNames;
  }
  return page;
}

// One page of the week's people or jobs, as week_rows and the report give it.
function weekRows(week, list, from) {
  const rows = week[list];
  const { start, count } = list === "people" ? peoplePage(from, rows.length) : jobsPage(rows, from);
  return { from: start, total: rows.length, rows: rows.slice(start, start + count) };
}

// The report, with the keys in the order the program writes them.
function renderReport(session, analysis, generation, shown = { people: 0, jobs: 0 }) {
  const answered = [];
  const met = new Set();
  const asked = new Set(analysis.error ? [] : (analysis.questions ?? []).map(subjectKey));
  for (const { question, answer } of [...session.answers].reverse()) {
    const subject = subjectKey(question);
    if (met.has(subject)) continue;
    met.add(subject);
    // A layout chosen with its select shows there; a role chosen with its
    // select is listed, so that it can be taken back.
    if (question.type === "pick_layout" && (question.options ?? []).length === 0) continue;
    const roleChoice = question.type === "column_role" && (question.options ?? []).length === 0;
    const label = answer === "yes" ? "Yes" : answer === "no" ? "No" : answer.pick;
    const undid =
      (question.type === "same_person" || question.type === "same_site") &&
      answer === "no" &&
      !asked.has(subject);
    answered.push({
      subject,
      text: roleChoice ? `What \u201c${question.header}\u201d holds` : questionText(question),
      answer: label,
      undid_chip: undid,
      still_asked: asked.has(subject),
    });
  }
  answered.reverse();
  // A question on an answered subject is not open.
  const open = (analysis.questions ?? []).filter((q) => !met.has(subjectKey(q)));
  const error = analysis.error ?? null;
  return {
    generation,
    smart: "off",
    status_line: STATUS_LINE,
    name: session.name,
    error,
    notes: error ? [] : session.notes,
    flags: error ? [] : analysis.flags.slice(0, REPORT_ITEMS),
    flags_more: error ? 0 : Math.max(0, analysis.flags.length - REPORT_ITEMS),
    info: [],
    info_more: 0,
    chips: error
      ? []
      : analysis.chips.map((chip, index) => ({
          index,
          kind: chip.kind,
          text: `Treating ${chip.written} as ${chip.treated}`,
          reason: chip.reason,
        })),
    chips_more: 0,
    questions: error ? [] : open.map(questionView),
    questions_more: 0,
    answered,
    ...weekMembers(
      weekPage(error ? { dates: [], working: [], people: [], jobs: [] } : analysis.week, shown),
    ),
    reading: error
      ? {
          sheet: "",
          layout: null,
          layout_options: [],
          columns: [],
          roles_editable: false,
          roles: ROLES,
          sheets: [],
        }
      : analysis.reading,
    workdays: [...session.settings.workdays],
    days_off: [...session.settings.days_off].sort(),
    save_name: `${session.name} check ${session.settings.today}.xlsx`,
    editable: !error,
  };
}

// The week page with its id, a hash of the text of its dates and rows, as the
// program names it.
function weekMembers(week) {
  const { working, ...named } = week;
  const text = JSON.stringify(named);
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193);
  return { week_id: (hash >>> 0).toString(16), week };
}

function weekPage(week, shown) {
  const people = weekRows(week, "people", shown.people);
  const jobs = weekRows(week, "jobs", shown.jobs);
  return {
    dates: week.dates,
    working: week.working,
    people_from: people.from,
    people_total: people.total,
    people: people.rows,
    jobs_from: jobs.from,
    jobs_total: jobs.total,
    jobs: jobs.rows,
  };
}

// ---------------------------------------------------------------------------
// The dispatcher

const COMMANDS = {
  app_mode: [],
  about: [],
  page_error: ["message"],
  self_test_done: ["rendered"],
  start: ["todayIso"],
  example: ["todayIso"],
  answer: ["subject", "option"],
  undo_chip: ["index"],
  forget_answer: ["subject"],
  set_role: ["header", "role"],
  set_layout: ["layout"],
  set_sheet: ["sheet"],
  set_workdays: ["days"],
  toggle_day_off: ["date"],
  table: [],
  set_table: ["rows", "session"],
  paste: ["text"],
  open_file: [],
  save: [],
  diagnostics: [],
  save_diagnostics: ["text"],
  week_rows: ["list", "from"],
};

class CommandError extends Error {}

export class ScriptedBackend {
  constructor({ selfTest = false } = {}) {
    this.selfTest = selfTest;
    this.calls = []; // {cmd, args}, in the order they arrived
    this.session = null;
    this.sessionsOpened = 0; // tags the table replies, as the program does
    this.analysis = null;
    this.generation = 0;
    this.shown = { people: 0, jobs: 0 }; // the pages of the week the reports carry
    this.holds = new Map(); // cmd → [{release, arrived}]
    this.failures = new Map(); // cmd → [error text]
    // What the file dialogs give: null for a cancel, or a file.
    this.openChoice = null; // {name, text} | {error} | null
    this.saveChoice = { name: "Example week check.xlsx", format: "xlsx" }; // | {error} | null
    this.diagnosticsChoice = "Kestrova diagnostics.txt"; // | {error} | null
    this.eventSink = null;
  }

  // The reply to the next call of `cmd` waits until `release()`; `arrived`
  // resolves when that call has come in.
  hold(cmd) {
    let release;
    let arrive;
    const gate = new Promise((resolve) => (release = resolve));
    const arrived = new Promise((resolve) => (arrive = resolve));
    const queue = this.holds.get(cmd) ?? [];
    queue.push({ gate, arrive });
    this.holds.set(cmd, queue);
    return { release, arrived };
  }

  // The next call of `cmd` fails with `text` (every call when `always`).
  fail(cmd, text, always = false) {
    this.failures.set(cmd, { text, always });
  }

  named(cmd) {
    return this.calls.filter((call) => call.cmd === cmd);
  }

  // Resolves once the page has handled the event.
  emit(name, payload) {
    return this.eventSink?.(name, payload);
  }

  // One command: {ok: true, value} or {ok: false, error}, as the shell replies.
  async call(cmd, args) {
    this.calls.push({ cmd, args });
    if (!Object.hasOwn(COMMANDS, cmd)) return { ok: false, error: `Command ${cmd} not found` };
    for (const key of COMMANDS[cmd]) {
      if (args === null || typeof args !== "object" || !Object.hasOwn(args, key)) {
        return { ok: false, error: `command ${cmd} missing required key ${key}` };
      }
    }
    // The work is done when the call arrives; a hold delays only the reply,
    // as a slow worker would.
    let reply;
    const failure = this.failures.get(cmd);
    if (failure) {
      if (!failure.always) this.failures.delete(cmd);
      reply = { ok: false, error: failure.text };
    } else {
      try {
        const value = this[`cmd_${cmd}`](args);
        // A report leaves out the rows of the week page the page holds, as the
        // program's does.
        if (typeof value?.week_id === "string" && value.week_id === args.week_id) {
          value.week = { dates: value.week.dates, working: value.week.working };
        }
        reply = { ok: true, value: value === undefined ? null : value };
      } catch (error) {
        if (!(error instanceof CommandError)) throw error;
        reply = { ok: false, error: error.message };
      }
    }
    const hold = this.holds.get(cmd)?.shift();
    if (hold) {
      hold.arrive();
      await hold.gate;
    }
    return reply;
  }

  // Replaces the open session with a newly opened one.
  open(session) {
    this.session = session;
    this.sessionsOpened += 1;
    this.shown = { people: 0, jobs: 0 };
  }

  refresh() {
    this.generation += 1;
    const session = this.session ?? this.exampleSession("2026-10-10");
    this.analysis = check(session);
    return renderReport(session, this.analysis, this.generation, this.shown);
  }

  exampleSession(today) {
    const date = this.selfTest || !parseIso(today) ? "2026-10-10" : today;
    return {
      kind: "table",
      name: EXAMPLE_NAME,
      sheet: "",
      rows: exampleTable(date),
      notes: [],
      answers: [],
      settings: { ...DEFAULT_SETTINGS(), today: date },
    };
  }

  freshSettings() {
    const base = this.session?.settings ?? DEFAULT_SETTINGS();
    return { workdays: [...base.workdays], days_off: [], today: base.today };
  }

  cmd_app_mode() {
    return { selfTest: this.selfTest, uiTest: false, version: "0.1.0" };
  }
  cmd_about() {
    return {
      version: "0.1.0",
      variant: "off",
      model_name: "",
      model_license: "",
      model_status:
        "Names and sites I'm unsure of come to you as quick Yes or No questions. Sure matches show as a chip you can undo.",
      built_with_llama: false,
      licenses: [
        { name: "llama.cpp", text: "MIT License" },
        { name: "nlohmann/json", text: "MIT License" },
      ],
    };
  }
  cmd_page_error() {
    return null;
  }
  cmd_self_test_done() {
    return null;
  }
  cmd_start({ todayIso }) {
    if (this.session === null) this.open(this.exampleSession(todayIso));
    return this.refresh();
  }
  cmd_example({ todayIso }) {
    this.open(this.exampleSession(todayIso));
    return this.refresh();
  }
  cmd_paste({ text }) {
    if (text.trim() === "") throw new CommandError("There was nothing to paste.");
    this.open({
      kind: "paste",
      name: "Pasted schedule",
      sheet: "",
      rows: splitTable(text),
      notes: [],
      answers: [],
      settings: this.freshSettings(),
    });
    return this.refresh();
  }
  cmd_open_file() {
    const choice = this.openChoice;
    if (choice === null) return null;
    if (choice.error) throw new CommandError(`I couldn't open that file (${choice.error}).`);
    this.open({
      kind: "file",
      name: choice.name,
      sheet: choice.sheet ?? "Sheet1",
      rows: splitTable(choice.text),
      notes: choice.notes ?? [],
      answers: [],
      settings: this.freshSettings(),
    });
    return this.refresh();
  }
  // A dropped file: a "report" event, or a "problem" event.
  drop(choice) {
    this.openChoice = choice;
    try {
      return this.emit("report", this.cmd_open_file());
    } catch (error) {
      return this.emit("problem", error.message);
    }
  }
  cmd_answer({ subject, option }) {
    const question = (this.analysis?.questions ?? []).find((q) => subjectKey(q) === subject);
    if (!question) throw new CommandError("That question was already settled.");
    const pick = ["pick_sheet", "pick_layout", "column_role"].includes(question.type);
    this.session?.answers.push({
      question,
      answer: pick ? { pick: option } : option === "Yes" ? "yes" : "no",
    });
    return this.refresh();
  }
  cmd_undo_chip({ index }) {
    const chip = this.analysis?.chips?.[index];
    if (!chip) throw new CommandError("That match is gone.");
    const question = {
      type: chip.kind === "person" ? "same_person" : "same_site",
      a: chip.written,
      b: chip.treated,
    };
    this.session?.answers.push({ question, answer: "no" });
    return this.refresh();
  }
  cmd_forget_answer({ subject }) {
    if (this.session)
      this.session.answers = this.session.answers.filter(
        (item) => subjectKey(item.question) !== subject,
      );
    return this.refresh();
  }
  cmd_set_role({ header, role }) {
    this.session?.answers.push({
      question: { type: "column_role", header, options: [], chosen: role },
      answer: { pick: role },
    });
    return this.refresh();
  }
  cmd_set_layout({ layout }) {
    this.session?.answers.push({
      question: { type: "pick_layout", options: [], chosen: layout },
      answer: { pick: layout },
    });
    return this.refresh();
  }
  cmd_set_sheet({ sheet }) {
    this.session?.answers.push({
      question: { type: "pick_sheet", options: [], chosen: sheet },
      answer: { pick: sheet },
    });
    return this.refresh();
  }
  cmd_set_workdays({ days }) {
    if (!Array.isArray(days) || days.length !== 7 || days.some((d) => typeof d !== "boolean")) {
      throw new CommandError(
        `invalid args \`days\` for command \`set_workdays\`: expected an array of seven booleans`,
      );
    }
    if (this.session) this.session.settings.workdays = [...days];
    return this.refresh();
  }
  cmd_toggle_day_off({ date }) {
    if (!parseIso(date)) throw new CommandError("bad date");
    if (this.session) {
      const off = new Set(this.session.settings.days_off);
      if (off.has(date)) off.delete(date);
      else off.add(date);
      this.session.settings.days_off = [...off].sort();
    }
    return this.refresh();
  }
  cmd_table() {
    const rows = this.session ? padRows(this.session.rows) : null;
    const width = rows ? Math.max(0, ...rows.map((row) => row.length)) : 0;
    // The reply names the session it was made from; the page sends it back
    // with its edits.
    const session = this.sessionsOpened;
    if (rows === null || rows.length > MAX_EDIT_ROWS || width > MAX_EDIT_COLUMNS) {
      return { rows: null, why: TOO_BIG, session };
    }
    return { rows, why: null, session };
  }
  cmd_set_table({ rows, session }) {
    if (session !== this.sessionsOpened) throw new CommandError(STALE_TABLE);
    if (this.session) {
      this.session.rows = rows.map((row) => [...row]);
      if (this.session.kind === "paste") this.session.name = "Pasted schedule (edited)";
      else if (this.session.kind === "file") this.session.name = `${this.session.name} (edited)`;
      this.session.kind = "table";
    }
    return this.refresh();
  }
  cmd_week_rows({ list, from }) {
    if (list !== "people" && list !== "jobs") {
      const shown = typeof list === "string" ? `string ${JSON.stringify(list)}` : String(list);
      throw new CommandError(
        `invalid args \`list\` for command \`week_rows\`: invalid value: ${shown}, expected "people" or "jobs"`,
      );
    }
    this.shown[list] = from;
    const week = this.analysis?.error ? null : this.analysis?.week;
    const page = weekRows(week ?? { people: [], jobs: [] }, list, from);
    return { generation: this.generation, list, ...page };
  }
  cmd_save() {
    const choice = this.saveChoice;
    if (choice === null) return null;
    if (choice.error) throw new CommandError(choice.error);
    return { name: choice.name, format: choice.format };
  }
  cmd_diagnostics() {
    return 'Kestrova 0.1.0 diagnostics\nSystem: linux\nSource: Table "Site 1"\nLog:\n';
  }
  cmd_save_diagnostics() {
    const choice = this.diagnosticsChoice;
    if (choice !== null && choice.error) throw new CommandError(choice.error);
    return choice;
  }
}
