// The board's per-tick and per-keystroke paths in the program's own web engine (over DevTools)
// and in Debian's Chromium: a full update() of four rows (pictures cached, and all redrawn as
// after a theme change), and one keystroke in the add panel's search field, timed as the page
// runs it (the input event: search over the catalog and the zone list, then the result markup)
// and as search() alone; and the Everyone line's week-long search. Layout and paint come after
// the handler and are not in the figures.
// Both engines get the same offset table, read from the program's shell. Prints medians;
// asserts nothing.
// Usage: node bench/board_paths.js [rounds]
"use strict";
const { waitFor } = require("../tests/e2e/harness");
const { openPage } = require("../tests/ui/browser/harness");
const { ENGINE, OFFSET_TABLE, median, inProgram, inChromium } = require("./engines");
const { CATALOG } = require("../ui/cities.js");

const ROUNDS = Number(process.argv[2] || 25);
const KEY = "hv-world-clock";
const CITIES = ["New York", "London", "Kolkata", "Tokyo"].map((name) => ({ ...CATALOG.find((c) => c.name === name) }));
const BOARD = JSON.stringify({ version: 1, cities: CITIES, homeId: CITIES[0].id, theme: "forest", hour12: true,
  size: "m", density: "scenic", workStart: 9, workEnd: 18 });
// What each query makes the search do.
const QUERIES = [
  ["lo", "a two-letter prefix: many results to mark up"],
  ["paris", "one catalog hit, then the whole zone list"],
  ["argentina", "a country, then zone names"],
  ["qzx", "no match: the whole catalog and the whole zone list"],
];

// Runs in the page with its four rows built. Answers per-call times of each round in µs.
function boardPaths(rounds, queries) {
  const out = { update: [], redraw: [], everyone: [], keystroke: {}, search: {}, found: {} };
  const time = (list, calls, fn) => {
    const t0 = performance.now();
    for (let i = 0; i < calls; i++) fn(i);
    list.push(((performance.now() - t0) * 1000) / calls);
  };
  update(); // warm: formatters and pictures
  for (let r = 0; r < rounds; r++) {
    time(out.update, 200, () => update());
    time(out.redraw, 20, () => {
      sceneCache.clear();
      update();
    });
    // The Everyone line's search over a week, done once a quarter hour or on a change.
    time(out.everyone, 5, (i) => everyoneSlot(S.cities, Date.now() + i * 3600000, S.homeId));
  }
  // With four clocks the panel shows a notice instead of results, so one is set aside meanwhile.
  const saved = S.cities;
  S.cities = saved.slice(0, 3);
  openPanel("add");
  const q = document.getElementById("q");
  for (const [query] of queries) {
    out.keystroke[query] = [];
    out.search[query] = [];
    out.found[query] = search(query).length;
    for (let r = 0; r < rounds; r++) {
      // The same path as typing: the value changes, then the input event runs its handler.
      time(out.keystroke[query], 20, () => {
        q.value = query;
        q.dispatchEvent(new Event("input", { bubbles: true }));
      });
      time(out.search[query], 20, () => search(query));
    }
  }
  openPanel("add"); // closes it
  S.cities = saved;
  update();
  return out;
}

const ready = `typeof S !== 'undefined' && S !== null && typeof booted !== 'undefined' && booted
  && !offsetTableStale(Date.now()) && document.querySelectorAll('#list .row').length === ${CITIES.length}`;

const measure = (page) => page.evaluate(`(${boardPaths})(${ROUNDS}, ${JSON.stringify(QUERIES)})`);

function programFigures() {
  return inProgram(async (page) => {
    await waitFor("the page", () => page.evaluate("typeof S !== 'undefined' && S !== null").catch(() => false), 30000);
    await page.evaluate(`localStorage.setItem(${JSON.stringify(KEY)}, ${JSON.stringify(BOARD)}); setTimeout(() => location.reload(), 0); true`);
    await waitFor("the board", () => page.evaluate(ready).catch(() => false), 30000);
    return { engine: await page.evaluate(ENGINE), table: await page.evaluate(OFFSET_TABLE), result: await measure(page) };
  });
}

function chromiumFigures(table) {
  return inChromium(async (browser, server) => {
    const w = await openPage(browser, server, "index.html", {
      storage: { [KEY]: BOARD },
      responses: { zone_offsets: table },
    });
    await w.page.waitForFunction(ready);
    const figures = { engine: await w.page.evaluate(ENGINE), result: await measure(w.page) };
    await w.close();
    return figures;
  });
}

function report(name, { engine, result }) {
  const us = (list) => median(list).toFixed(1).padStart(9) + " µs";
  console.log(`${name} (${engine})`);
  console.log(`  update(), 4 rows, pictures cached   ${us(result.update)}`);
  console.log(`  update(), 4 rows, pictures redrawn  ${us(result.redraw)}`);
  console.log(`  everyoneSlot(), 4 rows, a week       ${us(result.everyone)}`);
  for (const [query, what] of QUERIES) {
    const head = `keystroke "${query}", ${result.found[query]} results`.padEnd(36);
    console.log(`  ${head}${us(result.keystroke[query])}   search() alone ${us(result.search[query])}   (${what})`);
  }
}

(async () => {
  console.log(`Medians over ${ROUNDS} rounds; per call; timer resolution is the engine's.`);
  const program = await programFigures();
  report("Program's web engine", program);
  const chromium = await chromiumFigures(program.table);
  report("Debian's Chromium", chromium);
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
