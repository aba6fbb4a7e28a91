// The page with large schedules, in headless Chromium on the real headless
// host: how long the page takes from a user's action until its result is
// painted, beside the host's own reply to the same command and kestrova-check
// on the same file. A benchmark, not a test: it prints the times and ratios
// and fails only when something is not drawn at all.
//
// Usage: node bench/page_bench.js --host KESTROVA_HEADLESS --check KESTROVA_CHECK
//          --inputs FOLDER [--page UI_FOLDER] [--runs N]
// FOLDER holds the files page_bench_inputs writes; UI_FOLDER (ui/ by default)
// lets an earlier version of the page be measured beside the current one.
import { spawnSync } from "node:child_process";
import path from "node:path";
import { parseArgs } from "node:util";

import { launchBrowser, openPage, repoRoot } from "../ui/tests/harness.js";
import { HostBackend } from "../ui/tests/host-backend.js";

const { values: options } = parseArgs({
  options: {
    host: { type: "string" },
    check: { type: "string" },
    inputs: { type: "string" },
    page: { type: "string", default: path.join(repoRoot, "ui") },
    runs: { type: "string", default: "5" },
  },
});
if (!options.host || !options.check || !options.inputs) {
  console.error("usage: page_bench.js --host PATH --check PATH --inputs FOLDER [--page DIR] [--runs N]");
  process.exit(2);
}
process.env.KESTROVA_HEADLESS = options.host;
const runs = Number(options.runs);

const FILES = ["week-2000.csv", "flood-10000.csv"];

// Runs `action` in the page (a click on the element `selector`) and waits,
// frame by frame, until `drawn` holds and the page is no longer busy; resolves
// with the milliseconds from the click to the end of the frame that showed it.
function untilPainted(t, selector, drawn) {
  return t.page.evaluate(
    async ({ selector, drawn }) => {
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      const holds = () => {
        if (document.body.hasAttribute("data-busy")) return false;
        if (drawn.name) return document.getElementById("source-name").textContent === drawn.name;
        if (drawn.gone) return document.querySelector(drawn.gone) === null;
        if (drawn.pressed)
          return document.querySelector(drawn.pressed).getAttribute("aria-pressed") === "true";
        return false;
      };
      const start = performance.now();
      document.querySelector(selector).click();
      const deadline = start + 120000;
      do await frame();
      while (!holds() && performance.now() < deadline);
      return holds() ? performance.now() - start : null;
    },
    { selector, drawn },
  );
}

// The host's time for the latest reply to `cmd`: from the line sent to the
// reply read, as the page's channel sees it.
function timeHost(backend) {
  const times = [];
  const call = backend.call.bind(backend);
  backend.call = async (cmd, args) => {
    const sent = performance.now();
    const reply = await call(cmd, args);
    times.push({ cmd, ms: performance.now() - sent });
    return reply;
  };
  return (cmd) => times.findLast((time) => time.cmd === cmd)?.ms;
}

function checkTime(file) {
  const start = performance.now();
  const done = spawnSync(options.check, [file], { stdio: ["ignore", "ignore", "inherit"] });
  if (done.status !== 0) throw new Error(`kestrova-check failed on ${file}`);
  return performance.now() - start;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function summary(values) {
  const fixed = (n) => n.toFixed(1);
  return `${fixed(median(values))} (${fixed(Math.min(...values))}–${fixed(Math.max(...values))})`;
}

// One run on one file: open it, answer its first question No, mark its
// second date a day off. Returns {case: {page, host, check}} in ms.
async function oneRun(browser, file) {
  const backend = new HostBackend();
  const hostTime = timeHost(backend);
  const out = {};
  const t = await openPage(browser, backend, { realClock: true, pageDir: options.page });
  try {
    backend.answerDialogs(file);
    const open = await untilPainted(t, "#open", { name: path.basename(file) });
    if (open === null) throw new Error(`${file} was not drawn`);
    out.open = { page: open, host: hostTime("open_file"), check: checkTime(file) };

    const question = await t.page.evaluate(() => {
      const card = document.querySelector("[data-question]");
      const no = card && [...card.querySelectorAll("button")].find((b) => b.textContent === "No");
      return no ? no.dataset.key : null;
    });
    if (question !== null) {
      const selector = `[data-key="${question.replaceAll('"', '\\"')}"]`;
      const answer = await untilPainted(t, selector, { gone: selector });
      if (answer === null) throw new Error("the answer was not drawn");
      out.answer = { page: answer, host: hostTime("answer") };
    }

    const dayOff = await t.page.evaluate(
      () => document.querySelectorAll("#grid-body .dayoff")[1]?.dataset.key ?? null,
    );
    if (dayOff !== null) {
      const selector = `[data-key="${dayOff}"]`;
      const toggle = await untilPainted(t, selector, { pressed: selector });
      if (toggle === null) throw new Error("the day off was not drawn");
      out.dayoff = { page: toggle, host: hostTime("toggle_day_off") };
    }
  } finally {
    await t.close();
    await backend.close();
  }
  return out;
}

const browser = await launchBrowser();
try {
  console.log(`page: ${options.page}\nhost: ${options.host}\nruns: ${runs}`);
  for (const name of FILES) {
    const file = path.join(options.inputs, name);
    const results = [];
    for (let i = 0; i < runs; i += 1) results.push(await oneRun(browser, file));
    console.log(`\n${name}`);
    for (const [what, reference] of [
      ["open", "check"],
      ["open", "host"],
      ["answer", "host"],
      ["dayoff", "host"],
    ]) {
      const measured = results.filter((r) => r[what]).map((r) => r[what]);
      if (measured.length === 0) continue;
      const ratios = measured.map((m) => m.page / m[reference]);
      console.log(
        `  ${what.padEnd(6)} page ms ${summary(measured.map((m) => m.page))}; ` +
          `${reference} ms ${summary(measured.map((m) => m[reference]))}; ` +
          `page/${reference} ${summary(ratios)}`,
      );
    }
  }
} finally {
  await browser.close();
}
