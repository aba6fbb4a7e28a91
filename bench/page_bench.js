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
import fs from "node:fs";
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

const FILES = ["week-2000.csv", "flood-10000.csv", "week-2000-quiet.csv"];

// The measuring script shared with the window benchmark (see its header).
const MEASURE = fs.readFileSync(new URL("./page_measure.js", import.meta.url), "utf8");

// Clicks the element `selector` and resolves with the milliseconds until
// `drawn` holds in a painted frame (page_measure.js), or null.
async function untilPainted(t, selector, drawn) {
  const seen = await t.page.evaluate(
    ({ selector, drawn }) => window.kestrovaMeasure.untilPainted(selector, drawn),
    { selector, drawn },
  );
  return seen.ms;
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
    await t.page.evaluate(MEASURE);
    backend.answerDialogs(file);
    const open = await untilPainted(t, "#open", { name: path.basename(file) });
    if (open === null) throw new Error(`${file} was not drawn`);
    out.open = { page: open, host: hostTime("open_file"), check: checkTime(file) };

    const targets = () => t.page.evaluate(() => window.kestrovaMeasure.targets());
    const { answer: question } = await targets();
    if (question !== null) {
      const answer = await untilPainted(t, question, { gone: question });
      if (answer === null) throw new Error("the answer was not drawn");
      out.answer = { page: answer, host: hostTime("answer") };
    }

    const { dayoff: dayOff } = await targets();
    if (dayOff !== null) {
      const toggle = await untilPainted(t, dayOff, { pressed: dayOff });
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
