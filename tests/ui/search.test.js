"use strict";
// The board's pure helpers: search scoring and order, grip arithmetic, tick timing, pills.
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { CATALOG, ZONES } = require("../../ui/cities.js");
const { AIRPORT_CODES } = require("../../ui/airports.js");
const { search } = require("../../ui/city-search.js");
const { reorderTarget, reorderShift } = require("../../ui/row-reorder.js");
const app = require("../../ui/app.js");

const { moveItem, nextTickDelay, pillOf, dayLine, hotKeyText, resolveTheme } = app;
const names = (list) => list.map((c) => c.name);
const fromCatalog = (list) => list.filter((c) => CATALOG.some((r) => r.id === c.id));

describe("search", () => {
  test("an empty or blank query gives the popular cities in their order", () => {
    const expected = ["London", "New York", "San Francisco", "Dubai", "Singapore", "Tokyo",
      "Sydney", "Berlin", "Bengaluru", "Lagos", "São Paulo", "Toronto"];
    for (const q of ["", "   ", null]) assert.deepEqual(names(search(q)), expected);
  });

  test("scores rank code, name, country and zone; ties keep catalog order", () => {
    const cases = [
      ["lon", ["London", "Barcelona", "Manchester", "Edinburgh"]],
      ["san", ["San Diego", "San Francisco", "San José", "San Juan", "Santiago"]],
      ["sao", ["São Paulo", "Rio de Janeiro", "Brasília"]],
      ["uk", ["Kyiv"]],
      ["sf", ["San Francisco"]],
      ["SF", ["San Francisco"]],
      [" Sf ", ["San Francisco"]],
    ];
    for (const [q, expected] of cases) {
      assert.deepEqual(names(fromCatalog(search(q))), expected, q);
      // catalog results come first, zone results after them
      assert.deepEqual(names(search(q)).slice(0, expected.length), expected, q);
    }
  });

  test("the country prefix lists a country's cities in catalog order", () => {
    const indian = CATALOG.filter((c) => c.country === "India").map((c) => c.name);
    assert.equal(indian.length, 8);
    assert.deepEqual(names(search("india")).slice(0, 8), indian);
  });

  test("accents do not matter", () => {
    assert.deepEqual(search("bogota"), search("Bogotá"));
    assert.deepEqual(names(fromCatalog(search("BOGOTÁ"))), ["Bogotá", "Medellín"]);
  });

  test("a zone query matches with spaces for underscores in both directions", () => {
    // score 5 turns the query's spaces into "_"; zone results turn the zone's "_" into spaces
    assert.ok(names(search("los angeles")).includes("Seattle"));
    const zoneHits = search("port of").filter((c) => !CATALOG.includes(c));
    assert.ok(zoneHits.some((c) => c.tz === "America/Port_of_Spain"), "zone city found by its spaced name");
  });

  test("america: 30 catalog results, then zone cities up to 40", () => {
    const r = search("america");
    assert.equal(r.length, 40);
    const expected = CATALOG.filter((c) => c.tz.toLowerCase().includes("america")).slice(0, 30);
    assert.deepEqual(r.slice(0, 30), expected);
    assert.ok(r.slice(30).every((c) => c.country === "America" && !CATALOG.includes(c)));
  });

  test("zone results skip names the catalog has, also for another country and without accents", () => {
    assert.ok(ZONES.includes("America/Argentina/San_Juan") && ZONES.includes("America/Sao_Paulo"));
    assert.deepEqual(search("san juan").map((c) => c.tz), ["America/Puerto_Rico"]);
    assert.deepEqual(names(search("sao paulo")), ["São Paulo", "Rio de Janeiro", "Brasília"]);
  });

  test("no match gives no result", () => {
    assert.deepEqual(search("zzqx"), []);
  });

  test("the airport table names catalog cities only, and no code two cities", () => {
    const owner = new Map(CATALOG.map((c) => [c.code, c.name]));
    for (const [name, codes] of Object.entries(AIRPORT_CODES)) {
      assert.ok(CATALOG.some((c) => c.name === name), name);
      for (const code of codes) {
        assert.match(code, /^[A-Z]{3}$/, name);
        assert.ok(!owner.has(code) || owner.get(code) === name, `${code}: ${owner.get(code)} and ${name}`);
        owner.set(code, name);
      }
    }
  });
});

describe("grip arithmetic", () => {
  const pitch = 66; // a 60 px row and the list's 6 px gap
  test("with rows of one height, the target rounds half a pitch toward positive and clamps", () => {
    const cases = [
      [0, 0.4 * pitch, 0],
      [0, 2.25 * pitch, 2],
      [1, 0.5 * pitch, 2],
      [1, -0.5 * pitch, 1],
      [1, -0.51 * pitch, 0],
      [2, -9 * pitch, 0],
      [2, 9 * pitch, 3],
    ];
    for (const [from, dy, to] of cases) assert.equal(reorderTarget(from, dy, [pitch, pitch, pitch, pitch]), to, `${from} ${dy}`);
  });

  test("a row is passed at half of its own pitch, whatever the dragged row's height", () => {
    const pitches = [66, 121.6, 66, 66]; // the second row expanded
    const cases = [
      ["down onto the tall row, short of its half", 0, 60, 0],
      ["down past half the tall row", 0, 60.8, 1],
      ["down past the tall row and half the next", 0, 121.6 + 33, 2],
      ["the tall row down past half a short one", 1, 33, 2],
      ["the tall row down, short of it", 1, 32.9, 1],
      ["up onto the tall row, its exact half stays", 2, -60.8, 2],
      ["up past half the tall row", 2, -61, 1],
      ["the tall row up past half the first", 1, -33.1, 0],
    ];
    for (const [title, from, dy, to] of cases) assert.equal(reorderTarget(from, dy, pitches), to, title);
  });

  test("rows between the two places make room by the dragged row's pitch", () => {
    const shifts = (from, to) => [0, 1, 2, 3].map((j) => (j === from ? "x" : reorderShift(j, from, to, pitch)));
    assert.deepEqual(shifts(0, 2), ["x", -pitch, -pitch, 0]);
    assert.deepEqual(shifts(3, 1), [0, pitch, pitch, "x"]);
    assert.deepEqual(shifts(2, 2), [0, 0, "x", 0]);
  });

  test("moving an item keeps the others in their order", () => {
    assert.deepEqual(moveItem(["a", "b", "c", "d"], 0, 2), ["b", "c", "a", "d"]);
    assert.deepEqual(moveItem(["a", "b", "c", "d"], 3, 0), ["d", "a", "b", "c"]);
  });
});

describe("row texts", () => {
  test("the minute tick waits until 50 ms past the next whole minute", () => {
    const minute = Date.UTC(2026, 0, 1, 12, 0);
    assert.equal(nextTickDelay(minute), 60050);
    assert.equal(nextTickDelay(minute + 59999), 51);
    assert.equal(nextTickDelay(minute + 50), 60000);
  });

  test("pills: status first, then the night test of 06:00 and 21:00", () => {
    const cases = [
      ["work", 10, "work", "Within work hours"],
      ["weekend", 10, "weekend", "Weekend"],
      ["sleep", 6.5, "edge", "Outside work hours"],
      ["sleep", 21.5, "sleep", "Nighttime"],
      ["sleep", 5.99, "sleep", "Nighttime"],
      ["edge", 21, "sleep", "Nighttime"],
      ["edge", 20.99, "edge", "Outside work hours"],
      ["weekend", 3, "weekend", "Weekend"],
    ];
    for (const [k, hf, cls, text] of cases) {
      const p = pillOf({ st: { k }, hf });
      assert.deepEqual([p.cls, p.text], [cls, text], `${k} ${hf}`);
    }
  });

  test("day line, hot key and theme resolution", () => {
    assert.equal(dayLine({ dd: 0, date: "Wed, Mar 11" }), "");
    assert.equal(dayLine({ dd: 1, date: "Thu, Mar 12" }), "Tomorrow");
    assert.equal(dayLine({ dd: -1, date: "Tue, Mar 10" }), "Yesterday");
    assert.equal(dayLine({ dd: 2, date: "Fri, Mar 13" }), "Fri, Mar 13");
    assert.equal(hotKeyText("darwin"), "⌘⌥⇧W");
    for (const p of ["linux", "windows", "web", ""]) assert.equal(hotKeyText(p), "Ctrl+Alt+Shift+W");
    assert.equal(resolveTheme("auto", true), "forest");
    assert.equal(resolveTheme("auto", false), "paper");
    assert.equal(resolveTheme("paper", true), "paper");
    assert.equal(resolveTheme("neon", false), "neon");
  });
});
