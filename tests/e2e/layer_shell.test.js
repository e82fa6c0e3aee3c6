// sway headless (wlroots), with the program on Qt's own Wayland platform: the windows are layer
// surfaces that the program places itself. What a user sees is read from screenshots (grim):
// the compositor tells no client where another's layer surfaces are.
"use strict";
const { describe, test, before, after, beforeEach, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const { spawn, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { App, User, BINARY, waitFor, waitForPageFit, sleep } = require("./harness");
const { DesktopBus } = require("./desktop_bus");
const { SwayWayland } = require("./wayland_desktops");
const { log, overlap, writeDetachedStopwatch } = require("./window_checks");

const WIDTH = 1600;
const HEIGHT = 1000;
const MARGIN = 22;
const BACKGROUND = [255, 0, 255]; // the output's colour, which no card pixel has

function missing() {
  const why = SwayWayland.missing();
  if (why) return why;
  // A build without Qt's private headers or the Wayland client has no layer shell.
  return fs.readFileSync(BINARY).includes("zwlr_layer_shell_v1") ? null : "the program was built without the layer shell";
}

function installedWestonTerminal() {
  return spawnSync("sh", ["-c", "command -v weston-terminal"]).status === 0;
}

function isBackground(pixel) {
  return pixel.every((value, i) => Math.abs(value - BACKGROUND[i]) <= 2);
}

// A card pixel, not the background and not its shadow over the background.
function isCard(pixel) {
  return pixel[1] > 40 || Math.abs(pixel[0] - pixel[2]) > 60 || pixel[0] + pixel[2] < 200;
}

// A card pixel over the terminal's black, which the card's shadow leaves black.
function isCardOverBlack(pixel) {
  return pixel.some((value) => value > 8);
}

// Where the card's edges are on screen, looked for around where they should be: the first card
// pixel from outside in on the lines through the card's middle; nothing where none is found. An
// edge further off shows as the end of the search, which is off too.
function cardOnScreen(shot, expected, isCardPixel = isCard) {
  const midY = Math.max(0, Math.round(expected.y + expected.height / 2));
  const midX = Math.round(expected.x + expected.width / 2);
  const scan = (from, to, at) => {
    const step = from < to ? 1 : -1;
    for (let v = from; v !== to; v += step) if (at(v) && isCardPixel(at(v))) return v;
    return null;
  };
  const inX = (y) => (x) => (x >= 0 && x < shot.width ? shot.pixel(x, y) : null);
  const inY = (x) => (y) => (y >= 0 && y < shot.height ? shot.pixel(x, y) : null);
  // Less than the 8 px between two cards put beside each other.
  const reach = 6;
  const left = scan(expected.x - reach, expected.x + reach, inX(midY));
  const right = scan(expected.x + expected.width + reach, expected.x + expected.width - reach, inX(midY));
  const top = scan(expected.y - reach, expected.y + reach, inY(midX));
  const bottom = scan(expected.y + expected.height + reach, expected.y + expected.height - reach, inY(midX));
  return { x: left, y: top, right: right === null ? null : right + 1, bottom: bottom === null ? null : bottom + 1 };
}

// A menu whose top-left corner is at `at`: it is light, on the dark card and the magenta
// background alike; most of a strip just inside its corner is.
function menuAt(shot, at) {
  let light = 0;
  for (let x = at.x + 4; x < at.x + 104; x++) if (shot.pixel(x, at.y + 6).every((v) => v > 200)) light++;
  return light > 60;
}

function saved(user) {
  try {
    return JSON.parse(fs.readFileSync(path.join(user.dataFolder, "window.json"), "utf8"));
  } catch {
    return null;
  }
}

// swaybar along the top, which keeps that edge from the workspace.
const TOP_BAR = "bar {\n  position top\n}\n";

// The bar's bottom edge in the output's pixels: the first row of the background below it.
async function barBottom(desktop, x) {
  await waitFor("swaybar drawn", () => !isBackground(desktop.screenshot().pixel(x, 1)), 10000);
  const shot = desktop.screenshot();
  for (let y = 0; y < shot.height; y++) if (isBackground(shot.pixel(x, y))) return y;
  assert.fail("no background below the bar");
}

// At scale 2 the places in window.json are the output's pixels, twice the logical ones. With
// two outputs side by side, only what concerns both runs; with swaybar at the top, only what
// concerns the work area it leaves.
for (const [scale, outputs, bar] of [[1, 1, false], [2, 1, false], [1, 2, false], [1, 1, true], [2, 1, true]]) describe(`sway (layer shell) at scale ${scale}, ${outputs} output(s)${bar ? ", swaybar at the top" : ""}`, () => {
  const margin = MARGIN * scale;
  const width = WIDTH * scale;
  const height = HEIGHT * scale;
  const noBar = bar ? "run without swaybar only" : false;
  const withBar = bar ? false : "run with swaybar only";
  const atScaleOne = (scale === 1 && outputs === 1 ? false : "run at scale 1 on one output only") || noBar;
  const oneOutput = outputs === 1 ? false : "run on one output only";
  const twoOutputs = outputs === 2 ? false : "run on two outputs only";
  const skip = missing() || false;
  let desktop;
  let user;
  // The top of the work area: the bar's bottom edge.
  let top = 0;
  const apps = [];

  before(async () => {
    if (skip) return;
    desktop = await new SwayWayland({ width, height, scale, outputs, config: bar ? TOP_BAR : "" }).start();
    if (bar) top = await barBottom(desktop, Math.round(width / 2));
  });
  after(async () => {
    if (desktop) await desktop.stop();
  });
  beforeEach(() => {
    user = new User();
  });
  afterEach(async () => {
    for (const app of apps.splice(0)) await app.stop("SIGKILL");
    user.remove();
  });

  async function launch() {
    // A restart's page fit is waited for, not the last run's, whose window size is another.
    fs.rmSync(path.join(user.tmp, "world-clock-debug.log"), { force: true });
    const app = await new App(desktop, user, { env: { ...desktop.session(), WC_DEBUG: "" }, devtools: true }).start();
    apps.push(app);
    await waitForPageFit(app);
    return app;
  }

  // The desktop's environment for a program of its own, with `extra`.
  function desktopEnv(extra = {}) {
    return Object.fromEntries(Object.entries(desktop.env(extra)).filter(([, value]) => value !== undefined));
  }

  // A window's size in physical pixels (scale 1 here), from its page.
  async function windowSize(app, document) {
    const page = await app.page(document);
    const size = await page.evaluate("({ width: Math.round(innerWidth * devicePixelRatio), height: Math.round(innerHeight * devicePixelRatio) })");
    await page.close();
    return size;
  }

  const WIDGET = { x: "px", y: "py", document: "index.html" };
  const STOPWATCH = { x: "pocket_px", y: "pocket_py", document: "pocket.html" };

  // Waits until window.json has held the same place of a window for a while (every move is
  // settled and saved 350 ms after it), and answers it with the window's size.
  async function settledPlace(app, window = WIDGET) {
    let last = null;
    let since = 0;
    await waitFor(`the place of ${window.document} settled in window.json`, () => {
      const s = saved(user);
      const now = s && Number.isInteger(s[window.x]) && Number.isInteger(s[window.y]) ? `${s[window.x]},${s[window.y]}` : null;
      if (now !== last) [last, since] = [now, Date.now()];
      return now && Date.now() - since > 1200;
    }, 20000).catch(() => assert.fail(`window.json: ${JSON.stringify(saved(user))}\n${log(user)}\n${app.output}`));
    const s = saved(user);
    return { x: s[window.x], y: s[window.y], ...(await windowSize(app, window.document)) };
  }

  // Presses on the card's head, a place that moves the window, and moves the pointer by
  // (dx, dy) in ten steps before it lets go.
  async function drag(app, window, from, dx, dy) {
    const page = await app.page(window.document);
    const grip = await page.evaluate(`(() => { const r = document.querySelector(".pocket-head, .head h1, .head .title, .head").getBoundingClientRect(); return { x: Math.round((r.left + 12) * devicePixelRatio), y: Math.round((r.top + r.height / 2) * devicePixelRatio) }; })()`);
    await page.close();
    const at = { x: from.x + grip.x, y: from.y + grip.y };
    await desktop.point(`move ${at.x} ${at.y}`);
    await desktop.point("press 272");
    await sleep(300); // the page asks for the move when it sees the press
    for (let step = 1; step <= 10; step++)
      await desktop.point(`move ${Math.round(at.x + (dx * step) / 10)} ${Math.round(at.y + (dy * step) / 10)}`);
    await desktop.point("release 272");
  }

  // The card where window.json says the window is, as the screen shows it.
  async function assertCardShownAt(place, what, isCardPixel = isCard) {
    const expected = { x: place.x + margin, y: place.y + margin, width: place.width - 2 * margin, height: place.height - 2 * margin };
    let found = null;
    // The compositor shows a new place with its next frame.
    await waitFor(`the card at ${JSON.stringify(expected)} (${what})`, () => {
      found = cardOnScreen(desktop.screenshot(), expected, isCardPixel);
      return [found.x - expected.x, found.y - expected.y, found.right - expected.x - expected.width, found.bottom - expected.y - expected.height]
        .every((d) => Number.isFinite(d) && Math.abs(d) <= 1);
    }, 10000).catch(() => {
      if (process.env.WC_SHOTS) desktop.screenshot(path.join(process.env.WC_SHOTS, `sway-${what.replace(/\W+/g, "-")}.png`));
      assert.fail(`${what}: card expected at ${JSON.stringify(expected)}, seen at ${JSON.stringify(found)}\n${log(user)}`);
    });
  }

  test("first start: the card in the top-right corner of the work area, window.json holding its real place, and there again after a restart", { skip: skip || oneOutput }, async () => {
    let app = await launch();
    const first = await settledPlace(app);
    // The default place: the card 8 px from the top and right edges, below the bar.
    assert.deepEqual([first.x + first.width - margin, first.y + margin], [width - 8 * scale, top + 8 * scale], log(user));
    await assertCardShownAt(first, "first start");
    if (process.env.WC_SHOTS) desktop.screenshot(path.join(process.env.WC_SHOTS, `sway-first-start-scale-${scale}${bar ? "-bar" : ""}.png`));
    assert.match(log(user), /^snap /m, "the place was settled, not left to the desktop");
    await app.stop();

    app = await launch();
    const again = await settledPlace(app);
    assert.deepEqual([again.x, again.y], [first.x, first.y]);
    await assertCardShownAt(again, "after a restart");
  });

  test("a saved place near the bottom-left corner is restored there as the card takes its size", { skip: skip || atScaleOne }, async () => {
    fs.mkdirSync(user.dataFolder, { recursive: true });
    fs.writeFileSync(path.join(user.dataFolder, "window.json"), JSON.stringify({ px: 140, py: 420, always_on_top: true, pocket_px: null, pocket_py: null }));
    const app = await launch();
    const place = await settledPlace(app);
    assert.deepEqual([place.x, place.y], [140, 420]);
    await assertCardShownAt(place, "saved bottom-left");
  });

  test("a drag moves the card with the pointer, a release near an edge snaps it, and each place is saved", { skip: skip || oneOutput || noBar }, async () => {
    const app = await launch();
    const start = await settledPlace(app);
    await assertCardShownAt(start, "before the drag");
    await drag(app, WIDGET, start, -500, 300);
    const moved = await settledPlace(app);
    assert.deepEqual([moved.x, moved.y], [start.x - 500, start.y + 300], log(user));
    await assertCardShownAt(moved, "after a drag");

    // Released with the card 14 px from the left edge: it snaps to 8.
    await drag(app, WIDGET, moved, 14 * scale - (moved.x + margin), 0);
    const snapped = await settledPlace(app);
    assert.deepEqual([snapped.x + margin, snapped.y], [8 * scale, moved.y], log(user));
    await assertCardShownAt(snapped, "snapped to the left edge");
  });

  test("released near the top or over the bar, the card snaps below swaybar", { skip: skip || withBar }, async () => {
    const app = await launch();
    let place = await settledPlace(app);
    // Each release is settled on its own; repeated, so that one that happens to win a race is not taken for all.
    for (const round of [1, 2]) {
      for (const [what, cardTop] of [["14 px below the bar", top + 14 * scale], ["10 px over the bar", top - 10 * scale]]) {
        await drag(app, WIDGET, place, -300, 300);
        const away = await settledPlace(app);
        assert.deepEqual([away.x, away.y], [place.x - 300, place.y + 300], log(user));
        await drag(app, WIDGET, away, 300, cardTop - (away.y + margin));
        place = await settledPlace(app);
        assert.deepEqual([place.x, place.y + margin], [away.x + 300, top + 8 * scale], `${what}, round ${round}\n${log(user)}`);
        await assertCardShownAt(place, `snapped below the bar from ${what}, round ${round}`);
      }
    }

    // With the bar gone the top edge is the output's, from the next release on.
    desktop.command("bar mode invisible");
    try {
      await waitFor("swaybar hidden", () => isBackground(desktop.screenshot().pixel(Math.round(width / 2), 1)), 10000);
      await drag(app, WIDGET, place, -300, 14 * scale - (place.y + margin));
      const snapped = await settledPlace(app);
      assert.deepEqual([snapped.x, snapped.y + margin], [place.x - 300, 8 * scale], log(user));
      await assertCardShownAt(snapped, "snapped to the top with the bar hidden");
    } finally {
      desktop.command("bar mode dock");
    }
  });

  test("dragged onto the other output, the card is drawn there, where window.json says, also after a restart", { skip: skip || twoOutputs }, async () => {
    let app = await launch();
    const start = await settledPlace(app);
    await assertCardShownAt(start, "on the first output");
    // Its left edge 400 px into the second output, then let go.
    await drag(app, WIDGET, start, width + 400 - (start.x + margin), 300);
    const moved = await settledPlace(app);
    assert.deepEqual([moved.x + margin, moved.y], [width + 400, start.y + 300], log(user));
    await assertCardShownAt(moved, "on the second output");
    await app.stop();

    app = await launch();
    const again = await settledPlace(app);
    assert.deepEqual([again.x, again.y], [moved.x, moved.y]);
    await assertCardShownAt(again, "on the second output after a restart");
  });

  test("a detached stopwatch opens beside the card, moves by its head, and is there again after a restart", { skip: skip || atScaleOne }, async () => {
    writeDetachedStopwatch(user);
    let app = await launch();
    const widget = await settledPlace(app);
    const pocket = await settledPlace(app, STOPWATCH);
    const cardOf = (place) => ({ x: place.x + margin, y: place.y + margin, width: place.width - 2 * margin, height: place.height - 2 * margin });
    assert.ok(!overlap(cardOf(widget), cardOf(pocket)), `widget ${JSON.stringify(widget)}, stopwatch ${JSON.stringify(pocket)}`);
    await assertCardShownAt(widget, "the widget beside the stopwatch");
    await assertCardShownAt(pocket, "the stopwatch beside the widget");

    await drag(app, STOPWATCH, pocket, -200, 400);
    const moved = await settledPlace(app, STOPWATCH);
    assert.deepEqual([moved.x, moved.y], [pocket.x - 200, pocket.y + 400], log(user));
    await assertCardShownAt(moved, "the stopwatch after a drag");
    assert.deepEqual([saved(user).px, saved(user).py], [widget.x, widget.y], "the widget stays");
    await app.stop();

    app = await launch();
    const again = await settledPlace(app, STOPWATCH);
    assert.deepEqual([again.x, again.y], [moved.x, moved.y]);
    await assertCardShownAt(again, "the stopwatch after a restart");
  });

  test("where no tray is, a right click opens the card's menu at the pointer; its first item hides the widget, --toggle shows it again", { skip: skip || oneOutput || noBar }, async () => {
    const app = await launch();
    const place = await settledPlace(app);
    await assertCardShownAt(place, "before the menu");
    const at = { x: place.x + margin + 40 * scale, y: place.y + margin + 150 * scale };
    await desktop.click(at.x, at.y, 273);
    await waitFor("the menu at the pointer", () => menuAt(desktop.screenshot(), at), 10000).catch(() => {
      if (process.env.WC_SHOTS) desktop.screenshot(path.join(process.env.WC_SHOTS, "sway-menu.png"));
      assert.fail(`no menu at ${at.x},${at.y}\n${app.output}`);
    });
    await desktop.click(at.x + 40 * scale, at.y + 12 * scale);
    const centre = { x: place.x + Math.round(place.width / 2), y: place.y + Math.round(place.height / 2) };
    await waitFor("the widget hidden by the menu's first item", () => isBackground(desktop.screenshot().pixel(centre.x, centre.y)), 10000);
    // The menu and the card went from under the pointer: the compositor takes the next move.
    await desktop.point(`move ${centre.x} ${centre.y}`);

    // Shown again: Qt gives the window a new surface, which must become a layer surface again.
    const again = spawn(BINARY, ["--toggle"], { env: desktopEnv(user.env(desktop.session())), stdio: "ignore" });
    assert.equal(await new Promise((resolve) => again.on("exit", resolve)), 0);
    await assertCardShownAt(place, "shown again");
    assert.ok(app.running(), app.output);
  });

  test("the tray's menu opens where the panel says it was clicked", { skip: skip || atScaleOne }, async () => {
    const bus = await new DesktopBus({ watcher: true }).start();
    try {
      const app = await new App(desktop, user, { env: { ...desktop.session(), ...bus.env(), WC_DEBUG: "" }, devtools: true }).start();
      apps.push(app);
      await waitForPageFit(app);
      await waitFor("the item registered", () => bus.events("item").length > 0, 10000);
      await settledPlace(app);
      // Left of the card and on it: the menu's top-left corner at the click.
      for (const [method, x, y] of [["ContextMenu", 300, 40], ["Activate", 1300, 300]]) {
        bus.ask("press", method, String(x), String(y));
        await waitFor(`the menu at ${x},${y} (${method})`, () => menuAt(desktop.screenshot(), { x, y }), 10000).catch(() => {
          if (process.env.WC_SHOTS) desktop.screenshot(path.join(process.env.WC_SHOTS, `sway-tray-${method}.png`));
          assert.fail(`no menu at ${x},${y}\n${log(user)}`);
        });
        // A click beside it closes it.
        await desktop.click(x - 100 > 0 ? x - 100 : x + 400, y + 300);
        await waitFor("the menu closed", () => !menuAt(desktop.screenshot(), { x, y }), 10000);
      }

      // With the widget hidden, the menu has no card to open from, and still opens: its first
      // item brings the widget back.
      const place = await settledPlace(app);
      const centre = { x: place.x + Math.round(place.width / 2), y: place.y + Math.round(place.height / 2) };
      for (const hides of [true, false]) {
        bus.ask("press", "ContextMenu", "300", "40");
        await waitFor(`the menu at 300,40 (widget ${hides ? "shown" : "hidden"})`, () => menuAt(desktop.screenshot(), { x: 300, y: 40 }), 10000);
        await desktop.click(340, 52);
        await waitFor(`the widget ${hides ? "hidden" : "shown"} by the menu`, () => isBackground(desktop.screenshot().pixel(centre.x, centre.y)) === hides, 10000);
        await waitFor("the menu closed", () => !menuAt(desktop.screenshot(), { x: 300, y: 40 }), 10000);
      }
      await assertCardShownAt(place, "shown from the tray's menu");
      assert.ok(app.running(), app.output);
    } finally {
      await bus.stop();
    }
  });

  test("always on top keeps the card above a normal window; turned off, the window covers it", { skip: skip || atScaleOne || (!installedWestonTerminal() && "weston-terminal is not installed (tools/setup.sh --for-tests)") }, async () => {
    fs.mkdirSync(user.dataFolder, { recursive: true });
    fs.writeFileSync(path.join(user.dataFolder, "window.json"), JSON.stringify({ px: 900, py: 200, always_on_top: true, pocket_px: null, pocket_py: null }));
    const app = await launch();
    const place = await settledPlace(app);
    await assertCardShownAt(place, "before the normal window");

    // sway tiles a normal window over the whole output.
    const terminal = spawn("weston-terminal", [], { env: desktopEnv(), stdio: "ignore" });
    try {
      const blank = { x: 200, y: 900 };
      await waitFor("the normal window shown", () => !isBackground(desktop.screenshot().pixel(blank.x, blank.y)), 15000);
      await sleep(500);
      await assertCardShownAt(place, "above the normal window", isCardOverBlack);

      const page = await app.page("index.html");
      assert.equal(await page.evaluate(`window.__desk_shell.invoke("set_os", { alwaysOnTop: false })`), null);
      await page.close();
      const centre = { x: place.x + Math.round(place.width / 2), y: place.y + Math.round(place.height / 2) };
      await waitFor("the card under the normal window", () => {
        const shot = desktop.screenshot();
        return String(shot.pixel(centre.x, centre.y)) === String(shot.pixel(blank.x, blank.y));
      }, 10000);
      assert.equal(saved(user).always_on_top, false);
    } finally {
      terminal.kill("SIGKILL");
    }
  });
});
