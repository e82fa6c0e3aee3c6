"use strict";
// The page loads the scripts as classic scripts sharing one global scope, without module or
// require: a repeated top-level name or a Node-only path would break the page, not Node.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { UI, fakeStorage, fakeShell } = require("./fakes.js");

test("cities, zones, scene, bridge, the screen lock, app and the planning scripts run in page order and publish their globals", async () => {
  const storage = fakeStorage();
  const shell = fakeShell({ get_os: { alwaysOnTop: false, openAtLogin: true, platform: "linux" } });
  const card = { style: {} };
  const page = vm.createContext({
    Intl,
    Date,
    Promise,
    localStorage: storage,
    __desk_shell: shell,
    document: { getElementById: (id) => (id === "card" ? card : null) },
  });
  page.window = page;
  page.globalThis = page;
  for (const name of ["cities.js", "zones.js", "workdays.js", "scene.js", "bridge.js", "screen-lock.js", "drawn-box.js", "app.js", "plan.js",
    "plan-card.js", "everyone.js", "everyone-card.js", "row-hours.js", "holiday-loader.js", "live-pulse.js"]) {
    vm.runInContext(fs.readFileSync(path.join(UI, name), "utf8"), page, { filename: name });
  }
  const kinds = vm.runInContext(
    `[CITY_CATALOG, CATALOG, ZONES, makeId, cityFromZone, norm, drawScene, scenePeriod, desk, screenLock, defaults,
      mergeLoaded, home, save, offsetMin, abbr, fmtOff, fmtDelta, fmtTime, statusOf, snapshot, esc,
      setOffsetTable, syncOffsets, setSystemZones, zoneIds, systemZoneId, clampShift, shiftedInstant, goodTimeLine,
      clockChangeLines, boardText, hoursOf, dayStatus, registerHolidays, countryCodeOf, everyoneSlot, everyoneText].map((v) => typeof v).join(" ")`,
    page,
  );
  assert.doesNotMatch(kinds, /undefined/);
  assert.equal(vm.runInContext("typeof module", page), "undefined");

  const rows = await vm.runInContext(
    `desk.load().then((m) => { mergeLoaded(m); return snapshot(Date.now()).map((e) => drawScene(e.c, e.hf, "paper")); })`,
    page,
  );
  assert.equal(rows.length, 4);
  assert.ok(rows.every((svg) => svg.startsWith("<svg")));
  assert.ok(storage.getItem("hv-world-clock"), "the merge saved the record");
  assert.equal(card.style.opacity, "1");
  assert.equal(vm.runInContext("OS.openAtLogin", page), true);
});
