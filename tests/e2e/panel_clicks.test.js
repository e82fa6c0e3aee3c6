// Panels that draw no menu of their own (swaybar; waybar on a left click) call the item's
// Activate or ContextMenu with the click's screen position: the menu opens there, wherever the
// pointer was last seen by the program.
"use strict";
const { test, beforeEach, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const { useSession, waitFor, waitForPageFit } = require("./harness");
const { DesktopBus } = require("./desktop_bus");

const session = useSession({ tray: false });
let bus;
beforeEach(async () => {
  bus = await new DesktopBus({ watcher: true }).start();
});
afterEach(async () => {
  await bus.stop();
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
