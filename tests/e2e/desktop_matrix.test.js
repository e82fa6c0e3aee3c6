// One user's journey on each desktop users run: where the card first appears, a drag and its
// snap, the place remembered, the tray's menu, the margin, always on top, the hot key, Detach
// and the focus. WC_DESKTOPS picks desktops by name (comma-separated); by default all of them.
"use strict";
const { describe, test, before, after, beforeEach, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const { User, App, waitFor, sleep } = require("./harness");
const { MatrixDesktop, KINDS } = require("./desktops");
const { grab, farthest } = require("./live_dot");
const { CATALOG } = require("../../ui/cities.js");
const {
  WIDGET, STOPWATCH, MARGIN, saved, log, shot, settledAndSaved, card, overlap, assertBesideAndAbove, activeWindow, hotKey,
} = require("./window_checks");

const GAP = 8;  // a snapped or newly placed card's distance from the work area's edges
const LIGHT = "#d8d4cc";
const DARK = "#1c2422";
const LIGHT_RGB = [0xd8, 0xd4, 0xcc];
// The page's stored board, at a card size.
const BOARD_KEY = "hv-world-clock";
const board = (size) => JSON.stringify({ version: 1, cities: ["Berlin", "Tokyo", "New York"].map((name) => CATALOG.find((c) => c.name === name)),
  homeId: CATALOG.find((c) => c.name === "Berlin").id, theme: "forest", hour12: true, size, density: "scenic", workStart: 9, workEnd: 18 });

// Faults these desktops still show, each a real one left open, as { kind: { test: what goes
// wrong } }: the test runs and reports, and does not fail the run.
const KNOWN = {};

const kinds = (process.env.WC_DESKTOPS || Object.keys(KINDS).join(",")).split(",").filter(Boolean);

const invoke = (page, command, args) => page.evaluate(`window.__desk_shell.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})`);

// The work area as the desktop reserves it: the published one, else the screen less the docks' struts.
function expectedWorkArea(desktop) {
  const { width, height } = desktop.options;
  const published = /=\s*(\d+), (\d+), (\d+), (\d+)/.exec(desktop.x(["xprop", "-root", "_NET_WORKAREA"]));
  if (published) {
    const [x, y, w, h] = published.slice(1).map(Number);
    return { x, y, width: w, height: h };
  }
  let [left, right, top, bottom] = [0, 0, 0, 0];
  for (const { strut } of desktop.docks()) {
    [left, right, top, bottom] = [Math.max(left, strut[0] || 0), Math.max(right, strut[1] || 0), Math.max(top, strut[2] || 0), Math.max(bottom, strut[3] || 0)];
  }
  return { x: left, y: top, width: width - left - right, height: height - top - bottom };
}

// The program's icon docked in the desktop's panel or bar, if it has an X window there.
function trayIcon(desktop, app) {
  for (const id of app.windowIds()) {
    const info = desktop.x(["xwininfo", "-id", id]);
    if (!/Map State: IsViewable/.test(info)) continue;
    const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
    if (num("Width") <= 32 && num("Height") <= 32)
      return { x: num("Absolute upper-left X") + num("Width") / 2, y: num("Absolute upper-left Y") + num("Height") / 2 };
  }
  return null;
}

// An icon the panel draws itself (a status-notifier item): the rightmost pixels of the dock's
// last 200 that differ from its background, in a panel whose other items stay to its left.
function drawnTrayIcon(desktop) {
  const dock = desktop.docks().find((d) => d.width >= desktop.options.width / 2);
  if (!dock) return null;
  const strip = { x: dock.x + dock.width - 200, y: dock.y, width: 200, height: dock.height };
  const pixels = grab(desktop, strip);
  const at = (x, y) => pixels.subarray(3 * (y * strip.width + x), 3 * (y * strip.width + x) + 3);
  const background = at(0, Math.floor(strip.height / 2));
  let [left, right] = [null, null];
  for (let x = strip.width - 1; x >= 0; x--) {
    let differs = false;
    for (let y = 2; y < strip.height - 2 && !differs; y++) {
      const p = at(x, y);
      differs = Math.abs(p[0] - background[0]) + Math.abs(p[1] - background[1]) + Math.abs(p[2] - background[2]) > 60;
    }
    if (differs) [left, right] = [x, right ?? x];
    else if (right !== null && right - x > 4) break;
  }
  return right === null ? null : { x: strip.x + (left + right) / 2, y: strip.y + strip.height / 2 };
}

function mappedWindows(desktop, app) {
  return desktop.x(["xdotool", "search", "--all", "--onlyvisible", "--pid", String(app.process.pid), "--name", ""]).split("\n").filter(Boolean);
}

function windowRect(desktop, id) {
  const info = desktop.x(["xwininfo", "-id", id]);
  const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
  return { x: num("Absolute upper-left X"), y: num("Absolute upper-left Y"), width: num("Width"), height: num("Height") };
}

// A window's own pixels, as the program drew them, whatever covers it on screen.
function ownPixels(desktop, id) {
  return spawnSync("import", ["-window", id, "-depth", "8", "rgb:-"], { env: desktop.env(), maxBuffer: 1 << 26 }).stdout;
}

// Pixels of a screen grab of `rect` that are black, in the window's transparent margin outside
// the card's rounded corners (the margin bands and the corner squares behind the card's radius),
// on screen and outside the desktop's docks, which may well be black themselves.
function blackInMargin(pixels, rect, docks, screen) {
  const onDock = (x, y) => docks.some((d) => rect.x + x >= d.x && rect.x + x < d.x + d.width && rect.y + y >= d.y && rect.y + y < d.y + d.height);
  const offScreen = (x, y) => rect.x + x < 0 || rect.y + y < 0 || rect.x + x >= screen.width || rect.y + y >= screen.height;
  const inMargin = (x, y) => {
    if (x < MARGIN || y < MARGIN || x >= rect.width - MARGIN || y >= rect.height - MARGIN) return true;
    // Behind a rounded corner of radius 24: the square's far corner pixels.
    const cx = x < MARGIN + 24 ? MARGIN + 24 : x >= rect.width - MARGIN - 24 ? rect.width - MARGIN - 24 : null;
    const cy = y < MARGIN + 24 ? MARGIN + 24 : y >= rect.height - MARGIN - 24 ? rect.height - MARGIN - 24 : null;
    return cx !== null && cy !== null && Math.hypot(x + 0.5 - cx, y + 0.5 - cy) > 26;
  };
  const black = [];
  for (let y = 0; y < rect.height; y++)
    for (let x = 0; x < rect.width; x++) {
      const i = 3 * (y * rect.width + x);
      if (inMargin(x, y) && !onDock(x, y) && !offScreen(x, y) && pixels[i] + pixels[i + 1] + pixels[i + 2] < 12) black.push([x, y]);
    }
  return black;
}

// Pixels whose colour on screen differs from the window's own by more than a few levels.
function differing(screen, own) {
  let count = 0;
  for (let i = 0; i < own.length; i += 3)
    if (Math.abs(screen[i] - own[i]) + Math.abs(screen[i + 1] - own[i + 1]) + Math.abs(screen[i + 2] - own[i + 2]) > 24) count++;
  return count;
}

// Opens the program's menu with `open` four times, on a light wallpaper and then on a dark one,
// and checks each time that it opens over the card and that the screen shows the menu window's
// own pixels: all of it, above everything else.
async function assertMenuSeenWhole(desktop, app, open, name) {
  for (let run = 1; run <= 4; run++) {
    if (run === 3) desktop.wallpaper(DARK);
    const before = mappedWindows(desktop, app);
    open();
    const menu = await waitFor(`the menu (run ${run})`, () => mappedWindows(desktop, app).find((id) => !before.includes(id)), 5000);
    await sleep(400);
    const rect = windowRect(desktop, menu);
    assert.ok(overlap(rect, card(app.geometry(WIDGET))), `run ${run}: the menu ${JSON.stringify(rect)} does not open over the card`);
    const own = ownPixels(desktop, menu);
    const screen = grab(desktop, rect);
    if (run === 1 || run === 3) shot(desktop, `${name}-${run === 1 ? "light" : "dark"}`);
    const diff = differing(screen, own);
    assert.ok(diff < own.length / 3 / 100, `run ${run}: ${diff} of ${own.length / 3} pixels of the menu ${JSON.stringify(rect)} are not the menu's own`);
    desktop.x(["xdotool", "key", "Escape"]);
    await waitFor(`the menu to close (run ${run})`, () => !mappedWindows(desktop, app).includes(menu), 5000);
  }
  desktop.wallpaper(LIGHT);
}

// Presses on the card's title and moves the pointer by (dx, dy) in steps a hand would make, then releases.
async function drag(app, dx, dy) {
  const desktop = app.desktop;
  const page = await app.page("index.html");
  const title = await page.evaluate(`(() => { const r = document.querySelector(".head h1, .head .title, .head").getBoundingClientRect(); return { x: r.left + 12, y: r.top + r.height / 2 }; })()`);
  await page.close();
  const start = app.geometry(WIDGET);
  const grip = { x: Math.round(start.x + title.x), y: Math.round(start.y + title.y) };
  desktop.x(["xdotool", "mousemove", String(grip.x), String(grip.y), "mousedown", "1"]);
  await sleep(300);
  for (let step = 1; step <= 10; step++) {
    desktop.x(["xdotool", "mousemove", String(Math.round(grip.x + (dx * step) / 10)), String(Math.round(grip.y + (dy * step) / 10))]);
    await sleep(30);
  }
  await sleep(100);
  desktop.x(["xdotool", "mouseup", "1"]);
}

for (const kind of kinds) {
  describe(`on ${kind}`, () => {
    let desktop;
    let user;
    const apps = [];
    const launch = async (options = {}, on = desktop) => {
      const app = await new App(on, user, { devtools: true, ...options, env: { WC_DEBUG: "", ...(options.env || {}) } }).start();
      apps.push(app);
      await waitFor("the widget window", () => app.visible(WIDGET), 20000);
      return app;
    };
    const stopAll = async () => {
      for (const app of apps.splice(0)) await app.stop("SIGKILL");
    };

    before(async () => {
      // Known before it starts, so that one that fails to start is stopped all the same.
      desktop = new MatrixDesktop(kind);
      await desktop.start();
      desktop.wallpaper(LIGHT);
    });
    after(async () => {
      await desktop.stop();
    });
    beforeEach(() => {
      user = new User();
    });
    afterEach(async () => {
      await stopAll();
      user.remove();
    });

    test("first start: the card at the top-right of the work area, clear of panels and bars, saved where it is", async () => {
      const app = await launch();
      const area = expectedWorkArea(desktop);
      const g = await settledAndSaved(app, user);
      const c = card(g);
      assert.deepEqual([c.x + c.width, c.y], [area.x + area.width - GAP, area.y + GAP],
                       `card ${JSON.stringify(c)} in work area ${JSON.stringify(area)}\n${log(user)}`);
      for (const dock of desktop.docks()) assert.ok(!overlap(c, dock), `the card ${JSON.stringify(c)} covers a dock ${JSON.stringify(dock)}`);
      shot(desktop, `${kind}-first-start`);
    });

    test("the margin shows the desktop: no black pixels around the card, and its shadow fades out inside it", async () => {
      const app = await launch();
      const g = await settledAndSaved(app, user);
      await sleep(500);
      const rect = { x: g.x, y: g.y, width: g.width, height: g.height };
      if (!desktop.compositor) {
        const black = blackInMargin(grab(desktop, rect), rect, desktop.docks(), desktop.options);
        assert.equal(black.length, 0, `${black.length} black pixels in the margin of ${JSON.stringify(rect)}, such as ${JSON.stringify(black.slice(0, 8))}`);
      }
      // The window's last row of pixels and the desktop's first row below it.
      const edge = grab(desktop, { x: g.x + MARGIN, y: g.y + g.height - 1, width: g.width - 2 * MARGIN, height: 2 });
      const row = edge.length / 2;
      assert.ok(farthest(edge.subarray(0, row), edge.subarray(row)) <= 4, `the shadow ends in an edge of ${farthest(edge.subarray(0, row), edge.subarray(row))} levels`);
    });

    test("a compositor that starts gets the whole window, shadow and all; when it stops, the card's shape comes back",
         { skip: KINDS[kind].compositor && `${kind} composites` }, async () => {
      const app = await launch();
      await settledAndSaved(app, user);
      const id = app.windowId(WIDGET);
      const shape = () => /Window shape extents:\s+(\S+)/.exec(desktop.x(["xwininfo", "-shape", "-id", id]))?.[1] ?? null;
      const cut = await waitFor("the card's shape", shape, 5000);
      const g = app.geometry(WIDGET);
      assert.equal(cut, `${g.width - 2 * MARGIN}x${g.height - 2 * MARGIN}+${MARGIN}+${MARGIN}`);
      for (let run = 1; run <= 2; run++) {
        const compositor = desktop.spawnChild("xcompmgr", []);
        await waitFor(`the whole window with a compositor (${run})`, () => shape() === null, 5000);
        compositor.kill("SIGTERM");
        await waitFor(`the card's shape without one (${run})`, () => shape() === cut, 5000);
      }
    });

    test("without a compositor the window is cut to the card's rounded corners at sizes S, M and L",
         { skip: KINDS[kind].compositor && `${kind} composites` }, async () => {
      const app = await launch();
      await settledAndSaved(app, user);
      for (const [size, zoom] of [["s", 0.9], ["m", 1], ["l", 1.14]]) {
        const page = await app.page("index.html");
        await page.evaluate(`localStorage.setItem(${JSON.stringify(BOARD_KEY)}, ${JSON.stringify(board(size))}); location.reload(); true`);
        await page.close();
        const width = Math.ceil(340 * zoom) + 2 * MARGIN;
        await waitFor(`the window at size ${size}`, () => app.geometry(WIDGET)?.width === width, 10000);
        await sleep(500);
        // The wallpaper shows where the shape cuts the card's top-left corner away: as many
        // pixels as a quarter circle of the card's radius (24 px, zoomed) leaves of its square.
        const g = app.geometry(WIDGET);
        const radius = 24 * zoom;
        const side = Math.ceil(radius) + 2;
        const corner = grab(desktop, { x: g.x + MARGIN, y: g.y + MARGIN, width: side, height: side });
        let cut = 0;
        for (let i = 0; i < corner.length; i += 3)
          if (Math.abs(corner[i] - LIGHT_RGB[0]) + Math.abs(corner[i + 1] - LIGHT_RGB[1]) + Math.abs(corner[i + 2] - LIGHT_RGB[2]) < 12) cut++;
        const expected = radius * radius * (1 - Math.PI / 4);
        assert.ok(Math.abs(cut - expected) <= 8, `size ${size}: ${cut} pixels of the corner cut away, ${expected.toFixed(1)} for a radius of ${radius}`);
      }
    });

    test("a drag snaps the card to the edge, window.json keeps the real place, and a restart brings it back there", { todo: KNOWN[kind]?.drag }, async () => {
      let app = await launch();
      const area = expectedWorkArea(desktop);
      await settledAndSaved(app, user);
      // Released with the card's top edge 10 pixels below the work area's top, it snaps to 8;
      // dropped in the open, it stays where it is. (From below, window managers that resist the
      // screen's edge stop the window, margin and all, at the edge.)
      const start = card(app.geometry(WIDGET));
      await drag(app, -600, 2);
      const snapped = await settledAndSaved(app, user);
      // A window manager may take the pointer over a step or two late: only the snap is exact.
      assert.ok(card(snapped).x < start.x - 300, `the drag along the top moved the card to ${JSON.stringify(card(snapped))}`);
      assert.equal(card(snapped).y, area.y + GAP, `after the drag along the top\n${log(user)}`);
      // Dropped in the open again and again: the end of each drag is heard and kept.
      let placed = snapped;
      for (const [dx, dy] of [[0, 300], [-150, 150], [0, -200], [200, 100], [-100, -50]]) {
        const from = card(placed);
        await drag(app, dx, dy);
        placed = await settledAndSaved(app, user);
        const to = card(placed);
        assert.ok(Math.abs(to.x - from.x - dx) <= Math.abs(dx) / 2 && Math.abs(to.y - from.y - dy) <= Math.abs(dy) / 2,
                  `dragged by ${dx},${dy} from ${JSON.stringify(from)} to ${JSON.stringify(to)}\n${log(user)}`);
        assert.ok(to.y > area.y + 200, `dropped in the open at ${JSON.stringify(to)}\n${log(user)}`);
      }
      // Some window managers bring a restarted window back elsewhere now and then.
      for (let restart = 1; restart <= 4; restart++) {
        await app.stop();
        app = await launch();
        const again = await settledAndSaved(app, user);
        assert.deepEqual([again.x, again.y], [placed.x, placed.y], `after restart ${restart}\n${log(user)}`);
      }
    });

    test("the tray's menu is seen whole above the card", { todo: KNOWN[kind]?.menu }, async () => {
      // The card in the corner by the tray icon, where the menu opens over it.
      let app = await launch();
      const iconOf = () => (desktop.drawsTrayIcons ? drawnTrayIcon(desktop) : trayIcon(desktop, app));
      const icon = await waitFor("the tray icon", iconOf, 15000);
      const area = expectedWorkArea(desktop);
      const g = await settledAndSaved(app, user);
      const bottom = icon.y > desktop.options.height / 2;
      const place = { px: area.x + area.width - GAP - g.width + MARGIN, py: bottom ? area.y + area.height - GAP - g.height + MARGIN : area.y + GAP - MARGIN };
      await app.stop();
      fs.writeFileSync(path.join(user.dataFolder, "window.json"), JSON.stringify({ ...place, always_on_top: false, pocket_px: null, pocket_py: null }));
      app = await launch();
      await settledAndSaved(app, user);
      await assertMenuSeenWhole(desktop, app, () => {
        const at = iconOf();
        desktop.x(["xdotool", "mousemove", String(Math.round(at.x)), String(Math.round(at.y)), "click", "1"]);
      }, `${kind}-menu`);
    });

    test("on the same desktop without a tray, the card's right-click menu is seen whole above the card", { todo: KNOWN[kind]?.cardMenu }, async () => {
      const bare = new MatrixDesktop(kind, { tray: false });
      try {
        await bare.start();
        bare.wallpaper(LIGHT);
        const app = await launch({}, bare);
        const g = await settledAndSaved(app, user);
        const c = card(g);
        // A few points on the card, away from its buttons.
        const points = [[0.5, 0.5], [0.3, 0.7], [0.7, 0.4], [0.5, 0.6]].map(([fx, fy]) => [Math.round(c.x + c.width * fx), Math.round(c.y + c.height * fy)]);
        let run = 0;
        await assertMenuSeenWhole(bare, app, () => {
          const [x, y] = points[run++];
          bare.x(["xdotool", "mousemove", String(x), String(y), "click", "3"]);
        }, `${kind}-card-menu`);
      } finally {
        await stopAll();
        await bare.stop();
      }
    });

    test("always on top keeps it off the task list; the hot key hides and shows it focused", async () => {
      const app = await launch();
      await settledAndSaved(app, user);
      const id = app.windowId(WIDGET);
      const state = () => desktop.x(["xprop", "-id", id, "_NET_WM_STATE"]);
      const page = await app.page("index.html");
      for (const on of [true, false, true]) {
        assert.equal(await invoke(page, "set_os", { alwaysOnTop: on }), null);
        await waitFor(`_NET_WM_STATE_ABOVE ${on ? "set" : "gone"}`, () => state().includes("_NET_WM_STATE_ABOVE") === on, 5000);
        assert.match(state(), /_NET_WM_STATE_SKIP_TASKBAR/);
        assert.match(state(), /_NET_WM_STATE_SKIP_PAGER/);
      }
      for (let run = 1; run <= 3; run++) {
        hotKey(desktop);
        await waitFor(`hidden by the hot key (${run})`, () => !app.visible(WIDGET), 5000);
        hotKey(desktop);
        await waitFor(`shown by the hot key (${run})`, () => app.visible(WIDGET), 5000);
        await waitFor(`the widget focused (${run})`, () => activeWindow(desktop) === Number(app.windowId(WIDGET)), 5000);
        assert.match(state(), /_NET_WM_STATE_SKIP_TASKBAR/);
      }
      await page.close();
    });

    test("Detach opens the stopwatch beside the card and above it, the focus staying on the widget", { todo: KNOWN[kind]?.detach }, async () => {
      const widgetFocused = () => activeWindow(desktop) === Number(app.windowId(WIDGET));
      let app;
      // The first Detach from fresh starts, then the window shown again by later ones.
      for (let start = 1; start <= 2; start++) {
        if (start > 1) {
          await stopAll();
          user.remove();
          user = new User();
        }
        app = await launch();
        await settledAndSaved(app, user);
        const page = await app.page("index.html");
        // The user's click on the card, away from its buttons, which focuses the widget.
        const head = await page.evaluate(`(() => { const r = document.querySelector(".head").getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + 6 }; })()`);
        const g = app.geometry(WIDGET);
        desktop.x(["xdotool", "mousemove", String(Math.round(g.x + head.x)), String(Math.round(g.y + head.y)), "click", "1"]);
        await waitFor(`the widget focused by a click (start ${start})`, widgetFocused, 5000);
        await invoke(page, "pocket_action", { action: "add", value: null });
        for (let detach = 1; detach <= 3; detach++) {
          const what = `Detach ${detach} after start ${start} on ${kind}`;
          if (detach > 1) {
            await invoke(page, "pocket_action", { action: "mode", value: "docked" });
            await waitFor(`the stopwatch window hidden (${what})`, () => !app.visible(STOPWATCH), 5000);
          }
          await invoke(page, "pocket_action", { action: "mode", value: "detached" });
          await assertBesideAndAbove(desktop, app, what);
          if (detach === 1 && start === 1) shot(desktop, `${kind}-first-detach`);
          await sleep(300);
          assert.ok(widgetFocused(), `${what} took the focus from the widget: ${activeWindow(desktop)} is active`);
        }
        await page.close();
      }
    });
  });
}
