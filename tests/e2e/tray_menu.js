// The program's tray icon in the tray host's panel and its menu, picked by keyboard.
"use strict";
const { waitFor } = require("./harness");

// The program's small window docked in the tray host's panel, if any.
function trayIcon(desktop, app) {
  // Embedded in the tray host's panel, the icon does not count as visible to xdotool.
  for (const id of app.windowIds()) {
    const info = desktop.x(["xwininfo", "-id", id]);
    if (!/Map State: IsViewable/.test(info)) continue;
    const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
    if (num("Width") <= 32 && num("Height") <= 32 && num("Absolute upper-left Y") > 1000)
      return { x: num("Absolute upper-left X") + num("Width") / 2, y: num("Absolute upper-left Y") + num("Height") / 2 };
  }
  return null;
}

function mappedWindows(desktop, app) {
  return desktop.x(["xdotool", "search", "--all", "--onlyvisible", "--pid", String(app.process.pid), "--name", ""]).split("\n").filter(Boolean);
}

// Opens the menu from the icon and picks its n-th item (separators do not count).
async function pickFromTray(desktop, app, n) {
  const icon = await waitFor("the tray icon", () => trayIcon(desktop, app), 10000);
  const before = mappedWindows(desktop, app);
  desktop.x(["xdotool", "mousemove", String(Math.round(icon.x)), String(Math.round(icon.y)), "click", "1"]);
  const menu = await waitFor("the menu", () => mappedWindows(desktop, app).find((id) => !before.includes(id)), 5000);
  desktop.x(["xdotool", "key", "--delay", "60", ...Array(n).fill("Down"), "Return"]);
  await waitFor("the menu to close", () => !mappedWindows(desktop, app).includes(menu), 5000);
}

const TRAY_ITEMS = { showHide: 1, addOrDockStopwatch: 4, resetPosition: 5 };

module.exports = { trayIcon, pickFromTray, TRAY_ITEMS };
