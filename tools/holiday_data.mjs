// Writes the served holiday data: one page script per country, holidays/XX.js, with the
// national public holidays that date-holidays computes for a range of years, as
//   registerHolidays("GB", [["New Year’s Day", "20260101 20270101 …"], …]);
// Whole days only: a holiday that starts at noon (half days) is left out; one that starts the
// evening before (the Islamic and Hebrew calendars) counts from its first whole day.
// Usage: node holiday_data.mjs --list                       the country codes, one a line
//        node holiday_data.mjs OUT_DIR FIRST LAST [CODE…]   the files (of these countries only)
import fs from "node:fs";
import path from "node:path";
import Holidays from "date-holidays";

const codes = Object.keys(new Holidays().getCountries("en")).sort();
if (process.argv[2] === "--list") {
  process.stdout.write(codes.join("\n") + "\n");
  process.exit(0);
}

const [outDir, firstArg, lastArg, ...only] = process.argv.slice(2);
const first = Number(firstArg);
const last = Number(lastArg);
if (!outDir || !Number.isInteger(first) || !Number.isInteger(last) || first > last) {
  console.error("usage: node holiday_data.mjs OUT_DIR FIRST_YEAR LAST_YEAR | --list");
  process.exit(2);
}

const DAY_MS = 86400000;
const compact = (ms) => new Date(ms).toISOString().slice(0, 10).replace(/-/g, "");

function countryRows(code) {
  const hd = new Holidays(code, { languages: ["en"], types: ["public"] });
  const byName = new Map();
  for (let year = first; year <= last; year++) {
    for (const h of hd.getHolidays(year, "en") || []) {
      const [date, time] = h.date.split(" ");
      if (h.type !== "public" || time !== "00:00:00") continue;
      const days = Math.max(1, Math.round((h.end - h.start) / DAY_MS));
      const [y, m, d] = date.split("-").map(Number);
      const start = Date.UTC(y, m - 1, d);
      if (!byName.has(h.name)) byName.set(h.name, []);
      for (let i = 0; i < days; i++) byName.get(h.name).push(compact(start + i * DAY_MS));
    }
  }
  return [...byName].map(([name, dates]) => [name, [...new Set(dates)].sort().join(" ")]);
}

const header = "// date-holidays data, CC BY-SA 4.0\n";
fs.mkdirSync(outDir, { recursive: true });
for (const code of only.length ? only : codes) {
  const rows = countryRows(code);
  const body = "registerHolidays(" + JSON.stringify(code) + ", " + JSON.stringify(rows) + ");\n";
  fs.writeFileSync(path.join(outDir, code + ".js"), header + body);
}
