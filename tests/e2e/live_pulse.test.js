// The "Live" dot's pulse in the real program: the ring the program draws over the page is where
// the page's dot is, steps like the page's own ring would, rests between cycles, and stops when
// motion is reduced; at scale 1 and 1.5. Checked in the pixels a user sees.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { useSession, waitFor, sleep } = require("./harness");
const { DOT, grab, farthest, dotSquare } = require("./live_dot");

const WIDGET = "Harvella World Clock";
const RINGS = [null, [1, 0.46], [2, 0.37], [3, 0.28], [4, 0.18], [5, 0.09]]; // spread, alpha by step
const SIDE = 40; // the square looked at around the dot, in screen pixels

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
        const around = await dotSquare(desktop, app, page, SIDE);

        // The same ring drawn by the engine, as the dot's box shadow, one step at a time.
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
        const deadline = Date.now() + 15000; // a few cycles, even when grabbing the screen is slow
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

        // Put away and brought back with the hot key: the ring rests while hidden and runs again.
        const hotKey = () => desktop.x(["xdotool", "key", "ctrl+alt+shift+w"]);
        hotKey();
        await waitFor("the widget hidden", () => !app.visible(WIDGET), 5000);
        hotKey();
        await waitFor("the widget shown", () => app.visible(WIDGET), 5000);
        const after = new Set();
        for (const end = Date.now() + 3000; Date.now() < end;) after.add(grab(desktop, around).toString("base64"));
        assert.ok(after.size >= 3, `ring looks after the widget came back: ${after.size}`);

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
