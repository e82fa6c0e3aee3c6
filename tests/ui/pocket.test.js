"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { format, pad, elapsed, normalize, lapsText } = require("../../ui/pocket.js");

describe("format", () => {
  const HOUR = 3600000;
  for (const [ms, whole, cs] of [
    [0, "00:00", ".00"],
    [1234, "00:01", ".23"],
    [999, "00:00", ".99"], // cut, not rounded up to the next second
    [61000, "01:01", ".00"],
    [3599999, "59:59", ".99"],
    [HOUR, "01:00:00", ".00"],
    [HOUR + 62 * 1000 + 50, "01:01:02", ".05"],
    [100 * HOUR, "100:00:00", ".00"],
  ]) {
    test(`${ms} ms shows ${whole}${cs}`, () => {
      assert.deepEqual(format(ms), [whole, cs]);
    });
  }
});

test("pad fills to two digits and never cuts", () => {
  assert.deepEqual([0, 7, 12, 123].map(pad), ["00", "07", "12", "123"]);
});

describe("elapsed", () => {
  test("a running stopwatch adds the time since its start to the banked time", () => {
    assert.equal(elapsed({ base: 1000, since: 5000, running: true }, 7500), 3500);
  });

  test("a paused stopwatch ignores the clock", () => {
    assert.equal(elapsed({ base: 1000, since: 5000, running: false }, 99999), 1000);
  });

  test("a page clock behind the shell's shows the banked time", () => {
    assert.equal(elapsed({ base: 1000, since: 5000, running: true }, 4000), 1000);
  });
});

describe("normalize", () => {
  test("anything but an object is not a record", () => {
    for (const bad of [null, undefined, "x", 3, [], true]) assert.equal(normalize(bad), null);
  });

  test("odd field values fall back to what can be drawn", () => {
    assert.deepEqual(normalize({ base: -5, since: "1", running: "yes", mode: "Detached", theme: "auto", laps: [null, { total: 20, split: 20 }] }), {
      base: 0, since: 0, running: false, enabled: false, mode: "docked", theme: "forest",
      laps: [{ total: 0, split: 0 }, { total: 20, split: 20 }],
    });
  });
});

describe("lapsText", () => {
  test("a header, then one tab-separated line per lap from the first, as the list shows them", () => {
    // The record keeps the newest lap first.
    const laps = [{ total: 3600000 + 4250, split: 3600000 }, { total: 4250, split: 1750 }, { total: 2500, split: 2500 }];
    assert.equal(lapsText(laps), "Lap\tSplit\tTotal\n01\t00:02.50\t00:02.50\n02\t00:01.75\t00:04.25\n03\t01:00:00.00\t01:00:04.25");
  });

  test("the hundredth lap keeps all its digits", () => {
    const laps = Array.from({ length: 100 }, (_, i) => ({ total: (100 - i) * 1000, split: 1000 }));
    const lines = lapsText(laps).split("\n");
    assert.equal(lines.length, 101);
    assert.equal(lines[100], "100\t00:01.00\t01:40.00");
  });
});
