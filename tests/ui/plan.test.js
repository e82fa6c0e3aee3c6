"use strict";
// Planning a call: the look-ahead shift, the next good time, clock changes ahead and the board
// as text, over the model's offsets (here always from a system table, as in the page).
const { test, describe, beforeEach } = require("node:test");
const assert = require("node:assert/strict");
const { CATALOG, cityFromZone } = require("../../ui/cities.js");

const model = require("../../ui/app.js");
const plan = require("../../ui/plan.js");
const { setOffsetTable, snapshot } = model;
const { clampShift, shiftedInstant, shiftText, shiftSpeech, goodTimeLine, clockChangeLines, boardText } = plan;

const utc = (y, mo, d, h, mi) => Date.UTC(y, mo - 1, d, h || 0, mi || 0);
const city = (name) => Object.assign({}, CATALOG.find((c) => c.name === name));
const M = "\u2212";
const settings = (over) => Object.assign(
  { version: 1, cities: [], homeId: null, theme: "forest", hour12: true, size: "m", density: "scenic", workStart: 9, workEnd: 18 },
  over,
);

// The zones' 2026 offsets as the system database has them.
const FROM = utc(2026, 1, 1);
const TO = utc(2026, 12, 31);
const EU_SUMMER = utc(2026, 3, 29, 1);
const SYSTEM = {
  "Europe/Berlin": [[FROM, 60], [EU_SUMMER, 120], [utc(2026, 10, 25, 1), 60]],
  "Europe/London": [[FROM, 0], [EU_SUMMER, 60], [utc(2026, 10, 25, 1), 0]],
  "America/New_York": [[FROM, -300], [utc(2026, 3, 8, 7), -240], [utc(2026, 11, 1, 6), -300]],
  "Asia/Tokyo": [[FROM, 540]],
  "Asia/Riyadh": [[FROM, 180]],
  "Asia/Tehran": [[FROM, 210]],
  "Asia/Kathmandu": [[FROM, 345]],
  "Asia/Kolkata": [[FROM, 330]],
  "Australia/Sydney": [[FROM, 660], [utc(2026, 4, 4, 16), 600]],
  "Australia/Lord_Howe": [[FROM, 660], [utc(2026, 4, 4, 15), 630]],
};

beforeEach(() => {
  setOffsetTable(SYSTEM, FROM, TO);
  model.S = settings();
});

describe("looking ahead", () => {
  test("shifts are whole quarter hours, at most a week either way", () => {
    const cases = [[0, 0], [15, 15], [14, 15], [-7, 0], [-8, -15], [10080, 10080], [10095, 10080], [-20000, -10080]];
    for (const [asked, got] of cases) assert.equal(clampShift(asked), got, String(asked));
  });

  test("the first step lands on the next or previous quarter hour, each further step adds one", () => {
    const now = utc(2026, 3, 11, 14, 7) + 31000; // 14:07:31
    const cases = [
      [0, now],
      [15, utc(2026, 3, 11, 14, 15)],
      [30, utc(2026, 3, 11, 14, 30)],
      [195, utc(2026, 3, 11, 17, 15)],
      [-15, utc(2026, 3, 11, 14, 0)],
      [-60, utc(2026, 3, 11, 13, 15)],
    ];
    for (const [shift, shown] of cases) assert.equal(shiftedInstant(now, shift), shown, String(shift));
    // On a quarter hour the first step still moves.
    const onQuarter = utc(2026, 3, 11, 14, 0);
    assert.equal(shiftedInstant(onQuarter, 15), utc(2026, 3, 11, 14, 15));
    assert.equal(shiftedInstant(onQuarter, -15), utc(2026, 3, 11, 13, 45));
  });

  test("the shift reads short on the card and in words for a screen reader", () => {
    const cases = [
      [195, "+3 h 15 min", "3 hours 15 minutes ahead"],
      [-45, M + "45 min", "45 minutes back"],
      [60, "+1 h", "1 hour ahead"],
      [1515, "+1 d 1 h 15 min", "1 day 1 hour 15 minutes ahead"],
      [-10080, M + "7 d", "7 days back"],
    ];
    for (const [shift, short, spoken] of cases) {
      assert.equal(shiftText(shift), short);
      assert.equal(shiftSpeech(shift), spoken);
    }
  });

  test("every row follows the shifted instant across midnight and a clock change", () => {
    model.S = settings({ cities: [city("Berlin"), city("London"), city("New York")], homeId: "Berlin|Europe/Berlin" });
    const now = utc(2026, 3, 28, 22, 50); // Saturday: Berlin 23:50, London 22:50, New York 18:50
    const shown = shiftedInstant(now, 180); // 01:45 UTC Sunday, after Europe's change at 01:00
    const [berlin, london, ny] = snapshot(shown);
    assert.deepEqual([berlin.h, berlin.m, berlin.off, berlin.date], [3, 45, 120, "Sun, Mar 29"]);
    assert.deepEqual([london.h, london.m, london.off, london.dd], [2, 45, 60, 0]);
    assert.deepEqual([ny.h, ny.m, ny.date, ny.dd], [21, 45, "Sat, Mar 28", -1]);
    // and back: a day earlier, before the change
    const [berlinBack] = snapshot(shiftedInstant(now, -24 * 60));
    assert.deepEqual([berlinBack.h, berlinBack.m, berlinBack.off, berlinBack.date], [0, 0, 60, "Sat, Mar 28"]);
  });
});

describe("the next good time to call", () => {
  const line = (home, other, at) => {
    const found = goodTimeLine(city(home), typeof other === "string" ? city(other) : other, at);
    return found && found.text;
  };

  test("both at work, a later shared start, and different weekends", () => {
    const cases = [
      // Wednesday 11 March: Berlin 15:05, New York 10:05
      ["Berlin", "New York", utc(2026, 3, 11, 14, 5), "Good time now, until 6:00 PM · 1:00 PM there"],
      // Berlin 19:30: New York starts at 9:00, 14:00 in Berlin
      ["Berlin", "New York", utc(2026, 3, 11, 18, 30), "Next good time: tomorrow 2:00 PM · 9:00 AM there"],
      // Thursday evening: Riyadh rests Friday and Saturday, Berlin Saturday and Sunday
      ["Berlin", "Riyadh", utc(2026, 3, 12, 16, 30), "Next good time: Mon 9:00 AM · 11:00 AM there"],
      ["Riyadh", "Berlin", utc(2026, 3, 12, 16, 30), "Next good time: Mon 11:00 AM · 9:00 AM there"],
      // Kathmandu (+5:45, rests Saturday) and Tehran (+3:30, rests Friday): half-hour zones
      ["Kathmandu", "Tehran", utc(2026, 3, 12, 12, 0), "Good time now, until 6:00 PM · 3:45 PM there"],
      ["Kathmandu", "Tehran", utc(2026, 3, 12, 12, 30), "Next good time: Sun 11:15 AM · 9:00 AM there"],
      // Across Europe's clock change: Sunday is a weekend, Monday 9:00 is then 7:00 UTC
      ["London", "Berlin", utc(2026, 3, 27, 17, 0), "Next good time: Mon 9:00 AM · 10:00 AM there"],
    ];
    for (const [home, other, at, text] of cases) assert.equal(line(home, other, at), text, `${home} → ${other}`);
  });

  test("where the work days never meet: the city's next start, saying so", () => {
    // New York 10:05 and Tokyo 23:05: 9 to 18 never overlaps 13 hours apart
    const at = utc(2026, 3, 11, 14, 5);
    assert.equal(line("New York", "Tokyo", at), "No shared work hours. Their day starts today 8:00 PM · Thu 9:00 AM there");
    // Friday evening in New York: Tokyo's next work day is Monday, Sunday evening in New York
    assert.equal(line("New York", "Tokyo", utc(2026, 3, 14, 0, 30)),
      "No shared work hours. Their day starts Sun 8:00 PM · Mon 9:00 AM there");
    // Longer days meet for an hour.
    model.S = settings({ workEnd: 21 });
    assert.equal(line("New York", "Tokyo", at), "Next good time: today 8:00 PM · Thu 9:00 AM there");
  });

  test("the status's own rules: the night window caps long work hours, the 24-hour clock", () => {
    model.S = settings({ workStart: 5, workEnd: 23 });
    // Berlin and New York are both awake from 11:00 to 21:00 UTC, whatever the work hours say
    assert.equal(line("Berlin", "New York", utc(2026, 3, 11, 5)), "Next good time: today 12:00 PM · 7:00 AM there");
    assert.equal(line("Berlin", "New York", utc(2026, 3, 11, 12)), "Good time now, until 10:00 PM · 5:00 PM there");
    model.S = settings({ hour12: false });
    assert.equal(line("Berlin", "New York", utc(2026, 3, 11, 18, 30)), "Next good time: tomorrow 14:00 · 09:00 there");
  });

  test("while looking ahead the lines speak of the moment shown, by its weekday", () => {
    const ahead = (home, other, at) => goodTimeLine(city(home), city(other), at, true).text;
    assert.equal(ahead("Berlin", "New York", utc(2026, 3, 11, 14, 5)), "Good time then, until Wed 6:00 PM · 1:00 PM there");
    assert.equal(ahead("Berlin", "New York", utc(2026, 3, 11, 18, 30)), "Next good time: Thu 2:00 PM · 9:00 AM there");
    // New York Tuesday 9:00 PM, Tokyo Wednesday 10:00 AM
    assert.equal(ahead("New York", "Tokyo", utc(2026, 3, 11, 1)), "No shared work hours. They work then, until Wed 5:00 AM · 6:00 PM there");
  });

  test("the home row shows nothing; the line splits before its times", () => {
    assert.equal(goodTimeLine(city("Berlin"), city("Berlin"), utc(2026, 3, 11, 14, 5)), null);
    const found = goodTimeLine(city("Berlin"), city("New York"), utc(2026, 3, 11, 18, 30));
    assert.deepEqual([found.lead, found.value], ["Next good time: ", "tomorrow 2:00 PM · 9:00 AM there"]);
  });

  test("offsets come from the system's table, not the engine's rules", () => {
    // At +9 Tokyo's last work hour is Berlin's first; a table that moves Tokyo an hour on
    // (the engine has it at +9 all year) leaves them none.
    const at = utc(2026, 3, 11, 6);
    assert.equal(line("Berlin", "Tokyo", at), "Next good time: today 9:00 AM · 5:00 PM there");
    setOffsetTable({ ...SYSTEM, "Asia/Tokyo": [[FROM, 600]] }, FROM, TO);
    assert.equal(line("Berlin", "Tokyo", at), "No shared work hours. They work now, until 9:00 AM · 6:00 PM there");
  });
});

describe("clock changes ahead", () => {
  const lines = (home, other, at) => clockChangeLines(city(home), typeof other === "string" ? city(other) : other, at).map((l) => l.text);

  test("what each change does to the difference from home, in time order", () => {
    const cases = [
      ["London", "New York", utc(2026, 3, 4), ["Clocks change Sun 8 Mar: 4 h behind instead of 5",
        "Clocks change Sun 29 Mar: 5 h behind instead of 4"]],
      ["Berlin", "Tokyo", utc(2026, 3, 11), ["Clocks change Sun 29 Mar: 7 h ahead instead of 8"]],
      ["Berlin", "Mumbai", utc(2026, 3, 11), ["Clocks change Sun 29 Mar: 3 h 30 min ahead instead of 4 h 30 min"]],
      ["London", "Berlin", utc(2026, 3, 11), ["Clocks change Sun 29 Mar: still 1 h ahead"]],
      ["Berlin", "Berlin", utc(2026, 3, 11), ["Clocks change Sun 29 Mar: 1 h forward"]],
      ["Berlin", "Berlin", utc(2026, 10, 1), ["Clocks change Sun 25 Oct: 1 h back"]],
      ["Tokyo", "Mumbai", utc(2026, 3, 11), []],
      // 30 days ahead and no further
      ["Berlin", "Tokyo", utc(2026, 2, 27), []],
    ];
    for (const [home, other, at, want] of cases) assert.deepEqual(lines(home, other, at), want, `${home} → ${other} ${new Date(at).toISOString()}`);
  });

  test("a half-hour change an hour before home's: the difference goes through both", () => {
    const lordHowe = cityFromZone("Australia/Lord_Howe");
    assert.deepEqual(lines("Sydney", lordHowe, utc(2026, 3, 20)), [
      "Clocks change Sun 5 Apr: 30 min behind instead of the same time",
      "Clocks change Sun 5 Apr: 30 min ahead instead of 30 min behind",
    ]);
  });

  test("the change's day is the changing zone's, found to the minute in the system's table", () => {
    // A change the engine has never heard of, at 23:59 UTC on a Thursday: Friday in Tokyo.
    setOffsetTable({ ...SYSTEM, "Asia/Tokyo": [[FROM, 540], [utc(2026, 3, 19, 23, 59), 600]] }, FROM, TO);
    const [change] = clockChangeLines(city("Berlin"), city("Tokyo"), utc(2026, 3, 11));
    assert.equal(change.text, "Clocks change Fri 20 Mar: 9 h ahead instead of 8");
    assert.deepEqual(plan.offsetTimeline("Asia/Tokyo", utc(2026, 3, 19), utc(2026, 3, 21)).starts.slice(1), [utc(2026, 3, 19, 23, 59)]);
  });
});

describe("the board as text", () => {
  test("one line per city: name or label, time, day and offset, at the instant shown", () => {
    const ana = Object.assign(city("Berlin"), { label: "Ana · Design" });
    model.S = settings({ cities: [ana, city("London"), city("New York"), city("Mumbai")], homeId: ana.id });
    const now = utc(2026, 3, 11, 14, 5);
    assert.equal(boardText(snapshot(now)), [
      "Ana · Design (Berlin) · 3:05 PM · Wed, Mar 11 · UTC +1",
      "London · 2:05 PM · Wed, Mar 11 · UTC",
      "New York · 10:05 AM · Wed, Mar 11 · UTC " + M + "4",
      "Mumbai · 7:35 PM · Wed, Mar 11 · UTC +5:30",
    ].join("\n"));
    model.S.hour12 = false;
    assert.equal(boardText(snapshot(shiftedInstant(now, 600))).split("\n")[3], "Mumbai · 05:30 · Thu, Mar 12 · UTC +5:30");
  });
});
