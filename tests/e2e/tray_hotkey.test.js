// The two ways back to a hidden widget: the tray menu and the global hot key.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { Desktop, User, useSession, waitFor, sleep, browserStandIn } = require("./harness");
const { dockedIcon } = require("./xembed_tray");
const { mappedWindows, menuFrom, pick } = require("./tray_menu");
const { grab, farthest } = require("./live_dot");

const WIDGET = "Harvella World Clock";

const session = useSession();

// `where`: another desktop or user than the test's own.
async function startAndShow(options = {}, where = {}) {
  const app = await session.launch(options, where);
  await waitFor("the widget window", () => app.visible(WIDGET));
  return app;
}

// The centre of the program's icon in the tray host's panel, if docked.
function trayIcon(on, app) {
  const icon = dockedIcon(on, app);
  return icon && { x: icon.x + icon.width / 2, y: icon.y + icon.height / 2 };
}

async function pickFromTray(on, app, n, button = 1) {
  const icon = await waitFor("the tray icon", () => trayIcon(on, app), 10000);
  await pick(on, app, await menuFrom(on, app, icon.x, icon.y, button), n);
}

test("the tray icon docks, and its menu toggles, opens the site and quits, by either button", async () => {
  const browser = browserStandIn(session.user.home);
  const dump = path.join(session.user.home, "menu.txt");
  const app = await startAndShow({ env: { ...browser.env, WC_TEST_MENU_DUMP: dump } });
  assert.deepEqual(fs.readFileSync(dump, "utf8").trim().split("\n"), [
    "toggle\tShow / hide widget",
    "add\tAdd a city\u2026",
    "settings\tSettings\u2026",
    "stopwatch\tAdd / dock stopwatch",
    "-",
    "reset\tReset position",
    "-",
    "site\tFree meeting planner \u2014 harvella.com",
    "quit\tQuit Harvella World Clock",
  ]);

  await pickFromTray(session.desktop, app, 1); // Show / hide widget
  await waitFor("the widget to hide", () => !app.visible(WIDGET), 5000);
  await pickFromTray(session.desktop, app, 1, 3);
  await waitFor("the widget to come back", () => app.visible(WIDGET), 5000);

  await pickFromTray(session.desktop, app, 6); // Free meeting planner — harvella.com
  await waitFor("the site opened", () => fs.existsSync(browser.record), 5000);
  assert.equal(fs.readFileSync(browser.record, "utf8"), "https://harvella.com/?ref=world-clock-tray\n");

  await pickFromTray(session.desktop, app, 7); // Quit
  assert.deepEqual(await app.exited, { code: 0, signal: null });
});

test("Add a city… and Settings… bring the widget up with that panel open, and never close it", async () => {
  const app = await startAndShow({ devtools: true });
  const page = await app.page("index.html");
  const open = () => page.evaluate(`["panel-add", "panel-settings"].filter((id) => !document.getElementById(id).hidden)`);
  try {
    session.desktop.x(["xdotool", "key", "ctrl+alt+shift+w"]);
    await waitFor("the widget hidden", () => !app.visible(WIDGET), 5000);
    await pickFromTray(session.desktop, app, 2);
    await waitFor("the widget with the search open", async () => app.visible(WIDGET) && (await open()).join() === "panel-add", 5000);
    assert.equal(await page.evaluate(`document.activeElement && document.activeElement.id`), "q");
    for (let i = 0; i < 2; i++) {
      await pickFromTray(session.desktop, app, 3);
      await waitFor("the settings open", async () => (await open()).join() === "panel-settings", 5000);
    }
  } finally {
    await page.close();
  }
});

test("Show / hide widget hides a widget that other windows cover", async () => {
  const app = await startAndShow();
  const g = app.geometry(WIDGET);
  // Another program's window on top of the whole card.
  const cover = session.desktop.spawnChild("xmessage", ["-geometry", `${g.width + 40}x${g.height + 40}+${g.x - 20}+${g.y + 10}`, "covering"]);
  try {
    await waitFor("the covering window", () => session.desktop.x(["xdotool", "search", "--onlyvisible", "--name", "^xmessage$"]).trim(), 5000);
    await pickFromTray(session.desktop, app, 1);
    await waitFor("the covered widget hidden", () => !app.visible(WIDGET), 5000);
  } finally {
    cover.kill("SIGKILL");
  }
});

test("Reset position brings the widget back to the default place", async () => {
  fs.mkdirSync(session.user.dataFolder, { recursive: true });
  fs.writeFileSync(path.join(session.user.dataFolder, "window.json"), '{"px": 100, "py": 200, "always_on_top": false}');
  const app = await startAndShow();
  assert.deepEqual([app.geometry(WIDGET).x, app.geometry(WIDGET).y], [100, 200]);
  await pickFromTray(session.desktop, app, 5);
  await waitFor("the default place", () => app.geometry(WIDGET).x === 1550 && app.geometry(WIDGET).y === -14, 5000);
  // The move is settled and saved like any other.
  await waitFor("the saved place", () => /"px": 1550,\n  "py": -14,/.test(fs.readFileSync(path.join(session.user.dataFolder, "window.json"), "utf8")), 5000);
});

test("the hot key toggles the widget, also with NumLock and CapsLock on, once per press", async () => {
  const app = await startAndShow();
  const press = () => session.desktop.x(["xdotool", "key", "ctrl+alt+shift+w"]);
  press();
  await waitFor("hidden by the hot key", () => !app.visible(WIDGET), 5000);
  press();
  await waitFor("shown by the hot key", () => app.visible(WIDGET), 5000);

  for (const lock of ["Num_Lock", "Caps_Lock"]) {
    session.desktop.x(["xdotool", "key", lock]);
    press();
    await waitFor(`hidden with ${lock} on`, () => !app.visible(WIDGET), 5000);
    press();
    await waitFor(`shown with ${lock} on`, () => app.visible(WIDGET), 5000);
    session.desktop.x(["xdotool", "key", lock]);
  }

  // Held down for a while: one toggle, none on release.
  session.desktop.x(["xdotool", "keydown", "ctrl+alt+shift+w"]);
  await sleep(1500);
  session.desktop.x(["xdotool", "keyup", "ctrl+alt+shift+w"]);
  await sleep(500);
  assert.equal(app.visible(WIDGET), false);
});

test("shown after a minute turned while it was hidden, the card has the new minute at once", async () => {
  const app = await session.launch({ devtools: true });
  await waitFor("the widget window", () => app.visible(WIDGET));
  const page = await app.page("index.html");
  try {
    await waitFor("the board", () => page.evaluate("document.querySelectorAll('#list .row').length > 0"));
    const g = app.geometry(WIDGET);
    const [x, y, width, height] = await page.evaluate(`(() => {
      const r = document.querySelector("#list .row .t").getBoundingClientRect();
      return [r.left, r.top, r.width, r.height].map((v) => Math.round(v * devicePixelRatio));
    })()`);
    const time = { x: g.x + x, y: g.y + y, width, height };
    const before = grab(session.desktop, time);
    const press = () => session.desktop.x(["xdotool", "key", "ctrl+alt+shift+w"]);
    press();
    await waitFor("hidden by the hot key", () => !app.visible(WIDGET), 5000);
    await sleep(60000 - (Date.now() % 60000) + 1000);
    press();
    await waitFor("shown by the hot key", () => app.visible(WIDGET), 5000);
    await waitFor("the new minute on the screen", () => farthest(grab(session.desktop, time), before) > 100, 1000, 50);
    assert.equal(
      await page.evaluate("document.querySelector('#list .row .t').textContent"),
      await page.evaluate("(() => { const e = snapshot(Date.now())[0]; return fmtTime(e.h, e.m).t; })()"),
    );
  } finally {
    await page.close();
  }
});

test("the hot key follows the key's position, not the letter the layout prints on it", async () => {
  const app = await startAndShow();
  session.desktop.x(["setxkbmap", "fr"]);
  try {
    // On a French keyboard the key in that position is Z.
    session.desktop.x(["xdotool", "key", "ctrl+alt+shift+z"]);
    await waitFor("hidden through the key in the W position", () => !app.visible(WIDGET), 5000);
  } finally {
    session.desktop.x(["setxkbmap", "us"]);
  }
});

test("--toggle starts the program when none runs, then toggles the running widget", async () => {
  const app = await startAndShow({ args: ["--toggle"] });
  assert.deepEqual(await app.launchAgain(["--toggle"]), { code: 0, signal: null });
  await waitFor("hidden by --toggle", () => !app.visible(WIDGET), 5000);
  assert.deepEqual(await app.launchAgain(["--toggle"]), { code: 0, signal: null });
  await waitFor("shown by --toggle", () => app.visible(WIDGET), 5000);
});

test("a combination another program holds leaves the program working without it", async () => {
  const other = new User();
  try {
    const holder = await startAndShow({}, { user: other });
    const app = await startAndShow();
    session.desktop.x(["xdotool", "key", "ctrl+alt+shift+w"]);
    await waitFor("the holder's widget hidden", () => !holder.visible(WIDGET), 5000);
    assert.equal(app.visible(WIDGET), true);
    await pickFromTray(session.desktop, app, 1);
    await waitFor("the tray still works", () => !app.visible(WIDGET), 5000);
  } finally {
    for (const a of session.apps.splice(0)) await a.stop("SIGKILL");
    other.remove();
  }
});

test("without a tray the menu opens from the windows, and the icon docks once a tray appears", async () => {
  const bare = await new Desktop({ tray: false }).start();
  try {
    const app = await startAndShow({}, { desktop: bare });
    const g = app.geometry(WIDGET);
    const menu = await menuFrom(bare, app, g.x + g.width / 2, g.y + 40, 3);
    await pick(bare, app, menu, 1);
    await waitFor("the widget hidden from that menu", () => !app.visible(WIDGET), 5000);

    bare.startTray();
    await waitFor("the icon docked in the late tray", () => trayIcon(bare, app), 10000);
    await app.stop();
  } finally {
    for (const a of session.apps.splice(0)) await a.stop("SIGKILL");
    await bare.stop();
  }
});
