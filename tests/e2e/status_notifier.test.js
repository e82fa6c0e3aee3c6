// The tray as most current panels host it: a status-notifier item on the session bus, its menu
// exported over dbusmenu. A stand-in watcher and host on a private bus read it as a panel does.
"use strict";
const { test, beforeEach, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { useSession, waitFor, waitForPageFit, ROOT, BUNDLE_ID } = require("./harness");
const { DesktopBus } = require("./desktop_bus");

const WIDGET = "Harvella World Clock";
const SYMBOLIC = `${BUNDLE_ID}-symbolic`;

// No XEmbed tray on this desktop: the status-notifier item is the only icon there can be.
const session = useSession({ tray: false });
let bus;
beforeEach(async () => {
  bus = await new DesktopBus({ watcher: true }).start();
});
afterEach(async () => {
  await bus.stop();
});

// The symbolic icon where the package puts it, for this user only.
function installSymbolicIcon(user) {
  const folder = path.join(user.home, ".local", "share", "icons", "hicolor", "symbolic", "apps");
  fs.mkdirSync(folder, { recursive: true });
  fs.copyFileSync(path.join(ROOT, "packaging", `${SYMBOLIC}.svg`), path.join(folder, `${SYMBOLIC}.svg`));
}

async function startWithItem() {
  const app = await session.launch({ env: { ...bus.env(), WC_DEBUG: "" } });
  await waitForPageFit(app);
  await waitFor("the widget window", () => app.visible(WIDGET));
  await waitFor("the item registered with the watcher", () => bus.events("item").length > 0, 10000);
  return app;
}

test("the item names the symbolic icon, carries the pixel mark, the tool tip and the nine entries, and toggles the widget", async () => {
  installSymbolicIcon(session.user);
  const app = await startWithItem();
  const item = bus.ask("item");
  assert.equal(item.IconName, SYMBOLIC);
  // Panels that take only pixels get the mark on its plate, at the sizes panels use.
  for (const size of [16, 22, 24, 32]) assert.ok(item.IconPixmapSizes.some(([w, h]) => w === size && h === size), `${size}px: ${JSON.stringify(item.IconPixmapSizes)}`);
  assert.deepEqual(item.ToolTip, { icon: "", title: WIDGET, description: "" });
  // Panels that list items by title show this one.
  assert.equal(item.Title, WIDGET);
  assert.deepEqual(
    item.entries.map((entry) => (entry.type === "separator" ? "-" : entry.label)),
    [
      "Show / hide widget",
      "Add a city\u2026",
      "Settings\u2026",
      "Add / dock stopwatch",
      "-",
      "Reset position",
      "-",
      "Free meeting planner \u2014 harvella.com",
      "Quit Harvella World Clock",
    ],
  );
  // Every entry enabled and without a shortcut.
  for (const entry of item.entries) {
    assert.notEqual(entry.enabled, false, entry.label);
    assert.equal(entry.shortcut, undefined, entry.label);
  }

  bus.ask("click", "Show / hide widget");
  await waitFor("the widget hidden from the panel's menu", () => !app.visible(WIDGET), 15000);
  bus.ask("click", "Show / hide widget");
  await waitFor("the widget shown from the panel's menu", () => app.visible(WIDGET), 15000);

  bus.ask("click", "Quit Harvella World Clock");
  assert.deepEqual(await app.exited, { code: 0, signal: null });
});

test("where the icon theme lacks the symbolic icon, the item names none and panels draw its pixels", async () => {
  await startWithItem();
  const item = bus.ask("item");
  assert.equal(item.IconName, "");
  assert.ok(item.IconPixmapSizes.length > 0);
});

// The program's shown popups (override-redirect windows, which the window manager leaves
// alone): the menu, when it is open.
function popups(app) {
  const ids = session.desktop.x(["xdotool", "search", "--all", "--onlyvisible", "--pid", String(app.process.pid), "--name", ""]).split("\n").filter(Boolean);
  return ids.map((id) => session.desktop.x(["xwininfo", "-id", id])).filter((info) => /Override Redirect State: yes/.test(info)).map((info) => {
    const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
    return { x: num("Absolute upper-left X"), y: num("Absolute upper-left Y"), width: num("Width"), height: num("Height"), viewable: /IsViewable/.test(info) };
  }).filter((g) => g.viewable);
}

test("Activate and ContextMenu open the menu at the panel's position, each time where it says", async () => {
  const app = await session.launch({ env: { ...bus.env(), WC_DEBUG: "" } });
  await waitForPageFit(app);
  await waitFor("the item registered", () => bus.events("item").length > 0, 10000);
  // The pointer far from where the panel will say it was clicked.
  session.desktop.x(["xdotool", "mousemove", "960", "540"]);

  const presses = [["Activate", 1700, 20], ["ContextMenu", 300, 40], ["Activate", 40, 60], ["ContextMenu", 1500, 30]];
  for (const [method, x, y] of presses) {
    bus.ask("press", method, String(x), String(y));
    const [menu] = await waitFor(`the menu from ${method} ${x},${y}`, () => popups(app).length && popups(app), 10000);
    // Qt keeps a menu on the screen: near the right edge it ends at the edge.
    const left = Math.min(x, 1920 - menu.width);
    assert.deepEqual([menu.x, menu.y], [left, y], `${method} ${x},${y}: ${JSON.stringify(menu)}`);
    session.desktop.x(["xdotool", "key", "Escape"]);
    await waitFor("the menu closed", () => popups(app).length === 0, 10000);
  }
  assert.ok(app.running(), app.output);
  // The lines switched on to learn the position are not printed.
  assert.doesNotMatch(app.output, /qt\.qpa\.tray/);
});
