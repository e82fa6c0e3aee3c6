"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { fresh } = require("./fakes.js");
const { CATALOG, cityFromZone } = require("../../ui/cities.js");

const city = (name) => CATALOG.find((c) => c.name === name);
const LONDON = city("London");
const TOKYO = city("Tokyo");
const LAGOS = city("Lagos"); // no landmark

// ---- reading the markup back ----
const opening = (svg) => [...svg.matchAll(/<([a-zA-Z]+)/g)].map((m) => m[1]);
const farD = (svg) => /<path d="([^"]*)" fill="(?:#0E2A1F|#A7BFAE)" opacity="[^"]*"\/>/.exec(svg)[1];
const nearD = (svg) => /<path d="([^"]*)" fill="[^"]*" opacity="\.94"\/>/.exec(svg)[1];
const prefixOf = (svg) => /<linearGradient id="(s\d+)g"/.exec(svg)[1];
const BUILDING = /M(-?\d+\.\d) 96V(-?\d+\.\d)h(\d+\.\d)V96z(?:M(\d+\.\d) (\d+\.\d)v-6h1\.2v6z)?/g;

function buildings(d) {
  const out = [];
  let rest = d;
  for (const m of d.matchAll(BUILDING)) {
    out.push({ x: +m[1], height: 96 - m[2], w: +m[3], mast: m[4] !== undefined, text: m[0] });
    rest = rest.replace(m[0], "");
  }
  assert.equal(rest, "", "skyline path holds only buildings and masts");
  return out;
}

function outlines(svg) {
  // everything but colours, opacities and gradient ids
  return svg.replace(/(fill|stop-color|stroke|opacity|id)="[^"]*"/g, "").replace(/url\(#s\d+[go]\)/g, "");
}

describe("seeded generator", () => {
  const { sceneSeed, sceneRandom, sceneIdPrefix } = require("../../ui/scene.js");

  test("FNV-1a seed and the first three draws for London", () => {
    assert.equal(sceneSeed("LondonEurope/London"), 0xec3b5390);
    const next = sceneRandom("LondonEurope/London");
    const draws = [next(), next(), next()];
    const want = [0.0304805, 0.7656567, 0.8970982];
    draws.forEach((u, i) => assert.ok(Math.abs(u - want[i]) < 5e-7, `draw ${i}: ${u}`));
  });

  test("gradient id prefix of a cache key", () => {
    assert.equal(sceneIdPrefix("London|Europe/London|bigben|72|f"), "s505375166");
  });

  test("a character beyond the BMP seeds by its high surrogate only; the id hash takes both units", () => {
    // U+1F600 and U+1F601 share the high surrogate D83D
    assert.equal(sceneSeed("Hub\u{1F600}Asia/Tokyo"), sceneSeed("Hub\u{1F601}Asia/Tokyo"));
    assert.equal(sceneSeed("Hub\u{1F600}Asia/Tokyo"), sceneSeed("Hub\uD83DAsia/Tokyo"));
    assert.notEqual(sceneIdPrefix("Hub\u{1F600}|x"), sceneIdPrefix("Hub\u{1F601}|x"));

    const { drawScene } = fresh("scene.js");
    const a = drawScene(cityFromZone("Asia/Hub\u{1F600}"), 12, "forest");
    const b = drawScene(cityFromZone("Asia/Hub\u{1F601}"), 12, "forest");
    assert.equal(farD(a), farD(b));
    assert.equal(nearD(a), nearD(b));
    assert.notEqual(prefixOf(a), prefixOf(b));
  });
});

describe("scenePeriod", () => {
  const { scenePeriod } = require("../../ui/scene.js");
  const cases = [
    [0, "night"], [4.99, "night"], [5, "dawn"], [6.99, "dawn"], [7, "morning"], [9.99, "morning"],
    [10, "day"], [15.99, "day"], [16, "golden"], [18.49, "golden"], [18.5, "dusk"], [20.49, "dusk"],
    [20.5, "night"], [23.99, "night"],
  ];
  for (const [h, p] of cases) test(`${h} is ${p}`, () => assert.equal(scenePeriod(h), p));
});

describe("drawScene", () => {
  const { drawScene, sceneIdPrefix } = fresh("scene.js");

  test("London at noon: the key's gradient ids and the first far building from the first draws", () => {
    const svg = drawScene(LONDON, 12, "forest");
    assert.equal(prefixOf(svg), "s505375166");
    assert.ok(svg.includes('fill="url(#s505375166g)"'));
    // width 7 + 16 * 0.0304805, height 10 + 24 * 0.7656567
    assert.ok(farD(svg).startsWith("M-4.0 96V67.6h7.5V96z"), farD(svg).slice(0, 40));
    assert.ok(svg.startsWith('<svg viewBox="0 0 300 96" preserveAspectRatio="xMidYMax slice" aria-hidden="true"><defs>'));
    assert.ok(svg.endsWith("</svg>"));
  });

  test("at night the stars take the first draws", () => {
    const svg = drawScene(LONDON, 2, "forest");
    const stars = /<g fill="#f4efe6" opacity="1">(.*?)<\/g>/.exec(svg)[1];
    const circles = [...stars.matchAll(/<circle cx="(\d+\.\d)" cy="(\d+\.\d)" r="(\d\.\d\d)" opacity="(\d\.\d\d)"\/>/g)];
    assert.equal(circles.length, 26);
    assert.deepEqual(circles[0].slice(1, 4), ["9.1", "39.8", "0.84"]);
  });

  test("elements come in document order", () => {
    const night = drawScene(TOKYO, 23, "forest");
    assert.deepEqual(opening(night).slice(0, 12),
      ["svg", "defs", "linearGradient", "stop", "stop", "stop", "radialGradient", "stop", "stop", "stop", "rect", "g"]);
    const starsEnd = night.indexOf("</g>");
    const order = ['r="14"', "M1.8-4.6A4.8", 'fill="#0E2A1F"', 'fill="#d4643a"', 'stroke="#ffb27a"', 'opacity=".94"', "h1.5v2h-1.5z"]
      .map((s) => night.indexOf(s, starsEnd));
    assert.ok(order.every((i) => i > 0), JSON.stringify(order));
    assert.deepEqual(order, [...order].sort((a, b) => a - b));

    const golden = drawScene(LONDON, 17, "forest");
    const glow = golden.indexOf('<ellipse cx="150" cy="96" rx="190" ry="26" fill="#f6c878" opacity=".35"/>');
    assert.ok(glow > golden.indexOf('r="4.2"') && glow < golden.indexOf('fill="#0E2A1F"'));
  });

  describe("sun, moon and stars around the period bounds", () => {
    const cases = [
      // hour, stars, body, glow
      [4.99, true, "moon", null],
      [5.0, false, "moon", "#f3c27f"],
      [5.99, false, "moon", "#f3c27f"],
      [6.0, false, "sun", "#f3c27f"],
      [12, false, "sun", null],
      [18.49, false, "sun", "#f6c878"],
      [18.5, false, "moon", "#d98059"],
      [20.49, false, "moon", "#d98059"],
      [20.5, true, "moon", null],
    ];
    for (const [h, stars, body, glow] of cases) {
      test(`${h}`, () => {
        const svg = drawScene(LAGOS, h, "forest");
        assert.equal(svg.includes('<g fill="#f4efe6"'), stars);
        assert.equal(svg.includes('r="4.2"'), body === "sun");
        assert.equal(svg.includes('r="14"'), body === "moon");
        assert.equal(/<ellipse/.test(svg), glow !== null);
        if (glow) assert.ok(svg.includes(`fill="${glow}" opacity=".35"`));
      });
    }
  });

  test("the sun and the moon rise, culminate and set on the arc", () => {
    const at = (h) => /<circle cx="([\d.]+)" cy="([\d.]+)" r="(?:26|14)"/.exec(drawScene(LAGOS, h, "paper")).slice(1).join(",");
    assert.equal(at(6), "18.0,78.0");
    assert.equal(at(12.25), "150.0,16.0");
    assert.equal(at(18.5), "18.0,78.0");
    assert.equal(at(0.25), "150.0,16.0");
    const moon = drawScene(LAGOS, 0.25, "paper");
    assert.ok(moon.includes('<path transform="translate(150.0 16.0)" d="M1.8-4.6A4.8 4.8 0 1 0 4.6 2.2 3.8 3.8 0 1 1 1.8-4.6z" fill="#9C7A36"/>'));
    assert.ok(moon.includes('r="14" fill="#1B4D3E" opacity="0.06"'));
  });

  test("the far layer is the same in every period but night; the near layer changes with lit windows", () => {
    const day = drawScene(LONDON, 12.5, "forest");
    for (const h of [5.5, 8, 17, 19]) assert.equal(farD(drawScene(LONDON, h, "forest")), farD(day), `hour ${h}`);
    const dusk = drawScene(LONDON, 19, "forest");
    const night = drawScene(LONDON, 21, "forest");
    assert.notEqual(farD(night), farD(day));
    assert.notEqual(nearD(dusk), nearD(day));
    assert.notEqual(nearD(night), nearD(day));
    // the first building is drawn before any window slot is
    assert.equal(buildings(nearD(dusk))[0].text, buildings(nearD(day))[0].text);
    assert.ok(!day.includes("h1.5v2h-1.5z"));
    assert.match(dusk, /<path d="(M\d+\.\d \d+\.\dh1\.5v2h-1\.5z)+" fill="#f2cf86" opacity="\.8"\/>/);
  });

  test("numbers: one decimal for coordinates, shortest form for table values", () => {
    const svg = drawScene(TOKYO, 2, "paper");
    for (const d of [farD(svg), nearD(svg)]) {
      const b = buildings(d);
      assert.ok(b.length > 10);
      assert.equal(b[0].x, -4);
      assert.ok(d.startsWith("M-4.0 96V"));
    }
    assert.ok(svg.includes('<g fill="#1B4D3E" opacity="0.45">'));
    assert.ok(svg.includes('fill="#A7BFAE" opacity="0.55"'));
    assert.ok(svg.includes('<g transform="translate(-8 16)"'));
    assert.ok(drawScene(city("Sydney"), 12, "forest").includes('<g transform="translate(10 16)"'));
    assert.ok(drawScene(city("Shanghai"), 12, "forest").includes('<circle cx="150" cy="10" r="2.4"/>'));
  });

  test("skyline walk: widths, heights, the quiet band and its missing masts", () => {
    // London: near layer 8..30 with the band (98, 178); Lagos: 8..46 without one
    const london = buildings(nearD(drawScene(LONDON, 12, "forest")));
    const lagos = buildings(nearD(drawScene(LAGOS, 12, "forest")));
    const far = buildings(farD(drawScene(LAGOS, 12, "forest")));
    for (const b of [...london, ...lagos, ...far]) assert.ok(b.w >= 7 && b.w <= 23.05, JSON.stringify(b));
    for (const b of far) assert.ok(b.height >= 9.95 && b.height <= 34.05);
    const inBand = london.filter((b) => b.x > 98 && b.x < 178);
    assert.ok(inBand.length > 0);
    for (const b of inBand) assert.ok(b.height <= 9.65 && !b.mast, JSON.stringify(b));
    for (const b of london) assert.ok(b.height <= 30.05);
    assert.ok(Math.max(...lagos.map((b) => b.height)) > 30.05);
    for (const b of lagos) assert.ok(b.height <= 46.05);
    // the walk ends at the first left edge at or past 304, and starts the next edge where it stops
    for (const layer of [london, lagos, far]) {
      assert.ok(layer[layer.length - 1].x < 304);
      for (let i = 1; i < layer.length; i++) {
        const step = layer[i].x - layer[i - 1].x - layer[i - 1].w;
        assert.ok(Math.abs(step) < 0.11 || Math.abs(step - 1.5) < 0.11, `gap ${step}`);
      }
    }
  });

  // Reads the picture's buildings back one by one against the generator's numbers, in the
  // order the draws are due: stars (night only), far layer, near layer with its window slots.
  test("every building, mast, gap and lit window comes from its own draws, in order", () => {
    const { sceneRandom } = require("../../ui/scene.js");
    const litOf = (svg) => (/<path d="([^"]*)" fill="#f2cf86" opacity="\.8"\/>/.exec(svg) || [, ""])[1];
    const cases = [[LONDON, 12, -12], [LONDON, 19, -12], [LONDON, 2, -12], [LAGOS, 19, null], [city("Sydney"), 23.5, 10]];
    for (const [c, hour, dx] of cases) {
      const svg = drawScene(c, hour, "forest");
      const u = sceneRandom(c.name + c.tz);
      const night = hour < 5 || hour >= 18.5;
      if (hour < 5 || hour >= 20.5) for (let i = 0; i < 104; i++) u();
      const lit = [];
      const layers = [
        [farD(svg), 10, 34, null, false],
        [nearD(svg), 8, dx === null ? 46 : 30, dx === null ? null : [110 + dx, 190 + dx], night],
      ];
      for (const [d, minH, maxH, band, windows] of layers) {
        let x = -4;
        let expected = "";
        for (const b of buildings(d)) {
          const w = 7 + 16 * u();
          const quiet = band !== null && band[0] < x && x < band[1];
          const h = quiet ? 0.6 * minH + 0.6 * minH * u() : minH + (maxH - minH) * u();
          const mast = u() < 0.12 && !quiet;
          assert.equal(b.mast, mast, `${c.name} ${hour}: mast at ${x}`);
          expected += `M${x.toFixed(1)} 96V${(96 - h).toFixed(1)}h${w.toFixed(1)}V96z`;
          if (mast) expected += `M${(x + w / 2 - 0.6).toFixed(1)} ${(96 - h).toFixed(1)}v-6h1.2v6z`;
          if (windows) {
            for (let wy = 96 - h + 4; wy < 92; wy += 5) {
              for (let wx = x + 2; wx < x + w - 2.5; wx += 3.6) {
                if (u() < 0.22) lit.push(`M${wx.toFixed(1)} ${wy.toFixed(1)}h1.5v2h-1.5z`);
              }
            }
          }
          x = u() < 0.25 ? x + (w + 1.5) : x + w;
        }
        assert.ok(x >= 304, `${c.name} ${hour}: the walk stops past the right edge`);
        assert.equal(d, expected, `${c.name} ${hour}`);
      }
      assert.ok(!night || lit.length > 0);
      assert.equal(litOf(svg), lit.join(""), `${c.name} ${hour}: lit windows`);
    }
  });

  test("a city without a landmark: no landmark group and two bars in a row in its key", () => {
    const svg = drawScene(LAGOS, 12, "forest");
    assert.ok(!svg.includes("<g transform"));
    assert.equal(prefixOf(svg), sceneIdPrefix("Lagos|Africa/Lagos||72|f"));
    const unknown = drawScene(Object.assign({}, LAGOS, { id: "Lagos2|Africa/Lagos", landmark: "castle" }), 12, "forest");
    assert.ok(!unknown.includes("<g transform"));
    assert.equal(nearD(unknown), nearD(svg));
  });

  test("landmarks: Tokyo's night colour and outline, London's clock, the kingdom's cut-outs", () => {
    const tokyo = (h) => drawScene(TOKYO, h, "forest");
    for (const h of [19, 2]) {
      assert.ok(tokyo(h).includes('<g transform="translate(-8 16)" fill="#d4643a">'), `hour ${h}`);
      assert.ok(tokyo(h).includes('<g transform="translate(-8 16)"><path d="M130 80L146.5 24h7L170 80h-6L151.5 42h-3L136 80zM141 40h18v3h-18zM144.5 24h11v3h-11zM148.6 24V2h2.8v22z" fill="none" stroke="#ffb27a" stroke-width=".6" opacity=".8"/></g>'));
    }
    assert.ok(tokyo(17).includes('<g transform="translate(-8 16)" fill="#0b1c16">'));
    assert.ok(!tokyo(17).includes("#ffb27a"));

    const face = (h) => /<circle cx="203" cy="26" r="3.4" fill="(#\w+)"\/><\/g>/.exec(drawScene(LONDON, h, "forest"))[1];
    assert.deepEqual([19, 2, 17, 12, 5.5].map(face), ["#f2cf86", "#f2cf86", "#d9d2bf", "#d9d2bf", "#d9d2bf"]);
    assert.ok(!drawScene(LONDON, 2, "forest").includes("#ffb27a"));

    const kingdom = drawScene(city("Riyadh"), 12, "forest");
    assert.ok(kingdom.includes('<g transform="translate(-10 16)" fill="#10271f"><path d="M134 80V24Q150-4 166 24V80zM143 32Q150 14 157 32v4h-14z" fill-rule="evenodd"/><path d="M142 36h16v2h-16z"/></g>'));

    const charminar = drawScene(city("Hyderabad"), 12, "forest");
    assert.ok(charminar.includes('fill-rule="evenodd"/><circle cx="130" cy="13" r="4"/><circle cx="170" cy="13" r="4"/></g>'));
  });

  test("the bridge's suspenders hang from the cable at the listed points", () => {
    const svg = drawScene(city("San Francisco"), 2, "paper");
    assert.ok(svg.includes(
      'd="M0 46Q50 42 91 9M91 9Q150 74 209 9M209 9Q250 42 300 46M105.2 22.7V56M119.3 32.7V56M133.5 39.0V56M150.0 41.5V56M166.5 39.0V56M180.7 32.7V56M194.8 22.7V56" fill="none" stroke="#173f33" stroke-width="1.3" stroke-linecap="round"/>',
    ));
  });

  test("bigben's battlements follow its body", () => {
    const svg = drawScene(LONDON, 12, "paper");
    assert.ok(svg.includes("M84 32l7-7 7 7zM104 52v-6h2v6zM115 52v-6h2v6z"));
    assert.ok(svg.includes("M181 52v-6h2v6z\"/>"));
  });

  test("paper and forest share every outline but not colours or ids", () => {
    for (const [c, h] of [[LONDON, 2], [TOKYO, 19], [LAGOS, 8]]) {
      const f = drawScene(c, h, "forest");
      const p = drawScene(c, h, "paper");
      assert.notEqual(prefixOf(f), prefixOf(p));
      assert.notEqual(f, p);
      assert.equal(outlines(f), outlines(p));
    }
  });

  test("bad input is refused clearly", () => {
    assert.throws(() => drawScene(LONDON, NaN, "forest"), TypeError);
    assert.throws(() => drawScene(null, 3, "forest"), TypeError);
  });
});

describe("picture cache", () => {
  test("one picture per ten-minute bucket: the first drawing in it stands for the bucket", () => {
    const { drawScene } = fresh("scene.js");
    const at1200 = drawScene(LONDON, 12, "forest");
    assert.equal(drawScene(LONDON, 12 + 9 / 60, "forest"), at1200);
    assert.notEqual(drawScene(LONDON, 12 + 10 / 60, "forest"), at1200);

    const other = fresh("scene.js");
    const at1209 = other.drawScene(LONDON, 12 + 9 / 60, "forest");
    assert.notEqual(at1209, at1200);
    assert.equal(other.drawScene(LONDON, 12, "forest"), at1209);
  });

  test("any theme but paper is the forest picture under the key letter f", () => {
    const a = fresh("scene.js").drawScene(LONDON, 12, "");
    const b = fresh("scene.js").drawScene(LONDON, 12, "forest");
    const c = fresh("scene.js").drawScene(LONDON, 12, undefined);
    assert.equal(a, b);
    assert.equal(c, b);
    assert.equal(prefixOf(b), "s505375166");
  });

  test("holds at most 401 pictures: the next new key empties it", () => {
    const { drawScene } = fresh("scene.js");
    const filler = (i) => drawScene(cityFromZone("Fill/City_" + i), 3, "forest");
    const first = drawScene(LONDON, 12 + 9 / 60, "forest"); // entry 1
    for (let i = 0; i < 400; i++) filler(i); // entries 2..401
    assert.equal(drawScene(LONDON, 12, "forest"), first, "still cached with 401 entries");
    filler(400); // 402nd key: the cache is emptied, then holds this one
    const redrawn = drawScene(LONDON, 12, "forest");
    assert.notEqual(redrawn, first);
    assert.equal(drawScene(LONDON, 12 + 9 / 60, "forest"), redrawn);
  });
});
