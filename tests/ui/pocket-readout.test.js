"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { untilLonger, colourOf, shownMs } = require("../../ui/pocket-readout.js");
const { format } = require("../../ui/pocket.js");

test("the page takes the digits back exactly when the whole part gains a character", () => {
  const HOUR = 3600000;
  for (const [elapsed, wait] of [[0, HOUR], [HOUR - 1, 1], [HOUR, 99 * HOUR], [100 * HOUR - 5, 5], [100 * HOUR, 900 * HOUR], [1000 * HOUR, 9000 * HOUR]]) {
    assert.equal(untilLonger(elapsed), wait, `at ${elapsed} ms`);
    assert.equal(format(elapsed + wait - 1)[0].length, format(elapsed)[0].length, `${elapsed}: same width until then`);
    assert.ok(format(elapsed + wait)[0].length > format(elapsed)[0].length, `${elapsed}: wider then`);
  }
});

test("computed colours reach the shell as numbers; anything else is not drawn by the shell", () => {
  assert.deepEqual(colourOf("rgb(244, 239, 230)"), [244, 239, 230, 1]);
  assert.deepEqual(colourOf("rgba(227, 198, 139, 0.5)"), [227, 198, 139, 0.5]);
  assert.equal(colourOf("color(display-p3 1 0 0)"), null);
});

test("the time the page's digits show, which the shell holds until the page's frame shows it", () => {
  for (const ms of [0, 9, 1234, 3599999, 3600000, 360000000 + 61010]) assert.equal(shownMs(...format(ms)), Math.floor(ms / 10) * 10, `${ms} ms`);
  for (const [whole, fraction] of [["", ".00"], ["00:00", "00"], ["0a:00", ".00"], ["00:00", ".0"]]) assert.equal(shownMs(whole, fraction), null, `${whole}${fraction}`);
});
