"use strict";
const { test, describe, beforeEach } = require("node:test");
const assert = require("node:assert/strict");
const { fresh } = require("./fakes.js");
const { CATALOG, cityFromZone } = require("../../ui/cities.js");

const model = require("../../ui/app.js");
const { fmtOff, fmtDelta, fmtTime, statusOf, snapshot, offsetMin, abbr, esc, setOffsetTable } = model;

const city = (name) => Object.assign({}, CATALOG.find((c) => c.name === name));
const settings = (over) => Object.assign(
  { version: 1, cities: [], homeId: null, theme: "forest", hour12: true, size: "m", density: "scenic", workStart: 9, workEnd: 18 },
  over,
);
const utc = (y, mo, d, h, mi, s, ms) => Date.UTC(y, mo - 1, d, h, mi || 0, s || 0, ms || 0);
const M = "\u2212";

describe("formatting", () => {
  test("fmtOff", () => {
    const cases = [[0, "UTC"], [330, "UTC +5:30"], [-480, "UTC " + M + "8"], [-210, "UTC " + M + "3:30"],
      [345, "UTC +5:45"], [60, "UTC +1"], [-30, "UTC " + M + "0:30"], [840, "UTC +14"], [-5, "UTC " + M + "0:05"]];
    for (const [o, text] of cases) assert.equal(fmtOff(o), text, String(o));
  });

  test("fmtDelta", () => {
    const cases = [[0, "same time"], [90, "+1h 30m"], [-30, M + "30m"], [600, "+10h"], [-600, M + "10h"],
      [-90, M + "1h 30m"], [5, "+5m"], [1545, "+25h 45m"]];
    for (const [d, text] of cases) assert.equal(fmtDelta(d), text, String(d));
  });

  test("fmtTime in the 12-hour and the 24-hour clock", () => {
    model.S = settings({ hour12: true });
    const twelve = [[0, 5, "12:05", "AM"], [11, 59, "11:59", "AM"], [12, 0, "12:00", "PM"], [13, 0, "1:00", "PM"], [23, 9, "11:09", "PM"]];
    for (const [h, m, t, ap] of twelve) assert.deepEqual(fmtTime(h, m), { t, ap }, `${h}:${m}`);
    model.S = settings({ hour12: false });
    const day = [[0, 5, "00:05"], [9, 30, "09:30"], [13, 0, "13:00"], [23, 59, "23:59"]];
    for (const [h, m, t] of day) assert.deepEqual(fmtTime(h, m), { t, ap: "" }, `${h}:${m}`);
  });

  test("esc replaces the five markup characters and stringifies", () => {
    assert.equal(esc(`<b title="x">Tom & Jerry's</b>`), "&lt;b title=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/b&gt;");
    assert.equal(esc("&amp;"), "&amp;amp;");
    assert.equal(esc(42), "42");
  });
});

describe("statusOf", () => {
  beforeEach(() => {
    model.S = settings({ workStart: 9, workEnd: 18 });
  });
  const FRI = 5, SAT = 6, SUN = 0, MON = 1;
  const cases = [
    ["Riyadh", FRI, 10, "weekend"],
    ["Riyadh", SUN, 10, "work"],
    ["Tehran", FRI, 10, "weekend"],
    ["Tehran", SAT, 10, "work"],
    ["Kathmandu", SAT, 10, "weekend"],
    ["Kathmandu", SUN, 10, "work"],
    ["Cairo", FRI, 10, "weekend"],
    ["Tel Aviv", SAT, 10, "weekend"],
    ["London", SUN, 10, "weekend"],
    ["London", FRI, 10, "work"],
    ["London", SUN, 6.5, "sleep"],
    ["London", MON, 6.99, "sleep"],
    ["London", MON, 7, "edge"],
    ["London", MON, 8.99, "edge"],
    ["London", MON, 9, "work"],
    ["London", MON, 17 + 59 / 60, "work"],
    ["London", MON, 18, "edge"],
    ["London", MON, 21.99, "edge"],
    ["London", MON, 22, "sleep"],
  ];
  for (const [name, dow, hf, k] of cases) {
    test(`${name}, day ${dow}, ${hf.toFixed(2)}h: ${k}`, () => assert.deepEqual(statusOf(city(name), hf, dow), { k }));
  }

  test("the sleep window wins over early or late work hours", () => {
    model.S = settings({ workStart: 5, workEnd: 23 });
    assert.equal(statusOf(city("London"), 6, MON).k, "sleep");
    assert.equal(statusOf(city("London"), 22.5, MON).k, "sleep");
    assert.equal(statusOf(city("London"), 21.5, MON).k, "work");
  });

  test("a city made from a zone keeps a Saturday-Sunday weekend", () => {
    assert.equal(statusOf(cityFromZone("Asia/Riyadh"), 10, FRI).k, "work");
    assert.equal(statusOf(cityFromZone("Asia/Riyadh"), 10, SAT).k, "weekend");
    assert.equal(statusOf({ country: "constructor" }, 10, SUN).k, "weekend");
  });
});

describe("offsets from the web view's zone data", () => {
  beforeEach(() => setOffsetTable(null));

  const cases = [
    ["Asia/Kolkata", utc(2026, 1, 15, 12), 330],
    ["Asia/Kathmandu", utc(2026, 1, 15, 12), 345],
    ["America/St_Johns", utc(2026, 1, 15, 12), -210],
    ["America/New_York", utc(2026, 1, 15, 12), -300],
    ["America/New_York", utc(2026, 7, 15, 12), -240],
    ["Europe/London", utc(2026, 1, 15, 12), 0],
    ["Australia/Adelaide", utc(2026, 7, 15, 12), 570],
    ["Australia/Adelaide", utc(2026, 1, 15, 12), 630],
    ["Pacific/Kiritimati", utc(2026, 1, 15, 12), 840],
    ["Pacific/Pago_Pago", utc(2026, 1, 15, 12), -660],
    ["UTC", utc(2026, 1, 15, 12), 0],
    // New York springs forward at 07:00 UTC on 8 March 2026
    ["America/New_York", utc(2026, 3, 8, 6, 59, 59, 999), -300],
    ["America/New_York", utc(2026, 3, 8, 7), -240],
    // seconds past the minute must not leak into the offset
    ["Asia/Kolkata", utc(2026, 5, 1, 12, 34, 56, 789), 330],
    ["America/St_Johns", utc(2026, 5, 1, 3, 59, 59, 999), -150],
  ];

  test("long-offset formatter", () => {
    for (const [tz, t, off] of cases) assert.equal(offsetMin(tz, t), off, `${tz} at ${new Date(t).toISOString()}`);
    assert.equal(offsetMin("America/New_York", new Date(utc(2026, 7, 15, 12))), -240, "a Date instant");
  });

  test("wall-clock formatter where the engine lacks long offsets", (t) => {
    const Real = Intl.DateTimeFormat;
    const created = [];
    function Patched(locale, opts) {
      if (opts && opts.timeZoneName === "longOffset") throw new RangeError("Value longOffset out of range");
      created.push(opts && opts.timeZone);
      return new Real(locale, opts);
    }
    Patched.prototype = Real.prototype;
    Intl.DateTimeFormat = Patched;
    t.after(() => {
      Intl.DateTimeFormat = Real;
    });
    const m = fresh("app.js");
    for (const [tz, at, off] of cases) assert.equal(m.offsetMin(tz, at), off, `${tz} at ${new Date(at).toISOString()}`);
    // one formatter per zone, made on first use and kept
    assert.deepEqual(created.slice().sort(), [...new Set(cases.map((c) => c[0]))].sort());
  });

  test("a zone the engine does not know reads as UTC and has no abbreviation", () => {
    assert.equal(offsetMin("Mars/Olympus_Mons", utc(2026, 1, 1, 0)), 0);
    assert.equal(abbr("Mars/Olympus_Mons", utc(2026, 1, 1, 0)), "");
    assert.equal(offsetMin(undefined, utc(2026, 1, 1, 0)), 0);
    assert.equal(abbr(undefined, utc(2026, 1, 1, 0)), "");
  });

  test("abbreviations: letters only, never UTC", () => {
    const cases = [
      ["America/New_York", utc(2026, 1, 15, 12), "EST"],
      ["America/New_York", utc(2026, 7, 15, 12), "EDT"],
      ["America/Los_Angeles", utc(2026, 7, 15, 12), "PDT"],
      ["Europe/London", utc(2026, 1, 15, 12), "GMT"],
      ["Europe/London", utc(2026, 7, 15, 12), ""],
      ["Asia/Kolkata", utc(2026, 1, 15, 12), ""],
      ["UTC", utc(2026, 1, 15, 12), ""],
    ];
    for (const [tz, t, name] of cases) assert.equal(abbr(tz, t), name, `${tz} ${new Date(t).toISOString()}`);
  });
});

describe("offset table from the shell", () => {
  const FROM = utc(2026, 7, 1, 0);
  const TO = utc(2026, 7, 11, 0);
  const CHANGE = utc(2026, 7, 4, 0);
  // Cairo keeps summer time in 2026 (UTC+3); this table claims otherwise, so its answers show.
  const TABLE = {
    "Africa/Cairo": [[utc(2026, 4, 24, 0), 120], [CHANGE, 60]],
    "America/New_York": [[FROM, -300]],
    "America/Los_Angeles": [[FROM, -420]],
  };
  beforeEach(() => setOffsetTable(TABLE, FROM, TO));

  test("answers inside its window, the web view outside it or for zones it leaves out", () => {
    assert.equal(offsetMin("Africa/Cairo", FROM), 120);
    assert.equal(offsetMin("Africa/Cairo", CHANGE - 1), 120);
    assert.equal(offsetMin("Africa/Cairo", CHANGE), 60);
    assert.equal(offsetMin("Africa/Cairo", TO - 1), 60);
    assert.equal(offsetMin("Africa/Cairo", TO), 180);
    assert.equal(offsetMin("Africa/Cairo", FROM - 1), 180);
    assert.equal(offsetMin("Africa/Lagos", CHANGE), 60);
    setOffsetTable(null);
    assert.equal(offsetMin("Africa/Cairo", CHANGE), 180);
  });

  test("where the web view's offset disagrees with the table, the name is the one it gives that offset", () => {
    const july = utc(2026, 7, 5, 12);
    setOffsetTable({ ...TABLE, "Europe/Berlin": [[FROM, 0]], "America/Denver": [[FROM, -360]] }, FROM, TO);
    const cases = [
      ["America/New_York", july, "EST"], // EDT is -240, the table says -300: New York's winter name
      ["America/Denver", july, "MDT"], // both say -360
      ["America/Los_Angeles", july, "PDT"], // both say -420
      ["America/Chicago", july, "CDT"], // not in the table
      ["America/New_York", TO + 1, "EDT"], // outside the window
      ["Europe/Berlin", july, ""], // the web view never gives Berlin UTC within a year
    ];
    for (const [tz, t, name] of cases) assert.equal(abbr(tz, t), name, tz);
  });

  test("a snapshot reads every city's offset from the table", () => {
    model.S = settings({ cities: [city("Cairo"), city("New York")], homeId: "Cairo|Africa/Cairo" });
    const [cairo, ny] = snapshot(utc(2026, 7, 5, 23, 30));
    assert.deepEqual([cairo.off, cairo.h, cairo.m, cairo.date], [60, 0, 30, "Mon, Jul 6"]);
    assert.deepEqual([ny.off, ny.h, ny.abbr, ny.dd], [-300, 18, "EST", -1]);
  });

  test("a zone the engine lists by an old or merged name reads the row of the zone it became", () => {
    // Nuuk kept summer time's -2 all year from 2023; older engine data still says -3 in winter.
    setOffsetTable({ "America/Nuuk": [[FROM, -120]], "Europe/Kyiv": [[FROM, 180]], "Asia/Kolkata": [[FROM, 330]] }, FROM, TO);
    const cases = [["America/Godthab", -120], ["Europe/Zaporozhye", 180], ["Europe/Kiev", 180], ["Asia/Calcutta", 330]];
    for (const [tz, off] of cases) assert.equal(offsetMin(tz, CHANGE), off, tz);
    // A zone's own row wins over the one it was merged into.
    setOffsetTable({ "Europe/Kyiv": [[FROM, 180]], "Europe/Uzhgorod": [[FROM, 120]] }, FROM, TO);
    assert.equal(offsetMin("Europe/Uzhgorod", CHANGE), 120);
  });

  test("a broken zone entry is skipped; a broken window is refused", () => {
    setOffsetTable({ "Africa/Cairo": [[FROM, "x"]], "Asia/Tokyo": [[FROM, 600]] }, FROM, TO);
    assert.equal(offsetMin("Africa/Cairo", CHANGE), 180);
    assert.equal(offsetMin("Asia/Tokyo", CHANGE), 600);
    assert.throws(() => setOffsetTable({}, TO, FROM), RangeError);
    assert.throws(() => setOffsetTable([], FROM, TO), TypeError);
    assert.equal(offsetMin("Asia/Tokyo", CHANGE), 600, "a refused table leaves the last one");
  });

  describe("syncOffsets", () => {
    const DAY = 86400000;
    let asked;
    let answer;
    beforeEach((t) => {
      const real = globalThis.desk;
      t.after(() => {
        globalThis.desk = real;
      });
      asked = [];
      answer = { "Asia/Yangon": [[0, 600]] };
      globalThis.desk = {
        save() {},
        zoneOffsets(zones, from, to) {
          asked.push({ zones, from, to });
          return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
        },
      };
      setOffsetTable(null);
    });

    test("asks once for the catalog's, the zone list's and the board's zones", async () => {
      model.S = settings({ cities: [cityFromZone("Asia/Yangon"), cityFromZone("America/Godthab"), cityFromZone("Europe/Zaporozhye")] });
      const now = utc(2026, 7, 5, 12);
      assert.equal(await model.syncOffsets(now), true);
      const { zones } = asked[0];
      // the system database answers merged zones by the name they were merged into
      for (const z of ["Asia/Yangon", "Europe/Kyiv", "Africa/Abidjan", "UTC", "America/Godthab", "America/Nuuk", "Europe/Zaporozhye"]) {
        assert.ok(zones.includes(z), z);
      }
      assert.equal(new Set(zones).size, zones.length);
      assert.equal(offsetMin("Asia/Yangon", now), 600);
    });

    test("the window covers the coming 400 days until it is renewed, within the shell's 800", async () => {
      model.S = settings({ cities: [] });
      const now = utc(2026, 7, 5, 12) + 0.25; // the shell takes whole milliseconds only
      await model.syncOffsets(now);
      const { from, to } = asked[0];
      assert.ok(Number.isInteger(from) && Number.isInteger(to));
      assert.ok(from <= now && to - from <= 800 * DAY, `${from} to ${to}`);
      assert.equal(model.offsetTableStale(now), false);
      // Wherever the table counts as fresh it reaches 400 days further.
      let fresh = 0;
      for (let t = from - DAY; t <= to + DAY; t += DAY / 4) {
        if (model.offsetTableStale(t)) continue;
        fresh++;
        assert.ok(t >= from && t + 400 * DAY <= to, new Date(t).toISOString());
      }
      assert.ok(fresh >= 4 * 300, "renewed at most about once a year, not every few days");
      assert.equal(model.offsetTableStale(from - 1), true, "a clock set back before the window");
      assert.equal(model.offsetTableStale(to - 30 * DAY), true);
    });

    test("a board city outside the last request makes the table stale until asked for", async () => {
      const now = utc(2026, 7, 5, 12);
      model.S = null; // the boot asks before the settings are read
      await model.syncOffsets(now);
      model.S = settings({ cities: [city("Tokyo"), { id: "Olympus|Mars/Olympus", name: "Olympus", tz: "Mars/Olympus" }] });
      assert.equal(model.offsetTableStale(now), true);
      await model.syncOffsets(now);
      assert.ok(asked[1].zones.includes("Mars/Olympus"));
      assert.equal(model.offsetTableStale(now), false);
    });

    test("a refused or empty answer keeps the table it had", async () => {
      model.S = settings({ cities: [] });
      const now = utc(2026, 7, 5, 12);
      assert.equal(await model.syncOffsets(now), true);
      for (const bad of [new Error("no zone data"), null]) {
        answer = bad;
        assert.equal(await model.syncOffsets(now + DAY), false, String(bad));
        assert.equal(offsetMin("Asia/Yangon", now), 600);
        assert.equal(model.offsetTableStale(now), false);
      }
    });
  });
});

describe("snapshot", () => {
  beforeEach(() => setOffsetTable(null));

  test("no cities, no entries", () => {
    model.S = settings({ cities: [] });
    assert.deepEqual(snapshot(Date.now()), []);
    assert.equal(model.home(), null);
  });

  test("home Tokyo on Monday 08:00: New York is on Sunday 19:00, a day behind", () => {
    model.S = settings({ cities: [city("New York"), city("Tokyo")], homeId: "Tokyo|Asia/Tokyo" });
    const [ny, tokyo] = snapshot(utc(2026, 6, 7, 23, 0, 30));
    assert.deepEqual(
      { h: ny.h, m: ny.m, hf: ny.hf, dow: ny.dow, dd: ny.dd, isHome: ny.isHome, date: ny.date, off: ny.off, abbr: ny.abbr, st: ny.st },
      { h: 19, m: 0, hf: 19, dow: 0, dd: -1, isHome: false, date: "Sun, Jun 7", off: -240, abbr: "EDT", st: { k: "weekend" } },
    );
    assert.deepEqual([tokyo.h, tokyo.dow, tokyo.dd, tokyo.isHome, tokyo.date, tokyo.st.k], [8, 1, 0, true, "Mon, Jun 8", "edge"]);
    assert.equal(ny.c, model.S.cities[0]);
  });

  test("two calendar days apart between zones 25 hours apart", () => {
    model.S = settings({
      cities: [cityFromZone("Pacific/Pago_Pago"), cityFromZone("Pacific/Kiritimati")],
      homeId: "Pago Pago|Pacific/Pago_Pago",
    });
    const [pago, kiri] = snapshot(utc(2026, 1, 2, 10, 30)); // Pago Pago 23:30 on Jan 1
    assert.deepEqual([pago.h, pago.m, pago.date, pago.dd], [23, 30, "Thu, Jan 1", 0]);
    assert.deepEqual([kiri.h, kiri.m, kiri.date, kiri.dd], [0, 30, "Sat, Jan 3", 2]);
    assert.equal(kiri.hf, 0.5);
  });

  test("a home id that matches no city makes the first city home", () => {
    model.S = settings({ cities: [city("Berlin"), city("Tokyo")], homeId: "Gone|Nowhere" });
    const entries = snapshot(utc(2026, 1, 1, 12));
    assert.deepEqual(entries.map((e) => e.isHome), [true, false]);
    assert.equal(model.home().name, "Berlin");
  });
});
