// Runs the real program under a private X server with a window manager, a compositor and a
// tray host, each test with its own HOME and XDG folders.
"use strict";
const { freePort } = require("../support/free_port.js");
const { before, after, beforeEach, afterEach } = require("node:test");
const { spawn, spawnSync, execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const ROOT = path.resolve(__dirname, "../..");
const BINARY = process.env.WC_BINARY || path.join(ROOT, "build", "harvella-world-clock");
const BUNDLE_ID = "com.harvella.worldclock";

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function waitFor(what, predicate, timeoutMs = 15000, stepMs = 100) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await predicate();
    if (last) return last;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(stepMs);
  }
}

// The program sees an X11 session with the desktop's empty session bus, whatever desktop runs
// the tests: a test that wants Wayland's hot key or a status-notifier panel says so.
const X11_SESSION = { XDG_SESSION_TYPE: "x11", WAYLAND_DISPLAY: undefined };

// An environment without the variables set to undefined, which child processes must not see.
function withoutUnset(env) {
  return Object.fromEntries(Object.entries(env).filter(([, value]) => value !== undefined));
}

// Xvfb on a display number it finds free itself: test files run side by side, and two that
// chose the same free-looking number would share one server, a window manager waiting for the
// other's to go.
function startXServer(args) {
  const server = spawn("Xvfb", ["-displayfd", "3", ...args], { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const number = new Promise((resolve, reject) => {
    let text = "";
    server.stdio[3].setEncoding("utf8");
    server.stdio[3].on("data", (data) => {
      text += data;
      if (text.includes("\n")) resolve(Number(text.trim()));
    });
    server.on("exit", (code, signal) => reject(new Error(`Xvfb ended (${code ?? signal}) before it took a display`)));
  });
  const timeout = new Promise((_, reject) => setTimeout(() => reject(new Error("timed out waiting for the X server")), 15000).unref());
  return { server, number: Promise.race([number, timeout]) };
}

// The text of a string property in xprop's output, which escapes quotes, backslashes and, outside
// a UTF-8 locale, every byte that is not printable ASCII (as \ooo).
function xpropText(output, name) {
  const match = new RegExp(`^${name}\\([A-Z0-9_]+\\) = "(.*)"$`, "m").exec(output);
  if (!match) return null;
  const bytes = [];
  for (let i = 0; i < match[1].length; i++) {
    const c = match[1][i];
    if (c !== "\\") bytes.push(...Buffer.from(c, "utf8"));
    else if (/[0-7]{3}/.test(match[1].slice(i + 1, i + 4))) bytes.push(parseInt(match[1].slice(i + 1, i + 4), 8)), (i += 3);
    else bytes.push(match[1].charCodeAt(++i));
  }
  return Buffer.from(bytes).toString("utf8");
}

// A dbus-daemon with the configuration `configArgs` name; answers {address, process}.
async function startBusDaemon(configArgs) {
  const bus = spawn("dbus-daemon", [...configArgs, "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "ignore"] });
  let printed = "";
  bus.stdout.on("data", (chunk) => (printed += chunk));
  await waitFor("the session bus", () => printed.includes("\n") || bus.exitCode !== null);
  if (!printed.includes("\n")) throw new Error(`dbus-daemon ${configArgs.join(" ")} exited with ${bus.exitCode}`);
  return { address: printed.split("\n")[0].trim(), process: bus };
}

// One X session: Xvfb, openbox, xcompmgr, (optionally) trayer, and a session bus with no
// services on it. Without a bus, each program that wants one launches a bus of its own through
// dbus-launch, which outlives the session.
class Desktop {
  constructor({ dpi = 96, width = 1920, height = 1080, tray = true } = {}) {
    this.options = { dpi, width, height, tray };
    this.children = [];
  }

  async start() {
    this.busAddress = await this.startBus();
    const { width, height, dpi } = this.options;
    const { server, number } = startXServer(["-screen", "0", `${width}x${height}x24`, "-noreset", "-nolisten", "tcp", "-dpi", String(dpi)]);
    this.children.push(server);
    this.display = `:${await number}`;
    if (dpi !== 96) {
      spawnSync("xrdb", ["-merge"], { input: `Xft.dpi: ${dpi}\n`, env: this.env() });
    }
    await this.startSession();
    return this;
  }

  // The window manager, its compositor and its tray host: openbox, xcompmgr and trayer here.
  async startSession() {
    const { height } = this.options;
    this.spawnChild("openbox", ["--sm-disable"]);
    this.spawnChild("xcompmgr", []);
    await this.waitForWindowManager();
    if (this.options.tray) {
      this.startTray();
      // A program started before the panel's strut reaches the work area would place itself
      // in the whole screen. Tests that depend on the strut check the work area themselves, so
      // a strut that never comes is theirs to report.
      await waitFor("the tray's strut in the work area", () => this.workAreaHeight() < height, 10000).catch(() => {});
    }
  }

  waitForWindowManager() {
    return waitFor("the window manager", () => this.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).includes("window id"));
  }

  async startBus() {
    const bus = await startBusDaemon(["--config-file", path.join(__dirname, "private_bus.conf")]);
    this.children.push(bus.process);
    return bus.address;
  }

  workAreaHeight() {
    const area = this.x(["xprop", "-root", "_NET_WORKAREA"]).match(/=\s*\d+, \d+, \d+, (\d+)/);
    return area ? Number(area[1]) : Infinity;
  }

  // `look`: more of trayer's options, such as its colour.
  startTray(look = []) {
    return this.spawnChild("trayer", ["--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "160", "--height", "28", "--SetDockType", "true", "--SetPartialStrut", "true", ...look]);
  }

  spawnChild(command, args) {
    const child = spawn(command, args, { env: this.env(), stdio: "ignore" });
    this.children.push(child);
    return child;
  }

  env(extra = {}) {
    return { ...process.env, DISPLAY: this.display, DBUS_SESSION_BUS_ADDRESS: this.busAddress, ...extra };
  }

  // Runs an X client and answers its standard output ("" on failure); a client that hangs is
  // killed after 20 s rather than holding up the test run.
  x(argv) {
    const result = spawnSync(argv[0], argv.slice(1), { env: this.env(), encoding: "utf8", timeout: 20000 });
    return result.status === 0 ? result.stdout : "";
  }

  // Records what happens to the root's children (the window manager's frames) as it happens,
  // from one long-running xev: {type, window, width, height, at}, `at` from process.hrtime.
  // Await `ready` before causing what it should see; `stop()` ends it.
  watchRoot() {
    const events = [];
    const xev = spawn("stdbuf", ["-oL", "xev", "-root", "-event", "substructure"], { env: this.env(), stdio: ["ignore", "pipe", "ignore"] });
    let pending = "";
    let type = null;
    xev.stdout.setEncoding("utf8");
    xev.stdout.on("data", (chunk) => {
      const at = process.hrtime.bigint();
      const lines = (pending + chunk).split("\n");
      pending = lines.pop();
      for (const line of lines) {
        if (/^\S/.test(line)) type = line.split(" ")[0];
        const detail = /^\s+event 0x[0-9a-f]+, window (0x[0-9a-f]+)(?:, \(-?\d+,-?\d+\), width (\d+), height (\d+))?/.exec(line);
        if (detail) events.push({ type, window: Number(detail[1]), width: Number(detail[2]), height: Number(detail[3]), at });
      }
    });
    // xev prints nothing when it starts; the X server answers a new client within this.
    return { events, ready: sleep(300), stop: () => xev.kill() };
  }

  // The window manager's frame around a client window: the root's child that holds it.
  topLevel(id) {
    for (let window = Number(id); ; ) {
      const tree = this.x(["xwininfo", "-children", "-id", String(window)]);
      const parent = /Parent window id: (0x[0-9a-f]+)/.exec(tree);
      const root = /Root window id: (0x[0-9a-f]+)/.exec(tree);
      if (!parent || !root || Number(parent[1]) === Number(root[1])) return window;
      window = Number(parent[1]);
    }
  }

  async stop() {
    for (const child of this.children.reverse()) child.kill("SIGKILL");
    this.children = [];
    await sleep(100);
  }
}

// A user with an empty home; the program under test runs as that user.
class User {
  constructor() {
    this.home = fs.mkdtempSync(path.join(os.tmpdir(), "wc-e2e-"));
    this.runtime = path.join(this.home, "run");
    this.tmp = path.join(this.home, "tmp");
    fs.mkdirSync(this.runtime, { mode: 0o700 });
    fs.mkdirSync(this.tmp);
    this.dataFolder = path.join(this.home, ".local", "share", BUNDLE_ID);
  }

  env(extra = {}) {
    const env = {
      HOME: this.home,
      XDG_RUNTIME_DIR: this.runtime,
      XDG_DATA_HOME: path.join(this.home, ".local", "share"),
      XDG_CONFIG_HOME: path.join(this.home, ".config"),
      XDG_CACHE_HOME: path.join(this.home, ".cache"),
      TMPDIR: this.tmp,
      ...extra,
    };
    return env;
  }

  file(...parts) {
    return path.join(this.home, ...parts);
  }

  remove() {
    fs.rmSync(this.home, { recursive: true, force: true });
  }
}

// One run of the program.
class App {
  constructor(desktop, user, { env = {}, args = [], devtools = false } = {}) {
    this.desktop = desktop;
    this.user = user;
    this.options = { env, args, devtools };
    this.output = "";
  }

  async start() {
    // The log stays off unless a test switches it on.
    const extra = { WC_DEBUG: undefined, ...X11_SESSION, ...this.options.env };
    if (this.options.devtools) {
      this.port = await freePort();
      extra.QTWEBENGINE_REMOTE_DEBUGGING = `127.0.0.1:${this.port}`;
    }
    const env = withoutUnset(this.desktop.env(this.user.env(extra)));
    this.process = spawn(BINARY, this.options.args, { env, cwd: this.user.home, stdio: ["ignore", "pipe", "pipe"] });
    this.process.stdout.on("data", (d) => (this.output += d));
    this.process.stderr.on("data", (d) => (this.output += d));
    this.exited = new Promise((resolve) => this.process.on("exit", (code, signal) => resolve({ code, signal })));
    return this;
  }

  running() {
    return this.process.exitCode === null && this.process.signalCode === null;
  }

  // A second launch with the same user and desktop: resolves with its exit status.
  launchAgain(args = []) {
    const env = withoutUnset(this.desktop.env(this.user.env({ WC_DEBUG: undefined, ...X11_SESSION })));
    return new Promise((resolve) => {
      const child = spawn(BINARY, args, { env, cwd: this.user.home, stdio: "ignore" });
      child.on("exit", (code, signal) => resolve({ code, signal }));
    });
  }

  // The program's X windows, whatever their titles.
  windowIds() {
    return this.desktop.x(["xdotool", "search", "--all", "--pid", String(this.process.pid), "--name", ""]).split("\n").filter(Boolean);
  }

  // A window's title as desktops show it: _NET_WM_NAME, in UTF-8.
  netWmName(id) {
    return xpropText(this.desktop.x(["xprop", "-id", id, "_NET_WM_NAME"]), "_NET_WM_NAME");
  }

  // X window id of a window by its exact title, among the program's windows that have a real size:
  // the tray icon's small window carries the product's name too.
  windowId(title) {
    for (const id of this.windowIds()) {
      if (this.netWmName(id) !== title) continue;
      const info = this.desktop.x(["xwininfo", "-id", id]);
      // Wider than a tray icon, which a panel may dock with the same title.
      if (/Width: (\d+)/.exec(info) && Number(/Width: (\d+)/.exec(info)[1]) > 64) return id;
    }
    return null;
  }

  geometry(title) {
    const id = this.windowId(title);
    if (!id) return null;
    const info = this.desktop.x(["xwininfo", "-id", id]);
    // The window may go away between the search and this query.
    if (!/Map State:/.test(info)) return null;
    const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
    return {
      id,
      x: num("Absolute upper-left X"),
      y: num("Absolute upper-left Y"),
      width: num("Width"),
      height: num("Height"),
      viewable: /Map State: IsViewable/.test(info),
    };
  }

  visible(title) {
    const g = this.geometry(title);
    return Boolean(g && g.viewable);
  }

  async stop(signal = "SIGTERM") {
    if (this.running()) this.process.kill(signal);
    const timer = setTimeout(() => this.process.kill("SIGKILL"), 10000);
    const result = await this.exited;
    clearTimeout(timer);
    return result;
  }

  // Whether the program has a page of that document at the moment.
  async hasPage(document) {
    const CDP = require("chrome-remote-interface");
    const targets = await waitFor("the DevTools port", () => CDP.List({ host: "127.0.0.1", port: this.port }).catch(() => null));
    return targets.some((t) => t.type === "page" && t.url.endsWith(`/${document}`));
  }

  // DevTools client of one page ("index.html" or "pocket.html").
  async page(document) {
    const CDP = require("chrome-remote-interface");
    const target = await waitFor(`the ${document} page`, async () => {
      try {
        const targets = await CDP.List({ host: "127.0.0.1", port: this.port });
        return targets.find((t) => t.type === "page" && t.url.endsWith(`/${document}`));
      } catch {
        return null;
      }
    });
    const client = await CDP({ host: "127.0.0.1", port: this.port, target });
    await client.Runtime.enable();
    const evaluate = async (expression) => {
      const { result, exceptionDetails } = await client.Runtime.evaluate({ expression, awaitPromise: true, returnByValue: true });
      if (exceptionDetails) throw new Error(`${document}: ${exceptionDetails.exception ? exceptionDetails.exception.description : exceptionDetails.text}`);
      return result.value;
    };
    return { client, evaluate, close: () => client.close() };
  }
}

// Waits until the widget's page has sized its window and so sent `ready`, for a program started
// with WC_DEBUG set. Under load the start-up safety net may show the widget before that, and
// the page's `ready` would then undo a hide a test makes in between.
async function waitForPageFit(app) {
  const log = path.join(app.user.tmp, "world-clock-debug.log");
  await waitFor("the page's first fit", () => fs.existsSync(log) && /^fit /m.test(fs.readFileSync(log, "utf8")));
}

// Processes of this binary that belong to a user (by their HOME), the web engine's helpers excluded.
function programProcesses(user) {
  const pids = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const exe = fs.readlinkSync(`/proc/${entry}/exe`);
      if (path.basename(exe) !== path.basename(BINARY)) continue;
      const environ = fs.readFileSync(`/proc/${entry}/environ`, "utf8").split("\0");
      if (environ.includes(`HOME=${user.home}`)) pids.push(Number(entry));
    } catch {
      // gone, or not ours to read
    }
  }
  return pids;
}

// The system's browser openers replaced by a script that writes each address it is given to
// `record`, one a line: pass `env` to the program.
function browserStandIn(home) {
  const bin = path.join(home, "bin");
  const record = path.join(home, "opened.txt");
  fs.mkdirSync(bin, { recursive: true });
  for (const name of ["xdg-open", "browser"])
    fs.writeFileSync(path.join(bin, name), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`, { mode: 0o755 });
  return { env: { PATH: `${bin}:${process.env.PATH}`, BROWSER: path.join(bin, "browser") }, record };
}

// A desktop for a whole test file and a fresh user for each test. Programs started through
// `session.launch` are killed after each test, before the user's folders go.
function useSession(desktopOptions = {}) {
  const session = { apps: [] };
  before(async () => {
    session.desktop = await new Desktop(desktopOptions).start();
  });
  after(async () => {
    await session.desktop.stop();
  });
  beforeEach(() => {
    session.user = new User();
  });
  afterEach(async () => {
    for (const app of session.apps.splice(0)) await app.stop("SIGKILL");
    session.user.remove();
  });
  // Starts the program for this test's user, on this file's desktop unless told otherwise.
  session.launch = async (options = {}, { desktop = session.desktop, user = session.user } = {}) => {
    const app = await new App(desktop, user, options).start();
    session.apps.push(app);
    return app;
  };
  return session;
}

module.exports = {
  browserStandIn,
  startBusDaemon,
  xpropText, Desktop, User, App, useSession, waitFor, waitForPageFit, sleep, programProcesses, BINARY, ROOT, BUNDLE_ID, execFileSync,
};
