// The clock's hot paths in the program's own web engine (over DevTools) and in Debian's
// Chromium: snapshot of four cities, drawScene on a cache miss and a hit, the planning lines of
// three open rows (next good time and clock changes), and a cold page's first snapshot, which
// creates the zone formatters. Both engines get the same offset table,
// read from the program's shell. Prints medians; asserts nothing.
// Usage: node bench/clock_paths.js [coldRuns]
"use strict";
const { waitFor } = require("../tests/e2e/harness");
const { openPage } = require("../tests/ui/browser/harness");
const { ENGINE, OFFSET_TABLE, median, inProgram, inChromium } = require("./engines");
const { CATALOG } = require("../ui/cities.js");

const COLD_RUNS = Number(process.argv[2] || 7);
const KEY = "hv-world-clock";
const CITIES = ["New York", "London", "Kolkata", "Tokyo"].map((name) => ({ ...CATALOG.find((c) => c.name === name) }));
const EMPTY_BOARD = JSON.stringify({ version: 1, cities: [], homeId: null });

// Runs in the page. Answers the per-call times of each round, in microseconds.
function hotPaths(cities) {
  const ROUNDS = 25;
  const saved = { cities: S.cities, homeId: S.homeId };
  S.cities = cities;
  S.homeId = cities[0].id;
  const hours = [3, 8, 12.5, 19]; // night with stars, morning, day, dusk
  const out = { snapshot: [], miss: [], hit: [], plan: [] };
  const time = (list, calls, fn) => {
    const t0 = performance.now();
    for (let i = 0; i < calls; i++) fn(i);
    list.push(((performance.now() - t0) * 1000) / calls);
  };
  let unique = 0;
  const base = Date.now();
  snapshot(base); // the formatters are made once per page; this measures the calls after that
  for (let r = 0; r < ROUNDS; r++) {
    time(out.snapshot, 200, (i) => snapshot(base + (r * 200 + i) * 60000));
    // A city id never seen before misses the cache; the copies are made before timing.
    const fresh = Array.from({ length: 100 }, (_, i) => ({ ...cities[i % 4], id: cities[i % 4].id + "#" + unique++ }));
    time(out.miss, 100, (i) => drawScene(fresh[i], hours[i % 4], "forest"));
    for (let i = 0; i < 4; i++) drawScene(cities[i], hours[i], "forest");
    time(out.hit, 4000, (i) => drawScene(cities[i % 4], hours[i % 4], "forest"));
    // What the card computes for three open rows when the shown quarter hour changes.
    time(out.plan, 8, (i) => {
      const at = base + ((r * 8 + i) % 96) * 900000;
      for (const c of cities.slice(1)) {
        goodTimeLine(cities[0], c, at);
        clockChangeLines(cities[0], c, at);
      }
    });
  }
  S.cities = saved.cities;
  S.homeId = saved.homeId;
  return out;
}

// Runs in a page that has built no row yet: the first snapshot and the one after it, in ms.
function firstSnapshot(cities) {
  S.cities = cities;
  S.homeId = cities[0].id;
  const now = Date.now();
  let t0 = performance.now();
  snapshot(now);
  const first = performance.now() - t0;
  t0 = performance.now();
  snapshot(now + 60000);
  return { first, second: performance.now() - t0 };
}

const ready = "typeof S !== 'undefined' && S !== null && !offsetTableStale(Date.now())";

const hot = (page) => page.evaluate(`(${hotPaths})(${JSON.stringify(CITIES)})`);
const cold = (page) => page.evaluate(`(${firstSnapshot})(${JSON.stringify(CITIES)})`);

function programFigures() {
  return inProgram(async (page) => {
    const settled = () => waitFor("the page", () => page.evaluate(ready).catch(() => false), 30000);
    await settled();
    const figures = { engine: await page.evaluate(ENGINE), table: await page.evaluate(OFFSET_TABLE), hot: await hot(page), cold: [] };
    for (let i = 0; i < COLD_RUNS; i++) {
      await page.evaluate(`localStorage.setItem(${JSON.stringify(KEY)}, ${JSON.stringify(EMPTY_BOARD)}); setTimeout(() => location.reload(), 0); true`);
      await waitFor("the reload", () => page.evaluate("typeof S === 'undefined' || S === null || S.cities.length === 0").catch(() => false));
      await settled();
      figures.cold.push(await cold(page));
    }
    return figures;
  });
}

function chromiumFigures(table) {
  return inChromium(async (browser, server) => {
    const open = async () => {
      const w = await openPage(browser, server, "index.html", {
        storage: { [KEY]: EMPTY_BOARD },
        responses: { zone_offsets: table },
      });
      await w.page.waitForFunction(ready);
      return w;
    };
    const w = await open();
    const figures = { engine: await w.page.evaluate(ENGINE), hot: await hot(w.page), cold: [] };
    await w.close();
    for (let i = 0; i < COLD_RUNS; i++) {
      const c = await open();
      figures.cold.push(await cold(c.page));
      await c.close();
    }
    return figures;
  });
}

function report(name, { engine, hot, cold }) {
  const us = (list) => median(list).toFixed(2).padStart(9) + " µs";
  const ms = (list) => median(list).toFixed(2).padStart(9) + " ms";
  console.log(`${name} (${engine})`);
  console.log(`  snapshot, 4 cities         ${us(hot.snapshot)}`);
  console.log(`  drawScene, cache miss      ${us(hot.miss)}`);
  console.log(`  drawScene, cache hit       ${us(hot.hit)}`);
  console.log(`  planning lines, 3 rows     ${us(hot.plan)}`);
  console.log(`  cold page, first snapshot  ${ms(cold.map((c) => c.first))}   (the next one: ${median(cold.map((c) => c.second)).toFixed(2)} ms)`);
}

(async () => {
  console.log(`Medians; hot paths over 25 rounds, cold page over ${COLD_RUNS} loads; timer resolution is the engine's.`);
  const program = await programFigures();
  report("Program's web engine", program);
  const chromium = await chromiumFigures(program.table);
  report("Debian's Chromium", chromium);
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
