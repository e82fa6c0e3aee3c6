"use strict";
// Accessibility of the widget page under axe-core: both themes, the board with cities, and
// each of the two panels open. Serious and critical findings fail; the rest are printed.
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { openPage, useBrowser } = require("./harness.js");

const { NOW, KEY, city, board: boardOf } = require("./fixtures/boards.js");
// The page's CSP forbids inline scripts, so axe goes in through evaluate, which it does not cover.
const AXE = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
// Three, not four: a full board replaces the search results with a notice.
const CITIES = ["Berlin", "Tokyo", "New York"].map(city);
const board = (theme) => boardOf(CITIES, { theme });

const session = useBrowser();

async function widget(theme) {
  const w = await openPage(session.browser, session.server, "index.html", {
    now: NOW,
    storage: { [KEY]: board(theme) },
    // Fades would leave axe measuring half-blended colours.
    reducedMotion: "reduce",
  });
  await w.page.waitForFunction(() => typeof S !== "undefined" && S !== null && document.getElementById("card").dataset.theme);
  // The clock keeps running (no pauseAt): axe waits on its own timers.
  await w.page.evaluate(AXE);
  return w;
}

async function audit(page) {
  const result = await page.evaluate(() =>
    axe.run(document, { resultTypes: ["violations"] }).then((r) =>
      r.violations.map((v) => ({
        id: v.id,
        impact: v.impact,
        help: v.help,
        nodes: v.nodes.map((n) => n.target.join(" ") + (n.failureSummary ? " — " + n.failureSummary.replace(/\s+/g, " ") : "")),
      }))));
  return result;
}

function judge(t, label, violations) {
  const severe = violations.filter((v) => v.impact === "serious" || v.impact === "critical");
  for (const v of violations.filter((x) => !severe.includes(x))) {
    t.diagnostic(`${label}: ${v.impact} ${v.id} (${v.help}) on ${v.nodes.length} node(s): ${v.nodes.slice(0, 3).join("; ")}`);
  }
  assert.deepEqual(severe.map((v) => `${v.impact} ${v.id}: ${v.help}\n    ${v.nodes.join("\n    ")}`), [], label);
}

const VIEWS = [
  ["the board", null],
  ["the add panel", "#btn-add"],
  ["the settings panel", "#btn-settings"],
  ["looking ahead with a row's details open", "#list .row >> nth=1 >> .nm"],
  ["a row's own hours being edited, with the Everyone line", "hours"],
];

for (const theme of ["forest", "paper"]) {
  describe(`axe in the ${theme} theme`, () => {
    for (const [label, button] of VIEWS) {
      test(`${label} has no serious or critical violation`, async (t) => {
        const w = await widget(theme);
        try {
          assert.equal(await w.page.getAttribute("#card", "data-theme"), theme);
          assert.equal(await w.page.locator("#list .row").count(), CITIES.length);
          if (button === "hours") {
            await w.page.click("#list .row >> nth=1 >> .nm");
            await w.page.click('#list .row >> nth=1 >> button[data-act="hours"]');
            await w.page.waitForSelector(".own-hours .oh-day");
            assert.equal(await w.page.isVisible("#everyone"), true);
          } else if (button && button.startsWith("#list")) {
            await w.page.keyboard.press("Shift+Alt+ArrowRight");
            await w.page.click(button);
            await w.page.waitForSelector(".row.expanded .plan-line");
          } else if (button) {
            await w.page.click(button);
            const panel = button === "#btn-add" ? "#panel-add" : "#panel-settings";
            await w.page.waitForSelector(panel, { state: "visible" });
            // The panel must have content for the audit to mean anything.
            if (button === "#btn-add") await w.page.waitForSelector("#results .res");
            else await w.page.waitForFunction(() => document.getElementById("panel-settings").children.length > 0);
          }
          judge(t, `${theme}, ${label}`, await audit(w.page));
          assert.deepEqual(w.errors, []);
        } finally {
          await w.close();
        }
      });
    }
  });
}
