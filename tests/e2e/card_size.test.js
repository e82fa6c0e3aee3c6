// The widget window around the card as the program's own engine draws it, at every size.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { useSession, waitFor, sleep, Desktop } = require("./harness");
const { CATALOG } = require("../../ui/cities.js");

const WIDGET = "Harvella World Clock";
const KEY = "hv-world-clock";
const CITIES = ["Berlin", "Tokyo", "New York"].map((name) => CATALOG.find((c) => c.name === name));
const board = (size, cities = CITIES) => JSON.stringify({ version: 1, cities, homeId: cities[0].id, theme: "forest",
  hour12: true, size, density: "scenic", workStart: 9, workEnd: 18 });

const session = useSession();

// The card's box in the window as drawn. The engine (Chromium 102) gives an element's quads
// divided by its own CSS zoom; the card's left edge, 22 px in, confirms the scale.
async function drawnCard(page) {
  const { result } = await page.client.Runtime.evaluate({ expression: "document.getElementById('card')" });
  await page.client.DOM.enable();
  const { quads } = await page.client.DOM.getContentQuads({ objectId: result.objectId });
  const zoom = Number(await page.evaluate("getComputedStyle(document.getElementById('card')).zoom"));
  const xs = quads[0].filter((_, i) => i % 2 === 0).map((v) => v * zoom);
  const ys = quads[0].filter((_, i) => i % 2 === 1).map((v) => v * zoom);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  assert.ok(Math.abs(x - 22) < 0.01 && Math.abs(y - 22) < 0.01, `the card at ${x},${y}`);
  // Layout is in 1/64 px; anything finer is float noise.
  const px = (v) => Math.round(v * 64) / 64;
  return { width: px(Math.max(...xs) - x), height: px(Math.max(...ys) - y) };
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
    widths[size] = (await expectFitted(app, size)).window.width;
  }
  // The card is 340 px wide before its zoom.
  assert.deepEqual(widths, { s: Math.ceil(340 * 0.9) + 44, m: 340 + 44, l: Math.ceil(340 * 1.14) + 44 });

  await app.stop();
  app = await session.launch({ devtools: true });
  await waitFor("the widget after a restart", () => app.visible(WIDGET));
  const { window } = await expectFitted(app, "l");
  assert.equal(window.width, Math.ceil(340 * 1.14) + 44);
});

// The window is shown once the page has reported the card's size: on screen it must not grow or
// shrink as the page finishes starting (faces, the stopwatch, the first tick). At a fractional
// scale too, where the shell rounds the size to whole device pixels.
describe("on a first start the window appears at its size and keeps it", () => {
  for (const [name, options] of [["at scale 1, with a tray", null], ["at scale 1.5, without a tray", { dpi: 144, tray: false }]]) {
    test(name, async () => {
      const desktop = options ? await new Desktop(options).start() : session.desktop;
      const root = desktop.watchRoot();
      try {
        await root.ready;
        const app = await session.launch({}, { desktop });
        await waitFor("the widget", () => app.visible(WIDGET));
        const frame = desktop.topLevel(app.windowId(WIDGET));
        await sleep(3000);
        const ofFrame = root.events.filter((e) => e.window === frame);
        const mapped = ofFrame.findIndex((e) => e.type === "MapNotify");
        const sizes = (events) => events.filter((e) => e.type === "ConfigureNotify").map((e) => `${e.width}x${e.height}`);
        const atMap = sizes(ofFrame.slice(0, mapped)).pop();
        assert.ok(atMap, `the frame was sized, then mapped: ${JSON.stringify(ofFrame.map((e) => e.type))}`);
        assert.deepEqual(sizes(ofFrame.slice(mapped)).filter((size) => size !== atMap), [],
          `mapped at ${atMap}; sizes seen: ${sizes(ofFrame).join(" ")}`);
      } finally {
        root.stop();
        if (options) {
          for (const app of session.apps.splice(0)) await app.stop("SIGKILL");
          await desktop.stop();
        }
      }
    });
  }
});

// Size L with four cities, the docked stopwatch and the settings panel is taller than a 1000 px
// work area. The window may not grow past the work area; the card must not either, or its
// footer is cut off with no way to reach it.
test("on a 1000 px work area the tallest card stays inside it, its open panel scrolling", async () => {
  const desktop = await new Desktop({ height: 1028 }).start(); // trayer keeps the bottom 28 px
  try {
    await waitFor("the tray's strut in the work area", () => desktop.workAreaHeight() === 1000, 20000);
    fs.mkdirSync(session.user.dataFolder, { recursive: true });
    fs.writeFileSync(path.join(session.user.dataFolder, "stopwatch.json"), JSON.stringify({ enabled: true, mode: "docked" }));
    const app = await session.launch({ devtools: true }, { desktop });
    await waitFor("the widget", () => app.visible(WIDGET));
    const four = ["Berlin", "New York", "Tokyo", "Sydney"].map((name) => CATALOG.find((c) => c.name === name));
    let page = await app.page("index.html");
    await page.evaluate(`localStorage.setItem(${JSON.stringify(KEY)}, ${JSON.stringify(board("l", four))}); location.reload(); true`);
    await page.close();
    await expectFitted(app, "l");
    page = await app.page("index.html");
    try {
      await waitFor("the board and the stopwatch", () => page.evaluate("document.querySelectorAll('.row').length === 4 && !!document.querySelector('.pocket')"));
      assert.equal(await page.evaluate("screen.availHeight"), 1000, "the page sees the work area");
      await page.evaluate("document.getElementById('btn-settings').click(), true");
    } finally {
      await page.close();
    }
    const { card, window } = await expectFitted(app, "l");
    assert.ok(window.height <= 1000, `the window is ${window.height} px high`);
    assert.ok(card.height > 900, `the card is ${card.height} px high: the panel is open`);
    // The card, 22 px inside its window, lies within the work area (the window's transparent
    // margin may not: the card snaps 8 px from the screen's edge).
    const g = app.geometry(WIDGET);
    assert.ok(g.y + 22 >= 0 && g.y + 22 + card.height <= 1000, `the card from ${g.y + 22}, ${card.height} high`);
    page = await app.page("index.html");
    try {
      const panel = await page.evaluate("(() => { const p = document.getElementById('panel-settings'); return [p.hidden, p.scrollHeight > p.clientHeight]; })()");
      assert.deepEqual(panel, [false, true], "the settings panel is open and scrolls");
      assert.doesNotMatch(app.output, /ResizeObserver/, "the panel is fitted without an observer loop");
    } finally {
      await page.close();
    }
  } finally {
    for (const app of session.apps.splice(0)) await app.stop("SIGKILL");
    await desktop.stop();
  }
});
