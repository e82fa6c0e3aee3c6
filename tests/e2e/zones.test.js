// The clock's offsets inside the real program against the system's time-zone database, read
// independently through Python's zoneinfo: hourly over the coming 400 days and one minute
// either side of every change, for every catalog zone and every zone the engine lists.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const { Desktop, User, App, waitFor } = require("./harness");

const HOUR = 3600000;
const DAYS = 400;
const ZONES_PER_BATCH = 40;

// stdin {zones, start, hours} -> stdout {missing, zones: {zone: {grid, edges}}}: grid is the
// hourly offsets run-length coded as [[hourIndex, offset], ...]; edges are [[ms, offset], ...]
// at each change and one minute either side.
const EXPECTED_PY = String.raw`
import json, sys
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo

req = json.load(sys.stdin)
start, hours = req["start"], req["hours"]
first = datetime.fromtimestamp(start / 1000, timezone.utc)
instants = [first + timedelta(hours=i) for i in range(hours)]

def minutes(delta):
    return int(delta.total_seconds() // 60)

def offset(zone, ms):
    return minutes(datetime.fromtimestamp(ms / 1000, timezone.utc).astimezone(zone).utcoffset())

out = {"missing": [], "zones": {}}
for name in req["zones"]:
    try:
        zone = ZoneInfo(name)
    except Exception:
        out["missing"].append(name)
        continue
    grid, edges = [], []
    prev = None
    for i, at in enumerate(instants):
        off = at.astimezone(zone).utcoffset()
        if off == prev:
            continue
        grid.append([i, minutes(off)])
        if prev is not None:
            lo, hi = start + (i - 1) * 3600000, start + i * 3600000
            while hi - lo > 1000:  # changes fall on whole seconds
                mid = lo + (hi - lo) // 2000 * 1000
                if offset(zone, mid) == minutes(prev):
                    lo = mid
                else:
                    hi = mid
            for t in (hi - 60000, hi, hi + 60000):
                edges.append([t, offset(zone, t)])
        prev = off
    out["zones"][name] = {"grid": grid, "edges": edges}
json.dump(out, sys.stdout)
`;

function expectedOffsets(zones, start, hours) {
  const run = spawnSync("python3", ["-c", EXPECTED_PY], {
    input: JSON.stringify({ zones, start, hours }),
    encoding: "utf8",
    maxBuffer: 256 * 1024 * 1024,
  });
  if (run.status !== 0) throw new Error("python3 failed: " + run.stderr);
  return JSON.parse(run.stdout);
}

// Runs in the page: compares offsetMin with the expected offsets of a batch of zones and
// answers how many instants were checked, how many differ, and the first few that do.
function compareInPage(batch, start, hours) {
  let checked = 0;
  let mismatches = 0;
  const samples = [];
  const zones = new Set();
  const note = (zone, t, want, got) => {
    mismatches++;
    zones.add(zone);
    if (samples.length < 5) samples.push(`${zone} ${new Date(t).toISOString()}: ${got} instead of ${want}`);
  };
  for (const [zone, { grid, edges }] of batch) {
    let k = 0;
    for (let i = 0; i < hours; i++) {
      if (k + 1 < grid.length && grid[k + 1][0] === i) k++;
      const t = start + i * 3600000;
      const got = offsetMin(zone, t);
      checked++;
      if (got !== grid[k][1]) note(zone, t, grid[k][1], got);
    }
    for (const [t, want] of edges) {
      const got = offsetMin(zone, t);
      checked++;
      if (got !== want) note(zone, t, want, got);
    }
  }
  return { checked, mismatches, samples, zones: [...zones] };
}

let desktop;
let user;
let app;
let page;

before(async () => {
  desktop = await new Desktop({ tray: false }).start();
  user = new User();
  app = await new App(desktop, user, { devtools: true }).start();
  page = await app.page("index.html");
  // The boot asks the shell for the table; wait until it has come in.
  await waitFor("the offset table", () => page.evaluate("typeof S !== 'undefined' && S !== null && !offsetTableStale(Date.now())"), 30000);
});

after(async () => {
  if (page) await page.close();
  if (app) await app.stop("SIGKILL");
  if (user) user.remove();
  if (desktop) await desktop.stop();
});

async function mismatches(expected, start, hours) {
  const zones = Object.entries(expected.zones);
  const total = { checked: 0, mismatches: 0, samples: [], zones: new Set() };
  for (let i = 0; i < zones.length; i += ZONES_PER_BATCH) {
    const batch = zones.slice(i, i + ZONES_PER_BATCH);
    const r = await page.evaluate(`(${compareInPage})(${JSON.stringify(batch)}, ${start}, ${hours})`);
    total.checked += r.checked;
    total.mismatches += r.mismatches;
    for (const z of r.zones) total.zones.add(z);
    total.samples.push(...r.samples.slice(0, 12 - total.samples.length));
  }
  return total;
}

test("an abbreviation names the system's offset, also where the engine's rules are stale", async () => {
  // Mexico City no longer keeps summer time; this engine's rules still say CDT (-5) in July.
  const year = new Date().getUTCFullYear() + 1;
  const seen = await page.evaluate(`[${Date.UTC(year, 6, 1, 12)}, ${Date.UTC(year, 0, 15, 12)}].flatMap((t) =>
    ["America/Mexico_City", "America/Chicago", "America/New_York"].map((tz) => [tz, offsetMin(tz, t), abbr(tz, t)]))`);
  assert.deepEqual(seen, [
    ["America/Mexico_City", -360, "CST"], ["America/Chicago", -300, "CDT"], ["America/New_York", -240, "EDT"],
    ["America/Mexico_City", -360, "CST"], ["America/Chicago", -360, "CST"], ["America/New_York", -300, "EST"],
  ]);
});

test("the search finds the system's current zone names, each zone once", async () => {
  const found = await page.evaluate(`["yangon", "nuuk", "kanton", "faroe", "pohnpei", "ciudad", "kiev"]
    .map((q) => [q, search(q).map((c) => c.name + " " + c.tz)])`);
  assert.deepEqual(found, [
    ["yangon", ["Yangon Asia/Yangon"]],
    ["nuuk", ["Nuuk America/Nuuk"]],
    ["kanton", ["Kanton Pacific/Kanton"]],
    ["faroe", ["Faroe Atlantic/Faroe"]],
    ["pohnpei", ["Pohnpei Pacific/Pohnpei"]],
    ["ciudad", ["Ciudad Juarez America/Ciudad_Juarez"]],
    ["kiev", ["Kyiv Europe/Kyiv"]],
  ]);
});

test("a local zone newer than the engine's rules is taken from the system", async () => {
  const tz = "America/Ciudad_Juarez";
  const user = new User();
  const app = await new App(desktop, user, { devtools: true, env: { TZ: tz } }).start();
  let own;
  try {
    own = await app.page("index.html");
    await waitFor("the board", () => own.evaluate("typeof S !== 'undefined' && S !== null && !offsetTableStale(Date.now())"), 30000);
    const seen = await own.evaluate(`({
      engine: new Intl.DateTimeFormat().resolvedOptions().timeZone,
      home: home().id,
      off: snapshot(Date.now()).find((e) => e.isHome).off,
      sub: document.querySelector("#list .row.home .sub").textContent,
    })`);
    // The system's offset now, as date(1) gives it: "-0700" -> -420.
    const z = spawnSync("date", ["+%z"], { env: { ...process.env, TZ: tz }, encoding: "utf8" }).stdout.trim();
    const want = (z[0] === "-" ? -1 : 1) * (Number(z.slice(1, 3)) * 60 + Number(z.slice(3, 5)));
    assert.equal(seen.engine, "Etc/Unknown", "the engine still lacks the zone; else this test shows nothing");
    assert.equal(seen.home, "Ciudad Juarez|America/Ciudad_Juarez");
    assert.equal(seen.off, want);
    assert.match(seen.sub, /^America · UTC −\d$/);
  } finally {
    if (own) await own.close();
    await app.stop("SIGKILL");
    user.remove();
  }
});

// Runs last: it switches the table off.
test("offsets agree with the system database over the coming 400 days", async (t) => {
  const { zones, now, catalogZones } = await page.evaluate(`({
    zones: [...new Set([...CATALOG.map((c) => c.tz), ...ZONES])],
    catalogZones: [...new Set(CATALOG.map((c) => c.tz))],
    now: Date.now(),
  })`);
  assert.ok(zones.length > catalogZones.length + 300, `the engine lists its zones (${zones.length} in all)`);
  const start = Math.ceil(now / HOUR) * HOUR;
  const hours = DAYS * 24;
  const expected = expectedOffsets(zones, start, hours);
  // Every catalog zone is in the system database; engine-only names it lacks cannot be checked.
  assert.deepEqual(expected.missing.filter((z) => catalogZones.includes(z)), []);
  const edges = Object.values(expected.zones).reduce((n, z) => n + z.edges.length / 3, 0);
  t.diagnostic(`${Object.keys(expected.zones).length} zones, ${edges} offset changes; not in the system database: ${expected.missing.join(", ") || "none"}`);

  const withTable = await mismatches(expected, start, hours);
  t.diagnostic(`with the offset table: ${withTable.mismatches} mismatches of ${withTable.checked} instants`);

  await page.evaluate("setOffsetTable(null), true");
  const without = await mismatches(expected, start, hours);
  t.diagnostic(`engine only: ${without.mismatches} mismatches of ${without.checked} instants in ${without.zones.size} zones (${[...without.zones].join(", ")}); e.g. ${without.samples.slice(0, 6).join("; ")}`);
  console.log(`offset mismatches: ${withTable.mismatches} with the table, ${without.mismatches} without (of ${withTable.checked})`);

  assert.equal(withTable.checked, without.checked);
  assert.equal(withTable.mismatches, 0, withTable.samples.join("\n"));
});
