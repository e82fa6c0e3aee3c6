"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { windowFor, MAX_HEIGHT } = require("../../ui/pocket-laps.js");

const ROW = 20;
const VIEW = 90;

test("a short list holds every row from the top", () => {
  assert.deepEqual(windowFor(3, ROW, VIEW, -27), { first: 0, count: 3, offset: 0, height: 60 });
});

// Wherever the list is scrolled, the rows held cover the view, a few to spare at most, and each
// row sits where the view expects it.
test("the rows held cover the view wherever the list is scrolled", () => {
  const cases = [
    [1000, -27],
    [1000, 0],
    [1000, 1013],
    [1000, 1e9], // past the end: the last rows
    [100000, 777777],
    [1000000, 0],
    [1000000, MAX_HEIGHT / 2 + 7],
    [1000000, MAX_HEIGHT], // the bottom of a list taller than a box can be
  ];
  for (const [total, top] of cases) {
    const w = windowFor(total, ROW, VIEW, top);
    const label = `${total} rows at ${top}`;
    assert.equal(w.height, Math.min(total * ROW, MAX_HEIGHT), label);
    const scrolled = Math.max(0, Math.min(top, w.height - VIEW));
    assert.ok(w.offset <= scrolled, `${label}: the first row held starts at or above the view`);
    assert.ok(w.first + w.count === total || w.offset + w.count * ROW >= scrolled + VIEW, `${label}: the rows held reach below the view`);
    assert.ok(w.count <= Math.ceil(VIEW / ROW) + 1 + 6, `${label}: ${w.count} rows held`);
    if (scrolled === w.height - VIEW) assert.equal(w.first + w.count, total, `${label}: the bottom shows the last row`);
  }
});

test("past the tallest box the scroll position maps onto the whole list", () => {
  const total = 1000000;
  const top = (MAX_HEIGHT - VIEW) / 2;
  const w = windowFor(total, ROW, VIEW, top);
  const shown = w.first + 3; // the row at the top of the view
  assert.ok(Math.abs(shown - (total * ROW - VIEW) / 2 / ROW) < 1, `row ${shown} at the middle`);
});
