// The widget window around the card as the program's own engine draws it, at every size.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { useSession, waitFor } = require("./harness");
const { CATALOG } = require("../../ui/cities.js");

const WIDGET = "Harvella World Clock";
const KEY = "hv-world-clock";
const CITIES = ["Berlin", "Tokyo", "New York"].map((name) => CATALOG.find((c) => c.name === name));
const board = (size) => JSON.stringify({ version: 1, cities: CITIES, homeId: CITIES[0].id, theme: "forest",
  hour12: true, size, density: "scenic", workStart: 9, workEnd: 18 });

const session = useSession();

// The card's box in the window, from the engine's layout (quads include every CSS zoom).
async function drawnCard(page) {
  const { result } = await page.client.Runtime.evaluate({ expression: "document.getElementById('card')" });
  await page.client.DOM.enable();
  const { quads } = await page.client.DOM.getContentQuads({ objectId: result.objectId });
  const xs = quads[0].filter((_, i) => i % 2 === 0);
  const ys = quads[0].filter((_, i) => i % 2 === 1);
  return { x: Math.min(...xs), y: Math.min(...ys), width: Math.max(...xs) - Math.min(...xs), height: Math.max(...ys) - Math.min(...ys) };
}

// Waits until the window is the card plus its 22 px margin on every side: nothing cut off, no
// dead area beside or below.
async function expectFitted(app, size) {
  const page = await app.page("index.html");
  try {
    await page.evaluate("document.fonts.ready.then(() => true)");
    let seen;
    await waitFor(`the window to fit the card at ${size}`, async () => {
      const card = await drawnCard(page);
      const g = app.geometry(WIDGET);
      seen = { card, window: g && { width: g.width, height: g.height } };
      return g && g.width === Math.ceil(card.width) + 44 && g.height === Math.ceil(card.height) + 44;
    }, 10000).catch((error) => {
      throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
    });
    return seen;
  } finally {
    await page.close();
  }
}

test("the window fits the zoomed card at S, M and L, and again after a restart at L", async () => {
  let app = await session.launch({ devtools: true });
  await waitFor("the widget", () => app.visible(WIDGET));
  const widths = {};
  for (const size of ["s", "m", "l"]) {
    const page = await app.page("index.html");
    await page.evaluate(`localStorage.setItem(${JSON.stringify(KEY)}, ${JSON.stringify(board(size))}); location.reload(); true`);
    await page.close();
    const { card, window } = await expectFitted(app, size);
    assert.equal(card.x, 22, size);
    assert.equal(card.y, 22, size);
    widths[size] = window.width;
  }
  // The card is 340 px wide before its zoom.
  assert.deepEqual(widths, { s: Math.ceil(340 * 0.9) + 44, m: 340 + 44, l: Math.ceil(340 * 1.14) + 44 });

  await app.stop();
  app = await session.launch({ devtools: true });
  await waitFor("the widget after a restart", () => app.visible(WIDGET));
  const { window } = await expectFitted(app, "l");
  assert.equal(window.width, Math.ceil(340 * 1.14) + 44);
});
