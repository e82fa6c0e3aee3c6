"use strict";
// Defaults by system zone, the start-up merge, and a save/load round trip through desk.
const { test, describe, beforeEach } = require("node:test");
const assert = require("node:assert/strict");
const { fakeStorage, fakeShell } = require("./fakes.js");
const { CATALOG, cityFromZone } = require("../../ui/cities.js");
const model = require("../../ui/app.js");

const { defaults, mergeLoaded, OS } = model;
const row = (name) => Object.assign({}, CATALOG.find((c) => c.name === name));
const names = (list) => list.map((c) => c.name);
const SETTINGS_KEY = "hv-world-clock";

function useZone(t, tz) {
  const before = process.env.TZ;
  process.env.TZ = tz;
  t.after(() => {
    if (before === undefined) delete process.env.TZ;
    else process.env.TZ = before;
  });
}

let storage;
beforeEach(() => {
  storage = fakeStorage();
  globalThis.localStorage = storage;
});
const written = () => JSON.parse(storage.getItem(SETTINGS_KEY));

describe("defaults by system zone", () => {
  const cases = [
    ["Europe/Berlin", ["Berlin", "New York", "London", "Dubai"]],
    ["America/Los_Angeles", ["Los Angeles", "New York", "London", "Dubai"]],
    ["Europe/Rome", ["Rome", "New York", "London", "Dubai"]],
    ["America/Sao_Paulo", ["São Paulo", "New York", "London", "Dubai"]],
    ["Asia/Dubai", ["Dubai", "New York", "London", "Tokyo"]],
    ["America/New_York", ["New York", "London", "Dubai", "Tokyo"]],
    ["UTC", ["UTC", "New York", "London", "Dubai"]],
    // the engine reports these by their older names (Asia/Calcutta, Asia/Rangoon, Europe/Kiev)
    ["Asia/Kolkata", ["Kolkata", "New York", "London", "Dubai"]],
    ["Europe/Kyiv", ["Kyiv", "New York", "London", "Dubai"]],
    ["Asia/Yangon", ["Yangon", "New York", "London", "Dubai"]],
  ];
  for (const [tz, picks] of cases) {
    test(tz, (t) => {
      useZone(t, tz);
      const d = defaults();
      assert.deepEqual(names(d.cities), picks);
      assert.equal(d.homeId, d.cities[0].id);
    });
  }

  test("a zone outside the catalog becomes a city of its own", (t) => {
    useZone(t, "Asia/Yangon");
    assert.deepEqual(defaults().cities[0], { id: "Yangon|Asia/Yangon", name: "Yangon", country: "Asia", tz: "Asia/Yangon", code: "YAN" });
  });

  test("a fresh record: keys in order, copies of the catalog rows", (t) => {
    useZone(t, "Europe/London");
    const d = defaults();
    assert.deepEqual(Object.keys(d), ["version", "cities", "homeId", "theme", "hour12", "size", "density", "workStart", "workEnd"]);
    assert.deepEqual(
      { version: d.version, theme: d.theme, size: d.size, density: d.density, workStart: d.workStart, workEnd: d.workEnd },
      { version: 1, theme: "forest", size: "m", density: "scenic", workStart: 9, workEnd: 18 },
    );
    assert.equal(typeof d.hour12, "boolean");
    assert.deepEqual(d.cities[0], row("London"));
    d.cities[0].label = "me";
    assert.ok(!("label" in CATALOG.find((c) => c.name === "London")));
  });

  // Chromium reports a system zone it cannot read as Etc/Unknown; Node reports none.
  for (const zone of [undefined, "Etc/Unknown"]) {
    test(`zone reported as ${zone}: UTC; no hour cycle reported: 12-hour`, (t) => {
      const proto = Intl.DateTimeFormat.prototype;
      const real = proto.resolvedOptions;
      proto.resolvedOptions = function () {
        const o = real.call(this);
        if (zone === undefined) delete o.timeZone;
        else o.timeZone = zone;
        delete o.hourCycle;
        return o;
      };
      t.after(() => {
        proto.resolvedOptions = real;
      });
      const d = defaults();
      assert.deepEqual(names(d.cities), ["UTC", "New York", "London", "Dubai"]);
      assert.equal(d.homeId, "UTC|UTC");
      assert.equal(d.hour12, true);
    });
  }
});

describe("start-up merge", () => {
  const OS_ANSWER = { alwaysOnTop: false, openAtLogin: false, platform: "linux", opacity: 1 };
  const merge = (stored) => mergeLoaded(Object.assign({}, stored, OS_ANSWER));

  test("nothing stored: the defaults, written back at once", (t) => {
    useZone(t, "Asia/Dubai");
    const S = merge({});
    assert.deepEqual(names(S.cities), ["Dubai", "New York", "London", "Tokyo"]);
    assert.equal(S.homeId, "Dubai|Asia/Dubai");
    assert.deepEqual([S.theme, S.size, S.density, S.workStart, S.workEnd], ["forest", "m", "scenic", 9, 18]);
    assert.deepEqual(written(), S);
    assert.equal(model.S, S);
  });

  test("the OS part is taken out and forced to its types", () => {
    const S = mergeLoaded({ cities: [], alwaysOnTop: 1, openAtLogin: 0, platform: "", opacity: 0.2, hotkey: "x" });
    assert.deepEqual(Object.assign({}, OS), { alwaysOnTop: true, opacity: 0.2, openAtLogin: false, platform: "web" });
    for (const k of ["alwaysOnTop", "openAtLogin", "platform", "opacity", "hotkey"]) assert.ok(!(k in S), k);
    mergeLoaded({ cities: [], platform: "darwin" });
    assert.deepEqual(Object.assign({}, OS), { alwaysOnTop: false, opacity: 1, openAtLogin: false, platform: "darwin" });
  });

  test("six stored cities, home the fifth: home first, then the first three others", () => {
    const six = ["Berlin", "Paris", "Tokyo", "Lagos", "Sydney", "Lima"].map(row);
    const S = merge({ cities: six, homeId: "Sydney|Australia/Sydney" });
    const want = ["Sydney", "Berlin", "Paris", "Tokyo"];
    assert.deepEqual(names(S.cities), want);
    assert.deepEqual(names(written().cities), want);
    assert.equal(S.homeId, "Sydney|Australia/Sydney");
  });

  test("more than four and no home match: the first four", () => {
    const S = merge({ cities: ["Berlin", "Paris", "Tokyo", "Lagos", "Sydney"].map(row), homeId: null });
    assert.deepEqual(names(S.cities), ["Berlin", "Paris", "Tokyo", "Lagos"]);
  });

  test("an emptied board stays empty with no home", () => {
    const S = merge({ cities: [], homeId: null, theme: "paper" });
    assert.deepEqual(S.cities, []);
    assert.equal(S.homeId, null);
    assert.equal(S.theme, "paper");
    assert.deepEqual(model.snapshot(Date.now()), []);
  });

  test("only an empty city list stored: the home id is the default local city's", (t) => {
    useZone(t, "Europe/Berlin");
    const S = merge({ cities: [] });
    assert.deepEqual(S.cities, []);
    assert.equal(S.homeId, "Berlin|Europe/Berlin");
  });

  test("a record without a city list is replaced whole by the defaults", (t) => {
    useZone(t, "Europe/Berlin");
    const S = merge({ theme: "paper", workStart: 6, extra: 1 });
    assert.deepEqual(S, defaults());
    assert.deepEqual(written(), defaults());
  });

  test("stored keys win, unknown keys are kept and written back", () => {
    const S = merge({ cities: [row("Lima")], workStart: 7, hour12: false, version: 3, pinned: ["a"] });
    assert.deepEqual([S.workStart, S.hour12, S.version, S.workEnd, S.size], [7, false, 3, 18, "m"]);
    assert.deepEqual(written().pinned, ["a"]);
  });

  test("catalog cities get their landmark back; others keep theirs", () => {
    const paris = row("Paris");
    delete paris.landmark;
    paris.label = "Anna";
    const berlin = Object.assign(row("Berlin"), { landmark: "eiffel" });
    const own = Object.assign(cityFromZone("Asia/Yangon"), { landmark: "castle" });
    const S = merge({ cities: [paris, berlin, own] });
    assert.deepEqual(S.cities[0], {
      id: "Paris|Europe/Paris", name: "Paris", country: "France", tz: "Europe/Paris", code: "PAR", landmark: "eiffel", label: "Anna",
    });
    assert.deepEqual(Object.keys(S.cities[0]), ["id", "name", "country", "tz", "code", "landmark", "label"]);
    assert.ok(!("landmark" in S.cities[1]));
    assert.equal(S.cities[2].landmark, "castle");
  });

  test("entries the board cannot show are dropped, as are repeats", () => {
    const noId = row("Lima");
    delete noId.id;
    const S = merge({
      cities: [null, 5, "Paris", [], { name: "Nowhere" }, { tz: "Asia/Tokyo" }, row("Tokyo"), row("Tokyo"), noId],
      homeId: "Tokyo|Asia/Tokyo",
    });
    assert.deepEqual(names(S.cities), ["Tokyo", "Lima"]);
    assert.equal(S.cities[1].id, "Lima|America/Lima");
  });
});

describe("desk round trip", () => {
  test("settings saved by the page come back through load at the next start", async (t) => {
    useZone(t, "Europe/Paris");
    const shell = fakeShell({ get_os: { alwaysOnTop: true, openAtLogin: false, platform: "macos" } });
    globalThis.__desk_shell = shell;
    t.after(() => delete globalThis.__desk_shell);

    const first = mergeLoaded(await globalThis.desk.load());
    first.cities[1].label = "Design team";
    first.workEnd = 20;
    model.save();
    globalThis.desk.setOS({ opacity: 0.7 });

    const again = mergeLoaded(await globalThis.desk.load());
    assert.deepEqual(again, first);
    assert.notEqual(again, first);
    assert.equal(again.cities[1].label, "Design team");
    assert.deepEqual(Object.assign({}, OS), { alwaysOnTop: true, opacity: 0.7, openAtLogin: false, platform: "darwin" });
    assert.deepEqual(shell.names(), ["get_os", "get_os"]);
  });
});
