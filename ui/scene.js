/* Scene painter: the sky-and-skyline picture behind a city row, as SVG markup text.
   Deterministic per city (seeded by name + zone), cached per ten local minutes.
   Classic page script: drawScene and scenePeriod are its page globals (the scene* helpers
   are exposed for tests). */

const { drawScene, scenePeriod, sceneSeed, sceneRandom, sceneIdPrefix } = (() => {
  // Columns: sky at 0, sky at .62, sky at 1, glow (or null), far opacity, near colour.
  const PALETTES = {
    f: {
      night: ["#04110c", "#0a2219", "#16392d", null, 0.55, "#020a07"],
      dawn: ["#1a3836", "#76675f", "#e2ae73", "#f3c27f", 0.42, "#0b1c16"],
      morning: ["#4c7c79", "#9dbdb0", "#eee0c1", "#fbe7bd", 0.3, "#10271f"],
      day: ["#5b8c92", "#a2c3ba", "#e4e6d2", null, 0.28, "#10271f"],
      golden: ["#294840", "#a57a50", "#e9b86b", "#f6c878", 0.4, "#0b1c16"],
      dusk: ["#0c231d", "#48384a", "#b0684f", "#d98059", 0.5, "#06130e"],
    },
    p: {
      night: ["#c9d2cb", "#dcdfd6", "#ebe6da", null, 0.55, "#173f33"],
      dawn: ["#dcd8d0", "#ecdcc4", "#f3e6d0", "#e9c58a", 0.45, "#1B4D3E"],
      morning: ["#d8e4dd", "#e9ece2", "#f4eee2", "#f1dcaa", 0.4, "#1B4D3E"],
      day: ["#d3e2da", "#e6ece3", "#f3efe5", null, 0.4, "#1B4D3E"],
      golden: ["#e2dccb", "#eed9b4", "#f4e6cc", "#e7bf78", 0.45, "#1B4D3E"],
      dusk: ["#d4ccd0", "#e6d4c6", "#f0e2d4", "#dca47a", 0.5, "#173f33"],
    },
  };

  const THEME_INK = {
    f: { star: "#f4efe6", starOp: 1, sun: "#fff4d6", halo: "#c8d4c9", haloOp: 0.08, moon: "#efe6cf", far: "#0E2A1F" },
    p: { star: "#1B4D3E", starOp: 0.45, sun: "#C8A96A", halo: "#1B4D3E", haloOp: 0.06, moon: "#9C7A36", far: "#A7BFAE" },
  };

  // Fixed decimals, ties away from zero on the exact double: toFixed already does exactly that.
  const f1 = (v) => v.toFixed(1);
  const f2 = (v) => v.toFixed(2);

  // Suspenders hang from the main cable, the quadratic (91,9)-(150,74)-(209,9).
  const SUSPENDERS = [0.12, 0.24, 0.36, 0.5, 0.64, 0.76, 0.88]
    .map((t) => "M" + f1(91 + 118 * t) + " " + f1(9 + 130 * t - 130 * t * t) + "V56")
    .join("");

  const BATTLEMENTS = [];
  for (let i = 0; i < 8; i++) BATTLEMENTS.push("M" + (104 + 11 * i) + " 52v-6h2v6z");

  // Outlines are authored with their ground at y = 80, centred on x = 150.
  const LANDMARKS = new Map(Object.entries({
    goldengate: {
      dx: 0,
      fill: ["M88 8h6v72h-6z", "M206 8h6v72h-6z", "M0 56h300v3H0z", "M88 24h6v2h-6zM206 24h6v2h-6z"],
      stroke: "M0 46Q50 42 91 9M91 9Q150 74 209 9M209 9Q250 42 300 46" + SUSPENDERS,
    },
    empirestate: {
      dx: -8,
      fill: ["M132 80V42h4v-6h24v6h4v38z", "M139 36V26h22v10z", "M143 26V16h14v10z", "M147 16V8h6v8z", "M149.4 8V0h1.2v8z"],
    },
    bigben: {
      dx: -12,
      fill: ["M196 80V16h14v64z", "M194 16l9-14 9 14z", "M202.4 2V-3h1.2v5z", "M92 80V52h104v28z", "M84 80V32h14v48z", "M84 32l7-7 7 7z"]
        .concat(BATTLEMENTS),
      clock: [203, 26, 3.4],
    },
    burj: {
      dx: -10,
      fill: ["M138 80L141 62h2l2-18h1.5l1.5-18h1l.6-26h.8l.6 26h1l1.5 18h1.5l2 18h2l3 18z", "M118 80v-6h64v6z"],
    },
    tokyotower: {
      dx: -8,
      fill: ["M130 80L146.5 24h7L170 80h-6L151.5 42h-3L136 80z", "M141 40h18v3h-18z", "M144.5 24h11v3h-11z", "M148.6 24V2h2.8v22z"],
      night: "#d4643a",
    },
    eiffel: {
      dx: -10,
      fill: ["M134 80Q146 52 147.8 22L149.2 2h1.6l1.4 20Q154 52 166 80h-7Q153 62 150 62T141 80z", "M141 50h18v2.5h-18z", "M145.5 26h9v2h-9z"],
    },
    opera: {
      dx: 10,
      fill: ["M104 80V70h96v10z", "M112 70Q120 44 142 40L134 70z", "M130 70Q142 36 166 33L152 70z", "M150 70Q166 46 186 46L174 70z"],
      stroke: "M-6 66Q44 24 94 66M-6 66h100",
    },
    charminar: {
      dx: -10,
      fill: ["M127 80V16h6v64z", "M167 80V16h6v64z", "M129 38h42v3h-42z"],
      hole: "M131 80V41h38v39zM143 80V66Q150 54 157 66V80z",
      domes: [[130, 13, 4], [170, 13, 4]],
    },
    marinabay: {
      dx: -8,
      fill: ["M117 80L119 28h9l2 52z", "M144 80L146 28h9l2 52z", "M171 80L173 28h9l2 52z", "M106 22h88l6 5h-94z"],
    },
    cntower: {
      dx: -10,
      fill: ["M149 0h2l.5 20h1.5l1 20 4 2v4l-4 2-1 32h-6l-1-32-4-2v-4l4-2 1-20h1.5z"],
    },
    spaceneedle: {
      dx: -10,
      fill: ["M149.5 0h1l.1 12 11.4 6v3h-24v-3l11.4-6z", "M146 21h8l-2 29 3 30h-10l3-30z"],
    },
    kingdom: {
      dx: -10,
      fill: [],
      hole: "M134 80V24Q150-4 166 24V80zM143 32Q150 14 157 32v4h-14z",
      bar: "M142 36h16v2h-16z",
    },
    pearl: {
      dx: -10,
      fill: ["M148.5 0h3v80h-3z", "M141 80l6-24h6l6 24h-3l-5-18h-2l-5 18z"],
      domes: [[150, 52, 7], [150, 27, 5], [150, 10, 2.4]],
    },
  }));

  const CACHE_LIMIT = 400;
  const cache = new Map();

  function scenePeriod(hour) {
    if (hour < 5) return "night";
    if (hour < 7) return "dawn";
    if (hour < 10) return "morning";
    if (hour < 16) return "day";
    if (hour < 18.5) return "golden";
    if (hour < 20.5) return "dusk";
    return "night";
  }

  // 32-bit FNV-1a over the first UTF-16 unit of each code point (a character beyond the BMP
  // contributes its high surrogate only).
  function seedOf(text) {
    let state = 2166136261;
    for (const ch of text) state = Math.imul(state ^ ch.charCodeAt(0), 16777619) >>> 0;
    return state;
  }

  // LCG; the seed itself is never yielded.
  function seededRandom(text) {
    let state = seedOf(text);
    return () => {
      state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
      return state / 4294967296;
    };
  }

  function idPrefix(key) {
    let h = 7;
    for (let i = 0; i < key.length; i++) h = (Math.imul(h, 31) + key.charCodeAt(i)) | 0;
    return "s" + Math.abs(h);
  }

  // One layer of buildings walking left to right. The antenna and gap draws are taken even
  // where their result goes unused, so the sequence never depends on the outcome.
  function skyline(rnd, minH, maxH, band, lit) {
    let d = "";
    let x = -4;
    while (x < 304) {
      const w = 7 + 16 * rnd();
      const quiet = band !== null && band[0] < x && x < band[1];
      const h = quiet ? 0.6 * minH + 0.6 * minH * rnd() : minH + (maxH - minH) * rnd();
      d += "M" + f1(x) + " 96V" + f1(96 - h) + "h" + f1(w) + "V96z";
      if (rnd() < 0.12 && !quiet) d += "M" + f1(x + w / 2 - 0.6) + " " + f1(96 - h) + "v-6h1.2v6z";
      if (lit) {
        for (let wy = 96 - h + 4; wy < 92; wy += 5) {
          for (let wx = x + 2; wx < x + w - 2.5; wx += 3.6) {
            if (rnd() < 0.22) lit.push("M" + f1(wx) + " " + f1(wy) + "h1.5v2h-1.5z");
          }
        }
      }
      x = rnd() < 0.25 ? x + (w + 1.5) : x + w;
    }
    return d;
  }

  function sunOrMoon(hour, ink, prefix) {
    const sun = hour >= 6 && hour < 18.5;
    const t = sun ? (hour - 6) / 12.5 : ((hour - 18.5 + 24) % 24) / 11.5;
    const cx = f1(18 + 264 * t);
    const cy = f1(78 - 62 * Math.sin(Math.PI * Math.min(1, Math.max(0, t))));
    if (sun) {
      return '<circle cx="' + cx + '" cy="' + cy + '" r="26" fill="url(#' + prefix + 'o)"/>' +
        '<circle cx="' + cx + '" cy="' + cy + '" r="4.2" fill="' + ink.sun + '"/>';
    }
    return '<circle cx="' + cx + '" cy="' + cy + '" r="14" fill="' + ink.halo + '" opacity="' + ink.haloOp + '"/>' +
      '<path transform="translate(' + cx + " " + cy + ')" d="M1.8-4.6A4.8 4.8 0 1 0 4.6 2.2 3.8 3.8 0 1 1 1.8-4.6z" fill="' +
      ink.moon + '"/>';
  }

  function landmarkGroup(lm, colour, night) {
    let s = '<g transform="translate(' + lm.dx + ' 16)" fill="' + colour + '">';
    if (lm.fill.length) s += '<path d="' + lm.fill.join("") + '"/>';
    if (lm.hole) s += '<path d="' + lm.hole + '" fill-rule="evenodd"/>';
    if (lm.bar) s += '<path d="' + lm.bar + '"/>';
    if (lm.domes) for (const [cx, cy, r] of lm.domes) s += '<circle cx="' + cx + '" cy="' + cy + '" r="' + r + '"/>';
    if (lm.stroke) {
      s += '<path d="' + lm.stroke + '" fill="none" stroke="' + colour + '" stroke-width="1.3" stroke-linecap="round"/>';
    }
    if (lm.clock) {
      const [cx, cy, r] = lm.clock;
      s += '<circle cx="' + cx + '" cy="' + cy + '" r="' + r + '" fill="' + (night ? "#f2cf86" : "#d9d2bf") + '"/>';
    }
    return s + "</g>";
  }

  function drawScene(city, hour, theme) {
    if (!city) throw new TypeError("drawScene needs a city");
    if (!Number.isFinite(hour)) throw new TypeError("drawScene needs a finite hour, got " + hour);

    const landmarkKey = city.landmark || "";
    const letter = theme === "paper" ? "p" : "f";
    const key = city.id + "|" + landmarkKey + "|" + Math.floor(hour * 6) + "|" + letter;
    const hit = cache.get(key);
    if (hit !== undefined) return hit;

    const period = scenePeriod(hour);
    const [sky0, sky1, sky2, glow, farOpacity, nearColour] = PALETTES[letter][period];
    const ink = THEME_INK[letter];
    const night = period === "night" || period === "dusk";
    const lm = LANDMARKS.get(landmarkKey) || null;
    const rnd = seededRandom(city.name + city.tz);
    const prefix = idPrefix(key);

    let s = '<svg viewBox="0 0 300 96" preserveAspectRatio="xMidYMax slice" aria-hidden="true">' +
      '<defs><linearGradient id="' + prefix + 'g" x1="0" y1="0" x2="0" y2="1">' +
      '<stop offset="0" stop-color="' + sky0 + '"/>' +
      '<stop offset=".62" stop-color="' + sky1 + '"/>' +
      '<stop offset="1" stop-color="' + sky2 + '"/></linearGradient>' +
      '<radialGradient id="' + prefix + 'o">' +
      '<stop offset="0" stop-color="#fff6dc" stop-opacity=".95"/>' +
      '<stop offset=".35" stop-color="#f3d49a" stop-opacity=".55"/>' +
      '<stop offset="1" stop-color="#f3d49a" stop-opacity="0"/></radialGradient></defs>' +
      '<rect width="300" height="96" fill="url(#' + prefix + 'g)"/>';

    if (period === "night") {
      s += '<g fill="' + ink.star + '" opacity="' + ink.starOp + '">';
      for (let i = 0; i < 26; i++) {
        const cx = f1(300 * rnd());
        const cy = f1(52 * rnd());
        const r = f2(0.3 + 0.6 * rnd());
        const op = f2(0.35 + 0.6 * rnd());
        s += '<circle cx="' + cx + '" cy="' + cy + '" r="' + r + '" opacity="' + op + '"/>';
      }
      s += "</g>";
    }

    s += sunOrMoon(hour, ink, prefix);
    if (glow) s += '<ellipse cx="150" cy="96" rx="190" ry="26" fill="' + glow + '" opacity=".35"/>';

    const far = skyline(rnd, 10, 34, null, null);
    s += '<path d="' + far + '" fill="' + ink.far + '" opacity="' + farOpacity + '"/>';

    const lit = night ? [] : null;
    const near = lm
      ? skyline(rnd, 8, 30, [110 + lm.dx, 190 + lm.dx], lit)
      : skyline(rnd, 8, 46, null, lit);

    if (lm) {
      s += landmarkGroup(lm, night && lm.night ? lm.night : nearColour, night);
      if (night && lm.night) {
        s += '<g transform="translate(' + lm.dx + ' 16)"><path d="' + lm.fill.join("") +
          '" fill="none" stroke="#ffb27a" stroke-width=".6" opacity=".8"/></g>';
      }
    }
    s += '<path d="' + near + '" fill="' + nearColour + '" opacity=".94"/>';
    if (lit && lit.length) s += '<path d="' + lit.join("") + '" fill="#f2cf86" opacity=".8"/>';
    s += "</svg>";

    if (cache.size > CACHE_LIMIT) cache.clear();
    cache.set(key, s);
    return s;
  }

  return { drawScene, scenePeriod, sceneSeed: seedOf, sceneRandom: seededRandom, sceneIdPrefix: idPrefix };
})();

if (typeof module !== "undefined") {
  module.exports = { drawScene, scenePeriod, sceneSeed, sceneRandom, sceneIdPrefix };
}
