// What the end-to-end tests of the window layer check, the way a user finds it: the place saved
// in window.json against the real one, the cards beside each other, the window manager's
// stacking and focus, screenshots to look at.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { waitFor, sleep } = require("./harness");

const WIDGET = "Harvella World Clock";
const STOPWATCH = "Harvella Stopwatch";
const MARGIN = 22; // the transparent margin around each card, at scale 1

function saved(user) {
  try {
    return JSON.parse(fs.readFileSync(path.join(user.dataFolder, "window.json"), "utf8"));
  } catch {
    return null;
  }
}

function log(user) {
  const file = path.join(user.tmp, "world-clock-debug.log");
  return fs.existsSync(file) ? fs.readFileSync(file, "utf8") : "";
}

// Screenshots to look at, when WC_SHOTS names a folder.
function shot(desktop, name) {
  if (process.env.WC_SHOTS) desktop.x(["import", "-window", "root", path.join(process.env.WC_SHOTS, `${name}.png`)]);
}

// Waits until the saved place of the widget equals its real place and has not changed for a
// while: the page sizes its window after it is shown, and every move is settled and saved.
async function settledAndSaved(app, user, key = ["px", "py"], title = WIDGET, stableMs = 1500) {
  let last = null;
  let since = 0;
  await waitFor(`window.json to keep the ${title} window's real place`, () => {
    const g = app.geometry(title);
    const s = saved(user);
    const now = s && g ? `${s[key[0]]},${s[key[1]]} ${g.x},${g.y}` : null;
    if (now !== last) [last, since] = [now, Date.now()];
    return s && g && s[key[0]] === g.x && s[key[1]] === g.y && Date.now() - since > stableMs;
  }, 15000).catch(() => assert.fail(`saved and real place: ${last}\n${log(user)}`));
  return app.geometry(title);
}

// Presses on the widget card's title and moves the pointer by (dx, dy) in steps, then releases.
async function dragTitle(desktop, app, dx, dy) {
  const page = await app.page("index.html");
  const title = await page.evaluate(`(() => { const r = document.querySelector(".head h1, .head .title, .head").getBoundingClientRect(); return { x: (r.left + 12) * devicePixelRatio, y: (r.top + r.height / 2) * devicePixelRatio }; })()`);
  await page.close();
  const start = app.geometry(WIDGET);
  const grab = { x: Math.round(start.x + title.x), y: Math.round(start.y + title.y) };
  desktop.x(["xdotool", "mousemove", String(grab.x), String(grab.y), "mousedown", "1"]);
  await sleep(300);
  for (let step = 1; step <= 10; step++)
    desktop.x(["xdotool", "mousemove", String(Math.round(grab.x + (dx * step) / 10)), String(Math.round(grab.y + (dy * step) / 10))]);
  await sleep(200);
  desktop.x(["xdotool", "mouseup", "1"]);
  return start;
}

function card(g, scale = 1) {
  const m = Math.trunc(MARGIN * scale);
  return { x: g.x + m, y: g.y + m, width: g.width - 2 * m, height: g.height - 2 * m };
}

function overlap(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Bottom-to-top order of the managed windows, as the window manager publishes it.
function stacking(desktop) {
  return (desktop.x(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).split("#")[1] || "").split(",").map((id) => Number(id.trim()));
}

// Whether the server stacks `upper` (its frame, where the window manager gave it one) above
// `lower`: the order the screen shows, for a window manager whose published list does not
// follow it.
function stackedAbove(desktop, upper, lower) {
  const hex = (id) => `0x${id.toString(16)}`;
  const frameOf = (id) => {
    for (;;) {
      const info = desktop.x(["xwininfo", "-children", "-id", hex(id)]);
      const root = Number(/Root window id: (0x[0-9a-f]+)/.exec(info)[1]);
      const parent = Number(/Parent window id: (0x[0-9a-f]+)/.exec(info)[1]);
      if (parent === root || parent === 0) return id;
      id = parent;
    }
  };
  const order = [...desktop.x(["xwininfo", "-root", "-children"]).matchAll(/^\s+(0x[0-9a-f]+) /gm)].map((m) => Number(m[1]));
  const [u, l] = [order.indexOf(frameOf(upper)), order.indexOf(frameOf(lower))];
  return u >= 0 && l >= 0 && u > l;
}

// Both windows shown, the stopwatch's card clear of the widget's, the stopwatch stacked above.
async function assertBesideAndAbove(desktop, app, what) {
  await waitFor(`both windows shown (${what})`, () => app.visible(WIDGET) && app.visible(STOPWATCH), 10000);
  await waitFor(`the stopwatch above the widget (${what})`, () => {
    const [widget, pocket] = [Number(app.windowId(WIDGET)), Number(app.windowId(STOPWATCH))];
    if (desktop.stackingByFocus) return stackedAbove(desktop, pocket, widget);
    const order = stacking(desktop);
    return order.includes(widget) && order.indexOf(pocket) > order.indexOf(widget);
  }, 5000);
  const [w, p] = [app.geometry(WIDGET), app.geometry(STOPWATCH)];
  assert.ok(!overlap(card(w), card(p)), `${what}: widget card ${JSON.stringify(card(w))}, stopwatch card ${JSON.stringify(card(p))}`);
  assert.ok(card(p).x >= 0 && card(p).y >= 0 && card(p).x + card(p).width <= 1920 && card(p).y + card(p).height <= 1080, `${what}: ${JSON.stringify(p)}`);
}

function writeDetachedStopwatch(user) {
  fs.mkdirSync(user.dataFolder, { recursive: true });
  fs.writeFileSync(path.join(user.dataFolder, "stopwatch.json"),
                   JSON.stringify({ base: 0, since: Date.now(), running: false, enabled: true, mode: "detached", theme: "forest", laps: [] }));
}

// The window that has the focus, as the window manager publishes it.
function activeWindow(desktop) {
  const active = /window id # (0x[0-9a-f]+)/i.exec(desktop.x(["xprop", "-root", "_NET_ACTIVE_WINDOW"]));
  return active ? Number(active[1]) : null;
}

const hotKey = (desktop) => desktop.x(["xdotool", "key", "ctrl+alt+shift+w"]);

module.exports = {
  WIDGET, STOPWATCH, MARGIN, saved, log, shot, settledAndSaved, dragTitle, card, overlap, stacking, stackedAbove, assertBesideAndAbove,
  writeDetachedStopwatch, activeWindow, hotKey,
};
