// The stopwatch page's cost against the number of laps, in Debian's Chromium behind a fake
// shell that answers like the real one: each lap reaches the page twice, as "pocket:state" and
// as the answer, each parsed from JSON text as the bridge does. Figures:
// - one lap click at 5, 500 and 100,000 laps, until both copies of the new record are handled
//   and the layout is done (the real shell refuses laps past 500; the fake does not);
// - the first drawing of a record of 100, 100,000 and 1,000,000 laps, with the page's DOM
//   size and script heap afterwards;
// - for scale, parsing the record's JSON text once, which every change costs the bridge.
// Prints medians; asserts nothing. Usage: node bench/stopwatch_laps.js [rounds]
"use strict";
const { openPage } = require("../tests/ui/browser/harness");
const { ENGINE, median, inChromium } = require("./engines");

const ROUNDS = Number(process.argv[2] || 15);
const LAP_COUNTS = [5, 500, 100000];
const FIRST_COUNTS = [100, 100000, 1000000];

// Runs in the page before its scripts: a shell whose stopwatch holds `window.__record`. The
// harness's fake shell copies each event through JSON text; the record's text is made ahead
// (the native shell's work) and handed to that copy, so the page pays what the bridge costs it:
// one JSON.parse per message.
function fakeStopwatch() {
  const stringify = JSON.stringify;
  const texts = new WeakMap();
  JSON.stringify = function (value, ...rest) {
    const text = value !== null && typeof value === "object" ? texts.get(value) : undefined;
    return text !== undefined ? text : stringify.call(JSON, value, ...rest);
  };
  const lapsOf = (count) => {
    const laps = [];
    for (let i = 0; i < count; i++) laps.push({ total: (count - i) * 1000, split: 1000 });
    return laps;
  };
  // The record with `count` laps, ready to send.
  window.__prepare = (count) => {
    const record = { base: 0, since: Date.now() - 60000, running: true, enabled: true, mode: "detached", theme: "forest", laps: lapsOf(count) };
    texts.set(record, stringify.call(JSON, record));
    return record;
  };
  window.__record = window.__prepare(0);
  window.__next = null;
  window.__fakeShell.responses.pocket_action = ({ action }) => {
    if (action === "lap" && window.__next) {
      window.__record = window.__next;
      window.__fakeShell.emit("pocket:state", window.__record);
    }
    return JSON.parse(JSON.stringify(window.__record));
  };
}

// In the page: the record of `count` laps, drawn as an event; answers the milliseconds until
// it is drawn and laid out.
function drawRecord(count) {
  const record = window.__prepare(count);
  const t0 = performance.now();
  window.__fakeShell.emit("pocket:state", record);
  void document.querySelector(".pocket-laps").offsetHeight;
  return performance.now() - t0;
}

// In the page: `rounds` lap clicks on a record of `count` laps; per click, the milliseconds
// until both copies of the new record are handled (the next task) and the layout is done.
async function lapClicks(count, rounds) {
  const settle = () => new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });
  const times = [];
  for (let r = 0; r < rounds; r++) {
    window.__bench.drawRecord(count);
    window.__next = window.__prepare(count + 1);
    await settle();
    const t0 = performance.now();
    document.querySelector(".pocket-lap").click();
    await settle();
    void document.querySelector(".pocket-laps").offsetHeight;
    times.push(performance.now() - t0);
  }
  return times;
}

function parseOnce(count) {
  const text = JSON.stringify(window.__prepare(count));
  const t0 = performance.now();
  JSON.parse(text);
  return performance.now() - t0;
}

const INSTALL = `window.__bench = { drawRecord: ${drawRecord}, lapClicks: ${lapClicks}, parseOnce: ${parseOnce} }; null`;

async function openStopwatch(browser, server) {
  const opened = await openPage(browser, server, "img/mark.svg");
  await opened.page.addInitScript(fakeStopwatch);
  await opened.page.goto(`${server.origin}/pocket.html`);
  await opened.page.waitForSelector(".pocket:not([hidden])");
  return opened;
}

(async () => {
  const figures = await inChromium(async (browser, server) => {
    const out = { laps: {}, first: {}, parse: {} };
    const opened = await openStopwatch(browser, server);
    const { page } = opened;
    out.engine = await page.evaluate(ENGINE);
    await page.evaluate(INSTALL);
    for (const count of LAP_COUNTS) {
      out.laps[count] = await page.evaluate(`window.__bench.lapClicks(${count}, ${ROUNDS})`);
      out.parse[count] = median(await page.evaluate(`Array.from({ length: 5 }, () => window.__bench.parseOnce(${count}))`));
    }
    await opened.close();
    for (const count of FIRST_COUNTS) {
      // A fresh page each time, so the figure is a first drawing.
      const fresh = await openStopwatch(browser, server);
      await fresh.page.evaluate(INSTALL);
      const ms = await fresh.page.evaluate(`window.__bench.drawRecord(${count})`);
      const size = await fresh.page.evaluate(() => ({
        elements: document.getElementsByTagName("*").length,
        heap: performance.memory ? performance.memory.usedJSHeapSize : NaN,
      }));
      out.first[count] = { ms, ...size };
      await fresh.close();
    }
    return out;
  });

  console.log(`Debian's Chromium (${figures.engine}); medians over ${ROUNDS} rounds`);
  const ms = (value) => value.toFixed(2).padStart(9) + " ms";
  for (const count of LAP_COUNTS) {
    console.log(`  lap at ${String(count).padStart(7)} laps      ${ms(median(figures.laps[count]))}` +
      `   (one JSON.parse of the record: ${ms(figures.parse[count]).trim()}; two per lap)`);
  }
  for (const count of FIRST_COUNTS) {
    const f = figures.first[count];
    console.log(`  first drawing of ${String(count).padStart(7)} laps ${ms(f.ms)}   ${f.elements} elements in the page,` +
      ` script heap ${(f.heap / 1048576).toFixed(1)} MiB`);
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
