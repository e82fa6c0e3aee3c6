// Where the windows really are, checked the way a user finds them: window.json against the real
// place after first starts, a drag right after start, a quick click, the stopwatch window beside
// the widget's card and above it, windows put away by the desktop coming back, exact titles;
// on a desktop with a tray host and on one without, and at scale 1.5.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { User, useSession, waitFor, sleep, xpropText } = require("./harness");
const { pickFromTray, TRAY_ITEMS } = require("./tray_menu");
const {
  WIDGET, STOPWATCH, saved, log, shot, settledAndSaved, dragTitle, assertBesideAndAbove, writeDetachedStopwatch, hotKey,
} = require("./window_checks");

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
        // The tray icon's small window is not one of them.
        if (id !== app.windowId(name)) continue;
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
    // Neither coordinate a whole logical pixel, and the card (taller with each feature) well clear of the edges.
    fs.writeFileSync(path.join(session.user.dataFolder, "window.json"), JSON.stringify({ px: 1000, py: 203, always_on_top: false }));
    // The program reads the work area as it starts: on a loaded machine the panel's strut may
    // come later than the desktop's own wait for it.
    await waitFor("trayer's strut in the work area", () => session.desktop.workAreaHeight() === 1052, 20000);
    let app = await session.launch({ env: { WC_DEBUG: "" } });
    await waitFor("the widget window", () => app.visible(WIDGET));
    let g = await settledAndSaved(app, session.user);
    assert.deepEqual([g.x, g.y], [1000, 203], log(session.user));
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
