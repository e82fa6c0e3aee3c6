// The stopwatch in the real program: the docked panel, the stopwatch window beside the widget,
// the tray and the hot key, the desktop's screen saver, and the record on disk across restarts
// and crashes.
"use strict";
const { test, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { useSession, waitFor, sleep } = require("./harness");
const { DesktopBus } = require("./desktop_bus");
const { grab, farthest, dotSquare } = require("./live_dot");

const WIDGET = "Harvella World Clock";
const STOPWATCH = "Harvella Stopwatch";

const session = useSession();
let pages = [];

afterEach(async () => {
  for (const page of pages) await page.close().catch(() => {});
  pages = [];
});

function recordPath() {
  return path.join(session.user.dataFolder, "stopwatch.json");
}

function readRecord() {
  return JSON.parse(fs.readFileSync(recordPath(), "utf8"));
}

function writeRecord(record) {
  fs.mkdirSync(session.user.dataFolder, { recursive: true });
  fs.writeFileSync(recordPath(), JSON.stringify(record));
}

async function launch({ waitForWidget = true } = {}) {
  const app = await session.launch({ devtools: true });
  if (waitForWidget) await waitFor("the widget window", () => app.visible(WIDGET));
  return app;
}

async function open(app, document) {
  const page = await app.page(document);
  pages.push(page);
  return page;
}

function invoke(page, action, value = null) {
  return page.evaluate(`window.__desk_shell.invoke("pocket_action", ${JSON.stringify({ action, value })})`);
}

// Clicks an element of a page with the real pointer, at its centre on the screen.
async function click(app, title, page, selector) {
  const box = await page.evaluate(`(() => {
    const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: (r.left + r.width / 2) * devicePixelRatio, y: (r.top + r.height / 2) * devicePixelRatio };
  })()`);
  const g = app.geometry(title);
  session.desktop.x(["xdotool", "mousemove", String(Math.round(g.x + box.x)), String(Math.round(g.y + box.y)), "click", "1"]);
}

function activeWindow() {
  const match = /window id # (0x[0-9a-f]+)/i.exec(session.desktop.x(["xprop", "-root", "_NET_ACTIVE_WINDOW"]));
  return match ? Number(match[1]) : null;
}

// What a page's stopwatch section shows: hidden or not, the time in milliseconds (to the
// centisecond), the lap rows and the page's clock at the moment it was read.
function panel(page) {
  return page.evaluate(`(() => {
    const section = document.querySelector("section.pocket");
    // A page still loading has no section yet.
    if (!section) return { hidden: true, text: "00:00.00", rows: [], long: false, byShell: false, now: Date.now() };
    const text = section.querySelector(".pocket-whole").textContent + section.querySelector(".pocket-cs").textContent;
    const rows = [...section.querySelectorAll(".pocket-lap-row:not(.pocket-lap-head)")]
      .map((row) => [...row.children].map((cell) => cell.textContent));
    const time = section.querySelector(".pocket-time");
    return { hidden: section.hidden, text, rows, long: time.classList.contains("long"), byShell: time.dataset.drawnBy === "shell", now: Date.now() };
  })()`).then((view) => ({ ...view, ms: displayedMs(view.text) }));
}

function displayedMs(text) {
  const match = /^(?:(\d+):)?(\d\d):(\d\d)\.(\d\d)$/.exec(text);
  assert.ok(match, `a time reading, not "${text}"`);
  const [, h = "0", m, s, cs] = match;
  return ((Number(h) * 60 + Number(m)) * 60 + Number(s)) * 1000 + Number(cs) * 10;
}

function bar(page) {
  return page.evaluate(`(() => {
    const bar = document.querySelector(".mod-manager");
    return { hidden: bar.hidden, text: bar.querySelector("span").textContent, button: bar.querySelector("button").textContent };
  })()`);
}

// The time a running display shows lies between the record's elapsed time at the two page
// instants that bracket the reading, less the centiseconds cut off and one 40 ms frame; while
// the program draws the digits, the page's own tick once a second.
async function assertShowsRecord(page, record) {
  const before = await page.evaluate("Date.now()");
  const view = await panel(page);
  const lowest = record.base + (before - record.since) - 10 - (view.byShell ? 1000 : 40);
  const highest = record.base + (view.now - record.since);
  assert.ok(view.ms >= lowest && view.ms <= highest, `shows ${view.text}, expected ${lowest}..${highest} ms`);
  return view;
}

// --- tray, copied from the tray tests: the icon in the tray host, its menu, an item by keyboard

function trayIcon(app) {
  // Embedded in the tray host's panel, the icon does not count as visible to xdotool.
  const ids = session.desktop.x(["xdotool", "search", "--all", "--pid", String(app.process.pid), "--name", ""]).split("\n").filter(Boolean);
  for (const id of ids) {
    const info = session.desktop.x(["xwininfo", "-id", id]);
    if (!/Map State: IsViewable/.test(info)) continue;
    const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
    if (num("Width") <= 32 && num("Height") <= 32 && num("Absolute upper-left Y") > 1000)
      return { x: num("Absolute upper-left X") + num("Width") / 2, y: num("Absolute upper-left Y") + num("Height") / 2 };
  }
  return null;
}

function mappedWindows(app) {
  return session.desktop.x(["xdotool", "search", "--all", "--onlyvisible", "--pid", String(app.process.pid), "--name", ""]).split("\n").filter(Boolean);
}

async function pickFromTray(app, n) {
  const icon = await waitFor("the tray icon", () => trayIcon(app), 10000);
  const before = mappedWindows(app);
  session.desktop.x(["xdotool", "mousemove", String(Math.round(icon.x)), String(Math.round(icon.y)), "click", "1"]);
  const menu = await waitFor("the menu", () => mappedWindows(app).find((id) => !before.includes(id)), 5000);
  session.desktop.x(["xdotool", "key", "--delay", "60", ...Array(n).fill("Down"), "Return"]);
  await waitFor("the menu to close", () => !mappedWindows(app).includes(menu), 5000);
}

const ADD_OR_DOCK_STOPWATCH = 4;

// ---------------------------------------------------------------------------------------------

test("the docked panel's buttons add, start and lap; Detach keeps the focus; closing the stopwatch window docks it", async () => {
  const app = await launch();
  const widget = await open(app, "index.html");
  // Never detached yet: no stopwatch window, so no second web view.
  assert.equal(await app.hasPage("pocket.html"), false);

  await waitFor("the mod manager bar", async () => !(await bar(widget)).hidden);
  assert.deepEqual(await bar(widget), { hidden: false, text: "Stopwatch Mod", button: "Add stopwatch" });
  await click(app, WIDGET, widget, ".mod-manager button");
  await waitFor("the docked panel", async () => !(await panel(widget)).hidden, 5000);
  assert.equal((await bar(widget)).hidden, true);
  assert.deepEqual([readRecord().enabled, readRecord().running], [true, false]);
  // The click gave the widget the focus; Detach must leave it there.
  const widgetId = Number(app.windowId(WIDGET));
  await waitFor("the widget focused by the click", () => activeWindow() === widgetId, 5000);

  await click(app, WIDGET, widget, ".pocket .pocket-start");
  await waitFor("a running record", () => readRecord().running, 5000);
  assert.equal(await widget.evaluate(`document.querySelector(".pocket .pocket-start").title`), "Pause");
  const first = await assertShowsRecord(widget, readRecord());
  await waitFor("the time moving on", async () => (await panel(widget)).ms > first.ms, 5000);

  await click(app, WIDGET, widget, ".pocket .pocket-lap");
  await waitFor("the first lap", () => readRecord().laps.length === 1, 5000);
  await sleep(150);
  await click(app, WIDGET, widget, ".pocket .pocket-lap");
  await waitFor("the second lap", () => readRecord().laps.length === 2, 5000);
  const { laps } = readRecord();
  assert.ok(laps[0].total > laps[1].total, JSON.stringify(laps));
  assert.deepEqual(laps.map((l) => l.split), [laps[0].total - laps[1].total, laps[1].total]);
  const rows = (await panel(widget)).rows;
  assert.deepEqual(rows.map((r) => r[0]), ["02", "01"]);
  assert.deepEqual(rows.map((r) => displayedMs(r[2])), laps.map((l) => Math.floor(l.total / 10) * 10));

  await click(app, WIDGET, widget, ".pocket .pocket-mode");
  await waitFor("the stopwatch window", () => app.visible(STOPWATCH), 10000);
  const pocket = await open(app, "pocket.html");
  assert.equal(readRecord().mode, "detached");
  await sleep(300); // a late focus change would show here
  assert.equal(activeWindow(), widgetId, "the widget keeps the keyboard focus");
  assert.equal(app.visible(WIDGET), true);
  assert.equal((await panel(widget)).hidden, true);
  assert.deepEqual(await bar(widget), { hidden: false, text: "Stopwatch is detached", button: "Dock here" });
  const inWindow = await assertShowsRecord(pocket, readRecord());
  assert.deepEqual(inWindow.rows, rows);
  await waitFor("the stopwatch window counting", async () => (await panel(pocket)).ms > inWindow.ms, 5000);

  // The stopwatch window alone on screen, so that docking it has to bring the widget back.
  await widget.evaluate(`window.__desk_shell.invoke("hide", {})`);
  await waitFor("both windows hidden", () => !app.visible(WIDGET) && !app.visible(STOPWATCH), 5000);
  await pocket.evaluate(`window.__desk_shell.invoke("ready", {})`);
  await waitFor("the stopwatch window back alone", () => app.visible(STOPWATCH), 5000);
  assert.equal(app.visible(WIDGET), false);

  session.desktop.x(["wmctrl", "-c", STOPWATCH]);
  await waitFor("the stopwatch window hidden", () => !app.visible(STOPWATCH), 5000);
  await waitFor("the widget shown", () => app.visible(WIDGET), 5000);
  const docked = readRecord();
  assert.deepEqual([docked.mode, docked.enabled, docked.running, docked.laps], ["docked", true, true, laps]);
  await waitFor("the docked panel again", async () => !(await panel(widget)).hidden, 5000);
  assert.equal((await bar(widget)).hidden, true);
  assert.ok(app.running());
  // Hidden, not destroyed: its page is the same one and still follows the record.
  assert.equal(await pocket.evaluate(`document.querySelectorAll(".pocket-laps .pocket-lap-row").length`), 3);
});

// The program with a running detached stopwatch (`record`, or one started 5 s ago), on a session
// bus whose screen savers `before` may turn on first; `locked(value)`: both pages say the screen
// is (or is not) locked.
async function withScreenSavers(before, body, record = {}) {
  const bus = await new DesktopBus({ screensavers: true }).start();
  try {
    await before(bus);
    const saved = { base: 0, since: Date.now() - 5000, running: true, enabled: true, mode: "detached", theme: "forest", laps: [], ...record };
    writeRecord(saved);
    const app = await session.launch({ devtools: true, env: bus.env() });
    await waitFor("both windows", () => app.visible(WIDGET) && app.visible(STOPWATCH), 7500);
    const widget = await open(app, "index.html");
    const pocket = await open(app, "pocket.html");
    const locked = async (value) => (await widget.evaluate("screenLock.locked")) === value && (await pocket.evaluate("screenLock.locked")) === value;
    await body({ bus, app, widget, pocket, saved, locked });
  } finally {
    for (const app of session.apps.splice(0)) await app.stop("SIGKILL");
    await bus.stop();
  }
}

test("while the desktop's screen saver is on neither window redraws, another program cannot say it went off, and then, or when the screen saver ends, the time catches up", async () => {
  await withScreenSavers(() => {}, async ({ bus, app, widget, pocket, saved, locked }) => {
    // What a redraw would show: the stopwatch's digits, and the Live dot's ring that the program
    // draws over the widget's page, looked at in the screen's pixels.
    await pocket.evaluate(`new MutationObserver((m) => { window.__changes = (window.__changes || 0) + m.length; })
      .observe(document.querySelector(".pocket-time"), { attributes: true, characterData: true, childList: true, subtree: true })`);
    const dot = await dotSquare(session.desktop, app, widget, 30);
    const changesOver = async (ms) => {
      await pocket.evaluate("window.__changes = 0");
      const frames = new Set();
      for (const end = Date.now() + ms; Date.now() < end; await sleep(100))
        frames.add(grab(session.desktop, dot).toString("base64"));
      return [frames.size - 1, await pocket.evaluate("window.__changes")];
    };

    // Each desktop's screen saver is heard.
    for (const name of ["org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver", "org.mate.ScreenSaver", "org.cinnamon.ScreenSaver", "org.xfce.ScreenSaver"]) {
      bus.screensaver(name, true);
      await waitFor(`locked by ${name}`, () => locked(true), 5000);
      bus.screensaver(name, false);
      await waitFor(`unlocked by ${name}`, () => locked(false), 5000);
    }
    const unlocked = await changesOver(2500);
    assert.ok(unlocked.every((n) => n > 0), `changes while unlocked: ${unlocked}`);

    bus.screensaver("org.gnome.ScreenSaver", true);
    await waitFor("both pages told", () => locked(true), 5000);
    // Longer than a pulse cycle.
    assert.deepEqual(await changesOver(3000), [0, 0], "changes while locked");
    for (const name of ["org.gnome.ScreenSaver", "org.freedesktop.ScreenSaver"]) bus.ask("impostor", name, "false");
    assert.deepEqual(await changesOver(1000), [0, 0], "changes after another program's signal");
    assert.equal(await locked(true), true);

    bus.screensaver("org.gnome.ScreenSaver", false);
    await waitFor("both pages told", () => locked(false), 5000);
    await assertShowsRecord(pocket, saved);
    const again = await changesOver(2500);
    assert.ok(again.every((n) => n > 0), `changes after the unlock: ${again}`);

    // A screen saver that ends while on leaves nothing still.
    bus.screensaver("org.xfce.ScreenSaver", true);
    await waitFor("both pages told", () => locked(true), 5000);
    bus.release("org.xfce.ScreenSaver");
    await waitFor("drawing again once the screen saver is gone", () => locked(false), 5000);
  });
});

test("started while the desktop's screen saver is on, neither window draws until it goes off", async () => {
  const turnOn = async (bus) => {
    bus.screensaver("org.mate.ScreenSaver", true);
    await waitFor("the screen saver on", () => bus.events("active_changed")[0], 5000);
  };
  await withScreenSavers(turnOn, async ({ bus, pocket, saved, locked }) => {
    await waitFor("both pages know the screen is locked", () => locked(true), 5000);
    assert.ok(bus.events("get_active").some((e) => e.service === "org.mate.ScreenSaver"), "the program asked");
    const readout = () => pocket.evaluate(`document.querySelector(".pocket-time").textContent`);
    const before = await readout();
    await sleep(1500);
    assert.equal(await readout(), before, "not redrawn behind the screen saver");

    bus.screensaver("org.mate.ScreenSaver", false);
    await waitFor("both pages told", () => locked(false), 5000);
    await assertShowsRecord(pocket, saved);
    await waitFor("the stopwatch counting again", async () => (await readout()) !== before, 5000);
  });
});

test("the program draws a running stopwatch's digits where the page draws them, and they look the same", async () => {
  // Started in the page's future, the record shows its banked time while it runs: the same
  // digits for the program and for the page.
  const record = { base: 65430, since: Date.now() + 3600000 };
  await withScreenSavers(() => {}, async ({ bus, app, pocket, locked }) => {
    const byShell = () => pocket.evaluate(`document.querySelector(".pocket-time").dataset.drawnBy === "shell"`);
    await waitFor("the digits handed to the program", byShell, 5000);
    assert.equal((await panel(pocket)).text, "01:05.43");
    const g = app.geometry(STOPWATCH);
    const box = await pocket.evaluate(`(() => {
      const r = document.querySelector(".pocket-time").getBoundingClientRect();
      return [r.left, r.top, r.width, r.height].map((v) => Math.round(v * devicePixelRatio));
    })()`);
    const readout = { x: g.x + box[0], y: g.y + box[1], width: box[2], height: box[3] };
    await sleep(300);
    const drawnByProgram = grab(session.desktop, readout);

    // Behind the screen saver the page draws them itself; then without any digits at all.
    bus.screensaver("org.gnome.ScreenSaver", true);
    await waitFor("the page drawing its digits", async () => (await locked(true)) && !(await byShell()), 5000);
    await sleep(300);
    const drawnByPage = grab(session.desktop, readout);
    await pocket.evaluate(`for (const run of document.querySelectorAll(".pocket-whole, .pocket-cs")) run.style.color = "transparent"`);
    await sleep(300);
    const none = grab(session.desktop, readout);

    assert.ok(farthest(drawnByPage, none) > 150, "the page's digits show");
    // The same glyphs at the same places, rasterised alike: a rounding's shade at most. A glyph a
    // quarter pixel off already differs by about 50 at its edges.
    const difference = farthest(drawnByProgram, drawnByPage);
    assert.ok(difference <= 8, `the program's digits differ from the page's by ${difference}`);
  }, record);
});

test("while detached the hot key hides and shows both windows, and the tray item docks the stopwatch", async () => {
  const since = Date.now() - 5000;
  const saved = { base: 700, since, running: true, enabled: true, mode: "detached", theme: "forest", laps: [{ total: 1500, split: 1500 }] };
  writeRecord(saved);
  const app = await launch();
  await waitFor("the detached stopwatch shown at start-up", () => app.visible(STOPWATCH), 7500);
  const widgetId = Number(app.windowId(WIDGET));
  const pocket = await open(app, "pocket.html");
  await assertShowsRecord(pocket, saved);

  const hotKey = () => session.desktop.x(["xdotool", "key", "ctrl+alt+shift+w"]);
  hotKey();
  await waitFor("both hidden by the hot key", () => !app.visible(WIDGET) && !app.visible(STOPWATCH), 5000);
  hotKey();
  await waitFor("both shown by the hot key", () => app.visible(WIDGET) && app.visible(STOPWATCH), 5000);
  await waitFor("the widget focused", () => activeWindow() === widgetId, 5000);
  // Hiding and showing windows is not a stopwatch action.
  assert.deepEqual(readRecord(), saved);

  await pickFromTray(app, ADD_OR_DOCK_STOPWATCH);
  await waitFor("the stopwatch window hidden", () => !app.visible(STOPWATCH), 5000);
  assert.equal(app.visible(WIDGET), true);
  await waitFor("the widget focused", () => activeWindow() === widgetId, 5000);
  assert.deepEqual(readRecord(), { ...saved, mode: "docked" });
  const widget = await open(app, "index.html");
  await waitFor("the docked panel", async () => !(await panel(widget)).hidden, 5000);
  await assertShowsRecord(widget, saved);

  // Docked, the stopwatch stays in the widget when the hot key brings it back.
  hotKey();
  await waitFor("the widget hidden", () => !app.visible(WIDGET), 5000);
  hotKey();
  await waitFor("the widget shown", () => app.visible(WIDGET), 5000);
  await sleep(500);
  assert.equal(app.visible(STOPWATCH), false);
});

test("a running stopwatch counts on while the program is closed", async () => {
  let app = await launch();
  let widget = await open(app, "index.html");
  await invoke(widget, "add");
  await invoke(widget, "toggle");
  await sleep(300);
  await invoke(widget, "lap");
  const before = await panel(widget);
  await app.stop();
  const saved = readRecord();
  assert.equal(saved.running, true);
  await sleep(2000);

  app = await launch();
  widget = await open(app, "index.html");
  await waitFor("the docked panel", async () => !(await panel(widget)).hidden, 5000);
  const after = await assertShowsRecord(widget, saved);
  assert.ok(after.ms - before.ms >= after.now - before.now - 50, `${before.text} then ${after.text}`);
  assert.equal(after.rows.length, 1);
  // Loading never rewrites the record.
  assert.deepEqual(readRecord(), saved);
  await app.stop();

  // Saved an hour and a bit ago.
  const hourAgo = { base: 0, since: Date.now() - 3600000 - 1234, running: true, enabled: true, mode: "docked", theme: "forest", laps: [] };
  writeRecord(hourAgo);
  const bytes = fs.readFileSync(recordPath(), "utf8");
  app = await launch();
  widget = await open(app, "index.html");
  await waitFor("the docked panel", async () => !(await panel(widget)).hidden, 5000);
  const hour = await assertShowsRecord(widget, hourAgo);
  assert.match(hour.text, /^01:00:\d\d\.\d\d$/);
  assert.equal(hour.long, true);
  assert.equal(fs.readFileSync(recordPath(), "utf8"), bytes);
});

// The engine's helper processes of one user's runs, by their HOME.
function helperProcesses() {
  const pids = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!fs.readFileSync(`/proc/${entry}/environ`, "utf8").split("\0").includes(`HOME=${session.user.home}`)) continue;
      if (/QtWebEngineProcess/.test(fs.readlinkSync(`/proc/${entry}/exe`))) pids.push(Number(entry));
    } catch {
      // gone, or not ours to read
    }
  }
  return pids;
}

test("kill -9 while actions are being written never leaves a record that loads as the default", async (t) => {
  const KILLS = 200;
  const BUDGET_MS = 140000;
  const started = Date.now();
  let app = await launch();
  let widget = await open(app, "index.html");
  await invoke(widget, "add");
  await invoke(widget, "toggle");
  let known = readRecord();
  let kills = 0;
  let midRun = 0;

  while (kills < KILLS && Date.now() - started < BUDGET_MS) {
    // Laps grow the record towards its 500-lap cap; "mode" keeps it being rewritten after that. `__acked` is the lap count of the last action the shell has answered.
    await widget.evaluate(`(() => {
      window.__acked = -1;
      (async () => {
        for (let n = 0; ; n++) {
          const action = n % 2 ? { action: "mode", value: "docked" } : { action: "lap", value: null };
          try {
            const record = await window.__desk_shell.invoke("pocket_action", action);
            window.__acked = (typeof record === "string" ? JSON.parse(record) : record).laps.length;
          } catch (e) {
            // the 501st lap
          }
        }
      })();
      return true;
    })()`);
    await sleep(Math.floor(Math.random() * 120));
    const acked = await widget.evaluate("window.__acked");
    app.process.kill("SIGKILL");
    await app.exited;
    await widget.close().catch(() => {});
    kills++;
    if (acked >= 0) midRun++;

    const text = fs.readFileSync(recordPath(), "utf8");
    let record;
    assert.doesNotThrow(() => (record = JSON.parse(text)), `kill ${kills}: ${text.slice(0, 200)}`);
    assert.deepEqual(Object.keys(record), ["base", "since", "running", "enabled", "mode", "theme", "laps"], `kill ${kills}`);
    assert.deepEqual([record.enabled, record.running, record.since], [true, true, known.since], `kill ${kills}`);
    assert.ok(record.laps.length >= known.laps.length, `kill ${kills}: ${record.laps.length} laps after ${known.laps.length}`);
    assert.ok(record.laps.length >= acked, `kill ${kills}: ${record.laps.length} laps, ${acked} answered`);
    known = record;

    session.apps.splice(session.apps.indexOf(app), 1);
    pages = [];
    // The page is all the loop needs; the window can come up while it runs.
    app = await launch({ waitForWidget: false });
    widget = await open(app, "index.html");
    await waitFor("the page's bridge", () => widget.evaluate(`typeof window.__desk_shell === "object"`), 10000, 20);
    // The program itself takes the file as it is, not as the default record.
    const loaded = await invoke(widget, "get");
    assert.deepEqual(typeof loaded === "string" ? JSON.parse(loaded) : loaded, known, `start after kill ${kills}`);
  }
  t.diagnostic(`${kills} kills, ${midRun} while actions were being answered, ${known.laps.length} laps at the end`);
  assert.ok(midRun >= 20, `${midRun} kills landed while actions ran`);
  // Each start clears what the copy killed before it left half-written.
  const leftovers = fs.readdirSync(session.user.dataFolder).filter((name) => name.startsWith("stopwatch.json."));
  assert.deepEqual(leftovers, [], "unfinished temporary files in the data folder");
  await app.stop("SIGKILL");
  await waitFor("the killed copies' helpers gone", () => helperProcesses().length === 0, 10000);
});
