// What the benchmarks share: the two engines the page benchmarks run in, the program's own
// (over DevTools, in the real program under a private X server) and Debian's Chromium behind the
// fake shell; what a process tree costs, read from /proc; the stock clock they compare with;
// and the median they report.
"use strict";
const { spawn, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const { Desktop, User, App, sleep, startBusDaemon } = require("../tests/e2e/harness");
const { startServer, launchBrowser } = require("../tests/ui/browser/harness");

// Page expressions: the engine's version, and the shell's offset table for the catalog's
// zones, which the Chromium runs are then given so both engines compute the same thing.
const ENGINE = "navigator.userAgent.match(/Chrome\\/[\\d.]+/)[0]";
const OFFSET_TABLE = `(async () => {
  const t = Math.floor(Date.now());
  return desk.zoneOffsets([...new Set(CATALOG.map((c) => c.tz))], t - 86400000, t + 30 * 86400000);
})()`;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// Runs `measure(page)` against the widget page of the real program, then stops it.
async function inProgram(measure) {
  const desktop = await new Desktop({ tray: false }).start();
  const user = new User();
  const app = await new App(desktop, user, { devtools: true }).start();
  try {
    const page = await app.page("index.html");
    try {
      return await measure(page);
    } finally {
      await page.close();
    }
  } finally {
    await app.stop("SIGKILL");
    user.remove();
    await desktop.stop();
  }
}

// Runs `measure(browser, server)` with Debian's Chromium and the loopback page server.
async function inChromium(measure) {
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    return await measure(browser, server);
  } finally {
    await browser.close();
    await server.close();
  }
}

/* ---- What a process tree costs ---- */

const PAGE_KIB = 4;
const TICKS_PER_SECOND = Number(spawnSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).stdout) || 100;

// The fields of /proc/PID/stat (or of a thread's) after the command name, which may itself hold
// spaces and parentheses: [0] is the state, [1] the parent, [11] utime, [12] stime, [13] and
// [14] what reaped children used.
function statFields(file) {
  const text = fs.readFileSync(file, "utf8");
  return text.slice(text.lastIndexOf(")") + 2).split(" ");
}

// `root` and every live descendant.
function processTree(root) {
  const parents = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      parents.set(Number(entry), Number(statFields(`/proc/${entry}/stat`)[1]));
    } catch {
      // gone
    }
  }
  const pids = [root];
  for (let i = 0; i < pids.length; i++)
    for (const [pid, ppid] of parents) if (ppid === pids[i]) pids.push(pid);
  return pids;
}

// CPU ticks of the whole tree, with what its members collected from children that ended, so a
// helper that exits mid-run still counts.
function treeTicks(root) {
  let ticks = 0;
  for (const pid of processTree(root)) {
    try {
      const f = statFields(`/proc/${pid}/stat`);
      ticks += Number(f[11]) + Number(f[12]) + Number(f[13]) + Number(f[14]);
    } catch {
      // gone
    }
  }
  return ticks;
}

// Calls visit(pid, tid, processName) for each live thread of the tree; a process that ends
// midway is skipped.
function eachThread(root, visit) {
  for (const pid of processTree(root)) {
    try {
      const processName = fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      for (const tid of fs.readdirSync(`/proc/${pid}/task`)) visit(pid, tid, processName);
    } catch {
      // gone
    }
  }
}

// Ticks of every thread in the tree, keyed "process name/thread name" (threads of one name
// added up), to see where a frame goes.
function threadTicks(root) {
  const ticks = new Map();
  eachThread(root, (pid, tid, processName) => {
    const f = statFields(`/proc/${pid}/task/${tid}/stat`);
    const name = `${processName}[${pid}]/${fs.readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8").trim().replace(/\d+$/, "N")}`;
    ticks.set(name, (ticks.get(name) || 0) + Number(f[11]) + Number(f[12]));
  });
  return ticks;
}

// Proportional set size of the tree, in MiB: shared pages split among every process on the
// machine that maps them.
function treePssMiB(root) {
  let kib = 0;
  for (const pid of processTree(root)) {
    try {
      kib += Number(/^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]);
    } catch {
      // gone
    }
  }
  return kib / 1024;
}

// The tree's resident pages, each physical page counted once however many of its processes map
// it, in MiB: unlike PSS, the same whatever else runs on the machine. Reads the page frame
// numbers in /proc/PID/pagemap, which needs root (else they read as zero and this answers null).
function treeDistinctMiB(root) {
  const frames = new Set();
  const entry = Buffer.alloc(8 * 4096);
  let unreadable = false;
  for (const pid of processTree(root)) {
    let fd;
    try {
      fd = fs.openSync(`/proc/${pid}/pagemap`, "r");
      // Only mappings with resident pages; the engine reserves far more address space than it uses.
      const smaps = fs.readFileSync(`/proc/${pid}/smaps`, "utf8");
      for (const [, from, to, rss] of smaps.matchAll(/^([0-9a-f]+)-([0-9a-f]+) [^\n]*\n(?:[^\n]*\n)*?Rss:\s+(\d+) kB/gm)) {
        if (rss === "0" || from.length > 12) continue;  // nothing resident, or the kernel's vsyscall page
        for (let page = parseInt(from, 16) / 4096, end = parseInt(to, 16) / 4096; page < end;) {
          const count = Math.min(4096, end - page);
          const read = fs.readSync(fd, entry, 0, count * 8, page * 8);
          for (let i = 0; i < read / 8; i++) {
            const value = entry.readBigUInt64LE(i * 8);
            if (!(value >> 63n)) continue;  // not present
            const frame = value & ((1n << 55n) - 1n);
            if (frame === 0n) unreadable = true;
            else frames.add(frame);
          }
          page += count;
        }
      }
    } catch {
      // gone
    } finally {
      if (fd !== undefined) fs.closeSync(fd);
    }
  }
  return unreadable ? null : (frames.size * PAGE_KIB) / 1024;
}

// Run time of each of the tree's live threads in ms, from the scheduler's own clock
// (`schedstat`), keyed by thread id: a tick is charged whole to whatever runs when it falls, so
// a few short wakes a minute show as 0, 1 or 2 ticks by chance.
function threadRunMs(root) {
  const ms = new Map();
  eachThread(root, (pid, tid) => {
    ms.set(tid, Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, "utf8").split(" ")[0]) / 1e6);
  });
  return ms;
}

// Percent of one core the tree used over `seconds`, its ticks per minute and its threads' run
// time in ms per minute.
async function cpuOver(root, seconds) {
  const startTicks = treeTicks(root);
  const startMs = threadRunMs(root);
  const started = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const ticks = treeTicks(root) - startTicks;
  // Threads that end in between take their share with them; threads born in between count whole.
  let runMs = 0;
  for (const [tid, ms] of threadRunMs(root)) runMs += ms - (startMs.get(tid) || 0);
  const wall = Number(process.hrtime.bigint() - started) / 1e9;
  return { percent: (ticks / TICKS_PER_SECOND / wall) * 100, ticksPerMinute: (ticks * 60) / wall, msPerMinute: (runMs * 60) / wall };
}

/* ---- The stock clock ---- */

const STOCK_PACKAGES = "gnome-clocks dbus-x11";

function installed(command) {
  return spawnSync("sh", ["-c", `command -v ${command}`]).status === 0;
}

// Whether the stock clock can run; says how to install it when it cannot.
function stockClockInstalled() {
  if (installed("gnome-clocks") && installed("dbus-run-session")) return true;
  console.log(`gnome-clocks is not installed, no comparison: bash tools/setup.sh --for-bench (apt-get install ${STOCK_PACKAGES})`);
  return false;
}

// Starts gnome-clocks on `desktop` as `user`, in a process group of its own, on `bus` (a
// session bus's environment) or else under a session bus of its own; `stop()` ends the group.
function startStockClock(desktop, user, bus = null) {
  const command = bus ? ["gnome-clocks"] : ["dbus-run-session", "--", "gnome-clocks"];
  const child = spawn(command[0], command.slice(1), {
    env: desktop.env(user.env({ GTK_A11Y: "none", NO_AT_BRIDGE: "1", ...(bus || {}) })),
    cwd: user.home,
    stdio: "ignore",
    detached: true,
  });
  return {
    pid: child.pid,
    find: ["--class", "org.gnome.clocks"],
    async stop() {
      await stopGroup(child.pid);
    },
  };
}

// A session bus with the desktop's usual configuration, as a login session has: programs that
// find none start one of their own (gnome-clocks under dbus-run-session, Qt through
// dbus-launch), which is not what they cost on a desktop. Services it starts stay up, shared.
async function startSessionBus() {
  const bus = await startBusDaemon(["--session"]);
  return {
    env: () => ({ DBUS_SESSION_BUS_ADDRESS: bus.address }),
    stop: () => bus.process.kill(),
  };
}

async function stopGroup(pid) {
  try {
    process.kill(-pid, "SIGTERM");
    await sleep(1000);
    process.kill(-pid, "SIGKILL");
  } catch {
    // already gone
  }
}

// Runs `rounds` rounds of each measure in `measures` ({name: async () => result}), one after the
// other in every round (A B A B ...), so that a machine whose load drifts drifts them all.
async function alternate(rounds, measures) {
  const results = Object.fromEntries(Object.keys(measures).map((name) => [name, []]));
  for (let round = 0; round < rounds; round++)
    for (const [name, measure] of Object.entries(measures)) {
      const result = await measure(round);
      if (result) results[name].push(result);
    }
  return results;
}

// The median of one figure over the results that have it; null when none has.
function medianOf(results, figure) {
  const values = results.map((r) => r[figure]).filter((v) => typeof v === "number" && isFinite(v));
  return values.length ? median(values) : null;
}

// The machine's load while a benchmark ran, to print beside its figures.
function loadAverage() {
  return fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
}

module.exports = {
  ENGINE, OFFSET_TABLE, median, medianOf, inProgram, inChromium,
  TICKS_PER_SECOND, processTree, treeTicks, threadTicks, treePssMiB, treeDistinctMiB, cpuOver,
  stockClockInstalled, startStockClock, startSessionBus, stopGroup, alternate, loadAverage,
};
