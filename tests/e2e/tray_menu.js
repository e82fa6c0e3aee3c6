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

// Clicks at x, y and answers the menu window that maps. On a loaded machine a click right after
// the last menu closed is now and then not taken (seen once in twenty runs): as a person
// would, the test clicks again, up to three times.
async function menuFrom(desktop, app, x, y, button = 1) {
  const before = mappedWindows(desktop, app);
  for (let attempt = 1; ; attempt++) {
    desktop.x(["xdotool", "mousemove", String(Math.round(x)), String(Math.round(y)), "click", String(button)]);
    try {
      return await waitFor("the menu", () => mappedWindows(desktop, app).find((id) => !before.includes(id)), 4000);
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

// Picks the n-th item of an open menu by keyboard (separators do not count).
async function pick(desktop, app, menu, n) {
  desktop.x(["xdotool", "key", "--delay", "60", ...Array(n).fill("Down"), "Return"]);
  await waitFor("the menu to close", () => !mappedWindows(desktop, app).includes(menu), 5000);
}

// Opens the menu from the icon and picks its n-th item.
async function pickFromTray(desktop, app, n, button = 1) {
  const icon = await waitFor("the tray icon", () => trayIcon(desktop, app), 10000);
  await pick(desktop, app, await menuFrom(desktop, app, icon.x, icon.y, button), n);
}

const TRAY_ITEMS = { showHide: 1, addOrDockStopwatch: 4, resetPosition: 5 };

module.exports = { trayIcon, mappedWindows, menuFrom, pick, pickFromTray, TRAY_ITEMS };
