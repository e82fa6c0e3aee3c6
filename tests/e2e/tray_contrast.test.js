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

// The whole screen as the X server shows it, read from xwd's dump; null when the server
// refused the picture (it may, while windows change).
function screenshot(desktop) {
  const result = spawnSync("xwd", ["-root", "-silent"], { env: desktop.env(), maxBuffer: 64 * 1024 * 1024 });
  if (result.status !== 0) return null;
  const dump = result.stdout;
  const field = (n) => dump.readUInt32BE(n * 4);
  const [headerSize, width, height, byteOrder, bitsPerPixel, bytesPerLine, colours] = [0, 4, 5, 7, 11, 12, 19].map(field);
  const masks = [14, 15, 16].map(field);
  assert.ok(bitsPerPixel === 24 || bitsPerPixel === 32, `${bitsPerPixel} bits per pixel`);
  const bytes = bitsPerPixel / 8;
  const start = headerSize + colours * 12;
  const shifts = masks.map((mask) => 31 - Math.clz32(mask & -mask));
  return {
    width,
    height,
    pixel(x, y) {
      const offset = start + y * bytesPerLine + x * bytes;
      const value = byteOrder === 0 ? dump.readUIntLE(offset, bytes) : dump.readUIntBE(offset, bytes);
      return masks.map((mask, i) => (value & mask) >>> shifts[i]);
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
        return s && inIcon(s).some((p) => p.some((c, i) => Math.abs(c - panel[i]) > 8)) && s;
      }, 10000);
      // What the icon is measured against is the panel's colour indeed.
      const beside = shot.pixel(icon.x - 4, icon.y + Math.floor(icon.height / 2));
      assert.ok(beside.every((c, i) => Math.abs(c - panel[i]) <= 2), `panel beside the icon: ${beside}`);

      // The mark's ring alone covers an eighth of the icon's square: at least a tenth of the
      // square has to stand out at 3:1, so that the shape is there to see.
      const side = Math.min(icon.width, icon.height);
      const readable = inIcon(shot).filter((p) => contrast(p, panel) >= 3).length;
      assert.ok(readable >= (side * side) / 10, `${readable} of ${side}×${side} pixels at 3:1 on #${hex}`);
    } finally {
      tray.kill("SIGKILL");
    }
  });
}
