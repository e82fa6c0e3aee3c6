// CPU used by a running stopwatch: on screen in its own window, and with both windows hidden;
// beside a stock desktop stopwatch on screen in the same run, when one is installed.
// Figures are percent of one core over the whole process tree (the web engine's helpers
// included); asserts nothing. Usage: node bench/stopwatch_cpu.js [seconds]
"use strict";
const { spawn, spawnSync } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const { Desktop, User, App, waitFor, sleep } = require("../tests/e2e/harness");

const SECONDS = Number(process.argv[2] || 30);
const SETTLE_MS = 5000;
const TICKS_PER_SECOND = Number(spawnSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).stdout) || 100;

function stat(pid) {
  const text = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  // Fields after the command name, which may itself hold spaces and parentheses.
  return text.slice(text.lastIndexOf(")") + 2).split(" ");
}

function tree(root) {
  const parents = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      parents.set(Number(entry), Number(stat(entry)[1]));
    } catch {
      // gone
    }
  }
  const pids = [root];
  for (let i = 0; i < pids.length; i++)
    for (const [pid, ppid] of parents) if (ppid === pids[i]) pids.push(pid);
  return pids;
}

// utime + stime of every live process of the tree, plus what each has collected from children
// that ended and were reaped, so a helper that exits mid-run still counts.
function treeTicks(root) {
  let ticks = 0;
  for (const pid of tree(root)) {
    try {
      const f = stat(pid);
      ticks += Number(f[11]) + Number(f[12]) + Number(f[13]) + Number(f[14]);
    } catch {
      // gone
    }
  }
  return ticks;
}

async function cpuPercent(root, seconds = SECONDS) {
  const startTicks = treeTicks(root);
  const started = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const ticks = treeTicks(root) - startTicks;
  const wall = Number(process.hrtime.bigint() - started) / 1e9;
  return ((ticks / TICKS_PER_SECOND) / wall) * 100;
}

// Whether a window's picture changes over half a second: a running display does.
async function redrawing(desktop, windowId) {
  const shot = () => {
    const result = spawnSync("import", ["-window", String(windowId), "rgb:-"], { env: desktop.env(), maxBuffer: 64 << 20 });
    return crypto.createHash("sha1").update(result.stdout || "").digest("hex");
  };
  const first = shot();
  await sleep(500);
  return first !== shot();
}

function print(label, percent, note = "") {
  console.log(`${label.padEnd(46)} ${percent.toFixed(2).padStart(7)} %${note ? `  (${note})` : ""}`);
}

// One run of the program with a detached stopwatch saved as `record`; `measure` gets the app.
async function withStopwatchWindow(desktop, record, measure, options = {}) {
  const user = new User();
  fs.mkdirSync(user.dataFolder, { recursive: true });
  fs.writeFileSync(path.join(user.dataFolder, "stopwatch.json"), JSON.stringify({ enabled: true, mode: "detached", laps: [], ...record }));
  const app = await new App(desktop, user, options).start();
  try {
    await waitFor("both windows", () => app.visible("Harvella World Clock") && app.visible("Harvella Stopwatch"), 20000);
    await measure(app);
  } finally {
    await app.stop();
    user.remove();
  }
}

async function ours(desktop) {
  // What the two windows cost on screen with nothing counting, for reference.
  await withStopwatchWindow(desktop, { base: 65000, running: false }, async (app) => {
    await sleep(SETTLE_MS);
    print("Harvella, widget + stopwatch window, paused", await cpuPercent(app.process.pid));
  });

  await withStopwatchWindow(desktop, { since: Date.now(), running: true }, async (app) => {
    const drawing = await redrawing(desktop, app.windowId("Harvella Stopwatch"));
    await sleep(SETTLE_MS);
    print("Harvella, widget + stopwatch window, running", await cpuPercent(app.process.pid), drawing ? "" : "the window did not redraw");

    desktop.x(["xdotool", "key", "ctrl+alt+shift+w"]);
    await waitFor("both windows hidden", () => !app.visible("Harvella World Clock") && !app.visible("Harvella Stopwatch"), 10000);
    await sleep(SETTLE_MS);
    print("Harvella, both windows hidden, running", await cpuPercent(app.process.pid));

    // The widget's own drawing left out: the stopwatch page asks for its window again, which
    // the program grants while the stopwatch is detached.
    const page = await app.page("pocket.html");
    await page.evaluate(`window.__desk_shell.invoke("ready", {})`);
    await page.close();
    await waitFor("the stopwatch window alone", () => app.visible("Harvella Stopwatch") && !app.visible("Harvella World Clock"), 10000);
    await sleep(SETTLE_MS);
    print("Harvella, stopwatch window alone, running", await cpuPercent(app.process.pid));
  }, { devtools: true });
}

function installed(command) {
  return spawnSync("sh", ["-c", `command -v ${command}`]).status === 0;
}

async function stock(desktop) {
  if (!installed("gnome-clocks")) {
    console.log("gnome-clocks is not installed; no comparison");
    return;
  }
  const user = new User();
  const child = spawn("dbus-run-session", ["--", "gnome-clocks"], { env: desktop.env(user.env()), cwd: user.home, stdio: "ignore", detached: true });
  try {
    const id = await waitFor("the Clocks window", () => desktop.x(["xdotool", "search", "--onlyvisible", "--class", "clocks"]).trim().split("\n")[0], 30000);
    await sleep(2000);
    // Its third page is the stopwatch; Space starts it there. Typed into the focused window:
    // the toolkit ignores synthetic events sent to a window directly.
    desktop.x(["xdotool", "windowactivate", "--sync", id]);
    desktop.x(["xdotool", "key", "alt+3"]);
    await sleep(1000);
    desktop.x(["xdotool", "key", "space"]);
    await sleep(500);
    const running = await redrawing(desktop, id);
    await sleep(SETTLE_MS);
    const percent = await cpuPercent(child.pid);
    if (running) print("gnome-clocks, stopwatch page, running", percent);
    else print("gnome-clocks, idle", percent, "its stopwatch could not be started");
  } finally {
    try {
      process.kill(-child.pid, "SIGTERM");
      await sleep(1000);
      process.kill(-child.pid, "SIGKILL");
    } catch {
      // already gone
    }
    user.remove();
  }
}

(async () => {
  const desktop = await new Desktop().start();
  try {
    console.log(`CPU time over ${SECONDS} s, percent of one core, whole process tree`);
    await ours(desktop);
    await stock(desktop);
  } finally {
    await desktop.stop();
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
