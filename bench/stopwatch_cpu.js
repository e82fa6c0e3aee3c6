// CPU used by the program beside gnome-clocks, the two run in turn (A B A B) on one private
// desktop: the widget shown with nothing happening, both windows hidden (just after the hide,
// and once the engine has settled, ten minutes later), and a running stopwatch on screen (in
// its own window, and docked in the card, opaque and at 40 %), then behind the desktop's
// screen saver (a stand-in on a private session bus says it came on). Percent of one core over the whole process tree
// (the web engine's helpers included), and ticks per minute; medians over the rounds; asserts
// nothing. Beside them, the engine's floor: the stopwatch page emptied down to
// one text node rewritten every 40 ms, which is what any redraw at that rate costs.
// Usage: node bench/stopwatch_cpu.js [seconds per figure] [rounds] [--threads]   (a round takes
//   about 17 minutes: the hidden figure waits ten)
//   --threads: also print which threads of the tree used the ticks of each figure.
//   --quick: leaves out the figure of a widget hidden for ten minutes (a round then takes about
//   four minutes).
"use strict";
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const CDP = require("chrome-remote-interface");
const { Desktop, User, App, waitFor, sleep } = require("../tests/e2e/harness");
const { DesktopBus } = require("../tests/e2e/desktop_bus");
const { medianOf, cpuOver, threadTicks, stockClockInstalled, startStockClock, alternate, loadAverage } = require("./engines");

const [SECONDS = 20, ROUNDS = 3] = process.argv.slice(2).filter((a) => !a.startsWith("--")).map(Number);
const THREADS = process.argv.includes("--threads");
const QUICK = process.argv.includes("--quick");
const SETTLE_MS = 5000;
const HIDDEN_SETTLE_MS = 600000;
const WIDGET = "Harvella World Clock";
const STOPWATCH = "Harvella Stopwatch";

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

// CPU of the tree over `seconds` after the settling time; with --threads, the busiest threads too.
async function cpu(label, root, { settleMs = SETTLE_MS, seconds = SECONDS } = {}) {
  await sleep(settleMs);
  const before = THREADS ? threadTicks(root) : null;
  const result = await cpuOver(root, seconds);
  if (THREADS) {
    const spent = [...threadTicks(root)].map(([name, ticks]) => [name, ticks - (before.get(name) || 0)]);
    const top = spent.filter(([, ticks]) => ticks > 0).sort((a, b) => b[1] - a[1]).slice(0, 8);
    console.log(`  ${label}: ${top.map(([name, ticks]) => `${name} ${ticks}`).join(", ")}`);
  }
  return result;
}

// One run of the program, its windows placed apart so neither hides the other; `record` (a
// stopwatch record) is saved first when given.
async function withProgram(desktop, record, measure, options = {}) {
  const user = new User();
  fs.mkdirSync(user.dataFolder, { recursive: true });
  fs.writeFileSync(path.join(user.dataFolder, "window.json"), JSON.stringify({ px: 1400, py: 40, always_on_top: false, pocket_px: 200, pocket_py: 300 }));
  if (record) {
    fs.writeFileSync(path.join(user.dataFolder, "stopwatch.json"), JSON.stringify({ enabled: true, mode: "detached", laps: [], ...record }));
  }
  const app = await new App(desktop, user, options).start();
  try {
    await waitFor("the widget", () => app.visible(WIDGET), 30000);
    return await measure(app);
  } finally {
    await app.stop();
    user.remove();
  }
}

async function ours(desktop) {
  const idle = await withProgram(desktop, null, async (app) => {
    const shown = await cpu("ours, widget shown, idle", app.process.pid);
    desktop.x(["xdotool", "key", "ctrl+alt+shift+w"]);
    await waitFor("the widget hidden", () => !app.visible(WIDGET), 10000);
    const hiddenAt = Date.now();
    const hidden = await cpu("ours, hidden", app.process.pid);
    // After a hide the engine tidies up: its garbage collector for about a minute, one purge of
    // the page's memory at a random moment within four minutes, and its pools end the workers
    // those used five and a half minutes after their last task. A widget left hidden spends only
    // what comes after that.
    const settleMs = Math.max(0, hiddenAt + HIDDEN_SETTLE_MS - Date.now());
    const hiddenLater = QUICK ? {} : await cpu("ours, hidden a while", app.process.pid, { settleMs, seconds: 60 });
    return { shown, hidden, hiddenLater };
  });
  const bus = await new DesktopBus({ screensavers: true }).start();
  let running;
  try {
    running = await withProgram(desktop, { since: Date.now(), running: true, base: 0 }, async (app) => {
      await waitFor("the stopwatch window", () => app.visible(STOPWATCH), 30000);
      const drawing = await redrawing(desktop, app.windowId(STOPWATCH));
      if (!drawing) console.log("  (our stopwatch window did not redraw)");
      const inView = await cpu("ours, stopwatch running in view", app.process.pid);
      bus.screensaver("org.gnome.ScreenSaver", true);
      const locked = await cpu("ours, stopwatch running, screen locked", app.process.pid);
      return { inView, locked };
    }, { env: bus.env() });
  } finally {
    await bus.stop();
  }
  // Docked, the readout redraws inside the card's larger page and window.
  const docked = await withProgram(desktop, { since: Date.now(), running: true, base: 0, mode: "docked" }, async (app) => {
    if (!(await redrawing(desktop, app.windowId(WIDGET)))) console.log("  (our widget did not redraw)");
    return cpu("ours, stopwatch running docked in the card", app.process.pid);
  });
  // At the lowest card opacity the settings offer, as the user sets it.
  const translucent = await withProgram(desktop, { since: Date.now(), running: true, base: 0, mode: "docked" }, async (app) => {
    await evaluateIn(app, "index.html", "desk.setOS({ opacity: 0.4 })");
    return cpu("ours, stopwatch running docked, card at 40 %", app.process.pid);
  }, { devtools: true });
  const floor = await withProgram(desktop, { since: Date.now(), running: true, base: 0 }, async (app) => {
    await waitFor("the stopwatch window", () => app.visible(STOPWATCH), 30000);
    await emptyStopwatchPage(app);
    return cpu("ours, one text node rewritten every 40 ms", app.process.pid);
  }, { devtools: true });
  return {
    shownPercent: idle.shown.percent,
    hiddenPerMinute: idle.hidden.ticksPerMinute,
    hiddenLaterPerMinute: idle.hiddenLater.ticksPerMinute,
    hiddenLaterMsPerMinute: idle.hiddenLater.msPerMinute,
    runningPercent: running.inView.percent,
    dockedPercent: docked.percent,
    translucentPercent: translucent.percent,
    lockedPercent: running.locked.percent,
    floorPercent: floor.percent,
  };
}

// Over DevTools: `expression` run in the program's page whose address ends in `file`.
async function evaluateIn(app, file, expression) {
  const pages = await waitFor(`the page ${file} in DevTools`, async () => {
    const targets = await CDP.List({ host: "127.0.0.1", port: app.port }).catch(() => []);
    const found = targets.filter((t) => t.type === "page" && t.url.endsWith(`/${file}`));
    return found.length ? found : null;
  }, 30000);
  const client = await CDP({ host: "127.0.0.1", port: app.port, target: pages[0].id });
  try {
    const { exceptionDetails } = await client.Runtime.evaluate({ expression });
    if (exceptionDetails) throw new Error(`${file}: ${exceptionDetails.text}`);
  } finally {
    await client.close();
  }
}

// The stopwatch page's content replaced by one digit that changes every 40 ms.
function emptyStopwatchPage(app) {
  return evaluateIn(app, "pocket.html", `document.body.innerHTML = '<span style="color: white">0</span>';
    const digit = document.body.firstChild.firstChild;
    let n = 0;
    setInterval(() => { digit.data = String(n++ % 10); }, 40);`);
}

async function stock(desktop) {
  const user = new User();
  const clock = startStockClock(desktop, user);
  try {
    const id = await waitFor("the Clocks window", () => desktop.x(["xdotool", "search", "--onlyvisible", ...clock.find]).trim().split("\n")[0], 30000);
    const shown = await cpu("gnome-clocks, shown, idle", clock.pid);
    // Its third page is the stopwatch; Space starts it there. Typed into the focused window:
    // the toolkit ignores synthetic events sent to a window directly.
    desktop.x(["xdotool", "windowactivate", "--sync", id]);
    desktop.x(["xdotool", "key", "alt+3"]);
    await sleep(2000);
    desktop.x(["xdotool", "key", "space"]);
    // A loaded machine may take a while to start it.
    let started = false;
    for (let attempt = 0; attempt < 10 && !started; attempt++) started = await redrawing(desktop, id);
    const running = started ? await cpu("gnome-clocks, stopwatch running", clock.pid) : null;
    if (!running) console.log("  (gnome-clocks' stopwatch could not be started)");
    return { shownPercent: shown.percent, runningPercent: running ? running.percent : null };
  } finally {
    await clock.stop();
    user.remove();
  }
}

function cell(value, digits, suffix) {
  return (value === null || value === undefined ? "—" : value.toFixed(digits) + suffix).padStart(12);
}

(async () => {
  const desktop = await new Desktop().start();
  try {
    const measures = { ours: () => ours(desktop) };
    if (stockClockInstalled()) measures.stock = () => stock(desktop);
    const load = [loadAverage()];
    const results = await alternate(ROUNDS, measures);
    load.push(loadAverage());

    console.log(`CPU of the whole process tree over ${SECONDS} s, medians of ${ROUNDS} alternated rounds; ` +
                `load average before ${load[0]}, after ${load[1]}`);
    console.log(`${"".padEnd(40)} ${"ours".padStart(12)} ${"gnome-clocks".padStart(12)} ${"ratio".padStart(7)}`);
    const rows = [
      ["widget shown, nothing happening", "shownPercent", 2, " %"],
      ["both windows hidden, first seconds", "hiddenPerMinute", 1, " ticks/min"],
      ["both windows hidden, 60 s from 10 min after", "hiddenLaterPerMinute", 1, " ticks/min"],
      ["  the same, threads' run time", "hiddenLaterMsPerMinute", 1, " ms/min"],
      ["stopwatch running in view", "runningPercent", 1, " %"],
      ["stopwatch running, docked in the card", "dockedPercent", 1, " %"],
      ["  the same, card at 40 % opacity", "translucentPercent", 1, " %"],
      ["stopwatch running, screen locked", "lockedPercent", 2, " %"],
      ["one text node rewritten every 40 ms", "floorPercent", 1, " %"],
    ];
    for (const [label, key, digits, suffix] of rows) {
      const mine = medianOf(results.ours, key);
      const theirs = results.stock ? medianOf(results.stock, key) : null;
      const ratio = mine !== null && theirs ? `${(mine / theirs).toFixed(2)}x` : "—";
      console.log(`${label.padEnd(40)} ${cell(mine, digits, suffix)} ${cell(theirs, digits, suffix)} ${ratio.padStart(7)}`);
    }
  } finally {
    await desktop.stop();
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
