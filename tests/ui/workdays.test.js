"use strict";
// Whose working day it is: a row's own hours and weekend, public holidays, the status that
// uses them, the planning lines that follow, and the Everyone line, checked against a small
// oracle that works the same questions out minute by minute from the offset table.
const { test, describe, beforeEach } = require("node:test");
const assert = require("node:assert/strict");
const { CATALOG, cityFromZone } = require("../../ui/cities.js");

const model = require("../../ui/app.js");
const plan = require("../../ui/plan.js");
const days = require("../../ui/workdays.js");
const zones = require("../../ui/zones.js");
const { everyoneSlot, everyoneText, everyoneTarget } = require("../../ui/everyone.js");
const { setOffsetTable, snapshot, statusOf } = model;
const { hoursOf, registerHolidays, countryCodeOf, COUNTRY_CODES } = days;

const utc = (y, mo, d, h, mi) => Date.UTC(y, mo - 1, d, h || 0, mi || 0);
const city = (name, own) => Object.assign({}, CATALOG.find((c) => c.name === name), own);
const settings = (over) => Object.assign(
  { version: 1, cities: [], homeId: null, theme: "forest", hour12: true, size: "m", density: "scenic", workStart: 9, workEnd: 18 },
  over,
);

// 2026 and early 2027 as the system database has them.
const FROM = utc(2026, 1, 1);
const TO = utc(2027, 12, 31);
const EU_SUMMER = utc(2026, 3, 29, 1);
const EU_WINTER = utc(2026, 10, 25, 1);
const SYSTEM = {
  "Europe/London": [[FROM, 0], [EU_SUMMER, 60], [EU_WINTER, 0]],
  "Europe/Berlin": [[FROM, 60], [EU_SUMMER, 120], [EU_WINTER, 60]],
  "America/New_York": [[FROM, -300], [utc(2026, 3, 8, 7), -240], [utc(2026, 11, 1, 6), -300]],
  "America/Los_Angeles": [[FROM, -480], [utc(2026, 3, 8, 10), -420], [utc(2026, 11, 1, 9), -480]],
  "Asia/Tokyo": [[FROM, 540]],
  "Asia/Riyadh": [[FROM, 180]],
  "Asia/Dubai": [[FROM, 240]],
  "Asia/Kolkata": [[FROM, 330]],
  "Asia/Kathmandu": [[FROM, 345]],
  "Asia/Yangon": [[FROM, 390]],
  "Australia/Sydney": [[FROM, 660], [utc(2026, 4, 4, 16), 600], [utc(2026, 10, 3, 16), 660]],
};

// Holidays as the served data has them (whole local days), a Christmas on a weekend included:
// 25 Dec 2026 is a Friday, Boxing Day a Saturday, its substitute Monday 28.
const HOLIDAYS = {
  GB: [["Christmas Day", "20261225"], ["Boxing Day", "20261226"], ["Boxing Day (substitute day)", "20261228"],
    ["New Year’s Day", "20270101"]],
  DE: [["Christmas Day", "20261225"], ["Boxing Day", "20261226"], ["New Year’s Day", "20270101"]],
  SA: [["Founding Day", "20270222"]],
  JP: [["New Year’s Day", "20270101"], ["Coming of Age Day", "20270111"]],
  IN: [["Republic Day", "20270126"]],
  US: [["New Year’s Day", "20270101"]],
  MM: [["Independence Day", "20270104"]],
};
for (const [code, rows] of Object.entries(HOLIDAYS)) registerHolidays(code, rows);

beforeEach(() => {
  setOffsetTable(SYSTEM, FROM, TO);
  model.S = settings();
  zones.setSystemZones({ local: "", zones: [], countries: { "Asia/Yangon": "MM" } });
});

/* ---- The oracle: the rules written out plainly, minute by minute ---- */

const COUNTRY_WEEKENDS = { "Saudi Arabia": [5, 6], Nepal: [6] };

function tableOffset(tz, t) {
  let off = 0;
  for (const [at, o] of SYSTEM[tz]) if (at <= t) off = o;
  return off;
}

// "work", "sleep" or "off" (weekend, holiday, before or after the hours).
function oracleState(c, t, card) {
  const local = new Date(t + tableOffset(c.tz, t) * 60000);
  const hour = local.getUTCHours() + local.getUTCMinutes() / 60;
  if (hour < 7 || hour >= 22) return "sleep";
  const key = local.toISOString().slice(0, 10).replace(/-/g, "");
  const code = c.country === "Asia" ? "MM" : COUNTRY_CODES[c.country];
  if (card.publicHolidays !== false && (HOLIDAYS[code] || []).some(([, dates]) => dates.split(" ").includes(key))) return "off";
  const weekend = c.weekend || COUNTRY_WEEKENDS[c.country] || [0, 6];
  if (weekend.includes(local.getUTCDay())) return "off";
  return hour >= (c.workStart || card.workStart) && hour < (c.workEnd || card.workEnd) ? "work" : "off";
}

const STEP = 5 * 60000;
const WEEK = 7 * 86400000;

// On a five-minute grid: the first stretch within the week, traced to its ends; or the least
// bad moment: most at work, then home (the first city) at work, then fewest asleep, earliest.
function oracleEveryone(cities, from, card) {
  const at = (t) => cities.map((c) => oracleState(c, t, card));
  const all = (t) => at(t).every((k) => k === "work");
  const first = Math.floor(from / STEP) * STEP;
  let best = null;
  for (let t = first; t < first + WEEK - 15 * 60000; t += STEP) {
    if (all(t)) {
      let start = t;
      while (all(start - STEP)) start -= STEP;
      let end = t;
      while (all(end)) end += STEP;
      return { start, end };
    }
    const k = at(t);
    const score = k.filter((x) => x === "work").length * 100 + (k[0] === "work" ? 10 : 0) - k.filter((x) => x === "sleep").length;
    if (!best || score > best.score) best = { at: t, score, outside: cities.filter((c, i) => k[i] !== "work").map((c) => c.name) };
  }
  return { best: best.at, outside: best.outside, first };
}

const BOARDS = {
  "London, New York and a Bengaluru teammate on 11 to 8": [city("London"), city("New York"), city("Bengaluru", { workStart: 11, workEnd: 20 })],
  "London, Berlin and New York over Christmas and Europe's clock changes": [city("London"), city("Berlin"), city("New York")],
  "Riyadh's Friday and Saturday against London's weekend": [city("Riyadh"), city("London")],
  "Tokyo and San Francisco, a day apart across midnight": [city("Tokyo"), city("San Francisco")],
  "Sydney, Dubai and a Yangon zone city": [city("Sydney"), city("Dubai"), cityFromZone("Asia/Yangon")],
  "Four cities that never share an hour": [city("New York"), city("Tokyo"), city("Dubai"), city("London")],
  "A teammate who works Sunday to Thursday, 12 to 9": [city("Berlin", { workStart: 12, workEnd: 21, weekend: [5, 6] }), city("Riyadh")],
};

describe("a row's own hours and weekend", () => {
  test("own values where valid, the card's hours and the country's weekend otherwise", () => {
    const card = { workStart: 9, workEnd: 18 };
    const cases = [
      [{}, [9, 18, [0, 6], false]],
      [{ workStart: 11, workEnd: 20 }, [11, 20, [0, 6], true]],
      [{ workEnd: 23 }, [9, 23, [0, 6], true]],
      [{ weekend: [5, 6] }, [9, 18, [5, 6], true]],
      [{ weekend: [] }, [9, 18, [], true]],
      [{ weekend: [6, 5, 6] }, [9, 18, [5, 6], true]],
      [{ country: "Saudi Arabia" }, [9, 18, [5, 6], false]],
      // Values the lists do not offer are ignored, and stay in the record.
      [{ workStart: 4, workEnd: 24, weekend: [7] }, [9, 18, [0, 6], false]],
      [{ workStart: "11", workEnd: 12.5, weekend: "Fri" }, [9, 18, [0, 6], false]],
      [{ workStart: 13 }, [9, 18, [0, 6], false]],
    ];
    for (const [own, [start, end, weekend, isOwn]] of cases) {
      const h = hoursOf(Object.assign({ country: "Germany" }, own), card);
      assert.deepEqual([h.start, h.end, h.weekend, h.own], [start, end, weekend, isOwn], JSON.stringify(own));
    }
  });

  test("the status: sleep wins, then the holiday, then the weekend, then the own hours", () => {
    const bengaluru = city("Bengaluru", { workStart: 11, workEnd: 20, weekend: [0] });
    const cases = [
      // Wednesday 6 Jan 2027: 10:30 is before the teammate's day, 19:30 still in it
      [bengaluru, utc(2027, 1, 6, 5, 0), "edge"],
      [bengaluru, utc(2027, 1, 6, 14, 0), "work"],
      [bengaluru, utc(2027, 1, 6, 15, 0), "edge"],
      [bengaluru, utc(2027, 1, 6, 16, 45), "sleep"],
      // Saturday is a work day for them, Sunday not
      [bengaluru, utc(2027, 1, 9, 8, 30), "work"],
      [bengaluru, utc(2027, 1, 10, 8, 30), "weekend"],
      // Republic Day, a Tuesday
      [bengaluru, utc(2027, 1, 26, 8, 30), "holiday"],
      // A holiday on a weekend reads as the holiday; at night, as the night
      [city("London"), utc(2026, 12, 26, 14), "holiday"],
      [city("London"), utc(2026, 12, 26, 23), "sleep"],
      [city("London"), utc(2026, 12, 27, 14), "weekend"],
      [city("London"), utc(2026, 12, 28, 14), "holiday"],
      [city("Berlin"), utc(2026, 12, 28, 14), "work"],
      // Friday and Saturday off in Riyadh; Founding Day a Monday
      [city("Riyadh"), utc(2027, 2, 19, 8), "weekend"],
      [city("Riyadh"), utc(2027, 2, 21, 8), "work"],
      [city("Riyadh"), utc(2027, 2, 22, 8), "holiday"],
      // A city made from a zone: its country from the system's zone table
      [cityFromZone("Asia/Yangon"), utc(2027, 1, 4, 5), "holiday"],
    ];
    for (const [c, t, want] of cases) {
      const [e] = (model.S = settings({ cities: [c], homeId: c.id })) && snapshot(t);
      assert.equal(e.st.k, want, `${c.name} ${new Date(t).toISOString()}`);
    }
    const [e] = ((model.S = settings({ cities: [city("London")] })), snapshot(utc(2027, 1, 1, 14)));
    assert.deepEqual(e.st, { k: "holiday", name: "New Year’s Day" });
    assert.equal(model.pillOf(e).text, "Public holiday");
    model.S.publicHolidays = false;
    assert.equal(snapshot(utc(2027, 1, 1, 14))[0].st.k, "work");
  });

  test("countries by the catalog's names, zone cities by the system's table", () => {
    const catalogCountries = new Set(CATALOG.map((c) => c.country));
    catalogCountries.delete("Coordinated Universal Time");
    for (const name of catalogCountries) assert.match(COUNTRY_CODES[name] || "", /^[A-Z]{2}$/, name);
    assert.equal(countryCodeOf(city("London")), "GB");
    assert.equal(countryCodeOf(city("Istanbul")), "TR");
    assert.equal(countryCodeOf(cityFromZone("Asia/Yangon")), "MM");
    assert.equal(countryCodeOf(cityFromZone("Pacific/Kanton")), "");
    assert.equal(countryCodeOf(city("UTC")), "");
  });
});

describe("planning with people's own days", () => {
  const line = (home, other, at) => plan.goodTimeLine(home, other, at).text;

  test("the next good time uses the row's own hours and skips its holidays", () => {
    // Wednesday 6 Jan 2027, London 12:00: the teammate in Bengaluru works 11 to 8 (5:30 to
    // 14:30 in London), so they are at work together until London's 2:30 PM.
    const bengaluru = city("Bengaluru", { workStart: 11, workEnd: 20 });
    assert.equal(line(city("London"), bengaluru, utc(2027, 1, 6, 12)), "Good time now, until 2:30 PM · 8:00 PM there");
    assert.equal(line(city("London"), city("Bengaluru"), utc(2027, 1, 6, 12)), "Good time now, until 12:30 PM · 6:00 PM there");
    // Christmas Eve evening in Berlin: London's 28 December is a holiday, Berlin's weekend ends.
    assert.equal(line(city("Berlin"), city("London"), utc(2026, 12, 24, 18)), "Next good time: Tue 10:00 AM · 9:00 AM there");
    model.S.publicHolidays = false;
    assert.equal(line(city("Berlin"), city("London"), utc(2026, 12, 24, 18)), "Next good time: tomorrow 10:00 AM · 9:00 AM there");
  });

  test("the details name the holiday and a row's own hours", () => {
    model.S = settings({ cities: [city("London")] });
    const [e] = snapshot(utc(2027, 1, 1, 14));
    assert.equal(plan.holidayLine(e).text, "Public holiday: New Year’s Day");
    assert.equal(plan.ownHoursLine(city("London")), null);
    assert.equal(plan.ownHoursLine(city("Bengaluru", { workStart: 11, workEnd: 20, weekend: [0] })).text,
      "Works 11:00 AM \u2013 8:00 PM · weekend Sun");
    model.S.hour12 = false;
    assert.equal(plan.ownHoursLine(city("Riyadh", { weekend: [] })).text, "Works 09:00 \u2013 18:00 · weekend none");
  });
});

describe("a time for everyone", () => {
  test("agrees with the oracle on every board, from many moments across clock changes and holidays", () => {
    const starts = [];
    for (const [from, to] of [[utc(2026, 3, 5), utc(2026, 4, 8)], [utc(2026, 12, 20), utc(2027, 1, 8)]]) {
      for (let t = from + 7 * 60000; t < to; t += 11 * 3600000 + 23 * 60000) starts.push(t);
    }
    let compared = 0;
    for (const [board, cities] of Object.entries(BOARDS)) {
      for (const from of starts) {
        const got = everyoneSlot(cities, from, cities[0].id);
        const want = oracleEveryone(cities, from, model.S);
        const at = `${board} from ${new Date(from).toISOString()}`;
        if (want.outside) {
          assert.deepEqual([Math.max(got.best, want.first), got.outside.map((c) => c.name)], [want.best, want.outside], at);
        } else {
          assert.deepEqual([got.start, got.end], [want.start, want.end], at);
        }
        compared++;
      }
    }
    assert.ok(compared > 500);
  });

  test("the line: a stretch with its end, one under way, or the least bad moment and who is left out", () => {
    const texts = (cities, from, now) => everyoneText(everyoneSlot(cities, from, cities[0].id), cities[0].tz, from, now);
    const team = BOARDS["London, New York and a Bengaluru teammate on 11 to 8"];
    // Wednesday 6 Jan 2027 at 8:00 in London: New York's day starts 14:00 London time,
    // the teammate's ends 14:30.
    assert.equal(texts(team, utc(2027, 1, 6, 8), true), "Everyone: Wed 2:00 PM \u2013 2:30 PM");
    assert.equal(texts(team, utc(2027, 1, 6, 14, 10), true), "Everyone: now until 2:30 PM");
    // The same moment while looking ahead: not "now", and the stretch's own start
    assert.equal(texts(team, utc(2027, 1, 6, 14, 10), false), "Everyone: Wed 2:00 PM \u2013 2:30 PM");
    const never = BOARDS["Four cities that never share an hour"];
    // Two at most are ever at work together; of those moments, the first with home among them.
    assert.equal(texts(never, utc(2027, 1, 6, 8), true),
      "Everyone: no shared hour this week · best Wed 9:00 AM, Tokyo, Dubai outside work hours");
    model.S.hour12 = false;
    assert.equal(texts(team, utc(2027, 1, 6, 8), true), "Everyone: Wed 14:00 \u2013 14:30");
    // A label names the teammate.
    const labelled = [city("London"), city("Tokyo", { label: "Kenji" })];
    assert.match(texts(labelled, utc(2027, 1, 6, 8), true), /, Kenji outside work hours$/);
  });

  test("one city has no line; a click looks ahead to the stretch's start, or stays on one under way", () => {
    assert.equal(everyoneSlot([city("London")], utc(2027, 1, 6)), null);
    assert.equal(everyoneText(null, "Europe/London", 0, true), "");
    const team = BOARDS["London, New York and a Bengaluru teammate on 11 to 8"];
    const from = utc(2027, 1, 6, 8, 7);
    const slot = everyoneSlot(team, from, team[0].id);
    assert.equal(everyoneTarget(slot, from), utc(2027, 1, 6, 14));
    assert.equal(plan.shiftedInstant(from, plan.shiftTo(from, everyoneTarget(slot, from))), utc(2027, 1, 6, 14));
    const inside = utc(2027, 1, 6, 14, 10);
    assert.equal(everyoneTarget(everyoneSlot(team, inside, team[0].id), inside), inside);
    assert.equal(plan.shiftTo(inside, inside), 0);
    // Looking back works the same way.
    assert.equal(plan.shiftedInstant(from, plan.shiftTo(from, utc(2027, 1, 5, 14))), utc(2027, 1, 5, 14));
  });
});
