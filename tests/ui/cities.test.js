"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { CITY_CATALOG, CATALOG, ZONES, makeId, cityFromZone, currentZoneId, norm } = require("../../ui/cities.js");

const LANDMARK_KEYS = [
  "goldengate", "empirestate", "bigben", "burj", "tokyotower", "eiffel", "opera",
  "charminar", "marinabay", "cntower", "spaceneedle", "kingdom", "pearl",
];

describe("catalog", () => {
  test("holds 158 rows with unique names, ids and codes", () => {
    assert.equal(CITY_CATALOG.length, 158);
    assert.equal(CATALOG.length, 158);
    for (const field of ["id", "name", "code"]) {
      const values = CATALOG.map((c) => c[field]);
      const dupes = values.filter((v, i) => values.indexOf(v) !== i);
      assert.deepEqual(dupes, [], "repeated " + field);
    }
  });

  test("codes are capitals: two or three letters, three for every row without a given short code", () => {
    const twoLetter = CATALOG.filter((c) => c.code.length === 2).map((c) => c.name);
    assert.deepEqual(twoLetter, ["San Francisco", "Los Angeles", "Washington DC"]);
    for (const c of CATALOG) assert.match(c.code, /^[A-Z]{2,3}$/, c.name);
  });

  test("exactly the 13 landmark rows carry a key, each key once", () => {
    const withKey = CATALOG.filter((c) => "landmark" in c);
    assert.deepEqual(
      withKey.map((c) => c.name + ":" + c.landmark),
      ["San Francisco:goldengate", "Seattle:spaceneedle", "New York:empirestate", "Toronto:cntower",
        "London:bigben", "Paris:eiffel", "Dubai:burj", "Riyadh:kingdom", "Hyderabad:charminar",
        "Singapore:marinabay", "Shanghai:pearl", "Tokyo:tokyotower", "Sydney:opera"],
    );
    assert.deepEqual([...withKey.map((c) => c.landmark)].sort(), [...LANDMARK_KEYS].sort());
  });

  test("rows given in full keep their codes", () => {
    const given = {
      "San Diego": "SAN", Seattle: "SEA", "New York": "NYC", Toronto: "TOR", "São Paulo": "SAO",
      London: "LDN", Paris: "PAR", Berlin: "BER", Dubai: "DXB", Riyadh: "RUH", Lagos: "LOS",
      Hyderabad: "HYD", Bengaluru: "BLR", Singapore: "SIN", Shanghai: "SHA", Tokyo: "TYO", Sydney: "SYD", UTC: "UTC",
    };
    for (const [name, code] of Object.entries(given)) {
      assert.equal(CATALOG.find((c) => c.name === name).code, code, name);
    }
  });

  test("region blocks come in order with their sizes", () => {
    // first and last row of each region, by index
    const at = (i) => CATALOG[i].name;
    assert.deepEqual(
      [at(0), at(31), at(32), at(48), at(49), at(88), at(89), at(101), at(102), at(115), at(116), at(132),
        at(133), at(148), at(149), at(156), at(157)],
      ["San Francisco", "Monterrey", "Panama City", "Brasília", "London", "Reykjavík", "Dubai", "Baghdad",
        "Cairo", "Cape Town", "Karachi", "Almaty", "Bangkok", "Osaka", "Perth", "Fiji", "UTC"],
    );
  });

  test("rows map to city records with the id and key order of a stored city", () => {
    const london = CATALOG.find((c) => c.name === "London");
    assert.equal(london.id, "London|Europe/London");
    assert.deepEqual(Object.keys(london), ["id", "name", "country", "tz", "code", "landmark"]);
    const utc = CATALOG[157];
    assert.deepEqual(utc, { id: "UTC|UTC", name: "UTC", country: "Coordinated Universal Time", tz: "UTC", code: "UTC" });
  });

  test("every catalog zone is one the engine knows", () => {
    for (const tz of new Set(CATALOG.map((c) => c.tz))) {
      assert.doesNotThrow(() => new Intl.DateTimeFormat("en-US", { timeZone: tz }), tz);
    }
  });
});

describe("cityFromZone", () => {
  const cases = [
    ["America/Argentina/Ushuaia", "Ushuaia", "America", "USH"],
    ["America/Port_of_Spain", "Port of Spain", "America", "POR"],
    ["Asia/Yangon", "Yangon", "Asia", "YAN"],
    ["America/St_Johns", "St Johns", "America", "STJ"],
    ["Etc/GMT+5", "GMT+5", "Etc", "GMT"],
    ["Antarctica/DumontDUrville", "DumontDUrville", "Antarctica", "DUM"],
    ["Foo/A_1", "A 1", "Foo", "A"],
  ];
  for (const [tz, name, country, code] of cases) {
    test(tz, () => {
      const c = cityFromZone(tz);
      assert.deepEqual(c, { id: makeId(name, tz), name, country, tz, code });
      assert.equal(c.id, name + "|" + tz);
    });
  }
});

describe("norm", () => {
  test("folds accents and case to one text", () => {
    const groups = [
      ["São Paulo", "Sao Paulo", "SÃO PAULO", "sao paulo"],
      ["Bogotá", "bogota"],
      ["Kraków", "krakow"],
      ["Türkiye", "turkiye"],
      ["Reykjavík", "REYKJAVIK"],
    ];
    for (const g of groups) for (const t of g) assert.equal(norm(t), norm(g[0]), t);
    assert.equal(norm("São Paulo"), "sao paulo");
  });

  test("keeps letters that do not decompose and marks outside the combining block", () => {
    assert.equal(norm("Øresund"), "øresund");
    assert.equal(norm("Ł"), "ł");
  });
});

describe("zone list", () => {
  test("holds only ids with a slash, in the engine's order", () => {
    assert.ok(ZONES.length > 300);
    assert.ok(ZONES.every((z) => z.includes("/")));
    assert.ok(!ZONES.includes("UTC"));
    assert.deepEqual(ZONES, [...ZONES].sort());
  });

  test("the engine's pre-rename ids map back to the catalog's", () => {
    assert.equal(currentZoneId("Asia/Calcutta"), "Asia/Kolkata");
    assert.equal(currentZoneId("Europe/Kiev"), "Europe/Kyiv");
    assert.equal(currentZoneId("Europe/Paris"), "Europe/Paris");
    assert.equal(currentZoneId("constructor"), "constructor");
  });
});
