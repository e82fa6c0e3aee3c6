"use strict";
// People, not places: a row's own work hours and weekend edited from its tools, public holidays
// with their switch, and the "Everyone:" line, in the users' engine with a fixed clock.
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { openPage, useBrowser } = require("./harness.js");
const { NOW, KEY, city, board } = require("./fixtures/boards.js");

const session = useBrowser();

// Friday 1 January 2027, 14:00 UTC: New Year's Day in London; Friday is Riyadh's weekend.
const NEW_YEAR = Date.UTC(2027, 0, 1, 14, 0);

async function widget(cities, { now = NOW, extra = {}, ...options } = {}) {
  const w = await openPage(session.browser, session.server, "index.html", {
    storage: { [KEY]: board(cities, extra) },
    ...options,
    now,
  });
  const { page } = w;
  await page.waitForFunction(() => typeof S !== "undefined" && S !== null && document.querySelector("#list .row"));
  const at = await page.evaluate(() => Date.now());
  assert.ok(at < now + 50000, "the board took too long to start");
  await page.clock.pauseAt(Math.max(now + 5000, at + 500));
  w.pills = () => page.$$eval("#list .row .pill", (els) => els.map((e) => e.textContent));
  w.plans = (i) => page.$$eval(`#list .row:nth-child(${i + 1}) .plan-line`, (els) => els.map((e) => e.textContent));
  w.everyone = () => page.evaluate(() => {
    const line = document.getElementById("everyone");
    return line.hidden ? null : line.textContent;
  });
  w.stored = () => page.evaluate((key) => JSON.parse(localStorage.getItem(key)), KEY);
  return w;
}

describe("public holidays", () => {
  test("London shows the holiday and names it; only the board's countries are loaded; the switch turns them off", async () => {
    const w = await widget([city("London"), city("Riyadh")], { now: NEW_YEAR });
    const { page } = w;
    await page.waitForFunction(() => document.querySelector("#list .row .pill").textContent === "Public holiday");
    assert.deepEqual(await w.pills(), ["Public holiday", "Weekend"]);
    assert.equal(await page.getAttribute("#list .row >> nth=0 >> .pill", "class"), "pill holiday");
    const loaded = await page.$$eval("script[src^='holidays/']", (els) => els.map((e) => e.getAttribute("src")).sort());
    assert.deepEqual(loaded, ["holidays/GB.js", "holidays/SA.js"]);

    await page.click("#list .row >> nth=0 >> .nm");
    assert.equal((await w.plans(0))[0], "Public holiday: New Year\u2019s Day");
    // Both rest today: the next good time is Sunday in Riyadh and Monday in London.
    assert.equal(await w.everyone(), "Everyone: Mon 9:00 AM \u2013 3:00 PM");

    await page.click("#btn-settings");
    const sw = page.locator('.switch[data-set="publicHolidays"]');
    assert.equal(await sw.getAttribute("aria-checked"), "true");
    assert.equal(await page.textContent("#lbl-publicHolidays"), "Public holidays");
    await sw.click();
    assert.equal(await sw.getAttribute("aria-checked"), "false");
    assert.deepEqual(await w.pills(), ["Within work hours", "Weekend"]);
    assert.equal((await w.stored()).publicHolidays, false);
    assert.deepEqual(await w.plans(0), []);
    await sw.click();
    assert.deepEqual(await w.pills(), ["Public holiday", "Weekend"]);
    assert.deepEqual(w.errors.map(String), []);
    await w.close();
  });
});

describe("a row's own hours", () => {
  test("edited from the row's tools: status, details, the saved record and back to the card's", async () => {
    // Wednesday 11 March 2026 14:05 UTC: Bengaluru 19:35, after the card's 9 to 6.
    const w = await widget([city("Berlin"), city("Bengaluru")]);
    const { page } = w;
    assert.deepEqual(await w.pills(), ["Within work hours", "Outside work hours"]);
    await page.click("#list .row >> nth=1 >> .nm");
    await page.click('#list .row >> nth=1 >> button[data-act="hours"]');
    const editor = "#list .row >> nth=1 >> .own-hours";
    assert.equal(await page.evaluate(() => document.activeElement.className), "oh-start");
    await page.selectOption(`${editor} >> .oh-start`, "11");
    await page.selectOption(`${editor} >> .oh-end`, "20");
    assert.deepEqual(await w.pills(), ["Within work hours", "Within work hours"]);
    const stored = (await w.stored()).cities[1];
    assert.deepEqual([stored.workStart, stored.workEnd, stored.weekend], [11, 20, undefined]);
    const plans = await w.plans(1);
    assert.equal(plans[0], "Works 11:00 AM \u2013 8:00 PM \u00b7 weekend Sat, Sun");
    assert.equal(plans[1], "Good time now, until 3:30 PM \u00b7 8:00 PM there");
    assert.equal(await w.everyone(), "Everyone: now until 3:30 PM");

    // Two quick clicks in the editor are not the row's double-click that opens the name field;
    // on a day they toggle it twice.
    await page.dblclick(`${editor} >> .oh-lbl`);
    await page.dblclick(`${editor} >> .oh-day[data-day="1"]`);
    assert.equal(await page.locator("input.rename").count(), 0);
    assert.equal((await w.stored()).cities[1].weekend.join(), "0,6");

    // Wednesday off: the weekend days are toggles.
    await page.click(`${editor} >> .oh-day[data-day="3"]`);
    assert.equal(await page.getAttribute(`${editor} >> .oh-day[data-day="3"]`, "aria-pressed"), "true");
    assert.deepEqual((await w.stored()).cities[1].weekend, [0, 3, 6]);
    assert.equal((await w.pills())[1], "Weekend");

    // The editor follows the clock format.
    await page.click("#btn-settings");
    await page.click('.seg[data-key="hour12"] button[data-v="false"]');
    assert.equal(await page.$eval(".own-hours .oh-start", (s) => s.selectedOptions[0].text), "11:00");
    await page.click('.seg[data-key="hour12"] button[data-v="true"]');
    assert.equal(await page.$eval(".own-hours .oh-start", (s) => s.selectedOptions[0].text), "11:00 AM");

    // Escape closes the editor and nothing else.
    await page.focus(`${editor} >> .oh-end`);
    await page.keyboard.press("Escape");
    assert.equal(await page.locator(editor).count(), 0);
    assert.equal(await page.isVisible("#panel-settings"), true);
    await page.keyboard.press("Escape");

    await page.click('#list .row >> nth=1 >> button[data-act="hours"]');
    await page.click(`${editor} >> .oh-reset`);
    const reset = (await w.stored()).cities[1];
    assert.deepEqual(["workStart", "workEnd", "weekend"].filter((k) => k in reset), []);
    assert.deepEqual(await w.pills(), ["Within work hours", "Outside work hours"]);
    await page.click(`${editor} >> .oh-done`);
    assert.equal(await page.locator(editor).count(), 0);
    assert.deepEqual(w.errors.map(String), []);
    await w.close();
  });

  test("a stored record with own hours, and keys this version does not know, loads and is written back whole", async () => {
    const teammate = { ...city("Bengaluru"), workStart: 11, workEnd: 20, weekend: [0], pronouns: "she/her" };
    const w = await widget([city("Berlin"), teammate], { extra: { futureKey: { a: 1 } } });
    assert.deepEqual(await w.pills(), ["Within work hours", "Within work hours"]);
    const stored = await w.stored();
    assert.deepEqual(stored.cities[1], teammate);
    assert.deepEqual(stored.futureKey, { a: 1 });
    await w.close();
  });
});

describe("a time for everyone", () => {
  test("the next shared stretch; a click looks ahead to it; it follows the clock format and the board", async () => {
    // Berlin 15:05 and Bengaluru 19:35: they next share Thursday 9:00 to 13:30 in Berlin.
    const w = await widget([city("Berlin"), city("Bengaluru")]);
    const { page } = w;
    assert.equal(await w.everyone(), "Everyone: Thu 9:00 AM \u2013 1:30 PM");
    assert.equal(await page.getAttribute("#everyone", "title"), "Look ahead to this time");
    await page.click("#everyone");
    assert.equal(await page.textContent("#list .row >> nth=0 >> .t"), "9:00");
    assert.equal(await page.textContent(".ahead-shift"), "+18 h");
    assert.deepEqual(await w.pills(), ["Within work hours", "Within work hours"]);
    // Looking ahead, the stretch under way is named by its day, not "now".
    assert.equal(await w.everyone(), "Everyone: Thu 9:00 AM \u2013 1:30 PM");
    await page.click(".ahead-now");

    await page.click("#btn-settings");
    await page.click('.seg[data-key="hour12"] button[data-v="false"]');
    assert.equal(await w.everyone(), "Everyone: Thu 09:00 \u2013 13:30");

    // A third city that never meets both: the least bad time (home at work, no one asleep) and
    // who is left out.
    await page.evaluate(() => addCity(CATALOG.find((c) => c.name === "Los Angeles")));
    assert.equal(await w.everyone(), "Everyone: no shared hour this week \u00b7 best Wed 17:00, Bengaluru outside work hours");
    // One city: no line.
    await page.evaluate(() => {
      removeCity(S.cities[2].id);
      removeCity(S.cities[1].id);
    });
    assert.equal(await w.everyone(), null);
    assert.deepEqual(w.errors.map(String), []);
    await w.close();
  });
});
