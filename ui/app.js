/* Widget page script.
   1. Model: settings record, start-up merge, time-zone arithmetic, formatting, status, snapshot.
   2. Board: the card, its rows, the city search's results and the settings panel (DOM; only
      reached from the boot), with the pure helpers they share kept apart for Node tests.
   Classic page script loaded after cities.js, zones.js, workdays.js, city-search.js, scene.js,
   bridge.js, drawn-box.js and row-reorder.js, whose globals it uses.
   The model never touches the DOM, so Node tests can require() this file. */

// Under Node the earlier page scripts are modules: give this file the globals they provide
// (every time: a test may have required only some of them first).
if (typeof module !== "undefined") {
  Object.assign(
    globalThis,
    require("./cities.js"),
    require("./zones.js"),
    require("./workdays.js"),
    require("./city-search.js"),
    require("./scene.js"),
    require("./bridge.js"),
    require("./row-reorder.js"),
  );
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

let S = null; // widget settings record, set by the start-up merge
const OS = { alwaysOnTop: false, opacity: 1, openAtLogin: false, platform: "web" };

function localZone() {
  let tz = "";
  try {
    tz = new Intl.DateTimeFormat().resolvedOptions().timeZone || "";
  } catch (e) {
    tz = "";
  }
  // Chromium's way of saying it has no zone: one newer than its rules, or none at all.
  if (tz === "Etc/Unknown") tz = "";
  return tz ? currentZoneId(tz) : systemLocalZone() || "UTC";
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
let offsetAsked = new Set(); // the zones of the request the table answered

// The shell answers at most 800 days at a time. Asking for nearly all of it and renewing while
// 400 days are still left keeps the coming 400 days in the table between renewals; the week
// before now is in it for looking back (plan.js).
const OFFSET_SYNC_BEFORE = 8 * DAY_MS;
const OFFSET_SYNC_AFTER = 790 * DAY_MS;
const OFFSET_KEEP_AHEAD = 400 * DAY_MS;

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
  if (!offsetTable || t < offsetTable.from || t > offsetTable.to - OFFSET_KEEP_AHEAD) return true;
  // The boot asks before the stored board is read, and that board may hold other zones.
  return !!S && S.cities.some((c) => !offsetAsked.has(c.tz));
}

// Asks the shell for the offsets of every zone the page may show; false when it could not.
async function syncOffsets(now) {
  const t = Math.floor(now === undefined ? Date.now() : +now); // the shell takes whole milliseconds
  const zones = new Set(CATALOG.map((c) => c.tz));
  if (S) for (const c of S.cities) zones.add(c.tz);
  for (const z of zoneIds()) zones.add(z);
  if (systemLocalZone()) zones.add(systemLocalZone());
  for (const z of [...zones]) zones.add(systemZoneId(z));
  const from = t - OFFSET_SYNC_BEFORE;
  const to = t + OFFSET_SYNC_AFTER;
  try {
    const table = await desk.zoneOffsets([...zones], from, to);
    if (table == null) return false; // an empty answer must not clear the table in use
    setOffsetTable(table, from, to);
    offsetAsked = zones;
    return true;
  } catch (e) {
    return false; // keep the previous table, if any
  }
}

// The table's rows for a zone and the index of the one in force at t; null outside the table.
function tablePeriod(tz, t) {
  if (!offsetTable || !(t >= offsetTable.from && t < offsetTable.to)) return null;
  const rows = offsetTable.zones.get(tz) || offsetTable.zones.get(systemZoneId(tz));
  if (!rows) return null;
  let i = 0; // the first entry is the offset in force at the window's start
  while (i + 1 < rows.length && rows[i + 1][0] <= t) i++;
  return { rows, i };
}

function tableOffset(tz, t) {
  const p = tablePeriod(tz, t);
  return p ? p.rows[p.i][1] : null;
}

// Summer time in the table: an offset above the ones before and after it. A lasting change of
// the standard offset (Ojinaga moved an hour east for good) leaves no such bump.
function tableIsDaylight(tz, t) {
  const p = tablePeriod(tz, t);
  if (!p) return null;
  const off = p.rows[p.i][1];
  const before = p.i > 0 ? p.rows[p.i - 1][1] : null;
  const after = p.i + 1 < p.rows.length ? p.rows[p.i + 1][1] : null;
  if (before === null && after === null) return false;
  return (before === null || before < off) && (after === null || after < off);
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

// The engine's en-US short name at t; none for a bare offset ("GMT+3") or UTC.
function shortZoneName(fmt, t) {
  const name = zoneName(fmt, t);
  return /^[A-Z]{2,5}$/.test(name) && name !== "UTC" ? name : "";
}

// The engine names a zone by its own rules, which may be outdated (Mexico City "CDT" in
// summer, years after the country dropped summer time). Where they disagree with the table,
// the name is the one the engine gives the table's offset at the nearest instant within a
// year when summer time, or its absence, is the same as the table's; none where it never is.
// (Ojinaga: the engine's "MDT" has the offset of the system's winter, but is summer time.)
const ABBR_SEARCH_DAYS = 365;
const abbrOfOffset = new Map(); // "zone|offset|kind" -> name
const longNameFormatters = new Map(); // zone -> formatter of the long name

// Whether the engine keeps summer time in tz at t, by its English long name.
function engineIsDaylight(tz, t) {
  let fmt = longNameFormatters.get(tz);
  if (!fmt) {
    fmt = new Intl.DateTimeFormat("en-US", { timeZone: tz, timeZoneName: "long" });
    longNameFormatters.set(tz, fmt);
  }
  return /\b(Daylight|Summer)\b/.test(zoneName(fmt, t));
}

function nameOfOffset(tz, fmt, off, daylight, t) {
  for (let d = 1; d <= ABBR_SEARCH_DAYS; d++) {
    for (const at of [t - d * DAY_MS, t + d * DAY_MS]) {
      if (formatterOffset(tz, at) === off && engineIsDaylight(tz, at) === daylight) return shortZoneName(fmt, at);
    }
  }
  return "";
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
  const fromTable = tableOffset(tz, t);
  if (fromTable === null || formatterOffset(tz, t) === fromTable) return shortZoneName(fmt, t);
  const daylight = tableIsDaylight(tz, t);
  const key = tz + "|" + fromTable + "|" + daylight;
  if (!abbrOfOffset.has(key)) abbrOfOffset.set(key, nameOfOffset(tz, fmt, fromTable, daylight, t));
  return abbrOfOffset.get(key);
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

// `day`: the local day number, for the public holidays (workdays.js).
function statusOf(city, hf, dow, day) {
  return dayStatus(city, hf, dow, day, S, S ? S.publicHolidays !== false : true);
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
      st: statusOf(c, hf, dow, Math.floor(localMs / DAY_MS)),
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

/* ---- Pure helpers (no DOM; Node tests require them) ---- */

const LABEL_MAX = 32;
const SITE_HOST = "harvella.com";
const SITE_PATH = "/?ref=world-clock";

function moveItem(list, from, to) {
  const out = list.slice();
  const [item] = out.splice(from, 1);
  out.splice(to, 0, item);
  return out;
}

// Milliseconds until 50 ms past the next whole minute.
function nextTickDelay(now) {
  return 60000 - (now % 60000) + 50;
}

function dayLine(entry) {
  if (entry.dd === 1) return "Tomorrow";
  if (entry.dd === -1) return "Yesterday";
  return entry.dd ? entry.date : "";
}

function pillOf(entry) {
  if (entry.st.k === "work") return { cls: "work", icon: "clock", text: "Within work hours" };
  if (entry.st.k === "holiday") return { cls: "holiday", icon: "flag", text: "Public holiday" };
  if (entry.st.k === "weekend") return { cls: "weekend", icon: "leaf", text: "Weekend" };
  if (entry.hf < 6 || entry.hf >= 21) return { cls: "sleep", icon: "moon", text: "Nighttime" };
  return { cls: "edge", icon: "clock", text: "Outside work hours" };
}

function rowLabel(entry) {
  const time = fmtTime(entry.h, entry.m);
  return entry.c.name + ": " + time.t + (time.ap ? " " + time.ap : "") + ", " + entry.date;
}

function hotKeyText(platform) {
  return platform === "darwin" ? "⌘⌥⇧W" : "Ctrl+Alt+Shift+W";
}

function resolveTheme(theme, dark) {
  return theme === "auto" ? (dark ? "forest" : "paper") : theme;
}

/* ---- Glyphs: 16-unit line icons drawn in the current colour ---- */

const GLYPH_PATHS = {
  plus: '<path d="M8 3v10M3 8h10"/>',
  dots: '<circle cx="3.5" cy="8" r=".9"/><circle cx="8" cy="8" r=".9"/><circle cx="12.5" cy="8" r=".9"/>',
  minus: '<path d="M3.5 8h9"/>',
  search: '<circle cx="7" cy="7" r="4.3"/><path d="M10.2 10.2 13.5 13.5"/>',
  star: '<path d="M8 2.2l1.8 3.7 4 .5-2.9 2.8.7 4L8 11.3l-3.6 1.9.7-4-2.9-2.8 4-.5z"/>',
  pen: '<path d="M3 13l.8-3.2 6.9-6.9a1.3 1.3 0 0 1 1.9 0l.5.5a1.3 1.3 0 0 1 0 1.9l-6.9 6.9z"/><path d="M9.5 4.2l2.3 2.3"/>',
  cross: '<path d="M4.5 4.5l7 7M11.5 4.5l-7 7"/>',
  clock: '<circle cx="8" cy="8" r="5.8"/><path d="M8 5v3.2l2.2 1.4"/>',
  leaf: '<path d="M3.2 12.8C3 7 6.5 3.2 12.8 3.2 12.8 9.5 9 13 3.2 12.8z"/><path d="M3.2 12.8 8.5 7.5"/>',
  moon: '<path d="M12.8 9.8A5.3 5.3 0 1 1 6.2 3.2a4.3 4.3 0 0 0 6.6 6.6z"/>',
  sun: '<circle cx="8" cy="8" r="2.8"/><path d="M8 1.8v1.6M8 12.6v1.6M1.8 8h1.6M12.6 8h1.6M3.6 3.6l1.1 1.1M11.3 11.3l1.1 1.1M3.6 12.4l1.1-1.1M11.3 4.7l1.1-1.1"/>',
  arrow: '<path d="M3 8h10M9.2 4.2 13 8l-3.8 3.8"/>',
  flag: '<path d="M4 14V2.5"/><path d="M4 3h8l-1.8 2.8L12 8.6H4"/>',
};

function glyph(name) {
  return (
    '<svg class="ic ic-' + name + '" viewBox="0 0 16 16" fill="none" stroke="currentColor" stroke-width="1.6" ' +
    'stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" focusable="false">' + GLYPH_PATHS[name] + "</svg>"
  );
}

const GRIP_GLYPH =
  '<svg viewBox="0 0 10 34" fill="currentColor" aria-hidden="true" focusable="false">' +
  '<circle cx="3" cy="11" r="1.3"/><circle cx="7" cy="11" r="1.3"/><circle cx="3" cy="17" r="1.3"/>' +
  '<circle cx="7" cy="17" r="1.3"/><circle cx="3" cy="23" r="1.3"/><circle cx="7" cy="23" r="1.3"/></svg>';

/* ---- DOM ---- */

let panel = null; // "add", "settings" or null
const sceneCache = new Map();
// The pill each row's holder last got: its markup does not read back the same (the glyph's SVG).
const pillDrawn = new WeakMap();
let toastTimer = 0;
let tickTimer = 0;
let booted = false;
let pendingPanel = null; // a panel asked for before the settings were read
let matches = [];
let hl = 0;
let lastSyncTry = 0;

const $ = (id) => document.getElementById(id);

// Later page scripts hook into the refresh: `instant` is the instant the rows show (looking
// ahead moves it), and each of `after` runs with the entries and that instant once the rows
// are drawn.
const boardHooks = { instant: () => Date.now(), after: [] };

function cardTheme() {
  return $("card").dataset.theme === "paper" ? "paper" : "forest";
}

function rowMarkup(c) {
  return (
    '<div class="row" role="listitem" data-id="' + esc(c.id) + '">' +
    '<div class="scene" aria-hidden="true"></div><div class="scrim" aria-hidden="true"></div>' +
    '<div class="grip" title="Drag to reorder">' + GRIP_GLYPH + "</div>" +
    '<div class="info">' +
    '<div class="name"><span class="star" hidden>' + glyph("star") + "</span>" +
    '<button type="button" class="nm" data-act="details" aria-expanded="false" title="Show city details">' +
    esc(c.name) + "</button></div>" +
    '<div class="sub"></div><div class="pw"></div></div>' +
    '<div class="clock tnum"><span class="t"></span><span class="ap"></span><div class="d"></div></div>' +
    '<div class="tools">' +
    '<button type="button" data-act="home" title="Make home base" aria-label="Make home base">' + glyph("star") + "</button>" +
    '<button type="button" data-act="rename" title="Add a name (e.g. a teammate)" aria-label="Rename">' + glyph("pen") + "</button>" +
    '<button type="button" data-act="hours" title="Their own work hours and weekend" aria-label="Work hours">' + glyph("clock") + "</button>" +
    '<button type="button" data-act="remove" class="danger" title="Remove" aria-label="Remove">' + glyph("cross") + "</button>" +
    "</div></div>"
  );
}

function build() {
  if (!S) return;
  const list = $("list");
  list.innerHTML = S.cities.map(rowMarkup).join("");
  const none = S.cities.length === 0;
  $("empty").hidden = !none;
  $("foot").hidden = none;
  sceneCache.clear();
  update();
  renderResults(); // an open add panel's slots and results follow the board
}

function subMarkup(e) {
  const who = e.c.label ? '<span class="who">' + esc(e.c.label) + "</span>" : esc(e.c.country);
  return who + " · " + (e.abbr ? esc(e.abbr) + " · " : "") + '<span class="off">' + esc(fmtOff(e.off)) + "</span>";
}

function update() {
  if (!S) return;
  const shown = boardHooks.instant();
  const entries = snapshot(shown);
  const theme = cardTheme();
  const rows = $("list").querySelectorAll(".row");
  rows.forEach((row, i) => {
    const e = entries[i];
    if (!e) return;
    row.classList.toggle("home", e.isHome);
    row.querySelector(".star").hidden = !e.isHome;
    row.querySelector(".nm").textContent = e.c.name;
    const sub = row.querySelector(".sub");
    // An open name field keeps the user's text through the minute tick and the 20 s refresh.
    // Rewritten only when it differs: new nodes would lay out and repaint the row, scene included,
    // at every minute tick and 20 s refresh.
    const markup = subMarkup(e);
    if (!sub.querySelector("input.rename") && sub.innerHTML !== markup) sub.innerHTML = markup;
    const p = pillOf(e);
    const pw = row.querySelector(".pw");
    const pill = '<span class="pill ' + p.cls + '">' + glyph(p.icon) + "<span>" + p.text + "</span></span>";
    if (pillDrawn.get(pw) !== pill) {
      pw.innerHTML = pill;
      pillDrawn.set(pw, pill);
    }
    const time = fmtTime(e.h, e.m);
    row.querySelector(".t").textContent = time.t;
    row.querySelector(".ap").textContent = time.ap;
    row.querySelector(".d").textContent = dayLine(e);
    row.setAttribute("aria-label", rowLabel(e));
    const picture = drawScene(e.c, e.hf, theme);
    if (sceneCache.get(e.c.id) !== picture) {
      row.querySelector(".scene").innerHTML = picture;
      sceneCache.set(e.c.id, picture);
    }
  });
  const h = entries.find((e) => e.isHome);
  if (h) {
    $("today-date").textContent = h.date;
    $("today-state").textContent = "Live";
  }
  for (const fn of boardHooks.after) fn(entries, shown);
}

// The periodic refresh also renews the native offset table when it nears its end.
function refresh() {
  update();
  const now = Date.now();
  if (booted && offsetTableStale(now) && now - lastSyncTry > 3600000) {
    lastSyncTry = now;
    syncOffsets(now).then((ok) => {
      if (ok) update();
    });
  }
}

// A hidden page waits for no minute: it catches up when shown.
function tick() {
  refresh();
  clearTimeout(tickTimer);
  tickTimer = document.hidden ? null : setTimeout(tick, nextTickDelay(Date.now()));
}

function addCity(city) {
  if (!S || !city) return;
  if (S.cities.some((c) => c.id === city.id)) return;
  if (S.cities.length >= MAX_CITIES) {
    toast(MAX_CITIES + " clocks max. Remove one first.");
    return;
  }
  const copy = { id: city.id, name: city.name, country: city.country, tz: city.tz, code: city.code };
  if (city.landmark) copy.landmark = city.landmark;
  S.cities.push(copy);
  if (S.homeId == null || S.homeId === "") S.homeId = copy.id;
  save();
  build();
  toast("Added " + copy.name);
  if (S.cities.length >= MAX_CITIES && panel) openPanel(panel);
}

function removeCity(id) {
  if (!S) return;
  const index = S.cities.findIndex((c) => c.id === id);
  if (index < 0) return;
  const [city] = S.cities.splice(index, 1);
  const wasHome = S.homeId === id;
  if (wasHome) S.homeId = S.cities.length ? S.cities[0].id : null;
  save();
  build();
  toast("Removed " + city.name, "Undo", () => {
    if (S.cities.some((c) => c.id === city.id) || S.cities.length >= MAX_CITIES) return;
    S.cities.splice(Math.min(index, S.cities.length), 0, city);
    if (wasHome) S.homeId = city.id;
    save();
    build();
  });
}

function setHome(id) {
  if (!S) return;
  const city = S.cities.find((c) => c.id === id);
  if (!city) return;
  S.homeId = id;
  save();
  update();
  renderResults(); // the differences from home
  toast(city.name + " is now home base");
}

function setExpanded(row, open) {
  row.classList.toggle("expanded", open);
  const nm = row.querySelector(".nm");
  nm.setAttribute("aria-expanded", open ? "true" : "false");
  nm.title = open ? "Hide city details" : "Show city details";
}

function rename(row) {
  if (!S || !row) return;
  const sub = row.querySelector(".sub");
  if (sub.querySelector("input.rename")) return;
  const id = row.dataset.id;
  const city = S.cities.find((c) => c.id === id);
  if (!city) return;
  setExpanded(row, true);
  const field = document.createElement("input");
  field.type = "text";
  field.className = "rename";
  field.maxLength = LABEL_MAX;
  field.placeholder = "Teammate or team, e.g. Velka · Design";
  field.setAttribute("aria-label", "Name for " + city.name);
  field.autocomplete = "off";
  field.spellcheck = false;
  field.value = city.label || "";
  sub.textContent = "";
  sub.appendChild(field);
  field.focus();
  field.select();

  let done = false;
  const end = (commit) => {
    if (done) return;
    done = true;
    if (commit) {
      // Looked up again: the row may have been rebuilt meanwhile.
      const c = S.cities.find((x) => x.id === id);
      if (c) {
        const label = field.value.trim().slice(0, LABEL_MAX);
        if (label) c.label = label;
        else delete c.label;
        save();
      }
    }
    field.remove();
    update();
  };
  field.addEventListener("keydown", (e) => {
    if (e.key === "Enter") {
      e.preventDefault();
      end(true);
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      end(false);
    }
  });
  field.addEventListener("blur", () => end(true));
}

function openPanel(name) {
  const want = name === panel ? null : name || null;
  if (!booted) {
    pendingPanel = name === pendingPanel ? null : name || null;
    return;
  }
  panel = want;
  $("panel-add").hidden = panel !== "add";
  $("panel-settings").hidden = panel !== "settings";
  $("btn-add").classList.toggle("on", panel === "add");
  $("btn-settings").classList.toggle("on", panel === "settings");
  $("btn-add").setAttribute("aria-expanded", panel === "add" ? "true" : "false");
  $("btn-settings").setAttribute("aria-expanded", panel === "settings" ? "true" : "false");
  if (panel === "add") {
    $("q").value = "";
    renderResults();
    requestAnimationFrame(() => {
      if (panel === "add") $("q").focus();
    });
  } else if (panel === "settings") {
    renderSettings();
  } else {
    $("panel-settings").innerHTML = "";
  }
}

function toast(message, action, fn) {
  const el = $("toast");
  clearTimeout(toastTimer);
  el.innerHTML = esc(message) + (action ? ' <button type="button" class="toast-act">' + esc(action) + "</button>" : "");
  el.classList.toggle("act", !!action);
  el.classList.add("show");
  const hide = () => {
    clearTimeout(toastTimer);
    el.classList.remove("show", "act");
    const b = el.querySelector(".toast-act");
    if (b) b.disabled = true;
  };
  if (action) {
    el.querySelector(".toast-act").addEventListener("click", () => {
      hide();
      if (typeof fn === "function") fn();
    });
  }
  toastTimer = setTimeout(hide, action ? 5000 : 1800);
}

/* ---- City search ---- */

function renderResults() {
  if (!S || panel !== "add") return;
  $("slots").textContent = S.cities.length + "/" + MAX_CITIES;
  const box = $("results");
  if (S.cities.length >= MAX_CITIES) {
    box.innerHTML =
      '<div class="none">All ' + MAX_CITIES + " clocks are in use.<br>Click a clock's name, then × to swap it out.</div>";
    return;
  }
  matches = search($("q").value);
  hl = Math.max(0, Math.min(hl, matches.length - 1));
  if (!matches.length) {
    box.innerHTML = '<div class="none">No match. Try a country, a bigger nearby city, or an airport code.</div>';
    return;
  }
  const now = Date.now();
  const h = home();
  const homeOff = h ? offsetMin(h.tz, now) : 0;
  const onBoard = new Set(S.cities.map((c) => c.id));
  box.innerHTML = matches
    .map((c, i) => {
      const off = offsetMin(c.tz, now);
      const added = onBoard.has(c.id);
      const local = new Date(now + off * 60000);
      const time = fmtTime(local.getUTCHours(), local.getUTCMinutes());
      const right = added
        ? "✓ Added"
        : "<b>" + time.t + (time.ap ? " " + time.ap : "") + "</b><br>" + (h ? esc(fmtDelta(off - homeOff)) : "");
      return (
        '<button type="button" role="option" tabindex="-1" class="res' + (i === hl ? " hl" : "") +
        (added ? " added" : "") + '" data-i="' + i + '" aria-selected="' + (i === hl) + '"' +
        (added ? ' aria-disabled="true"' : "") + ">" +
        '<span class="rl"><span class="rn">' + esc(c.name) + (c.formerly ? " — formerly " + esc(c.formerly) : "") + "</span><br>" +
        '<span class="rc">' + esc(c.country) + " · " + esc(fmtOff(off)) + "</span></span>" +
        '<span class="rt tnum">' + right + "</span></button>"
      );
    })
    .join("");
}

function moveHighlight(step) {
  if (!matches.length || !S || S.cities.length >= MAX_CITIES) return;
  hl = (hl + step + matches.length) % matches.length;
  renderResults();
  const el = $("results").querySelector(".res.hl");
  if (el) el.scrollIntoView({ block: "nearest" });
}

/* ---- Settings panel ---- */

const SEGMENTS = [
  ["Theme", "theme", [["forest", "Forest"], ["paper", "Paper"], ["auto", "Auto"]]],
  ["Clock", "hour12", [["true", "12h"], ["false", "24h"]]],
  ["Size", "size", [["s", "S"], ["m", "M"], ["l", "L"]]],
  ["Layout", "density", [["scenic", "Scenic"], ["compact", "Compact"]]],
];

function hourOptions(from, to, selected) {
  let out = "";
  for (let hour = from; hour <= to; hour++) {
    const t = fmtTime(hour, 0);
    out += '<option value="' + hour + '"' + (hour === selected ? " selected" : "") + ">" +
      t.t + (t.ap ? " " + t.ap : "") + "</option>";
  }
  return out;
}

// `data-os` names a field of OS, `data-set` one of the settings record.
function switchRow(label, key, on, record) {
  return (
    '<div class="set-row"><span class="lbl" id="lbl-' + key + '">' + label + "</span>" +
    '<button type="button" class="switch' + (on ? " on" : "") + '" role="switch" aria-checked="' + on +
    '" aria-labelledby="lbl-' + key + '" data-' + (record || "os") + '="' + key + '"></button></div>'
  );
}

function renderSettings() {
  if (!S) return;
  let html = "";
  for (const [label, key, choices] of SEGMENTS) {
    const current = String(S[key]);
    html +=
      '<div class="set-row"><span class="lbl">' + label + "</span>" +
      '<div class="seg" role="group" aria-label="' + label + '" data-key="' + key + '">' +
      choices
        .map(([v, text]) => {
          const on = v === current;
          return '<button type="button" data-v="' + v + '"' + (on ? ' class="on"' : "") +
            ' aria-pressed="' + on + '">' + text + "</button>";
        })
        .join("") +
      "</div></div>";
  }
  const opacity = Math.round((OS.opacity == null ? 1 : OS.opacity) * 100);
  html +=
    '<div class="set-row"><span class="lbl">Work hours<small>Used for ' + esc('"good time to call"') + "</small></span>" +
    '<span class="hours"><select id="ws" aria-label="Work hours start">' + hourOptions(5, 12, S.workStart) + "</select>" +
    " – " +
    '<select id="we" aria-label="Work hours end">' + hourOptions(13, 23, S.workEnd) + "</select></span></div>" +
    switchRow("Public holidays", "publicHolidays", S.publicHolidays !== false, "set") +
    '<div class="set-row"><span class="lbl">Look ahead<small>Scroll over the clocks, or Alt+\u2190 / Alt+\u2192; ' +
    "hours: Alt+Page Up / Alt+Page Down; back to now: Esc</small></span></div>" +
    '<div class="set-row"><label class="lbl" for="op">Opacity</label>' +
    '<input type="range" id="op" min="40" max="100" step="1" value="' + opacity + '"></div>' +
    switchRow("Always on top", "alwaysOnTop", !!OS.alwaysOnTop) +
    switchRow("Launch at login", "openAtLogin", !!OS.openAtLogin) +
    '<div class="set-foot"><span>Show / hide: <b>' + esc(hotKeyText(OS.platform)) + "</b></span>" +
    '<button type="button" id="site" class="link">Plan with your team at harvella-hq →</button></div>';
  $("panel-settings").innerHTML = html;
}

function onSettingsClick(e) {
  const seg = e.target.closest(".seg button[data-v]");
  if (seg) {
    const key = seg.parentElement.dataset.key;
    const v = seg.dataset.v;
    S[key] = key === "hour12" ? v === "true" : v;
    save();
    applyLook();
    renderSettings();
    update();
    return;
  }
  const sw = e.target.closest(".switch[data-os]");
  if (sw) {
    const key = sw.dataset.os;
    OS[key] = !OS[key];
    desk.setOS({ [key]: OS[key] });
    renderSettings();
    return;
  }
  const own = e.target.closest(".switch[data-set]");
  if (own) {
    const key = own.dataset.set;
    S[key] = S[key] === false;
    save();
    renderSettings();
    update();
    return;
  }
  if (e.target.closest("#site")) desk.openSite(SITE_PATH);
}

function onSettingsChange(e) {
  const id = e.target.id;
  if (id !== "ws" && id !== "we") return;
  const hour = Number(e.target.value);
  if (!Number.isInteger(hour)) return;
  S[id === "ws" ? "workStart" : "workEnd"] = hour;
  save();
  update();
}

function onSettingsInput(e) {
  if (e.target.id !== "op") return;
  OS.opacity = Number(e.target.value) / 100;
  desk.setOS({ opacity: OS.opacity });
}

/* ---- Look ---- */

let darkQuery = null;

function applyLook() {
  if (!S) return;
  const card = $("card");
  const dark = !!(darkQuery && darkQuery.matches);
  card.dataset.theme = resolveTheme(S.theme, dark);
  card.dataset.size = S.size;
  card.dataset.density = S.density;
  // A zoom change does not always resize the observed box: report the new size ourselves.
  requestAnimationFrame(reportSizeIfChanged);
}

// The card as drawn.
function drawnCardSize() {
  const card = $("card");
  const r = card.getBoundingClientRect();
  const scale = rectScaleOf(card);
  // To the engine's layout unit (1/64 px): float noise must not cost the window a pixel.
  const px = (v) => Math.round(v * scale * 64) / 64;
  return { width: px(r.width), height: px(r.height) };
}

let lastSize = "";
function reportSize() {
  const r = drawnCardSize();
  lastSize = r.width + "x" + r.height;
  desk.fit(r.width, r.height, drawnRadiusOf($("card")));
}
function reportSizeIfChanged() {
  const r = drawnCardSize();
  if (r.width + "x" + r.height !== lastSize) reportSize();
}

/* ---- Pointer: window move and row reorder ---- */

// A started move hands the pointer to the window manager, so the page would never see the
// rest of a double-click: a row's text, which a double-click renames, does not move the window.
const NO_MOVE =
  "button, input, select, textarea, a, .grip, .info, .panel, .tools, .rename, .toast, .pocket";

function wireCardMove(card) {
  let pointer = null;
  card.addEventListener("pointerdown", (e) => {
    if (e.button !== 0 || !(e.target instanceof Element) || e.target.closest(NO_MOVE)) return;
    pointer = e.pointerId;
    try {
      card.setPointerCapture(e.pointerId);
    } catch (err) {
      // capture refused: the move still runs, only the end comes from the release
    }
    card.classList.add("moving");
    desk.dragStart();
  });
  const end = (e) => {
    if (pointer === null || e.pointerId !== pointer) return;
    pointer = null;
    card.classList.remove("moving");
    desk.dragEnd();
  };
  card.addEventListener("pointerup", end);
  card.addEventListener("pointercancel", end);
  card.addEventListener("lostpointercapture", end);
}

// Each row's pitch as laid out, in the list's own pixels (those of its transforms), which the
// card's zoom scales on screen: pointer moves are divided by it.
function rowPitches(list, rows) {
  const zoom = zoomOf(list);
  const local = rectScaleOf(list) / zoom;
  const rects = rows.map((r) => r.getBoundingClientRect());
  const gap = rects.length > 1 ? rects[1].top - rects[0].bottom : 0;
  const pitches = rects.map((r, j) => (j + 1 < rects.length ? rects[j + 1].top - r.top : r.height + gap) * local);
  return { zoom, pitches };
}

function wireReorder(list) {
  let drag = null;
  list.addEventListener("pointerdown", (e) => {
    const grip = e.target instanceof Element ? e.target.closest(".grip") : null;
    if (!grip || e.button !== 0 || drag) return;
    e.preventDefault();
    const row = grip.closest(".row");
    const rows = [...list.querySelectorAll(".row")];
    const from = rows.indexOf(row);
    if (from < 0) return;
    try {
      grip.setPointerCapture(e.pointerId);
    } catch (err) {
      // without capture the list still sees the moves over it
    }
    row.classList.add("dragging");
    drag = { id: e.pointerId, row, rows, from, to: from, y: e.clientY, ...rowPitches(list, rows) };
  });
  list.addEventListener("pointermove", (e) => {
    if (!drag || e.pointerId !== drag.id) return;
    const dy = (e.clientY - drag.y) / drag.zoom;
    drag.to = reorderTarget(drag.from, dy, drag.pitches);
    drag.rows.forEach((r, j) => {
      const shift = r === drag.row ? dy : reorderShift(j, drag.from, drag.to, drag.pitches[drag.from]);
      r.style.transform = shift ? "translateY(" + shift + "px)" : "";
    });
  });
  const end = (e) => {
    if (!drag || e.pointerId !== drag.id) return;
    const { rows, row, from, to } = drag;
    drag = null;
    for (const r of rows) r.style.transform = "";
    row.classList.remove("dragging");
    if (to !== from && S) {
      S.cities = moveItem(S.cities, from, to);
      save();
      build();
    }
  };
  list.addEventListener("pointerup", end);
  list.addEventListener("pointercancel", end);
  list.addEventListener("lostpointercapture", end);
}

/* ---- Boot ---- */

function delay(ms, value) {
  return new Promise((resolve) => setTimeout(() => resolve(value), ms));
}

// Without an answer from the shell the page still starts from what the page itself stored.
const LOAD_WAIT_MS = 4000;
function loadSettings() {
  const offline = () =>
    makeDesk({ shell: () => ({ invoke: () => Promise.resolve({}) }) }).load();
  return Promise.race([desk.load(), delay(LOAD_WAIT_MS, null)])
    .then((merged) => merged || offline())
    .catch(() => offline());
}

function onKey(e) {
  const mod = e.ctrlKey || e.metaKey;
  if (mod && (e.key === "n" || e.key === "N")) {
    e.preventDefault();
    openPanel("add");
  } else if (mod && e.key === ",") {
    e.preventDefault();
    openPanel("settings");
  } else if (e.key === "Escape" && (panel || pendingPanel)) {
    if (booted) openPanel(panel);
    else pendingPanel = null;
  }
}

function boot() {
  const card = $("card");
  const list = $("list");

  $("btn-add").addEventListener("click", () => openPanel("add"));
  $("empty-add").addEventListener("click", () => openPanel("add"));
  $("btn-settings").addEventListener("click", () => openPanel("settings"));
  $("add-close").addEventListener("click", () => {
    if (panel === "add") openPanel("add");
  });
  $("btn-hide").addEventListener("click", () => desk.hide());
  $("cta").addEventListener("click", () => desk.openSite(SITE_PATH));

  list.addEventListener("click", (e) => {
    const btn = e.target instanceof Element ? e.target.closest("button[data-act]") : null;
    if (!btn || !S) return;
    const row = btn.closest(".row");
    const id = row.dataset.id;
    const act = btn.dataset.act;
    if (act === "details") setExpanded(row, !row.classList.contains("expanded"));
    else if (act === "home") setHome(id);
    else if (act === "rename") rename(row);
    else if (act === "remove") removeCity(id);
  });
  list.addEventListener("dblclick", (e) => {
    const info = e.target instanceof Element ? e.target.closest(".info") : null;
    if (info && !e.target.closest("input.rename")) rename(info.closest(".row"));
  });
  wireReorder(list);
  wireCardMove(card);

  const q = $("q");
  q.addEventListener("input", () => {
    hl = 0;
    renderResults();
  });
  q.addEventListener("keydown", (e) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      moveHighlight(e.key === "ArrowDown" ? 1 : -1);
    } else if (e.key === "Enter") {
      e.preventDefault();
      if (matches[hl]) addCity(matches[hl]);
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      if (panel === "add") openPanel("add");
    }
  });
  $("results").addEventListener("click", (e) => {
    const res = e.target instanceof Element ? e.target.closest(".res") : null;
    if (!res || res.classList.contains("added")) return;
    const city = matches[Number(res.dataset.i)];
    if (city) addCity(city);
  });
  // Keep the focus in the query field when a result is pressed.
  $("results").addEventListener("mousedown", (e) => e.preventDefault());

  const settings = $("panel-settings");
  settings.addEventListener("click", onSettingsClick);
  settings.addEventListener("change", onSettingsChange);
  settings.addEventListener("input", onSettingsInput);

  document.addEventListener("keydown", onKey);

  if (typeof window.matchMedia === "function") {
    darkQuery = window.matchMedia("(prefers-color-scheme: dark)");
    const onScheme = () => {
      if (S && S.theme === "auto") applyLook();
    };
    if (darkQuery.addEventListener) darkQuery.addEventListener("change", onScheme);
    else if (darkQuery.addListener) darkQuery.addListener(onScheme);
  }

  if (typeof ResizeObserver === "function") new ResizeObserver(reportSize).observe(card);
  // A hidden page runs no timer at all, so that nothing of it wakes the web engine; shown, it
  // catches up at once.
  let refreshTimer = null;
  const followVisibility = () => {
    clearInterval(refreshTimer);
    refreshTimer = document.hidden ? null : setInterval(refresh, 20000);
  };
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) clearTimeout(tickTimer);
    else if (booted) tick();
    followVisibility();
  });
  followVisibility();
  desk.on("ui:open", (name) => {
    if (name !== "add" && name !== "settings") return;
    if (!booted) pendingPanel = name;
    else if (panel !== name) openPanel(name);
  });

  // The system's zones, then the offset table for them, are fetched beside get_os; a slow or
  // failing shell leaves the engine's own. The faces load meanwhile: the card measures itself as
  // soon as it is built, since a page not shown yet lays out only when asked, and the size it
  // reports first, which shows the window, must be the one it keeps.
  lastSyncTry = Date.now();
  const sync = desk.systemZones().then(setSystemZones, () => {}).then(() => syncOffsets());
  const faces = document.fonts ? Promise.all([...document.fonts].map((face) => face.load().catch(() => null))) : null;
  const late = delay(1500, false);
  Promise.all([loadSettings(), Promise.race([sync, late]), Promise.race([faces, late])]).then(([merged]) => {
    mergeLoaded(merged);
    applyLook();
    booted = true;
    build();
    tick();
    reportSize();
    sync.then((ok) => (ok && offsetTableStale() ? syncOffsets() : ok)).then((ok) => {
      if (ok) update();
    });
    if (pendingPanel) {
      const want = pendingPanel;
      pendingPanel = null;
      openPanel(want);
    }
    const fonts = document.fonts && document.fonts.ready;
    if (fonts) fonts.then(reportSizeIfChanged);
  });
}

if (
  typeof module === "undefined" &&
  typeof document !== "undefined" &&
  typeof document.querySelector === "function" &&
  document.getElementById("list")
) {
  boot();
}

if (typeof module !== "undefined") {
  module.exports = {
    MAX_CITIES,
    DAY_MS,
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
    localZone,
    offsetMin,
    abbr,
    fmtOff,
    fmtDelta,
    fmtTime,
    statusOf,
    snapshot,
    esc,
    moveItem,
    nextTickDelay,
    dayLine,
    pillOf,
    rowLabel,
    hotKeyText,
    resolveTheme,
  };
}
