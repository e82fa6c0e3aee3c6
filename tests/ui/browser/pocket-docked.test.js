"use strict";
// The docked stopwatch panel and the mod manager bar inside the widget card, in Chromium behind
// a fake shell and a fake stopwatch engine.
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { useBrowser } = require("./harness.js");
const { openPocket, sent, nextTask, record, NOW } = require("./fixtures/pocket-page.js");
const { KEY, city, board } = require("./fixtures/boards.js");

const session = useBrowser();

async function open(options) {
  const opened = await openPocket(session.browser, session.server, { document: "index.html", ...options });
  await sent(opened.page, "pocket_action");
  return opened;
}

async function actions(opened) {
  return (await opened.calls("pocket_action")).map((c) => c.args);
}

function looks(page) {
  return page.evaluate(() => {
    const bar = document.querySelector(".mod-manager");
    return {
      panel: !document.querySelector(".pocket").hidden,
      bar: bar.hidden ? null : [bar.querySelector("span").textContent, bar.querySelector("button").textContent],
    };
  });
}

test("the bar and the panel sit just above the footer, without the stopwatch window's handles", async () => {
  const opened = await open();
  const { page } = opened;
  const order = await page.$$eval("#card > *", (els) => els.map((el) => el.id || el.className));
  const at = order.indexOf("foot");
  assert.deepEqual(order.slice(at - 2, at + 1), ["mod-manager", "pocket", "foot"]);
  assert.equal(await page.getAttribute(".pocket-head", "tabindex"), null);
  assert.equal(await page.getAttribute(".pocket-head", "aria-label"), null);
  assert.equal((await page.textContent(".pocket-mode")).trim(), "Detach");
  assert.equal(await page.isVisible(".pocket-cta"), false);
  assert.equal(await page.isVisible(".pocket-head .ico-grip"), false);
  assert.deepEqual(opened.errors, []);
  await opened.close();
});

describe("what the record shows in the widget", () => {
  const cases = [
    ["not added", record({ enabled: false, mode: "detached" }), { panel: false, bar: ["Stopwatch Mod", "Add stopwatch"] }],
    ["docked", record(), { panel: true, bar: null }],
    ["detached", record({ mode: "detached" }), { panel: false, bar: ["Stopwatch is detached", "Dock here"] }],
  ];
  for (const [name, rec, expected] of cases) {
    test(name, async () => {
      const opened = await open({ record: rec });
      assert.deepEqual(await looks(opened.page), expected);
      await opened.close();
    });
  }
});

// Whether the start-up sends a "theme" depends on whether the card had its theme before the
// shell's first answer; the clicks' own actions are counted apart from it.
test("detach, dock here, remove and add", async () => {
  const opened = await open({ record: record({ base: 2500 }) });
  const { page } = opened;
  const startUp = ["get", "theme"];
  const step = async (selector, count, expected) => {
    await page.click(selector);
    await sent(page, "pocket_action", count, startUp);
    assert.deepEqual(await looks(page), expected, selector);
  };
  await step(".pocket-mode", 1, { panel: false, bar: ["Stopwatch is detached", "Dock here"] });
  await step(".mod-manager button", 2, { panel: true, bar: null });
  await step(".pocket-remove", 3, { panel: false, bar: ["Stopwatch Mod", "Add stopwatch"] });
  await step(".mod-manager button", 4, { panel: true, bar: null });
  assert.deepEqual((await actions(opened)).filter((a) => !startUp.includes(a.action)), [
    { action: "mode", value: "detached" },
    { action: "add", value: null },
    { action: "remove", value: null },
    { action: "add", value: null },
  ]);
  assert.equal(await page.textContent(".pocket-whole"), "00:02", "the paused time survives the round trip");
  await opened.close();
});

test("a detached stopwatch runs no timer in the widget page", async () => {
  const opened = await open({ record: record({ mode: "detached", running: true, since: NOW - 1000 }) });
  const { page } = opened;
  assert.equal(await page.evaluate(() => window.__liveTicks()), 0);
  await opened.emit("pocket:state", record({ running: true, since: NOW - 1000 }));
  assert.equal(await page.evaluate(() => window.__liveTicks()), 1);
  await opened.close();
});

describe("theme sync", () => {
  test("the card's theme goes to the store once at start and again on each change", async () => {
    const opened = await open({ record: record({ theme: "paper" }) });
    const { page } = opened;
    const theme = await page.getAttribute("#card", "data-theme");
    await sent(page, "pocket_action", 2);
    assert.deepEqual(await actions(opened), [{ action: "get", value: null }, { action: "theme", value: theme }]);

    const other = theme === "paper" ? "forest" : "paper";
    await page.evaluate((t) => document.getElementById("card").setAttribute("data-theme", t), other);
    await sent(page, "pocket_action", 3);
    assert.deepEqual((await actions(opened))[2], { action: "theme", value: other });

    // Setting the same theme again, or one that the store already holds, sends nothing.
    await page.evaluate((t) => document.getElementById("card").setAttribute("data-theme", t), other);
    await opened.emit("pocket:state", record({ theme: theme }));
    await page.evaluate((t) => document.getElementById("card").setAttribute("data-theme", t), theme);
    await page.evaluate(() => new Promise((r) => queueMicrotask(r)));
    assert.equal((await actions(opened)).length, 3);
    await opened.close();
  });

  const cases = [
    [null, []],
    ["paper", [{ action: "theme", value: "paper" }]],
    // The stopwatch knows two themes: anything else on the card is the default look.
    ["5", [{ action: "theme", value: "forest" }]],
  ];
  for (const [theme, expected] of cases) {
    test(`a bare card with theme ${theme} sends ${JSON.stringify(expected.map((a) => a.value))} at start`, async () => {
      const opened = await openPocket(session.browser, session.server, { document: "docked.html", theme });
      await sent(opened.page, "pocket_action");
      await opened.page.evaluate(() => new Promise((r) => queueMicrotask(r)));
      assert.deepEqual((await actions(opened)).slice(1), expected);
      await opened.close();
    });
  }
});

test("a junk theme in page storage reaches the stopwatch as forest, without an error", async () => {
  const opened = await open({ storage: { [KEY]: board([city("Berlin")], { theme: 5 }) } });
  const { page } = opened;
  await page.waitForFunction(() => typeof S !== "undefined" && S !== null && document.getElementById("card").dataset.theme);
  await nextTask(page);
  assert.equal(await page.getAttribute("#card", "data-theme"), "5");
  const themes = (await actions(opened)).filter((a) => a.action === "theme");
  assert.ok(themes.every((a) => a.value === "forest"), JSON.stringify(themes));
  assert.equal(await page.$(".pocket-error"), null);
  await opened.close();
});

test("the docked panel never sizes, shows or moves a window", async () => {
  const opened = await openPocket(session.browser, session.server, { document: "docked.html", record: record({ running: true, since: NOW - 3000 }) });
  const { page } = opened;
  await sent(page, "pocket_action", 2);
  const box = await page.locator(".pocket-head strong").boundingBox();
  await page.mouse.move(box.x + 5, box.y + 5);
  await page.mouse.down();
  await page.mouse.up();
  await page.click(".pocket-lap");
  await sent(page, "pocket_action", 3);
  assert.equal(await page.$$eval(".pocket-lap-row", (rows) => rows.length), 2, "the card grew");
  assert.deepEqual((await opened.calls()).filter((c) => ["fit", "ready", "drag"].includes(c.command)), []);
  await opened.close();
});

test("in a smaller card the running digits are handed over in window pixels, zoom included", async () => {
  const opened = await open({
    storage: { [KEY]: board([city("Berlin")], { size: "s" }) },
    record: record({ running: true, since: NOW - 1000 }),
    init: () => { window.__fakeShell.responses.place_readout = { drawing: true }; },
  });
  const { page } = opened;
  assert.equal(await page.getAttribute("#card", "data-size"), "s");
  // The page hands over once it has been still for 400 ms; the board's own start-up work (fonts,
  // pictures, sizing) arrives in real time and starts the wait anew. The board itself is built
  // once its faces have loaded, in real time too, which the fake clock does not wait for: a
  // hand-over before that measured the medium card, and the built board takes it back.
  await page.waitForSelector("#list .row");
  const earlier = (await opened.calls("place_readout")).length;
  const handedOver = async () => (await opened.calls("place_readout")).slice(earlier).map((c) => c.args).find((a) => a.on);
  for (let waited = 0; !(await handedOver()); waited += 100) {
    assert.ok(waited < 10000, "handed over once the page is still");
    await page.clock.runFor(100);
    await nextTask(page);
  }
  const place = await handedOver();
  assert.equal(place.wholeSize.toFixed(2), "25.20");
  assert.equal(place.fractionSize.toFixed(2), "11.70");
  // Where the shell will draw is where the page's digits are hit.
  const hits = await page.evaluate((p) => [
    [p.wholeLefts[0] + 4, p.wholeBaseline - 6], [p.wholeLefts[4] + 4, p.wholeBaseline - 6], [p.fractionLefts[2] + 2, p.fractionBaseline - 3],
  ].map(([x, y]) => {
    const hit = document.elementFromPoint(x, y);
    return hit && hit.className;
  }), place);
  assert.deepEqual(hits, ["pocket-whole", "pocket-whole", "pocket-cs"]);
  await opened.close();
});
