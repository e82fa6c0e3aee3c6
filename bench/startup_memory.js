// Start-up time and memory of the widget beside gnome-clocks, the two started in turn (A B A B)
// on one private desktop. Memory is taken 10 s after start, both ways: PSS, and the tree's
// resident pages each counted once. Prints medians and ratios; asserts nothing.
// Usage: node bench/startup_memory.js [rounds]   (root, for the page frame numbers)
"use strict";
const { spawn } = require("node:child_process");
const { Desktop, User, BINARY, sleep } = require("../tests/e2e/harness");
const { medianOf, treePssMiB, treeDistinctMiB, stockClockInstalled, startStockClock, stopGroup, alternate, loadAverage } =
  require("./engines");

const ROUNDS = Number(process.argv[2] || 5);
const SETTLE_MS = 10000;

function visibleWindow(desktop, find) {
  return desktop.x(["xdotool", "search", "--all", "--onlyvisible", ...find]).trim().length > 0;
}

// `start(user)` answers {pid, find, stop}: the tree's root, xdotool criteria for its main
// window, and how to end it.
async function measure(desktop, start) {
  const user = new User();
  const started = process.hrtime.bigint();
  const program = start(user);
  let visibleMs = null;
  for (const deadline = Date.now() + 30000; Date.now() < deadline; await sleep(5)) {
    if (visibleWindow(desktop, program.find)) {
      visibleMs = Number(process.hrtime.bigint() - started) / 1e6;
      break;
    }
  }
  await sleep(Math.max(0, SETTLE_MS - (visibleMs || 0)));
  const result = { visibleMs, pssMiB: treePssMiB(program.pid), distinctMiB: treeDistinctMiB(program.pid) };
  await program.stop();
  user.remove();
  return result;
}

function startOurs(desktop, user) {
  const child = spawn(BINARY, [], { env: desktop.env(user.env()), cwd: user.home, stdio: "ignore", detached: true });
  return {
    pid: child.pid,
    find: ["--pid", String(child.pid), "--name", "^Harvella World Clock$"],
    stop: () => stopGroup(child.pid),
  };
}

function figure(value, unit, digits = 0) {
  return value === null ? "—" : `${value.toFixed(digits)} ${unit}`;
}

function ratio(ours, theirs) {
  return ours === null || theirs === null ? "—" : `${(ours / theirs).toFixed(2)}x`;
}

(async () => {
  const desktop = await new Desktop({ tray: true }).start();
  try {
    const measures = { ours: () => measure(desktop, (user) => startOurs(desktop, user)) };
    if (stockClockInstalled()) measures.stock = () => measure(desktop, (user) => startStockClock(desktop, user));
    const load = [loadAverage()];
    const results = await alternate(ROUNDS, measures);
    load.push(loadAverage());

    console.log(`Medians of ${ROUNDS} alternated runs; load average before ${load[0]}, after ${load[1]}`);
    console.log(`${"".padEnd(44)} ${"ours".padStart(10)} ${"gnome-clocks".padStart(13)} ${"ratio".padStart(7)}`);
    const rows = [
      ["exec to main window visible", "visibleMs", "ms", 0],
      [`tree PSS ${SETTLE_MS / 1000} s after start`, "pssMiB", "MiB", 1],
      [`tree resident pages, each once, ${SETTLE_MS / 1000} s after`, "distinctMiB", "MiB", 1],
    ];
    for (const [label, key, unit, digits] of rows) {
      const ours = medianOf(results.ours, key);
      const theirs = results.stock ? medianOf(results.stock, key) : null;
      console.log(`${label.padEnd(44)} ${figure(ours, unit, digits).padStart(10)} ${figure(theirs, unit, digits).padStart(13)} ${ratio(ours, theirs).padStart(7)}`);
    }
    if (results.ours.some((r) => r.distinctMiB === null)) console.log("(resident pages need root to read page frame numbers)");
  } finally {
    await desktop.stop();
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
