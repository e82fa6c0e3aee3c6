"use strict";
// Zone ids under the system's names: the engine's list mapped, the system's added, each once;
// the search over them; the local zone where the engine has none.
const { test, describe, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const { CATALOG } = require("../../ui/cities.js");
const { setSystemZones, systemLocalZone, zoneIdsFrom, zoneIds, formerZoneNames } = require("../../ui/zones.js");
const { search } = require("../../ui/city-search.js");
const { localZone } = require("../../ui/app.js");

const fs = require("node:fs");
// The system's list as this machine's database has it (one id per line of zone.tab).
const SYSTEM = fs.readFileSync("/usr/share/zoneinfo/zone.tab", "utf8").split("\n")
  .filter((l) => l && !l.startsWith("#")).map((l) => l.split("\t")[2]);

afterEach(() => setSystemZones(null));

describe("zone list", () => {
  test("an old engine's names become today's; merged zones fold into theirs; the system adds its new ones", () => {
    const engine = ["America/Godthab", "Asia/Rangoon", "Atlantic/Faeroe", "Europe/Kiev", "Europe/Uzhgorod",
      "Pacific/Enderbury", "Pacific/Ponape", "Europe/Paris", "UTC", "GMT"];
    const system = ["America/Ciudad_Juarez", "America/Nuuk", "Europe/Kyiv", "Europe/Paris"];
    assert.deepEqual(zoneIdsFrom(engine, system), ["America/Ciudad_Juarez", "America/Nuuk", "Asia/Yangon",
      "Atlantic/Faroe", "Europe/Kyiv", "Europe/Paris", "Pacific/Kanton", "Pacific/Pohnpei"]);
  });

  test("a zone knows the names it had", () => {
    assert.deepEqual(formerZoneNames("Europe/Kyiv").sort(), ["Europe/Kiev", "Europe/Uzhgorod", "Europe/Zaporozhye"]);
    assert.deepEqual(formerZoneNames("Europe/Paris"), []);
  });

  test("the shell's answer is taken only in its own shape", () => {
    const before = zoneIds();
    const cases = [null, "zones", [], { zones: "America/Nuuk" }, { local: 3, zones: [1, null, ""] }];
    for (const answer of cases) {
      setSystemZones(answer);
      assert.equal(systemLocalZone(), "", JSON.stringify(answer));
      assert.deepEqual(zoneIds(), before, JSON.stringify(answer));
    }
    setSystemZones({ local: "Europe/Kiev", zones: ["Mars/Olympus_Mons", 7] });
    assert.equal(systemLocalZone(), "Europe/Kyiv");
    assert.ok(zoneIds().includes("Mars/Olympus_Mons"));
  });
});

describe("search over the system's zones", () => {
  test("today's names find their zone, once, beside the catalog", () => {
    setSystemZones({ local: "", zones: SYSTEM });
    const cases = [
      ["yangon", "Asia/Yangon"],
      ["nuuk", "America/Nuuk"],
      ["kanton", "Pacific/Kanton"],
      ["faroe", "Atlantic/Faroe"],
      ["pohnpei", "Pacific/Pohnpei"],
      ["ciudad", "America/Ciudad_Juarez"],
      ["kiev", "Europe/Kyiv"],
      ["rangoon", "Asia/Yangon"],
      ["zaporozhye", "Europe/Kyiv"],
    ];
    for (const [q, tz] of cases) {
      const found = search(q);
      assert.deepEqual(found.map((c) => c.tz), [tz], q);
    }
    assert.deepEqual(search("kiev"), [{ ...CATALOG.find((c) => c.name === "Kyiv"), formerly: "Kiev" }]);
    assert.equal(search("nuuk")[0].name, "Nuuk");
  });

  test("no two results of any query share a zone name or a city name", () => {
    setSystemZones({ local: "", zones: SYSTEM });
    for (const q of ["a", "e", "america", "europe", "pacific", "asia", "ki", "an"]) {
      const zoneCities = search(q).filter((c) => !CATALOG.includes(c));
      const ids = zoneCities.map((c) => c.tz);
      assert.equal(new Set(ids).size, ids.length, q);
      const names = search(q).map((c) => c.name.toLowerCase());
      assert.equal(new Set(names).size, names.length, q);
    }
  });
});

describe("local zone", () => {
  // Chromium says Etc/Unknown for a zone newer than its rules.
  const engineSays = (t, zone) => {
    const proto = Intl.DateTimeFormat.prototype;
    const real = proto.resolvedOptions;
    proto.resolvedOptions = function () {
      return { ...real.call(this), timeZone: zone };
    };
    t.after(() => {
      proto.resolvedOptions = real;
    });
  };

  test("the engine's own where it has one; else the system's; else UTC", (t) => {
    engineSays(t, "Etc/Unknown");
    assert.equal(localZone(), "UTC");
    setSystemZones({ local: "America/Ciudad_Juarez", zones: SYSTEM });
    assert.equal(localZone(), "America/Ciudad_Juarez");
    engineSays(t, "Asia/Calcutta");
    assert.equal(localZone(), "Asia/Kolkata");
  });
});
