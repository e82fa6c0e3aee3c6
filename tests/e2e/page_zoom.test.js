// A widget has no page zoom: the zoom gestures and keys reach neither window's page, whose card
// would otherwise overflow its fixed-size window and leave the drawn dot and digits behind.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { useSession, waitFor, sleep } = require("./harness");

const session = useSession({ tray: false });

test("Ctrl with the wheel, plus, minus or 0 zooms neither the widget nor the stopwatch window", async () => {
  fs.mkdirSync(session.user.dataFolder, { recursive: true });
  fs.writeFileSync(path.join(session.user.dataFolder, "stopwatch.json"),
    JSON.stringify({ base: 0, since: 0, running: false, enabled: true, mode: "detached", theme: "forest", laps: [] }));
  const app = await session.launch({ devtools: true });
  for (const [title, document] of [["Harvella World Clock", "index.html"], ["Harvella Stopwatch", "pocket.html"]]) {
    await waitFor(title, () => app.visible(title), 15000);
    const page = await app.page(document);
    const scale = () => page.evaluate("devicePixelRatio");
    const before = await scale();
    const g = app.geometry(title);
    // The pointer over the card, the keyboard's focus in the window; a press would move it.
    session.desktop.x(["xdotool", "mousemove", String(g.x + g.width / 2), String(g.y + 60)]);
    session.desktop.x(["xdotool", "windowactivate", "--sync", g.id]);
    for (const keys of [["keydown", "ctrl", "click", "4", "click", "4", "keyup", "ctrl"], ["keydown", "ctrl", "click", "5", "keyup", "ctrl"],
      ["key", "ctrl+plus"], ["key", "ctrl+equal"], ["key", "ctrl+minus"], ["key", "ctrl+minus"], ["key", "ctrl+0"]]) {
      session.desktop.x(["xdotool", ...keys]);
      await sleep(300);
      assert.equal(await scale(), before, `${title}: ${keys.join(" ")}`);
    }
    await page.close();
  }
});
