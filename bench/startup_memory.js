// Start-up time and memory of the widget beside gnome-clocks, the two started in turn (A B A B)
// on one private desktop. The start-up time ends when the X server maps the main window's frame,
// as `xev` reports it; an xdotool poll only finds the window, since one xdotool call takes about
// 90 ms on Xvfb. Memory is taken 10 s after start, both ways: PSS, and the tree's resident pages
// each counted once. Both run on one session bus started before them, as on a desktop. Prints
// medians and ratios; asserts nothing.
// Usage: node bench/startup_memory.js [rounds]   (root, for the page frame numbers)
"use strict";
const { spawn, execFile } = require("node:child_process");
const execFileAsync = require("node:util").promisify(execFile);
const { Desktop, User, BINARY, sleep } = require("../tests/e2e/harness");
const { medianOf, treePssMiB, treeDistinctMiB, stockClockInstalled, startStockClock, startSessionBus, stopGroup, alternate,
  loadAverage } =
  require("./engines");

const ROUNDS = Number(process.argv[2] || 5);
const SETTLE_MS = 10000;

// Asynchronous, so that the event loop stays free to time xev's lines as they come.
async function visibleWindow(desktop, find) {
  try {
    const { stdout } = await execFileAsync("xdotool", ["search", "--all", "--onlyvisible", ...find], { env: desktop.env() });
    return stdout.trim().split("\n")[0] || null;
  } catch {
    return null; // none found yet
  }
}

// `start(user)` answers {pid, find, stop}: the tree's root, xdotool criteria for its main
// window, and how to end it.
async function measure(desktop, start) {
  const user = new User();
  const root = desktop.watchRoot();
  await root.ready;
  const started = process.hrtime.bigint();
  const program = start(user);
  let polledMs = null;
  let mappedMs = null;
  for (const deadline = Date.now() + 30000; Date.now() < deadline; await sleep(5)) {
    const window = await visibleWindow(desktop, program.find);
    if (window) {
      polledMs = Number(process.hrtime.bigint() - started) / 1e6;
      const frame = desktop.topLevel(window);
      const mapOf = () => root.events.find((e) => e.type === "MapNotify" && e.window === frame);
      for (let wait = 0; wait < 20 && !mapOf(); wait++) await sleep(10); // xev's line in flight
      if (mapOf()) mappedMs = Number(mapOf().at - started) / 1e6;
      break;
    }
  }
  root.stop();
  await sleep(Math.max(0, SETTLE_MS - (polledMs || 0)));
  const result = { mappedMs, polledMs, pssMiB: treePssMiB(program.pid), distinctMiB: treeDistinctMiB(program.pid) };
  await program.stop();
  user.remove();
  return result;
}

function startOurs(desktop, user, bus) {
  const child = spawn(BINARY, [], { env: desktop.env(user.env(bus)), cwd: user.home, stdio: "ignore", detached: true });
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
  const bus = await startSessionBus();
  try {
    const measures = { ours: () => measure(desktop, (user) => startOurs(desktop, user, bus.env())) };
    if (stockClockInstalled()) measures.stock = () => measure(desktop, (user) => startStockClock(desktop, user, bus.env()));
    const load = [loadAverage()];
    const results = await alternate(ROUNDS, measures);
    load.push(loadAverage());

    console.log(`Medians of ${ROUNDS} alternated runs; load average before ${load[0]}, after ${load[1]}`);
    console.log(`${"".padEnd(44)} ${"ours".padStart(10)} ${"gnome-clocks".padStart(13)} ${"ratio".padStart(7)}`);
    const rows = [
      ["exec to main window mapped", "mappedMs", "ms", 0],
      ["  the same, as an xdotool poll finds it", "polledMs", "ms", 0],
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
    bus.stop();
    await desktop.stop();
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
