// Where the windows really are, checked the way a user finds them: window.json against the real
// place after first starts, a drag right after start, a quick click, the stopwatch window beside
// the widget's card and above it, windows put away by the desktop coming back, exact titles;
// on a desktop with a tray host and on one without, and at scale 1.5.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { Desktop, User, useSession, waitFor, sleep, xpropText } = require("./harness");
const { pickFromTray, TRAY_ITEMS } = require("./tray_menu");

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
async function settledAndSaved(app, user, key = ["px", "py"], title = WIDGET) {
  let last = null;
  let since = 0;
  await waitFor(`window.json to keep the ${title} window's real place`, () => {
    const g = app.geometry(title);
    const s = saved(user);
    const now = s && g ? `${s[key[0]]},${s[key[1]]} ${g.x},${g.y}` : null;
    if (now !== last) [last, since] = [now, Date.now()];
    return s && g && s[key[0]] === g.x && s[key[1]] === g.y && Date.now() - since > 1500;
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

// Both windows shown, the stopwatch's card clear of the widget's, the stopwatch stacked above.
async function assertBesideAndAbove(desktop, app, what) {
  await waitFor(`both windows shown (${what})`, () => app.visible(WIDGET) && app.visible(STOPWATCH), 10000);
  await waitFor(`the stopwatch above the widget (${what})`, () => {
    const order = stacking(desktop);
    const [widget, pocket] = [Number(app.windowId(WIDGET)), Number(app.windowId(STOPWATCH))];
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

const hotKey = (desktop) => desktop.x(["xdotool", "key", "ctrl+alt+shift+w"]);

for (const tray of [true, false]) {
  describe(tray ? "with a tray host" : "without a tray host", () => {
    const session = useSession({ tray });
    const desk = () => session.desktop;
    const where = tray ? "tray" : "no-tray";

    test("after several first starts and a start from a saved place, window.json holds the real place", async () => {
      for (let run = 0; run < 4; run++) {
        const user = new User();
        try {
          const app = await session.launch({ env: { WC_DEBUG: "" } }, { user });
          await waitFor("the widget window", () => app.visible(WIDGET));
          const g = await settledAndSaved(app, user);
          assert.deepEqual([g.x, g.y], [1920 - 370, -14], `first start ${run + 1}:\n${log(user)}`);
          assert.doesNotMatch(log(user), /outer 0,0 /, `first start ${run + 1}`);
          if (run === 0) shot(desk(), `first-start-${where}`);
          await app.stop();
        } finally {
          user.remove();
        }
      }
      fs.mkdirSync(session.user.dataFolder, { recursive: true });
      fs.writeFileSync(path.join(session.user.dataFolder, "window.json"), JSON.stringify({ px: 200, py: 300, always_on_top: false }));
      const app = await session.launch({ env: { WC_DEBUG: "" } });
      await waitFor("the widget window", () => app.visible(WIDGET));
      const g = await settledAndSaved(app, session.user);
      assert.deepEqual([g.x, g.y], [200, 300], log(session.user));
    });

    test("a drag right after start moves the widget by the pointer's travel", async () => {
      const app = await session.launch({ devtools: true, env: { WC_DEBUG: "" } });
      await waitFor("the widget window", () => app.visible(WIDGET));
      const start = await dragTitle(desk(), app, -300, 200);
      await waitFor("the widget moved by the travel", () => {
        const g = app.geometry(WIDGET);
        return g.x === start.x - 300 && g.y === start.y + 200;
      }, 5000).catch(() => assert.fail(`from ${JSON.stringify(start)} to ${JSON.stringify(app.geometry(WIDGET))}\n${log(session.user)}`));
      const g = await settledAndSaved(app, session.user);
      assert.deepEqual([g.x, g.y], [start.x - 300, start.y + 200]);
      shot(desk(), `after-drag-${where}`);
    });

    test("a quick click on the card starts no move that follows the pointer afterwards", async () => {
      const app = await session.launch({ devtools: true });
      await waitFor("the widget window", () => app.visible(WIDGET));
      const page = await app.page("index.html");
      const title = await page.evaluate(`(() => { const r = document.querySelector(".head h1, .head .title, .head").getBoundingClientRect(); return { x: r.left + 12, y: r.top + r.height / 2 }; })()`);
      await page.close();
      const start = app.geometry(WIDGET);
      const x = Math.round(start.x + title.x);
      const y = Math.round(start.y + title.y);
      for (let i = 0; i < 5; i++) {
        desk().x(["xdotool", "mousemove", String(x), String(y), "click", "1"]);
        await sleep(400);
        desk().x(["xdotool", "mousemove", String(x - 200), String(y + 150)]);
        await sleep(400);
        const g = app.geometry(WIDGET);
        assert.deepEqual([g.x, g.y], [start.x, start.y], `click ${i + 1}`);
      }
    });

    test("a detached stopwatch with no saved place sits beside the widget's card, above it", async () => {
      writeDetachedStopwatch(session.user);
      const app = await session.launch({ env: { WC_DEBUG: "" } });
      await assertBesideAndAbove(desk(), app, "start-up");
      shot(desk(), `stopwatch-start-${where}`);
      hotKey(desk());
      await waitFor("both hidden", () => !app.visible(WIDGET) && !app.visible(STOPWATCH), 5000);
      hotKey(desk());
      await assertBesideAndAbove(desk(), app, "hot key");
      if (tray) {
        await pickFromTray(desk(), app, TRAY_ITEMS.resetPosition);
        await assertBesideAndAbove(desk(), app, "Reset position");
        shot(desk(), "stopwatch-reset");
      }
      // Both places saved are where the windows are.
      await settledAndSaved(app, session.user, ["pocket_px", "pocket_py"], STOPWATCH);
      await settledAndSaved(app, session.user);
    });

    test("the first Detach puts the stopwatch window beside the card, not over the header", async () => {
      const app = await session.launch({ devtools: true });
      await waitFor("the widget window", () => app.visible(WIDGET));
      const page = await app.page("index.html");
      await page.evaluate(`window.__desk_shell.invoke("pocket_action", { action: "add", value: null })`);
      await page.evaluate(`window.__desk_shell.invoke("pocket_action", { action: "mode", value: "detached" })`);
      await page.close();
      await assertBesideAndAbove(desk(), app, "Detach");
      shot(desk(), `stopwatch-detach-${where}`);
    });

    test("minimise and show desktop are undone by the hot key, a second launch and the tray", async () => {
      writeDetachedStopwatch(session.user);
      const app = await session.launch();
      await waitFor("both windows", () => app.visible(WIDGET) && app.visible(STOPWATCH), 10000);
      // Both ask the window manager for moving and closing only (Motif functions 0x24, flags
      // 0x3); openbox keeps offering minimise anyway, so it must be undone too.
      for (const title of [WIDGET, STOPWATCH])
        assert.match(desk().x(["xprop", "-id", app.windowId(title), "_MOTIF_WM_HINTS"]), /= 0x3, 0x24, 0x0, 0x0, 0x0$/m, title);

      const putAway = [
        ["minimise", () => desk().x(["xdotool", "windowminimize", app.windowId(WIDGET)])],
        ["show desktop", () => desk().x(["wmctrl", "-k", "on"])],
      ];
      const ways = [
        ["the hot key", async () => hotKey(desk())],
        ["a second launch", async () => assert.deepEqual(await app.launchAgain(), { code: 0, signal: null })],
      ];
      if (tray) ways.push(["the tray", () => pickFromTray(desk(), app, TRAY_ITEMS.showHide)]);
      for (const [how, away] of putAway) {
        for (const [name, bringBack] of ways) {
          away();
          await waitFor(`the widget put away by ${how}`, () => !app.visible(WIDGET), 5000);
          if (name === "the hot key") shot(desk(), `${how.replace(" ", "-")}-${where}`);
          await bringBack();
          await waitFor(`both back after ${how} through ${name}`, () => app.visible(WIDGET) && app.visible(STOPWATCH), 5000);
          await waitFor(`the widget focused after ${how} through ${name}`, () => {
            const active = /window id # (0x[0-9a-f]+)/i.exec(desk().x(["xprop", "-root", "_NET_ACTIVE_WINDOW"]));
            return active && Number(active[1]) === Number(app.windowId(WIDGET));
          }, 5000);
        }
      }
      shot(desk(), `back-${where}`);
    });

    test("both windows carry their exact titles in WM_NAME and _NET_WM_NAME", async () => {
      writeDetachedStopwatch(session.user);
      const app = await session.launch();
      await waitFor("both windows", () => app.visible(WIDGET) && app.visible(STOPWATCH), 10000);
      const titles = [];
      for (const id of app.windowIds()) {
        const name = app.netWmName(id);
        if (!name || !/^Harvella/.test(name)) continue;
        titles.push([name, xpropText(desk().x(["xprop", "-id", id, "WM_NAME"]), "WM_NAME")]);
      }
      assert.deepEqual(titles.sort(), [[STOPWATCH, STOPWATCH], [WIDGET, WIDGET]]);
    });
  });
}

describe("at scale 1.5", () => {
  const session = useSession({ dpi: 144 });

  test("positions and the work area are exact physical pixels, saved as they are restored", async () => {
    fs.mkdirSync(session.user.dataFolder, { recursive: true });
    fs.writeFileSync(path.join(session.user.dataFolder, "window.json"), JSON.stringify({ px: 1000, py: 301, always_on_top: false }));
    // The program reads the work area as it starts: on a loaded machine the panel's strut may
    // come later than the desktop's own wait for it.
    await waitFor("trayer's strut in the work area", () => session.desktop.workAreaHeight() === 1052, 20000);
    let app = await session.launch({ env: { WC_DEBUG: "" } });
    await waitFor("the widget window", () => app.visible(WIDGET));
    let g = await settledAndSaved(app, session.user);
    assert.deepEqual([g.x, g.y], [1000, 301], log(session.user));
    // trayer keeps 28 pixels at the bottom: _NET_WORKAREA says 1052 high.
    assert.match(log(session.user), /^monitor \S+ sf=1\.5 pos=0,0 size=1920x1080 work=0,0 1920x1052$/m);
    shot(session.desktop, "scale-1.5");

    session.desktop.x(["xdotool", "windowmove", app.windowId(WIDGET), "701", "101"]);
    g = await settledAndSaved(app, session.user);
    assert.deepEqual([g.x, g.y], [701, 101], log(session.user));
    await app.stop();

    app = await session.launch();
    await waitFor("the widget window", () => app.visible(WIDGET));
    g = await settledAndSaved(app, session.user);
    assert.deepEqual([g.x, g.y], [701, 101]);
  });
});
