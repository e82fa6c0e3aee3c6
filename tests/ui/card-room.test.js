"use strict";
// How much of its height an open panel gives up so that the card fits the work area.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { scrollerLimit, PANEL_MIN_HEIGHT } = require("../../ui/card-room.js");

test("the panel gives up the card's excess, in the card's own pixels, rounded up; never below its minimum", () => {
  const unit = 1 / 64;
  const cases = [
    ["fits", { room: 956, cardHeight: 956, scrollerHeight: 400, zoom: 1 }, null],
    ["too tall by 46 at size M", { room: 956, cardHeight: 1002, scrollerHeight: 400, zoom: 1 }, 354 + 2 * unit],
    ["too tall at size L: drawn pixels over the zoom", { room: 956, cardHeight: 1002.5, scrollerHeight: 456, zoom: 1.14 }, (409.5 + 2 * unit) / 1.14],
    ["a fraction of a unit rounds up", { room: 956, cardHeight: 1000.001, scrollerHeight: 400, zoom: 1 }, 356 + 2 * unit],
    ["a tiny work area leaves the panel its minimum", { room: 300, cardHeight: 1002, scrollerHeight: 400, zoom: 1 }, PANEL_MIN_HEIGHT],
  ];
  for (const [title, input, expected] of cases) {
    const got = scrollerLimit(input);
    if (expected === null) assert.equal(got, null, title);
    else assert.ok(Math.abs(got - expected) < 1e-9, `${title}: ${got}, not ${expected}`);
  }
});
