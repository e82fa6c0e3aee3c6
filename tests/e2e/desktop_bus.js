// A private session bus (dbus-run-session) with stand-ins for the desktop's services on it:
// a status-notifier watcher and host, a GlobalShortcuts portal, the desktops' screen savers.
// See desktop_bus.py.
"use strict";
const { spawn, spawnSync } = require("node:child_process");
const path = require("node:path");
const { waitFor } = require("./harness");

const SCRIPT = path.join(__dirname, "desktop_bus.py");
const CONFIG = path.join(__dirname, "private_bus.conf");
// Debian's interpreter, which the Debian packages python3-gi and gir1.2-glib-2.0 serve.
const PYTHON = "/usr/bin/python3";

class DesktopBus {
  // watcher: a status-notifier host is there (true), a watcher that never answers ("silent"),
  // or none; portal: "answer", "refuse", "error", "silent-bind", "empty-bind", or none;
  // screensavers: the screen savers' names are owned.
  constructor({ watcher = false, portal = null, screensavers = false } = {}) {
    const watcherArgs = watcher === "silent" ? ["--silent-watcher"] : watcher ? ["--watcher"] : [];
    this.args = [...watcherArgs, ...(portal ? ["--portal", portal] : []),
                 ...(screensavers ? ["--screensavers"] : [])];
    this.records = [];
    this.output = "";
  }

  async start() {
    this.process = spawn("dbus-run-session", ["--config-file", CONFIG, "--", PYTHON, SCRIPT, "serve", ...this.args], {
      stdio: ["pipe", "pipe", "pipe"],
      detached: true,
    });
    this.exited = new Promise((resolve) => this.process.on("exit", resolve));
    let pending = "";
    this.process.stdout.on("data", (chunk) => {
      pending += chunk;
      const lines = pending.split("\n");
      pending = lines.pop();
      for (const line of lines) if (line) this.records.push(JSON.parse(line));
    });
    this.process.stderr.on("data", (chunk) => (this.output += chunk));
    const ready = await waitFor("the private session bus", () => this.events("ready")[0], 10000);
    this.address = ready.address;
    return this;
  }

  events(kind) {
    return this.records.filter((record) => record.event === kind);
  }

  // What a program needs to find this bus.
  env() {
    return { DBUS_SESSION_BUS_ADDRESS: this.address };
  }

  // Asks as a panel would: "item" answers the registered item, "click LABEL" chooses a menu entry.
  ask(...args) {
    const result = spawnSync(PYTHON, [SCRIPT, ...args], { env: { ...process.env, ...this.env() }, encoding: "utf8" });
    if (result.status !== 0) throw new Error(`desktop_bus.py ${args.join(" ")}: ${result.stderr}`);
    return result.stdout.trim() ? JSON.parse(result.stdout) : null;
  }

  activate(shortcut) {
    this.process.stdin.write(`activate ${shortcut}\n`);
  }

  // The screen saver that owns `name` says it came on (true) or went off.
  screensaver(name, active) {
    this.process.stdin.write(`screensaver ${name} ${active}\n`);
  }

  // The screen saver that owns `name` ends without a word.
  release(name) {
    this.process.stdin.write(`release ${name}\n`);
  }

  async stop() {
    // The stand-in ends with its input, and the bus with it.
    this.process.stdin.end();
    const timer = setTimeout(() => process.kill(-this.process.pid, "SIGKILL"), 5000);
    await this.exited;
    clearTimeout(timer);
  }
}

module.exports = { DesktopBus };
