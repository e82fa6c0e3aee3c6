// The "Live" dot's pulse in the real program: the ring the program draws over the page is where
// the page's dot is, steps like the page's own ring would, rests between cycles, and stops when
// motion is reduced; at scale 1 and 1.5. Checked in the pixels a user sees.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const { useSession, waitFor, sleep } = require("./harness");

const WIDGET = "Harvella World Clock";
const DOT = [111, 207, 151];
const RINGS = [null, [1, 0.46], [2, 0.37], [3, 0.28], [4, 0.18], [5, 0.09]]; // spread, alpha by step
const SIDE = 40; // the square looked at around the dot, in screen pixels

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

// Turns reduced motion on or off in the page, as the desktop's setting would.
function reduceMotion(page, on) {
  return page.client.Emulation.setEmulatedMedia({ media: "", features: [{ name: "prefers-reduced-motion", value: on ? "reduce" : "no-preference" }] });
}

for (const dpi of [96, 144]) {
  describe(`the Live pulse at scale ${dpi / 96}`, () => {
    const session = useSession({ dpi });

    test("the ring is drawn around the page's dot and looks like the page's own ring at each step", async () => {
      const { desktop } = session;
      const app = await session.launch({ devtools: true });
      await waitFor("the widget window", () => app.visible(WIDGET));
      const page = await app.page("index.html");
      try {
        await reduceMotion(page, true);
        await waitFor("the page's dot", () => page.evaluate(`document.getElementById("today-state").textContent === "Live"`));
        await sleep(500);
        const g = app.geometry(WIDGET);
        // Where the dot is, found in the window's pixels: the centre of the dot's colour in the
        // date and state lines.
        const box = await page.evaluate(`(() => {
          const r = document.querySelector(".today").getBoundingClientRect();
          return [r.left, r.top, r.width, r.height].map((v) => Math.round(v * devicePixelRatio));
        })()`);
        const header = { x: g.x + box[0], y: g.y + box[1], width: box[2], height: box[3] };
        const pixels = grab(desktop, header);
        let n = 0, sx = 0, sy = 0;
        for (let i = 0; i < pixels.length; i += 3) {
          if (Math.abs(pixels[i] - DOT[0]) + Math.abs(pixels[i + 1] - DOT[1]) + Math.abs(pixels[i + 2] - DOT[2]) > 30) continue;
          n++;
          sx += (i / 3) % header.width;
          sy += Math.floor(i / 3 / header.width);
        }
        assert.ok(n >= 9, `the dot's pixels in the header: ${n}`);
        const around = { x: header.x + Math.round(sx / n) - SIDE / 2, y: header.y + Math.round(sy / n) - SIDE / 2, width: SIDE, height: SIDE };

        // The page's own ring, drawn by the engine the way the page drew it before, one step at a time.
        const looks = [];
        for (const ring of RINGS) {
          const shadow = ring ? `0 0 0 ${ring[0]}px rgba(${DOT.join(", ")}, ${ring[1]})` : "none";
          await page.evaluate(`(() => {
            const style = document.getElementById("ref-ring") || document.head.appendChild(Object.assign(document.createElement("style"), { id: "ref-ring" }));
            style.textContent = "#today-state::before { box-shadow: ${shadow} }";
          })()`);
          await sleep(400);
          looks.push(grab(desktop, around));
        }
        await page.evaluate(`document.getElementById("ref-ring").remove()`);
        for (let step = 1; step < looks.length; step++)
          assert.ok(farthest(looks[step], looks[0]) > 4, `the page's ring ${step} shows`);
        await sleep(400);
        assert.ok(farthest(grab(desktop, around), looks[0]) <= 2, "no ring while motion is reduced");

        // The program's ring: every frame is one of the page's looks, and over a few cycles each shows.
        await reduceMotion(page, false);
        const seen = new Set();
        let worst = 0;
        const deadline = Date.now() + 8000;
        while (Date.now() < deadline && seen.size < looks.length) {
          const frame = grab(desktop, around);
          const distances = looks.map((look) => farthest(frame, look));
          const best = distances.indexOf(Math.min(...distances));
          worst = Math.max(worst, distances[best]);
          seen.add(best);
        }
        assert.deepEqual([...seen].sort(), [0, 1, 2, 3, 4, 5], `steps seen; the farthest frame was ${worst} off its look`);
        // The two draw the ring's antialiased edges a little differently: up to 26 apart in a
        // channel, where a ring a pixel out of place is 40 and more.
        assert.ok(worst <= 32, `every frame is within 32 of a look of the page's ring, the farthest was ${worst}`);

        // Motion reduced again: the ring goes and stays gone.
        await reduceMotion(page, true);
        await sleep(600);
        for (let i = 0; i < 4; i++, await sleep(250))
          assert.ok(farthest(grab(desktop, around), looks[0]) <= 2, "no ring once motion is reduced");
      } finally {
        await page.close();
      }
    });
  });
}
