/* "Always on top" switched from the window manager's own menu: the shell says so, and the
   settings panel shows the switch as it now is. */
"use strict";

function followOsChange(change) {
  if (!change || typeof change.alwaysOnTop !== "boolean" || OS.alwaysOnTop === change.alwaysOnTop) return false;
  OS.alwaysOnTop = change.alwaysOnTop;
  if (panel === "settings") renderSettings();
  return true;
}

desk.on("os:changed", followOsChange);
