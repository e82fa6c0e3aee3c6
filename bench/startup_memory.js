// Start-up time and memory of the widget, beside a stock desktop clock started the same way.
// Prints medians; asserts nothing. Usage: node bench/startup_memory.js [runs]
"use strict";
const { spawn, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const { Desktop, User, BINARY, sleep } = require("../tests/e2e/harness");
const { median } = require("./engines");

const RUNS = Number(process.argv[2] || 5);
const SETTLE_MS = 10000;

function childrenOf(pid) {
  const result = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === pid) result.push(Number(entry));
    } catch {
      // gone
    }
  }
  return result;
}

function treePssKiB(root) {
  let total = 0;
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    try {
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      total += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)[1]);
    } catch {
      // gone
    }
    queue.push(...childrenOf(pid));
  }
  return total;
}

// `find`: xdotool search criteria for the program's main window.
function visibleWindow(desktop, find) {
  const ids = desktop.x(["xdotool", "search", "--all", "--onlyvisible", ...find]);
  return ids.trim().length > 0;
}

async function measure(desktop, command, args, find, extraEnv) {
  const user = new User();
  const env = desktop.env(user.env(extraEnv));
  const started = process.hrtime.bigint();
  const child = spawn(command, args, { env, cwd: user.home, stdio: "ignore", detached: true });
  let mappedMs = null;
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    if (visibleWindow(desktop, find(child.pid))) {
      mappedMs = Number(process.hrtime.bigint() - started) / 1e6;
      break;
    }
    await sleep(5);
  }
  await sleep(Math.max(0, SETTLE_MS - (mappedMs || 0)));
  const pss = treePssKiB(child.pid);
  process.kill(-child.pid, "SIGTERM");
  await sleep(1000);
  try {
    process.kill(-child.pid, "SIGKILL");
  } catch {
    // already gone
  }
  user.remove();
  return { mappedMs, pssMiB: pss / 1024 };
}

async function series(desktop, name, command, args, find, env = {}) {
  const runs = [];
  for (let i = 0; i < RUNS; i++) runs.push(await measure(desktop, command, args, find, env));
  const times = runs.map((r) => r.mappedMs).filter((t) => t !== null);
  const result = {
    name,
    mappedMs: times.length ? median(times) : null,
    pssMiB: median(runs.map((r) => r.pssMiB)),
  };
  console.log(`${name}: exec to visible window ${result.mappedMs === null ? "never" : result.mappedMs.toFixed(0) + " ms"}, ` +
              `PSS of the process tree after ${SETTLE_MS / 1000} s ${result.pssMiB.toFixed(1)} MiB (median of ${RUNS})`);
  return result;
}

(async () => {
  const desktop = await new Desktop({ tray: true }).start();
  try {
    const ours = await series(desktop, "harvella-world-clock", BINARY, [],
                              (pid) => ["--pid", String(pid), "--name", "^Harvella World Clock$"]);
    const hasClocks = spawnSync("which", ["gnome-clocks"]).status === 0;
    if (!hasClocks) {
      console.log("gnome-clocks: not installed (apt-get install gnome-clocks dbus-x11), no comparison");
      return;
    }
    // Started under its own session bus, so its window belongs to a child process.
    const theirs = await series(desktop, "gnome-clocks", "dbus-run-session", ["--", "gnome-clocks"],
                                () => ["--class", "org.gnome.clocks"],
                                { GTK_A11Y: "none", NO_AT_BRIDGE: "1" });
    if (ours.mappedMs && theirs.mappedMs)
      console.log(`ratio (ours / gnome-clocks): time ${(ours.mappedMs / theirs.mappedMs).toFixed(2)}, ` +
                  `memory ${(ours.pssMiB / theirs.pssMiB).toFixed(2)}`);
  } finally {
    await desktop.stop();
  }
})();
