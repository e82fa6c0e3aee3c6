"use strict";
// The build's holiday data: whole days of national public holidays as date-holidays computes
// them, read back through the page's own registry.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { CATALOG } = require("../../ui/cities.js");
const { registerHolidays, holidayOn } = require("../../ui/workdays.js");

const TOOL = path.join(__dirname, "../../tools/holiday_data.mjs");
const day = (y, m, d) => Date.UTC(y, m - 1, d) / 86400000;
const city = (name) => CATALOG.find((c) => c.name === name);

test("whole days only: substitutes kept, several-day holidays spread, half days left out", () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "holidays-"));
  try {
    execFileSync(process.execPath, [TOOL, dir, "2027", "2027", "GB", "SA", "CN"]);
    assert.deepEqual(fs.readdirSync(dir).sort(), ["CN.js", "GB.js", "SA.js"]);
    for (const file of fs.readdirSync(dir)) new Function("registerHolidays", fs.readFileSync(path.join(dir, file), "utf8"))(registerHolidays);
    const cases = [
      ["London", day(2027, 1, 1), "New Year’s Day"],
      // Christmas falls on a Saturday: the substitute days are Monday and Tuesday.
      ["London", day(2027, 12, 27), "Christmas Day (substitute day)"],
      ["London", day(2027, 12, 28), "Boxing Day (substitute day)"],
      ["London", day(2027, 12, 29), ""],
      // Eid al-Fitr: four days from the first whole one (it starts the evening before).
      ["Riyadh", day(2027, 3, 8), ""],
      ["Riyadh", day(2027, 3, 9), "End of Ramadan (Eid al-Fitr)"],
      ["Riyadh", day(2027, 3, 12), "End of Ramadan (Eid al-Fitr)"],
      ["Riyadh", day(2027, 3, 13), ""],
      // Women's Day is an afternoon off: not a whole day.
      ["Shanghai", day(2027, 3, 8), ""],
      ["Shanghai", day(2027, 2, 6), "Spring Festival"],
      // Outside the years made: nothing.
      ["London", day(2028, 1, 1), ""],
    ];
    for (const [name, d, want] of cases) assert.equal(holidayOn(city(name), d), want, `${name} ${new Date(d * 86400000).toISOString().slice(0, 10)}`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
