// Screenshots of the widget for review by eye: both themes × three sizes × two densities in
// the page test host (the users' engine) at a fixed instant, a few states a user passes through
// (the full board's hint, a drag past an open row, size L with the settings panel on a 1000 px
// work area, the name field, search results), and both themes in the real program under Xvfb
// with a compositor. Writes PNGs to build/review/; compares nothing.
// Usage: node tools/review_looks.js (the program part needs ImageMagick's `import`:
// apt-get install imagemagick)
//        node tools/review_looks.js --docs: only the README's screenshots, written to docs/
// (planning 2 h 15 min ahead with two rows opened, and the detached stopwatch's laps, each
// just copied, in both themes); retake them when the card's look changes.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { startHost, openPage, ROOT } = require("../tests/ui/browser/harness");
const { openPocket, record } = require("../tests/ui/browser/fixtures/pocket-page");
const { Desktop, User, App, waitFor, sleep } = require("../tests/e2e/harness");
const { CATALOG } = require("../ui/cities.js");

const OUT = path.join(ROOT, "build", "review");
const NOW = Date.UTC(2026, 2, 11, 14, 5, 0);
const CITIES = ["Berlin", "New York", "Tokyo", "Sydney"].map((name) => CATALOG.find((c) => c.name === name));

const board = (look) => JSON.stringify({ version: 1, cities: CITIES, homeId: CITIES[0].id, hour12: true,
  workStart: 9, workEnd: 18, ...look });

async function inPageHost() {
  const host = await startHost();
  const server = { origin: "harvella://app" };
  try {
    for (const theme of ["forest", "paper"])
      for (const size of ["s", "m", "l"])
        for (const density of ["scenic", "compact"]) {
          const w = await openPage(host, server, "index.html", {
            now: NOW, storage: { "hv-world-clock": board({ theme, size, density }) } });
          await w.page.waitForSelector(".row");
          await w.page.clock.runFor(1500);
          const file = path.join(OUT, `pages-${theme}-${size}-${density}.png`);
          await (await w.page.$("#card")).screenshot({ path: file });
          await w.close();
        }
    for (const theme of ["forest", "paper"]) await people(host, server, theme);
  } finally {
    await host.close();
  }
}

// New Year's Day: London's holiday named in its details, a teammate with hours of their own and
// the row's hours editor open, and the Everyone line.
async function people(host, server, theme) {
  const city = (name, own) => ({ ...CATALOG.find((c) => c.name === name), ...own });
  const cities = [city("London"), city("Bengaluru", { label: "Priya", workStart: 11, workEnd: 20, weekend: [0] }),
    city("New York"), city("Riyadh")];
  const w = await openPage(host, server, "index.html", {
    now: Date.UTC(2027, 0, 1, 14, 0),
    storage: { "hv-world-clock": JSON.stringify({ version: 1, cities, homeId: cities[0].id, hour12: true, workStart: 9,
      workEnd: 18, theme, size: "m", density: "scenic" }) },
  });
  await w.page.waitForFunction(() => document.querySelector(".row .pill")?.textContent === "Public holiday");
  await w.page.click("#list .row >> nth=0 >> .nm");
  await w.page.click("#list .row >> nth=1 >> .nm");
  await w.page.click('#list .row >> nth=1 >> button[data-act="hours"]');
  await w.page.clock.runFor(1500);
  await (await w.page.$("#card")).screenshot({ path: path.join(OUT, `pages-people-${theme}.png`) });
  await w.close();
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function docsInPageHost() {
  const host = await startHost();
  const server = { origin: "harvella://app" };
  const docs = path.join(ROOT, "docs");
  try {
    for (const theme of ["forest", "paper"]) {
      let w = await openPage(host, server, "index.html", {
        now: Date.UTC(2026, 2, 11, 14, 0), storage: { "hv-world-clock": board({ theme, size: "m", density: "scenic", lookAheadUsed: true }) } });
      await w.page.waitForSelector(".row");
      await pause(500); // the rows' entrance
      await w.page.clock.pauseAt(Date.UTC(2026, 2, 11, 14, 0, 5));
      await w.page.click(".row >> nth=1 >> .nm");
      await w.page.click(".row >> nth=2 >> .nm");
      for (let i = 0; i < 9; i++) await w.page.keyboard.press("Alt+ArrowRight");
      await w.page.keyboard.press("Control+c");
      await w.page.clock.runFor(10);
      // Neither the last click's focus ring nor the pointer's hover on a row.
      await w.page.evaluate(() => document.activeElement.blur());
      await w.page.mouse.move(470, 750);
      await pause(600);
      await w.page.locator("#card").screenshot({ path: path.join(docs, `plan-${theme}.png`) });
      await w.close();

      // Paused at 01:23.45 after three laps.
      const laps = [{ total: 83450, split: 21800 }, { total: 61650, split: 30120 }, { total: 31530, split: 31530 }];
      w = await openPocket(host, server, { record: record({ base: 83450, mode: "detached", theme, laps }) });
      await w.page.waitForSelector(".pocket-copy");
      await w.page.click(".pocket-copy");
      await w.page.waitForSelector(".toast.show");
      await pause(600);
      await w.page.locator("#card").screenshot({ path: path.join(docs, `laps-${theme}.png`) });
      await w.close();
    }
  } finally {
    await host.close();
  }
}

async function statesInPageHost() {
  const host = await startHost();
  const server = { origin: "harvella://app" };
  const viewport = { width: 480, height: 1100 };
  const open = async (look, options = {}) => {
    const w = await openPage(host, server, "index.html", { now: NOW, viewport, storage: { "hv-world-clock": board(look) }, ...options });
    await w.page.waitForSelector(".row");
    await pause(500); // the rows' entrance
    return w;
  };
  const shoot = (w, name) => w.page.locator("#card").screenshot({ path: path.join(OUT, `state-${name}.png`) });
  try {
    let w = await open({});
    await w.page.click("#btn-add");
    await pause(300);
    await shoot(w, "full-board-hint");
    await w.close();

    w = await open({});
    await w.page.click(".row >> nth=1 >> .nm");
    const grip = await w.page.locator(".row .grip").first().boundingBox();
    await w.page.mouse.move(grip.x + 5, grip.y + 17);
    await w.page.mouse.down();
    await w.page.mouse.move(grip.x + 5, grip.y + 107, { steps: 4 });
    await pause(400);
    await shoot(w, "drag-past-open-row");
    await w.page.mouse.up();
    await w.close();

    w = await openPocket(host, server, { document: "index.html", storage: { "hv-world-clock": board({ size: "l" }) },
      viewport: { width: 480, height: 1000, screenWidth: 1280, screenHeight: 1000 } });
    await w.page.waitForSelector(".pocket");
    await w.page.click("#btn-settings");
    await pause(600);
    await shoot(w, "size-l-settings-1000px-work-area");
    await w.close();

    w = await open({}, { now: Date.UTC(2026, 2, 11, 11, 55) }); // 12:55 PM in Berlin: the widest time
    await w.page.click(".row >> nth=0 >> .nm");
    await w.page.click(".row >> nth=0 >> [data-act=rename]");
    await w.page.keyboard.press("Backspace");
    await shoot(w, "name-field");
    await w.close();

    w = await open({ cities: CITIES.slice(0, 1) });
    await w.page.click("#btn-add");
    for (const query of ["lhr", "santa isabel", "ho chi"]) {
      await w.page.fill("#q", query);
      await shoot(w, `search-${query.replace(/ /g, "-")}`);
    }
    await w.page.fill("#q", "america");
    await w.page.keyboard.press("ArrowUp");
    await shoot(w, "search-up-to-the-last");
    await w.close();
  } finally {
    await host.close();
  }
}

async function inProgram() {
  const desktop = await new Desktop().start();
  try {
    for (const theme of ["forest", "paper"]) {
      const user = new User();
      const app = await new App(desktop, user, { devtools: true }).start();
      await waitFor("the widget", () => app.visible("Harvella World Clock"));
      const page = await app.page("index.html");
      await page.evaluate(`localStorage.setItem("hv-world-clock", ${JSON.stringify(board({ theme, size: "m", density: "scenic" }))}); location.reload(); true`);
      await page.close();
      await sleep(2500);
      const g = app.geometry("Harvella World Clock");
      desktop.x(["import", "-window", "root", "-crop", `${g.width}x${g.height}+${Math.max(0, g.x)}+${Math.max(0, g.y)}`,
                 path.join(OUT, `program-${theme}.png`)]);
      await app.stop();
      user.remove();
    }
  } finally {
    await desktop.stop();
  }
}

(async () => {
  if (process.argv.includes("--docs")) {
    await docsInPageHost();
    console.log(`screenshots in ${path.join(ROOT, "docs")}`);
    return;
  }
  fs.mkdirSync(OUT, { recursive: true });
  await inPageHost();
  await statesInPageHost();
  await inProgram();
  console.log(`screenshots in ${OUT}`);
})();
