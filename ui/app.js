/* Widget page script.
   1. Model: settings record, start-up merge, time-zone arithmetic, formatting, status, snapshot.
   2. Board: the card, its rows and panels (DOM; only reached from the boot).
   Classic page script loaded after cities.js, scene.js and bridge.js, whose globals it uses.
   The model never touches the DOM, so Node tests can require() this file. */

// Under Node the earlier page scripts are modules: give this file the globals they provide.
if (typeof module !== "undefined" && typeof CATALOG === "undefined") {
  Object.assign(globalThis, require("./cities.js"), require("./scene.js"), require("./bridge.js"));
}

/* ===================================================================== */
/* Model                                                                  */
/* ===================================================================== */

const MAX_CITIES = 4;
const DAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const MON = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const DEFAULT_PICKS = ["New York", "London", "Dubai", "Tokyo", "San Francisco", "Singapore"];
const CITY_KEYS = ["id", "name", "country", "tz", "code", "landmark", "label"];
const DAY_MS = 86400000;

// Weekend days (0 = Sunday) by country as the catalog spells it; any other country: [0, 6].
const WEEKENDS = {
  "Saudi Arabia": [5, 6],
  Qatar: [5, 6],
  Kuwait: [5, 6],
  Bahrain: [5, 6],
  Oman: [5, 6],
  Jordan: [5, 6],
  Iraq: [5, 6],
  Egypt: [5, 6],
  Israel: [5, 6],
  Iran: [5],
  Afghanistan: [5],
  Nepal: [6],
};

let S = null; // widget settings record, set by the start-up merge
const OS = { alwaysOnTop: false, opacity: 1, openAtLogin: false, platform: "web" };

function localZone() {
  let tz = "";
  try {
    tz = new Intl.DateTimeFormat().resolvedOptions().timeZone || "";
  } catch (e) {
    tz = "";
  }
  return tz ? currentZoneId(tz) : "UTC";
}

function localHour12() {
  let cycle;
  try {
    cycle = new Intl.DateTimeFormat(undefined, { hour: "numeric" }).resolvedOptions().hourCycle;
  } catch (e) {
    cycle = undefined;
  }
  return cycle ? cycle === "h12" || cycle === "h11" : true;
}

function defaults() {
  const zone = localZone();
  const segment = zone.split("/").pop().replace(/_/g, " ");
  const local =
    CATALOG.find((c) => c.tz === zone && c.name === segment) ||
    CATALOG.find((c) => c.tz === zone) ||
    cityFromZone(zone);
  const picks = [local];
  for (const name of DEFAULT_PICKS) {
    const row = CATALOG.find((c) => c.name === name);
    if (picks.length < MAX_CITIES && !picks.some((p) => p.tz === row.tz)) picks.push(row);
  }
  return {
    version: 1,
    cities: picks.map((c) => Object.assign({}, c)),
    homeId: local.id,
    theme: "forest",
    hour12: localHour12(),
    size: "m",
    density: "scenic",
    workStart: 9,
    workEnd: 18,
  };
}

// Known fields first in their usual order, then whatever else the entry carries.
function orderedCity(c) {
  const out = {};
  for (const k of CITY_KEYS) if (c[k] !== undefined) out[k] = c[k];
  for (const k of Object.keys(c)) if (!(k in out)) out[k] = c[k];
  return out;
}

// A stored entry the board cannot show (no name or zone) is dropped, as is a repeated id;
// catalog cities get their current landmark back.
function cleanCities(list) {
  const seen = new Set();
  const out = [];
  for (const c of list) {
    if (!c || typeof c !== "object" || Array.isArray(c)) continue;
    if (typeof c.name !== "string" || !c.name || typeof c.tz !== "string" || !c.tz) continue;
    const city = Object.assign({}, c);
    if (typeof city.id !== "string" || !city.id) city.id = makeId(city.name, city.tz);
    if (seen.has(city.id)) continue;
    seen.add(city.id);
    const row = CATALOG.find((r) => r.id === city.id);
    if (row) {
      if (row.landmark) city.landmark = row.landmark;
      else delete city.landmark;
    }
    out.push(orderedCity(city));
  }
  return out;
}

// Start-up merge: `merged` is what desk.load() answered. Fills OS and S, then saves S.
function mergeLoaded(merged) {
  const stored = Object.assign({}, merged);
  OS.alwaysOnTop = !!stored.alwaysOnTop;
  OS.opacity = stored.opacity == null ? 1 : stored.opacity;
  OS.openAtLogin = !!stored.openAtLogin;
  OS.platform = typeof stored.platform === "string" && stored.platform ? stored.platform : "web";
  for (const k of ["alwaysOnTop", "opacity", "openAtLogin", "platform", "hotkey"]) delete stored[k];

  S = Array.isArray(stored.cities) ? Object.assign(defaults(), stored) : defaults();
  S.cities = cleanCities(S.cities);
  if (S.cities.length > MAX_CITIES) {
    const i = S.cities.findIndex((c) => c.id === S.homeId);
    if (i > 0) S.cities.unshift(S.cities.splice(i, 1)[0]);
    S.cities.length = MAX_CITIES;
  }
  save();
  return S;
}

function home() {
  if (!S || !S.cities.length) return null;
  return S.cities.find((c) => c.id === S.homeId) || S.cities[0];
}

function save() {
  desk.save(S);
}

/* ---- Offsets ----
   The web view's zone rules can be years old (some countries changed theirs since), so the
   shell may hand over an offset table from newer rules. It wins wherever it covers the zone
   and instant; otherwise the web view's formatter answers. */

const offsetFormatters = new Map(); // zone -> { long, fmt } or null when the zone is unknown
const abbrFormatters = new Map(); // zone -> formatter or null
let offsetTable = null; // { from, to, zones: Map zone -> [[startMs, offsetMin], ...] }

const OFFSET_SYNC_BEFORE = 2 * DAY_MS;
const OFFSET_SYNC_AFTER = 35 * DAY_MS;

// table: { zone: [[startMs, offsetMin], ...] } valid for from <= t < to; null removes it.
function setOffsetTable(table, from, to) {
  if (table == null) {
    offsetTable = null;
    return;
  }
  if (typeof table !== "object" || Array.isArray(table)) throw new TypeError("offset table must be an object");
  if (!Number.isFinite(from) || !Number.isFinite(to) || from >= to) {
    throw new RangeError("offset table window is invalid: " + from + " to " + to);
  }
  const zones = new Map();
  for (const [tz, list] of Object.entries(table)) {
    if (!Array.isArray(list) || !list.length) continue;
    const ok = list.every((e) => Array.isArray(e) && Number.isFinite(e[0]) && Number.isFinite(e[1]));
    if (!ok) continue; // a zone with a broken entry is left to the formatter
    zones.set(tz, list.map((e) => [e[0], Math.round(e[1])]).sort((a, b) => a[0] - b[0]));
  }
  offsetTable = { from, to, zones };
}

function offsetTableStale(now) {
  const t = now === undefined ? Date.now() : +now;
  return !offsetTable || t < offsetTable.from || t > offsetTable.to - 7 * DAY_MS;
}

// Asks the shell for the offsets of every zone the page may show; false when it could not.
async function syncOffsets(now) {
  const t = now === undefined ? Date.now() : +now;
  const zones = new Set(CATALOG.map((c) => c.tz));
  if (S) for (const c of S.cities) zones.add(c.tz);
  for (const z of ZONES) zones.add(z);
  const from = t - OFFSET_SYNC_BEFORE;
  const to = t + OFFSET_SYNC_AFTER;
  try {
    setOffsetTable(await desk.zoneOffsets([...zones], from, to), from, to);
    return true;
  } catch (e) {
    return false; // keep the previous table, if any
  }
}

function tableOffset(tz, t) {
  if (!offsetTable || !(t >= offsetTable.from && t < offsetTable.to)) return null;
  const rows = offsetTable.zones.get(tz);
  if (!rows) return null;
  let off = rows[0][1]; // the first entry is the offset in force at the window's start
  for (const [start, o] of rows) {
    if (start > t) break;
    off = o;
  }
  return off;
}

function zoneName(fmt, t) {
  for (const p of fmt.formatToParts(t)) if (p.type === "timeZoneName") return p.value;
  return "";
}

// Older engines lack "longOffset": they get the wall-clock method, chosen once per zone.
function makeOffsetFormatter(tz, t) {
  if (typeof tz !== "string" || !tz) return null;
  try {
    const fmt = new Intl.DateTimeFormat("en-US", { timeZone: tz, timeZoneName: "longOffset" });
    if (zoneName(fmt, t).startsWith("GMT")) return { long: true, fmt };
  } catch (e) {
    // fall through to the wall-clock formatter
  }
  try {
    const fmt = new Intl.DateTimeFormat("en-US", {
      timeZone: tz,
      hourCycle: "h23",
      year: "numeric",
      month: "numeric",
      day: "numeric",
      hour: "numeric",
      minute: "numeric",
    });
    return { long: false, fmt };
  } catch (e) {
    return null; // a zone the web view does not know
  }
}

// The web view's own offset, or null for a zone it does not know.
function formatterOffset(tz, t) {
  let f = offsetFormatters.get(tz);
  if (f === undefined) {
    f = makeOffsetFormatter(tz, t);
    offsetFormatters.set(tz, f);
  }
  if (!f) return null;
  if (f.long) {
    const m = /^GMT([+-])(\d{1,2}):?(\d{2})?$/.exec(zoneName(f.fmt, t));
    if (!m) return 0;
    return (m[1] === "-" ? -1 : 1) * (Number(m[2]) * 60 + Number(m[3] || 0));
  }
  const p = {};
  for (const part of f.fmt.formatToParts(t)) p[part.type] = part.value;
  const wall = Date.UTC(+p.year, +p.month - 1, +p.day, +p.hour % 24, +p.minute);
  return Math.round((wall - Math.floor(t / 60000) * 60000) / 60000);
}

// A zone neither the table nor the web view knows is shown at UTC rather than not at all.
function offsetMin(tz, instant) {
  const t = +instant;
  const fromTable = tableOffset(tz, t);
  if (fromTable !== null) return fromTable;
  const own = formatterOffset(tz, t);
  return own === null ? 0 : own;
}

function abbr(tz, instant) {
  const t = +instant;
  let fmt = abbrFormatters.get(tz);
  if (fmt === undefined) {
    try {
      fmt = typeof tz === "string" && tz ? new Intl.DateTimeFormat("en-US", { timeZone: tz, timeZoneName: "short" }) : null;
    } catch (e) {
      fmt = null;
    }
    abbrFormatters.set(tz, fmt);
  }
  if (!fmt) return "";
  const name = zoneName(fmt, t);
  if (!/^[A-Z]{2,5}$/.test(name) || name === "UTC") return "";
  // The web view names the zone by its own (possibly outdated) rules: a name for the wrong
  // offset is worse than none.
  const fromTable = tableOffset(tz, t);
  if (fromTable !== null && formatterOffset(tz, t) !== fromTable) return "";
  return name;
}

/* ---- Formatting and status ---- */

const MINUS = "\u2212";
const pad2 = (n) => (n < 10 ? "0" : "") + n;

function fmtOff(o) {
  if (o === 0) return "UTC";
  const a = Math.abs(o);
  const m = a % 60;
  return "UTC " + (o < 0 ? MINUS : "+") + Math.floor(a / 60) + (m ? ":" + pad2(m) : "");
}

function fmtDelta(d) {
  if (d === 0) return "same time";
  const a = Math.abs(d);
  const h = Math.floor(a / 60);
  const m = a % 60;
  const parts = [];
  if (h) parts.push(h + "h");
  if (m) parts.push(m + "m");
  return (d < 0 ? MINUS : "+") + parts.join(" ");
}

function fmtTime(h, m) {
  const hour12 = S ? !!S.hour12 : true;
  if (hour12) return { t: (h % 12 || 12) + ":" + pad2(m), ap: h < 12 ? "AM" : "PM" };
  return { t: pad2(h) + ":" + pad2(m), ap: "" };
}

function statusOf(city, hf, dow) {
  const days = Object.prototype.hasOwnProperty.call(WEEKENDS, city.country) ? WEEKENDS[city.country] : [0, 6];
  const start = S ? S.workStart : 9;
  const end = S ? S.workEnd : 18;
  if (hf < 7 || hf >= 22) return { k: "sleep" };
  if (days.includes(dow)) return { k: "weekend" };
  if (hf >= start && hf < end) return { k: "work" };
  return { k: "edge" };
}

function snapshot(instant) {
  if (!S || !S.cities.length) return [];
  const t = +instant;
  const h0 = home();
  const homeDay = Math.floor((t + offsetMin(h0.tz, t) * 60000) / DAY_MS);
  return S.cities.map((c) => {
    const off = offsetMin(c.tz, t);
    const localMs = t + off * 60000;
    const local = new Date(localMs);
    const h = local.getUTCHours();
    const m = local.getUTCMinutes();
    const hf = h + m / 60;
    const dow = local.getUTCDay();
    return {
      c,
      off,
      h,
      m,
      hf,
      dow,
      dd: Math.floor(localMs / DAY_MS) - homeDay,
      isHome: c.id === h0.id,
      st: statusOf(c, hf, dow),
      date: DAYS[dow] + ", " + MON[local.getUTCMonth()] + " " + local.getUTCDate(),
      abbr: abbr(c.tz, t),
    };
  });
}

const ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

function esc(value) {
  return String(value).replace(/[&<>"']/g, (ch) => ESCAPES[ch]);
}

/* ===================================================================== */
/* Board                                                                  */
/* ===================================================================== */

// (the board is added here; it reaches the DOM only from its boot, guarded by
//  typeof document !== "undefined")

if (typeof module !== "undefined") {
  module.exports = {
    MAX_CITIES,
    DAYS,
    MON,
    WEEKENDS,
    OS,
    get S() {
      return S;
    },
    set S(value) {
      S = value;
    },
    defaults,
    mergeLoaded,
    home,
    save,
    setOffsetTable,
    offsetTableStale,
    syncOffsets,
    offsetMin,
    abbr,
    fmtOff,
    fmtDelta,
    fmtTime,
    statusOf,
    snapshot,
    esc,
  };
}
