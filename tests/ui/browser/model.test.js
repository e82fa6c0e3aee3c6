"use strict";
// The clock model in Chromium behind the fake shell: defaults by the browser's own zone, the
// start-up merge as stored and as shown, day differences, and the offset table at boot.
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { openPage, useBrowser } = require("./harness.js");

const { NOW, KEY, city } = require("./fixtures/boards.js");
const { cityFromZone } = require("../../../ui/cities.js");

const session = useBrowser();

// Opens the widget and waits for the start-up merge to be done.
async function widget(options = {}) {
  const w = await openPage(session.browser, session.server, "index.html", { now: NOW, ...options });
  await w.page.waitForFunction(() => typeof S !== "undefined" && S !== null && document.getElementById("card").dataset.theme);
  w.stored = () => w.page.evaluate((k) => JSON.parse(localStorage.getItem(k)), KEY);
  w.names = () => w.page.$$eval("#list .row .nm", (els) => els.map((e) => e.textContent));
  return w;
}

describe("defaults by the browser's zone", () => {
  const cases = [
    ["Europe/Berlin", "Berlin|Europe/Berlin", ["Berlin", "New York", "London", "Dubai"]],
    // San Francisco is the zone's first catalog row, but Los Angeles matches the zone's name.
    ["America/Los_Angeles", "Los Angeles|America/Los_Angeles", ["Los Angeles", "New York", "London", "Dubai"]],
    ["Europe/Rome", "Rome|Europe/Rome", ["Rome", "New York", "London", "Dubai"]],
    ["America/Sao_Paulo", "São Paulo|America/Sao_Paulo", ["São Paulo", "New York", "London", "Dubai"]],
    ["Asia/Dubai", "Dubai|Asia/Dubai", ["Dubai", "New York", "London", "Tokyo"]],
    // Chromium reports this one as Asia/Rangoon.
    ["Asia/Yangon", "Yangon|Asia/Yangon", ["Yangon", "New York", "London", "Dubai"]],
    // Chromium's answer for a zone it cannot read; its clock then runs on UTC.
    ["Etc/Unknown", "UTC|UTC", ["UTC", "New York", "London", "Dubai"]],
  ];
  for (const [timezoneId, homeId, picks] of cases) {
    test(timezoneId, async () => {
      const w = await widget({ timezoneId });
      const d = await w.page.evaluate(() => defaults());
      assert.equal(d.homeId, homeId);
      assert.deepEqual(d.cities.map((c) => c.name), picks);
      assert.equal(d.cities[0].id, homeId);
      // With nothing stored the board is the defaults, home first.
      assert.deepEqual(await w.names(), picks);
      assert.equal(await w.page.getAttribute("#list .row.home", "data-id"), homeId);
      assert.deepEqual(w.errors.map(String), []);
      await w.close();
    });
  }

  test("a city of its own for a zone outside the catalog", async () => {
    const w = await widget({ timezoneId: "Asia/Yangon" });
    assert.deepEqual(await w.page.evaluate(() => defaults().cities[0]),
      { id: "Yangon|Asia/Yangon", name: "Yangon", country: "Asia", tz: "Asia/Yangon", code: "YAN" });
    assert.equal(await w.page.textContent("#list .row .sub"), "Asia · UTC +6:30");
    await w.close();
  });
});

describe("start-up merge", () => {
  const stored = (record) => ({ [KEY]: JSON.stringify(record) });

  test("an emptied board with no home starts empty; the first city added becomes home", async () => {
    const w = await widget({ storage: stored({ version: 1, cities: [], homeId: null, theme: "paper", workStart: 7 }) });
    assert.deepEqual(await w.names(), []);
    assert.equal(await w.page.isVisible("#empty-add"), true);
    const s = await w.stored();
    assert.deepEqual([s.cities, s.homeId, s.theme, s.workStart], [[], null, "paper", 7]);
    await w.page.evaluate((c) => addCity(c), city("Tokyo"));
    assert.equal(await w.page.evaluate(() => S.homeId), "Tokyo|Asia/Tokyo");
    assert.equal(await w.page.getAttribute("#list .row.home", "data-id"), "Tokyo|Asia/Tokyo");
    await w.close();
  });

  test("only an empty city list: the rest from the defaults, home the local city while absent", async () => {
    const w = await widget({ timezoneId: "Asia/Dubai", storage: stored({ cities: [] }) });
    const s = await w.stored();
    assert.deepEqual(s.cities, []);
    assert.equal(s.homeId, "Dubai|Asia/Dubai");
    assert.deepEqual([s.version, s.theme, s.size, s.density, s.workStart, s.workEnd], [1, "forest", "m", "scenic", 9, 18]);
    // Until the local city is added, the first city acts as home.
    await w.page.evaluate((c) => addCity(c), city("Lima"));
    assert.equal(await w.page.getAttribute("#list .row.home", "data-id"), "Lima|America/Lima");
    await w.page.evaluate((c) => addCity(c), city("Dubai"));
    assert.equal(await w.page.getAttribute("#list .row.home", "data-id"), "Dubai|Asia/Dubai");
    await w.close();
  });

  test("a record without a city list is replaced whole by the defaults", async () => {
    const w = await widget({ timezoneId: "Asia/Dubai", storage: stored({ theme: "paper" }) });
    assert.deepEqual(await w.names(), ["Dubai", "New York", "London", "Tokyo"]);
    assert.equal(await w.page.getAttribute("#card", "data-theme"), "forest");
    const s = await w.stored();
    assert.deepEqual(Object.keys(s), ["version", "cities", "homeId", "theme", "hour12", "size", "density", "workStart", "workEnd"]);
    assert.equal(s.theme, "forest");
    await w.close();
  });

  test("catalog cities get their landmark back; a city outside the catalog keeps its own", async () => {
    const paris = city("Paris");
    delete paris.landmark;
    const berlin = { ...city("Berlin"), landmark: "eiffel" };
    const own = { id: "Base|Europe/Paris", name: "Base", country: "France", tz: "Europe/Paris", code: "BAS", landmark: "bigben" };
    const w = await widget({ storage: stored({ cities: [paris, berlin, own], homeId: paris.id }) });
    const s = await w.stored();
    assert.deepEqual(s.cities.map((c) => c.landmark), ["eiffel", undefined, "bigben"]);
    assert.deepEqual(await w.page.evaluate(() => S.cities.map((c) => c.landmark || null)), ["eiffel", null, "bigben"]);
    await w.close();
  });

  test("a stored opacity below the floor shows at 0.4 and is kept as stored", async () => {
    const w = await widget({ storage: { "hv-world-clock-os": JSON.stringify({ opacity: 0.2, mine: "x" }) } });
    assert.equal(await w.page.$eval("#card", (c) => c.style.opacity), "0.4");
    assert.equal(await w.page.evaluate(() => OS.opacity), 0.2);
    assert.deepEqual(await w.page.evaluate(() => JSON.parse(localStorage.getItem("hv-world-clock-os"))), { opacity: 0.2, mine: "x" });
    await w.close();
  });
});

describe("snapshot", () => {
  test("New York and Tokyo a calendar day apart, seen from either as home", async () => {
    // Sunday 7 June 2026, 23:00 UTC: New York Sunday 19:00 (EDT), Tokyo Monday 08:00.
    const at = Date.UTC(2026, 5, 7, 23, 0, 30);
    const w = await widget({ now: at });
    const seen = (homeId) => w.page.evaluate(([h, t]) => {
      S.homeId = h;
      return snapshot(t).map((e) => ({ name: e.c.name, h: e.h, dow: e.dow, dd: e.dd, isHome: e.isHome, date: e.date, abbr: e.abbr }));
    }, [homeId, at]);
    await w.page.evaluate((cities) => {
      S.cities = cities;
    }, [city("New York"), city("Tokyo")]);
    const ny = { name: "New York", h: 19, dow: 0, date: "Sun, Jun 7", abbr: "EDT" };
    const tokyo = { name: "Tokyo", h: 8, dow: 1, date: "Mon, Jun 8", abbr: "" };
    assert.deepEqual(await seen("New York|America/New_York"), [{ ...ny, dd: 0, isHome: true }, { ...tokyo, dd: 1, isHome: false }]);
    assert.deepEqual(await seen("Tokyo|Asia/Tokyo"), [{ ...ny, dd: -1, isHome: false }, { ...tokyo, dd: 0, isHome: true }]);
    await w.close();
  });
});

describe("offset table at boot", () => {
  test("a stored city in a zone the first request left out is asked for once the board is read", async () => {
    const olympus = { id: "Olympus|Mars/Olympus", name: "Olympus", country: "Mars", tz: "Mars/Olympus", code: "OLY" };
    const w = await widget({ storage: { [KEY]: JSON.stringify({ cities: [city("Berlin"), olympus], homeId: olympus.id }) } });
    const { page } = w;
    // From the next load on, the shell knows the zone (the engine does not), when asked for it.
    await page.addInitScript(() => {
      window.__fakeShell.responses.zone_offsets = (args) =>
        (args.zones.includes("Mars/Olympus") ? { "Mars/Olympus": [[0, 330]] } : {});
    });
    await page.reload();
    await page.waitForFunction(() => {
      const sub = document.querySelector("#list .row.home .sub");
      return sub && sub.textContent.endsWith("UTC +5:30");
    });
    const calls = await w.calls("zone_offsets");
    assert.deepEqual(calls.map((c) => c.args.zones.includes("Mars/Olympus")), [false, true]);
    // 14:05 UTC is 19:35 in a zone 5:30 ahead.
    assert.deepEqual([await page.textContent("#list .row.home .t"), await page.textContent("#list .row.home .ap")], ["7:35", "PM"]);
    await w.close();
  });
});

describe("zones the system knows", () => {
  // The fake system lists a zone no engine has, standing in for one newer than the engine's rules.
  const SYSTEM = { local: "America/Ciudad_Juarez", zones: ["America/Ciudad_Juarez", "America/Nuuk", "Europe/Kyiv", "Mars/Olympus_Mons"] };
  // Nuuk keeps −2 all year since 2023, which the engine's rules do not know.
  const TABLE = { "America/Ciudad_Juarez": [[0, -420]], "America/Nuuk": [[0, -120]], "Mars/Olympus_Mons": [[0, 330]] };

  test("where the engine has no local zone, the system's is home", async () => {
    const w = await widget({ timezoneId: "Etc/Unknown", responses: { system_zones: SYSTEM, zone_offsets: TABLE } });
    const { page } = w;
    assert.deepEqual(await w.names(), ["Ciudad Juarez", "New York", "London", "Dubai"]);
    assert.equal(await page.getAttribute("#list .row.home", "data-id"), "Ciudad Juarez|America/Ciudad_Juarez");
    await page.waitForFunction(() => document.querySelector("#list .row.home .t").textContent === "7:05");
    assert.match(await page.textContent("#list .row.home .sub"), /^America · (MST · )?UTC −7$/);
    const [asked] = await w.calls("zone_offsets");
    assert.ok(asked.args.zones.includes("America/Ciudad_Juarez") && asked.args.zones.includes("Mars/Olympus_Mons"));
    await w.close();
  });

  test("the search lists the system's zones, each once, under today's names", async () => {
    const w = await widget({ storage: { [KEY]: JSON.stringify({ cities: [city("Berlin")], homeId: "Berlin|Europe/Berlin" }) },
      responses: { system_zones: SYSTEM, zone_offsets: TABLE } });
    const { page } = w;
    await page.click("#btn-add");
    const results = async (q) => {
      await page.fill("#q", q);
      return page.$$eval("#results .res", (els) => els.map((e) => e.querySelector(".rn").textContent + " · " + e.querySelector(".rc").textContent));
    };
    assert.deepEqual(await results("olympus"), ["Olympus Mons · Mars · UTC +5:30"]);
    assert.deepEqual(await results("kiev"), ["Kyiv — formerly Kiev · Ukraine · UTC +2"]);
    assert.deepEqual(await results("godthab"), ["Nuuk — formerly Godthab · America · UTC −2"]);
    await w.close();
  });

  test("where the engine's rules disagree with the table, the row names the table's offset", async () => {
    // 1 July 2026: the engine says EDT (−4) for New York; this table says −5, whose name is EST.
    const july = Date.UTC(2026, 6, 1, 14, 5);
    const w = await widget({ now: july, storage: { [KEY]: JSON.stringify({ cities: [city("New York"), city("Berlin")], homeId: "New York|America/New_York" }) },
      responses: { zone_offsets: { "America/New_York": [[0, -300]], "Europe/Berlin": [[0, 0]] } } });
    await w.page.waitForFunction(() => document.querySelector("#list .row .sub").textContent.endsWith("UTC −5"));
    assert.deepEqual(await w.page.$$eval("#list .row .sub", (els) => els.map((e) => e.textContent)),
      ["United States · EST · UTC −5", "Germany · UTC"]);
    await w.close();
  });

  // The engine's rules (2022) keep Ojinaga on mountain time and Mexico City on summer time; the
  // system's table has Ojinaga on US central time since late 2022 and Mexico City on −6 all
  // year. A name is borrowed from another day of the engine's only when that day is summer
  // time exactly when the table's is.
  const DST_2026_27 = [[0, -300], [Date.UTC(2026, 10, 1, 7), -360], [Date.UTC(2027, 2, 14, 8), -300], [Date.UTC(2027, 10, 7, 7), -360]];
  const cases = [
    ["Ojinaga in winter: the engine's MDT has the offset, but is summer time", "America/Ojinaga", Date.UTC(2027, 0, 12, 15), DST_2026_27, "America · UTC −6"],
    ["Ojinaga in summer: no day of the engine's has the table's offset", "America/Ojinaga", Date.UTC(2026, 6, 1, 15), DST_2026_27, "America · UTC −5"],
    ["Mexico City in summer: standard time, named from the engine's winter", "America/Mexico_City", Date.UTC(2026, 6, 1, 15), [[0, -360]], "Mexico · CST · UTC −6"],
  ];
  for (const [title, tz, now, rows, sub] of cases) {
    test(`borrowed abbreviations: ${title}`, async () => {
      const c = tz === "America/Mexico_City" ? city("Mexico City") : cityFromZone(tz);
      const w = await widget({ now, storage: { [KEY]: JSON.stringify({ cities: [c, city("Berlin")], homeId: c.id }) },
        responses: { zone_offsets: { [tz]: rows, "Europe/Berlin": [[0, 60]] } } });
      await w.page.waitForFunction((o) => document.querySelector("#list .row .sub").textContent.endsWith(o), sub.slice(-6));
      assert.equal(await w.page.textContent("#list .row .sub"), sub);
      await w.close();
    });
  }
});
