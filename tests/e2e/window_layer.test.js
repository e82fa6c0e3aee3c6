// The window layer under the races a user meets: a fit right after a drag, the first Detach
// from a fresh home, a restart from a place snapped to the bottom edge, each repeated many
// times; workspaces, stacking and focus as the window manager publishes them, and the hints a
// window keeps when always-on-top is switched. With a tray host and without.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { User, useSession, waitFor, waitForPageFit, sleep } = require("./harness");
const { pickFromTray, TRAY_ITEMS } = require("./tray_menu");
const {
  WIDGET, STOPWATCH, MARGIN, saved, log, shot, settledAndSaved, stacking, assertBesideAndAbove,
  writeDetachedStopwatch, activeWindow, hotKey,
} = require("./window_checks");

const REPEATS = 20;

const invoke = (page, command, args) => page.evaluate(`window.__desk_shell.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})`);

// Waits until a window stands at `y` and, with `holdMs`, stays there for that long: a place
// that is undone afterwards, by a stale request or a read of the old place, fails.
async function holdsY(app, title, y, what, holdMs = 0) {
  await waitFor(`${what}: y ${y}`, () => app.geometry(title)?.y === y, 5000)
    .catch(() => assert.fail(`${what}: at ${JSON.stringify(app.geometry(title))}, expected y ${y}\n${log(app.user)}`));
  if (!holdMs) return;
  await sleep(holdMs);
  assert.equal(app.geometry(title).y, y, `${what}: moved away again\n${log(app.user)}`);
}

// A real drag by the card's title (`grip`: where it is in the window), in a few steps.
async function drag(desktop, app, grip, dx, dy) {
  const start = app.geometry(WIDGET);
  const [x, y] = [start.x + grip.x, start.y + grip.y];
  desktop.x(["xdotool", "mousemove", String(x), String(y), "mousedown", "1"]);
  await sleep(150);
  for (let step = 1; step <= 4; step++)
    desktop.x(["xdotool", "mousemove", String(Math.round(x + (dx * step) / 4)), String(Math.round(y + (dy * step) / 4))]);
  await sleep(100);
  desktop.x(["xdotool", "mouseup", "1"]);
}

for (const tray of [true, false]) {
  describe(tray ? "with a tray host" : "without a tray host", () => {
    const session = useSession({ tray });
    const desk = () => session.desktop;
    const where = tray ? "tray" : "no-tray";

    test(`a fit right after a drag keeps the card inside the work area, ${REPEATS} times in one run`, async () => {
      const app = await session.launch({ devtools: true, env: { WC_DEBUG: "" } });
      await waitFor("the widget window", () => app.visible(WIDGET));
      await waitForPageFit(app);
      const bottom = desk().workAreaHeight();
      const page = await app.page("index.html");
      const grip = await page.evaluate(`(() => { const r = document.querySelector(".head h1, .head .title, .head").getBoundingClientRect(); return { x: Math.round(r.left + 12), y: Math.round(r.top + r.height / 2) }; })()`);
      try {
        for (let run = 0; run < REPEATS; run++) {
          const what = `drag ${run + 1}`;
          // Low on the screen, well clear of the edges so nothing snaps.
          const start = app.geometry(WIDGET);
          const target = { x: 300 + (run % 5) * 90, y: 480 + (run % 4) * 9 };
          await drag(desk(), app, grip, target.x - start.x, target.y - start.y);
          await holdsY(app, WIDGET, target.y, `${what} landed`);
          // The settings panel opens: the card grows to 800 and must come up, in one move, to
          // 8 pixels above the work area's bottom, where snapping leaves a card.
          assert.equal(await invoke(page, "fit", { width: 340, height: 800 }), null);
          const up = bottom - 844 + MARGIN - 8;
          await holdsY(app, WIDGET, up, `${what}, fit 800`, 300);
          const g = app.geometry(WIDGET);
          assert.deepEqual([g.x, g.height], [target.x, 844], what);
          if (run === 0) shot(desk(), `fit-low-${where}`);
          // Closed again: it stays where it is and is saved there.
          assert.equal(await invoke(page, "fit", { width: 340, height: 418 }), null);
          await holdsY(app, WIDGET, up, `${what}, fit 418`, 300);
        }
        await settledAndSaved(app, session.user);
      } finally {
        await page.close();
      }
    });

    test(`${REPEATS} fresh starts from a place snapped to the bottom stay there, and the first Detach opens beside the card`, async () => {
      const bottom = desk().workAreaHeight();
      let height = null;
      for (let run = 0; run < REPEATS; run++) {
        const what = `start ${run + 1}`;
        const user = new User();
        try {
          if (height !== null) {
            fs.mkdirSync(user.dataFolder, { recursive: true });
            // The card 8 pixels above the work area's bottom, as edge snapping leaves it.
            const py = bottom - height + MARGIN - 8;
            fs.writeFileSync(path.join(user.dataFolder, "window.json"),
                             JSON.stringify({ px: 400 + (run % 7) * 100, py, always_on_top: false, pocket_px: null, pocket_py: null }));
          }
          const app = await session.launch({ devtools: true, env: { WC_DEBUG: "" } }, { user });
          await waitFor("the widget window", () => app.visible(WIDGET));
          await waitForPageFit(app);
          const widget = await settledAndSaved(app, user, ["px", "py"], WIDGET, 700);
          if (height === null) {
            height = widget.height;  // the first start measures the card
          } else {
            assert.equal(widget.y, bottom - height + MARGIN - 8, `${what}: the snapped place came back elsewhere\n${log(user)}`);
          }
          const page = await app.page("index.html");
          await invoke(page, "pocket_action", { action: "add", value: null });
          await invoke(page, "pocket_action", { action: "mode", value: "detached" });
          await page.close();
          await assertBesideAndAbove(desk(), app, what);
          const pocket = await settledAndSaved(app, user, ["pocket_px", "pocket_py"], STOPWATCH, 700);
          assert.notDeepEqual([pocket.x, pocket.y], [0, 0], `${what}\n${log(user)}`);
          assert.match(log(user), new RegExp(`^beside card ${pocket.x},${pocket.y}$`, "m"), `${what}: the last place decided is where it is`);
          if (run === 1) shot(desk(), `first-detach-${where}`);
          await app.stop();
        } finally {
          user.remove();
        }
      }
    });
  });
}

describe("workspaces, stacking, focus and always on top", () => {
  const session = useSession();
  const desk = () => session.desktop;
  const desktopOf = (id) => Number((/= (\d+)/.exec(desk().x(["xprop", "-id", id, "_NET_WM_DESKTOP"])) || [])[1]);
  const currentDesktop = () => Number(/= (\d+)/.exec(desk().x(["xprop", "-root", "_NET_CURRENT_DESKTOP"]))[1]);

  async function assertUpHere(app, what) {
    await waitFor(`both windows on the current workspace (${what})`, () => {
      const here = currentDesktop();
      return app.visible(WIDGET) && app.visible(STOPWATCH) && desktopOf(app.windowId(WIDGET)) === here &&
             desktopOf(app.windowId(STOPWATCH)) === here;
    }, 5000);
    await waitFor(`the widget focused (${what})`, () => activeWindow(desk()) === Number(app.windowId(WIDGET)), 5000);
    await assertBesideAndAbove(desk(), app, what);
  }

  test("the hot key, the tray, Settings… and a second launch bring both windows to the workspace the user is on", async () => {
    writeDetachedStopwatch(session.user);
    const app = await session.launch();
    await waitFor("both windows", () => app.visible(WIDGET) && app.visible(STOPWATCH), 10000);
    const ways = [
      ["the hot key", async () => hotKey(desk())],
      ["Show / hide widget", () => pickFromTray(desk(), app, TRAY_ITEMS.showHide)],
      ["Settings…", () => pickFromTray(desk(), app, 3)],
      ["a second launch", async () => assert.deepEqual(await app.launchAgain(), { code: 0, signal: null })],
    ];
    let desktop = 0;
    for (const [name, bringHere] of ways) {
      desktop = (desktop + 1) % 3;
      desk().x(["wmctrl", "-s", String(desktop)]);
      await waitFor(`workspace ${desktop}`, () => currentDesktop() === desktop, 5000);
      await waitFor(`the widget left behind (${name})`, () => !app.visible(WIDGET), 5000);
      await bringHere();
      await assertUpHere(app, name);
    }
    // Hidden on one workspace, brought up on another.
    hotKey(desk());
    await waitFor("both hidden", () => !app.visible(WIDGET) && !app.visible(STOPWATCH), 5000);
    desk().x(["wmctrl", "-s", "0"]);
    await waitFor("workspace 0", () => currentDesktop() === 0, 5000);
    hotKey(desk());
    await assertUpHere(app, "hidden elsewhere, then the hot key");
    shot(desk(), "workspace");
  });

  test("the stopwatch stays above the widget and never takes the focus: starts, clicks on the widget, Detach, the hot key, a second launch", async () => {
    const STARTS = 5;
    let app;
    let page;
    const widgetId = () => Number(app.windowId(WIDGET));
    const above = () => {
      const order = stacking(desk());
      return order.indexOf(Number(app.windowId(STOPWATCH))) > order.indexOf(widgetId());
    };
    // A click on the widget's card, away from its buttons, raises and focuses the widget.
    const clickWidget = async (what) => {
      const head = await page.evaluate(`(() => { const r = document.querySelector(".head").getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + 6 }; })()`);
      const g = app.geometry(WIDGET);
      desk().x(["xdotool", "mousemove", String(Math.round(g.x + head.x)), String(Math.round(g.y + head.y)), "click", "1"]);
      await waitFor(`the widget focused by ${what}`, () => activeWindow(desk()) === widgetId(), 5000);
      await sleep(300);
      assert.ok(above(), `${what}: the stopwatch went under the widget`);
    };
    // Started detached, whichever page is ready first.
    for (let start = 1; start <= STARTS; start++) {
      writeDetachedStopwatch(session.user);
      app = await session.launch({ devtools: true });
      await waitFor("both windows", () => app.visible(WIDGET) && app.visible(STOPWATCH), 10000);
      await waitFor(`the stopwatch above the widget at start ${start}`, above, 5000);
      page = await app.page("index.html");
      await clickWidget(`a click after start ${start}`);
      if (start < STARTS) {
        await page.close();
        await app.stop();
      }
    }
    for (let i = 1; i <= 3; i++) await clickWidget(`click ${i}`);
    // Docked and detached again from the widget's page.
    for (let i = 0; i < 3; i++) {
      await invoke(page, "pocket_action", { action: "mode", value: "docked" });
      await waitFor("the stopwatch window hidden", () => !app.visible(STOPWATCH), 5000);
      await invoke(page, "pocket_action", { action: "mode", value: "detached" });
      await waitFor("the stopwatch window back", () => app.visible(STOPWATCH), 5000);
      await sleep(300);
      assert.equal(activeWindow(desk()), widgetId(), `Detach ${i + 1} took the focus from the widget`);
      assert.ok(above(), `Detach ${i + 1}: the stopwatch under the widget`);
    }
    await page.close();
    for (const [name, bringBack] of [["the hot key", async () => { hotKey(desk()); await waitFor("both hidden", () => !app.visible(WIDGET), 5000); hotKey(desk()); }],
                                     ["a second launch", () => app.launchAgain()]]) {
      await bringBack();
      await waitFor(`both shown (${name})`, () => app.visible(WIDGET) && app.visible(STOPWATCH), 5000);
      await waitFor(`the widget focused (${name})`, () => activeWindow(desk()) === widgetId(), 5000);
      await sleep(300);
      assert.equal(activeWindow(desk()), widgetId(), `${name}: the focus went on`);
      assert.ok(above(), `${name}: the stopwatch under the widget`);
    }
  });

  test("always on top switches on the live windows: same windows, still off the task bar and the pager", async () => {
    writeDetachedStopwatch(session.user);
    const app = await session.launch({ devtools: true });
    await waitFor("both windows", () => app.visible(WIDGET) && app.visible(STOPWATCH), 10000);
    const ids = [app.windowId(WIDGET), app.windowId(STOPWATCH)];
    const state = (id) => desk().x(["xprop", "-id", id, "_NET_WM_STATE"]);
    const page = await app.page("index.html");
    for (const on of [true, false, true, false]) {
      assert.equal(await invoke(page, "set_os", { alwaysOnTop: on }), null);
      for (const id of ids) {
        await waitFor(`_NET_WM_STATE_ABOVE ${on ? "set" : "gone"}`, () => state(id).includes("_NET_WM_STATE_ABOVE") === on, 5000);
        assert.match(state(id), /_NET_WM_STATE_SKIP_TASKBAR/);
        assert.match(state(id), /_NET_WM_STATE_SKIP_PAGER/);
        assert.match(desk().x(["xprop", "-id", id, "_MOTIF_WM_HINTS"]), /= 0x3, 0x24, 0x0, 0x0, 0x0$/m);
      }
      assert.deepEqual([app.windowId(WIDGET), app.windowId(STOPWATCH)], ids, "the same native windows");
      assert.ok(app.visible(WIDGET) && app.visible(STOPWATCH));
    }
    // Hidden while on top and shown again: still on top, still off the task bar.
    await invoke(page, "set_os", { alwaysOnTop: true });
    hotKey(desk());
    await waitFor("both hidden", () => !app.visible(WIDGET) && !app.visible(STOPWATCH), 5000);
    hotKey(desk());
    await waitFor("both shown", () => app.visible(WIDGET) && app.visible(STOPWATCH), 5000);
    for (const id of ids) {
      await waitFor("_NET_WM_STATE_ABOVE after a hide", () => state(id).includes("_NET_WM_STATE_ABOVE"), 5000);
      assert.match(state(id), /_NET_WM_STATE_SKIP_TASKBAR/);
    }
    await page.close();
  });

  test("keep above switched in the window manager: both windows, window.json and the page follow", async () => {
    writeDetachedStopwatch(session.user);
    const app = await session.launch({ devtools: true, env: { WC_DEBUG: "" } });
    await waitFor("both windows", () => app.visible(WIDGET) && app.visible(STOPWATCH), 10000);
    await settledAndSaved(app, session.user);
    const ids = [app.windowId(WIDGET), app.windowId(STOPWATCH)];
    const above = (id) => desk().x(["xprop", "-id", id, "_NET_WM_STATE"]).includes("_NET_WM_STATE_ABOVE");
    const page = await app.page("index.html");
    // As the window menu does it: a request to the window manager from outside the program,
    // on one window and then the other.
    for (const [on, id] of [[true, ids[0]], [false, ids[1]], [true, ids[1]], [false, ids[0]]]) {
      const what = `keep above ${on ? "on" : "off"} on ${id === ids[0] ? "the widget" : "the stopwatch"}`;
      desk().x(["wmctrl", "-i", "-r", id, "-b", `${on ? "add" : "remove"},above`]);
      await waitFor(`${what}: both windows`, () => ids.every((w) => above(w) === on), 5000).catch(() => assert.fail(`${what}\n${log(session.user)}`));
      await waitFor(`${what}: window.json`, () => saved(session.user)?.always_on_top === on, 5000);
      assert.equal((await invoke(page, "get_os", {})).alwaysOnTop, on, what);
      assert.equal(await page.evaluate("OS.alwaysOnTop"), on, what);
      await sleep(500);
      assert.ok(ids.every((w) => above(w) === on), `${what}: undone afterwards`);
    }
    await page.close();
  });

  test("the window manager's frame extents are followed: the outer place stays where it was saved", async () => {
    const app = await session.launch();
    await waitFor("the widget window", () => app.visible(WIDGET));
    const start = await settledAndSaved(app, session.user);
    const id = app.windowId(WIDGET);
    // The window manager's word on the decorations it draws, as it gives it: a property change.
    for (const [left, top] of [[0, 18], [6, 30], [0, 0], [0, 18], [0, 0]]) {
      desk().x(["xprop", "-id", id, "-f", "_NET_FRAME_EXTENTS", "32c", "-set", "_NET_FRAME_EXTENTS", `${left}, 0, ${top}, 0`]);
      await waitFor(`the window inside extents ${left},${top}`, () => {
        const g = app.geometry(WIDGET);
        return g.x === start.x + left && g.y === start.y + top;
      }, 5000).catch(() => assert.fail(`extents ${left},${top}: at ${JSON.stringify(app.geometry(WIDGET))} from ${JSON.stringify(start)}\n${log(session.user)}`));
      await sleep(800);
      const s = saved(session.user);
      assert.deepEqual([s.px, s.py], [start.x, start.y], `extents ${left},${top}: window.json`);
    }
  });
});
