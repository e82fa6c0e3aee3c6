// The widget's "Live" dot as a user sees it: the screen's pixels around it.
"use strict";
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");

const WIDGET = "Harvella World Clock";
const DOT = [111, 207, 151];

// The screen's pixels in a rectangle, as RGB bytes.
function grab(desktop, { x, y, width, height }) {
  return execFileSync("import", ["-window", "root", "-crop", `${width}x${height}+${x}+${y}`, "-depth", "8", "rgb:-"],
    { env: desktop.env(), maxBuffer: 1 << 26 });
}

// The largest difference of any channel of any pixel.
function farthest(a, b) {
  let most = 0;
  for (let i = 0; i < a.length; i++) most = Math.max(most, Math.abs(a[i] - b[i]));
  return most;
}

// The square of `side` screen pixels centred on the dot, found in the widget window's pixels:
// the centre of the dot's colour in the date and state lines. `page` is the widget page's
// DevTools client (harness `app.page`).
async function dotSquare(desktop, app, page, side) {
  const g = app.geometry(WIDGET);
  const box = await page.evaluate(`(() => {
    const r = document.querySelector(".today").getBoundingClientRect();
    return [r.left, r.top, r.width, r.height].map((v) => Math.round(v * devicePixelRatio));
  })()`);
  const lines = { x: g.x + box[0], y: g.y + box[1], width: box[2], height: box[3] };
  const pixels = grab(desktop, lines);
  let n = 0, sx = 0, sy = 0;
  for (let i = 0; i < pixels.length; i += 3) {
    if (Math.abs(pixels[i] - DOT[0]) + Math.abs(pixels[i + 1] - DOT[1]) + Math.abs(pixels[i + 2] - DOT[2]) > 30) continue;
    n++;
    sx += (i / 3) % lines.width;
    sy += Math.floor(i / 3 / lines.width);
  }
  assert.ok(n >= 9, `the dot's pixels in the date and state lines: ${n}`);
  return { x: lines.x + Math.round(sx / n) - side / 2, y: lines.y + Math.round(sy / n) - side / 2, width: side, height: side };
}

module.exports = { DOT, grab, farthest, dotSquare };
