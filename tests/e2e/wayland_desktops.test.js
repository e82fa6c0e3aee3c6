// GNOME and KDE Plasma on Wayland: their compositors headless on a virtual screen, the program
// on their XWayland server in a Wayland session, the hot key through a stand-in GlobalShortcuts
// portal and the tray through a stand-in status-notifier host, both on a private session bus.
"use strict";
const { describe, test, before, after, beforeEach, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const { App, User, waitFor, waitForPageFit, sleep } = require("./harness");
const { DesktopBus } = require("./desktop_bus");
const { GnomeWayland, KdeWayland } = require("./wayland_desktops");
const { WIDGET, STOPWATCH, card, overlap, log, shot, settledAndSaved, writeDetachedStopwatch, activeWindow } = require("./window_checks");

// `open`: what is known not to work there yet, named in place of the test. `layerShell`: the
// compositor offers the layer shell, which the program uses on Qt's own Wayland platform where
// the user chooses it (on Plasma it takes XWayland by itself).
const DESKTOPS = [
  ["GNOME", GnomeWayland, "mutter and Xwayland are not installed (tools/setup.sh --for-tests)", {}, false],
  ["KDE Plasma", KdeWayland, "kwin_wayland and Xwayland are not installed (tools/setup.sh --for-tests)",
   {}, true],
];

for (const [name, Desktop, missing, open, layerShell] of DESKTOPS) describe(`${name} on Wayland`, () => {
  const skip = Desktop.available() ? false : missing;
  let desktop;
  let user;
  let bus;
  const apps = [];

  before(async () => {
    if (!skip) desktop = await new Desktop().start();
  });
  after(async () => {
    if (desktop) await desktop.stop();
  });
  beforeEach(async () => {
    user = new User();
    bus = await new DesktopBus({ watcher: true, portal: "answer" }).start();
  });
  afterEach(async () => {
    for (const app of apps.splice(0)) await app.stop("SIGKILL");
    await bus.stop();
    user.remove();
  });

  async function launch() {
    const app = await new App(desktop, user, { env: { ...desktop.session(), ...bus.env(), WC_DEBUG: "" }, devtools: true }).start();
    apps.push(app);
    await waitForPageFit(app);
    await waitFor("the widget window", () => app.visible(WIDGET), 20000);
    return app;
  }

  // The card inside the work area, as a user sees it: mutter keeps a whole window on screen, so
  // the card may sit a margin further in than asked.
  function assertCardInside(g, what) {
    const [x, y, width, height] = desktop.workArea() || [0, 0, 1600, 1000];
    const c = card(g);
    assert.ok(c.x >= x && c.y >= y && c.x + c.width <= x + width && c.y + c.height <= y + height, `${what}: card ${JSON.stringify(c)} in ${[x, y, width, height]}`);
  }

  test("first start: the widget in the top-right corner, window.json equal to its real place, and again there after a restart", { skip }, async () => {
    let app = await launch();
    const first = await settledAndSaved(app, user);
    shot(desktop, `${name}-first-start`);
    assertCardInside(first, "first start");
    assert.ok(first.x + first.width >= 1600 - 60 && first.y <= 40, `top-right: ${JSON.stringify(first)}`);
    await app.stop();

    app = await launch();
    const again = await settledAndSaved(app, user);
    assert.deepEqual([again.x, again.y], [first.x, first.y]);
  });

  test("a saved place is restored, and a detached stopwatch opens beside the card without the focus and stays shown while another program has it", { skip: skip || open.stopwatch }, async () => {
    writeDetachedStopwatch(user);
    fs.mkdirSync(user.dataFolder, { recursive: true });
    fs.writeFileSync(`${user.dataFolder}/window.json`, JSON.stringify({ px: 500, py: 300, always_on_top: false, pocket_px: null, pocket_py: null }));
    const app = await launch();
    const widget = await settledAndSaved(app, user);
    assert.deepEqual([widget.x, widget.y], [500, 300]);
    await waitFor("the stopwatch window", () => app.visible(STOPWATCH), 15000);
    const pocket = await settledAndSaved(app, user, ["pocket_px", "pocket_py"], STOPWATCH);
    assert.ok(!overlap(card(widget), card(pocket)), `widget ${JSON.stringify(widget)}, stopwatch ${JSON.stringify(pocket)}`);
    assert.notEqual(activeWindow(desktop), Number(app.windowId(STOPWATCH)), "the stopwatch took the focus");
    shot(desktop, `${name}-beside`);

    // KWin hides a program's utility windows while another program is the active one.
    const other = spawn("xmessage", ["-geometry", "+100+700", "another program"], { env: desktop.env(), stdio: "ignore" });
    try {
      const id = await waitFor("the other program's window", () => desktop.x(["xdotool", "search", "--onlyvisible", "--name", "^xmessage$"]).trim().split("\n")[0], 10000);
      desktop.x(["xdotool", "windowactivate", id]);
      await waitFor("the other program active", () => activeWindow(desktop) === Number(id), 5000);
      await sleep(1000);
      assert.ok(app.visible(WIDGET) && app.visible(STOPWATCH), "the widget or the stopwatch hidden while another program is active");
    } finally {
      other.kill("SIGKILL");
    }
  });

  test("the portal's hot key and the tray's menu show and hide the widget", { skip }, async () => {
    const app = await launch();
    await waitFor("the shortcut bound", () => bus.events("bind").length, 15000);
    bus.activate("toggle");
    await waitFor("hidden by the portal's shortcut", () => !app.visible(WIDGET), 15000);
    bus.activate("toggle");
    await waitFor("shown by the portal's shortcut", () => app.visible(WIDGET), 15000);

    await waitFor("the tray item registered", () => bus.events("item").length, 15000);
    bus.ask("click", "Show / hide widget");
    await waitFor("hidden from the tray", () => !app.visible(WIDGET), 15000);
    bus.ask("click", "Show / hide widget");
    await waitFor("shown from the tray", () => app.visible(WIDGET), 15000);
    assert.doesNotMatch(app.output, /shortcut portal/, log(user));
  });

  test("on Qt's own Wayland platform without a layer shell, which cannot tell a window's place, window.json keeps the saved one", { skip: skip || (layerShell && "the compositor offers the layer shell") }, async () => {
    // The card 10 px below the top: a settle that trusted a place read back would snap it to 8.
    const text = JSON.stringify({ px: 500, py: -12, always_on_top: false, pocket_px: 40, pocket_py: 60 });
    fs.mkdirSync(user.dataFolder, { recursive: true });
    fs.writeFileSync(`${user.dataFolder}/window.json`, text);
    const app = await new App(desktop, user, {
      env: { ...desktop.session(), QT_QPA_PLATFORM: "wayland", ...bus.env(), WC_DEBUG: "" },
    }).start();
    apps.push(app);
    await waitForPageFit(app);
    // Given the time a place request takes to be given up on and a move to settle, and more.
    await sleep(2500);
    assert.equal(fs.readFileSync(`${user.dataFolder}/window.json`, "utf8"), text);
    assert.match(log(user), /^place of main left to the desktop$/m);
    assert.doesNotMatch(log(user), /^snap /m);
    assert.ok(app.running(), app.output);
  });

  // What a user sees there is tested on sway (layer_shell.test.js), where screenshots can be taken.
  test("on Qt's own Wayland platform, chosen by the user, with the compositor's layer shell, the program places the widget and saves its place", { skip: skip || (!layerShell && "the compositor offers no layer shell") }, async () => {
    // The card 10 px below the top: the settle snaps it to 8 and saves that.
    fs.mkdirSync(user.dataFolder, { recursive: true });
    fs.writeFileSync(`${user.dataFolder}/window.json`, JSON.stringify({ px: 500, py: -12, always_on_top: false, pocket_px: 40, pocket_py: 60 }));
    const app = await new App(desktop, user, {
      env: { ...desktop.session(), QT_QPA_PLATFORM: "wayland", ...bus.env(), WC_DEBUG: "" },
    }).start();
    apps.push(app);
    await waitForPageFit(app);
    await waitFor("the snapped place saved", () => /"py": -14,/.test(fs.readFileSync(`${user.dataFolder}/window.json`, "utf8")), 10000)
      .catch(() => assert.fail(`${fs.readFileSync(`${user.dataFolder}/window.json`, "utf8")}\n${log(user)}`));
    assert.deepEqual(JSON.parse(fs.readFileSync(`${user.dataFolder}/window.json`, "utf8")),
                     { px: 500, py: -14, always_on_top: false, pocket_px: 40, pocket_py: 60 });
    assert.doesNotMatch(log(user), /left to the desktop/);
    assert.ok(!app.visible(WIDGET), "the widget is an XWayland window");
    assert.ok(app.running(), app.output);
  });
});
