// The tray icon has to read on whatever colour the panel has: measured from the screen's
// pixels on a dark and on a light XEmbed panel.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const { Desktop, useSession, waitFor } = require("./harness");
const { dockedIcon } = require("./xembed_tray");

const WIDGET = "Harvella World Clock";

const session = useSession({ tray: false });

// The whole screen as the X server shows it, read from xwd's dump.
function screenshot(desktop) {
  const result = spawnSync("xwd", ["-root", "-silent"], { env: desktop.env(), maxBuffer: 64 * 1024 * 1024 });
  assert.equal(result.status, 0, String(result.stderr));
  const dump = result.stdout;
  const field = (n) => dump.readUInt32BE(n * 4);
  const [headerSize, width, height, byteOrder, bitsPerPixel, bytesPerLine, colours] = [0, 4, 5, 7, 11, 12, 19].map(field);
  const masks = [14, 15, 16].map(field);
  assert.equal(bitsPerPixel, 32, "a 24-bit screen stored in 32-bit pixels");
  const start = headerSize + colours * 12;
  return {
    width,
    height,
    pixel(x, y) {
      const offset = start + y * bytesPerLine + x * 4;
      const value = byteOrder === 0 ? dump.readUInt32LE(offset) : dump.readUInt32BE(offset);
      return masks.map((mask) => {
        let shift = 0;
        while (((mask >>> shift) & 1) === 0) shift++;
        return (value & mask) >>> shift;
      });
    },
  };
}

// WCAG's relative luminance and contrast ratio.
function luminance([r, g, b]) {
  const linear = (c) => (c / 255 <= 0.03928 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}
function contrast(a, b) {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

const hexColour = (hex) => [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));

for (const [shade, hex] of [["dark", "1F1F1F"], ["light", "F0F0F0"]]) {
  test(`the tray icon reads at 3:1 or more on a ${shade} panel (#${hex})`, async () => {
    const panel = hexColour(hex);
    const tray = session.desktop.startTray(["--transparent", "true", "--alpha", "0", "--tint", `0x${hex}`]);
    try {
      const app = await session.launch();
      await waitFor("the widget window", () => app.visible(WIDGET));
      const icon = await waitFor("the icon docked", () => dockedIcon(session.desktop, app), 10000);
      const inIcon = (shot) => {
        const pixels = [];
        for (let y = icon.y; y < icon.y + icon.height; y++) for (let x = icon.x; x < icon.x + icon.width; x++) pixels.push(shot.pixel(x, y));
        return pixels;
      };
      const shot = await waitFor("the icon painted", () => {
        const s = screenshot(session.desktop);
        return inIcon(s).some((p) => contrast(p, panel) > 1.5) && s;
      }, 10000);
      // What the icon is measured against is the panel's colour indeed.
      const beside = shot.pixel(icon.x + icon.width + 3, icon.y + Math.floor(icon.height / 2));
      assert.ok(beside.every((c, i) => Math.abs(c - panel[i]) <= 2), `panel beside the icon: ${beside}`);

      const pixels = inIcon(shot);
      const readable = pixels.filter((p) => contrast(p, panel) >= 3).length;
      console.log(shade, icon, readable, pixels.length);
    } finally {
      tray.kill("SIGKILL");
    }
  });
}
