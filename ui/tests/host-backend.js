// The real backend for the page tests: the program's own command dispatcher
// and application state, run as the headless host (kestrova-headless, named by
// KESTROVA_HEADLESS) and spoken to in its JSON lines on standard input and
// output. Each command of the page goes to the host; each event of the host
// goes to the page; each file dialog the host shows takes the next answer the
// test queued (a cancel when none is queued), so nothing ever waits on a
// person.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";

import { repoRoot } from "./harness.js";

function hostPath() {
  const host = process.env.KESTROVA_HEADLESS;
  if (!host || !fs.existsSync(host)) {
    throw new Error("KESTROVA_HEADLESS must name a built kestrova-headless (build it first)");
  }
  return host;
}

// A file of the project's test data.
export function fixture(name) {
  return path.join(repoRoot, "testdata", "fixtures", name);
}

export class HostBackend {
  constructor() {
    this.calls = []; // {cmd, args}, in the order they were sent
    this.replies = []; // {cmd, args, ok, value | error}, in the order they came
    this.dialogs = []; // each dialog the host showed, as it described it
    this.answers = []; // what the next dialogs are answered with
    this.events = []; // {name, payload}, every event the host sent
    this.eventSink = null;
    this.pending = new Map(); // id → {cmd, args, resolve}
    this.nextId = 1;
    this.stderr = "";
    this.protocolErrors = []; // lines of the host that answer nothing sent
    // A folder the test may write to; removed when the host is closed.
    this.folder = fs.mkdtempSync(path.join(os.tmpdir(), "kestrova-host-test-"));

    this.child = spawn(hostPath(), [], { stdio: ["pipe", "pipe", "pipe"] });
    this.exited = new Promise((resolve) => {
      this.child.on("exit", (code, signal) => resolve({ code, signal }));
    });
    this.child.on("error", (error) => {
      this.failure = error;
    });
    this.child.stderr.setEncoding("utf8");
    this.child.stderr.on("data", (chunk) => {
      this.stderr += chunk;
    });
    readline.createInterface({ input: this.child.stdout }).on("line", (line) => this.line(line));
  }

  line(text) {
    const message = JSON.parse(text);
    if (Object.hasOwn(message, "id")) {
      const call = this.pending.get(message.id);
      if (!call) {
        // A line the host could not take: the test wrote it wrong.
        this.protocolErrors.push(text);
        return;
      }
      this.pending.delete(message.id);
      const reply = Object.hasOwn(message, "error")
        ? { ok: false, error: message.error }
        : { ok: true, value: message.ok };
      this.replies.push({ cmd: call.cmd, args: call.args, ...reply });
      call.resolve(reply);
    } else if (Object.hasOwn(message, "event")) {
      this.events.push({ name: message.event, payload: message.payload });
      this.eventSink?.(message.event, message.payload);
    } else if (Object.hasOwn(message, "dialog")) {
      this.dialogs.push(message.dialog);
      const answer = this.answers.length > 0 ? this.answers.shift() : null;
      this.send({ dialog: answer });
    } else {
      this.protocolErrors.push(text);
    }
  }

  send(message) {
    this.child.stdin.write(`${JSON.stringify(message)}\n`);
  }

  // Queues the answers of the next file dialogs: a path chooses that file,
  // null cancels, true or false answers the question whether to replace a file.
  answerDialogs(...answers) {
    this.answers.push(...answers);
  }

  // One command: {ok: true, value} or {ok: false, error}, as the shell replies.
  call(cmd, args) {
    if (this.failure) return Promise.reject(this.failure);
    this.calls.push({ cmd, args });
    const id = this.nextId;
    this.nextId += 1;
    return new Promise((resolve) => {
      this.pending.set(id, { cmd, args, resolve });
      this.send({ id, cmd, args });
    });
  }

  named(cmd) {
    return this.calls.filter((call) => call.cmd === cmd);
  }

  // The value of the latest successful reply to `cmd`.
  lastReply(cmd) {
    return this.replies.findLast((reply) => reply.cmd === cmd && reply.ok)?.value;
  }

  // An event the test makes up, handed to the page as if the host had sent it;
  // resolves once the page has handled it.
  emit(name, payload) {
    return this.eventSink?.(name, payload);
  }

  // Files dropped on the window: the host opens the first and sends a "report"
  // or a "problem" event.
  drop(...paths) {
    this.send({ drop: paths });
  }

  drag(phase) {
    this.send({ drag: phase });
  }

  // Ends the host's input and waits for it to finish its work and exit; fails
  // on an exit that is not a clean one.
  async close() {
    this.child.stdin.end();
    const { code, signal } = await this.exited;
    fs.rmSync(this.folder, { recursive: true, force: true });
    if (code !== 0) {
      throw new Error(`the headless host ended with ${code ?? signal}:\n${this.stderr}`);
    }
    if (this.protocolErrors.length > 0) {
      throw new Error(`the host could not take a line:\n${this.protocolErrors.join("\n")}`);
    }
  }
}
