// The program's icon as docked in an XEmbed tray host's panel at the bottom of the screen.
"use strict";

// Its place on screen, or null while it is not docked.
function dockedIcon(desktop, app) {
  // Embedded in the tray host's panel, the icon does not count as visible to xdotool.
  const ids = desktop.x(["xdotool", "search", "--all", "--pid", String(app.process.pid), "--name", ""]).split("\n").filter(Boolean);
  for (const id of ids) {
    const info = desktop.x(["xwininfo", "-id", id]);
    if (!/Map State: IsViewable/.test(info)) continue;
    const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
    if (num("Width") <= 32 && num("Height") <= 32 && num("Absolute upper-left Y") > desktop.options.height - 80)
      return { x: num("Absolute upper-left X"), y: num("Absolute upper-left Y"), width: num("Width"), height: num("Height") };
  }
  return null;
}

module.exports = { dockedIcon };
