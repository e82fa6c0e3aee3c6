/* City search: the add panel's scoring over the catalog and the zone list, best first.
   Classic page script after cities.js, zones.js and airports.js, whose globals it uses; Node
   tests require() it. */

if (typeof module !== "undefined" && typeof airportCodesOf === "undefined") {
  Object.assign(globalThis, require("./cities.js"), require("./zones.js"), require("./airports.js"));
}

const POPULAR = [
  "London", "New York", "San Francisco", "Dubai", "Singapore", "Tokyo",
  "Sydney", "Berlin", "Bengaluru", "Lagos", "São Paulo", "Toronto",
];
const SEARCH_CATALOG_MAX = 30;
const SEARCH_MAX = 40;

// A zone id's place as the search compares it: "America/Santa_Isabel" -> "santa isabel".
function zonePlace(tz) {
  const parts = String(tz).split("/");
  return norm(parts[parts.length - 1].replace(/_/g, " "));
}

// Two names of one place: Panama and Panama City, Ho Chi Minh and Ho Chi Minh City.
function samePlace(a, b) {
  return a.startsWith(b) || b.startsWith(a);
}

// Folded once: the search runs on every keystroke.
let foldedCatalog = null;
let foldedNames = null;
let placesByZone = null; // zone -> folded names of its catalog cities
let foldedZones = null;
let foldedZonesOf = null; // the zoneIds() list foldedZones was made from

function formerTexts(tz) {
  return formerZoneNames(tz).map((old) => ({ text: norm(old), place: zonePlace(old), name: cityFromZone(old).name }));
}

function catalogIndex() {
  if (!foldedCatalog) {
    foldedCatalog = CATALOG.map((c) => ({
      c,
      name: norm(c.name),
      country: norm(c.country),
      code: String(c.code).toLowerCase(),
      airports: airportCodesOf(c).map((code) => code.toLowerCase()),
      zone: norm(c.tz),
      former: formerTexts(c.tz),
    }));
    foldedNames = new Set(foldedCatalog.map((e) => e.name));
    placesByZone = new Map();
    for (const e of foldedCatalog) {
      if (!placesByZone.has(e.c.tz)) placesByZone.set(e.c.tz, []);
      placesByZone.get(e.c.tz).push(e.name);
    }
  }
  return foldedCatalog;
}

function zoneIndex() {
  const ids = zoneIds();
  if (foldedZonesOf !== ids) {
    foldedZonesOf = ids;
    foldedZones = ids.map((tz) => ({
      tz,
      text: norm(tz).replace(/_/g, " "),
      place: zonePlace(tz),
      former: formerTexts(tz).map((f) => ({ ...f, text: f.text.replace(/_/g, " ") })),
    }));
  }
  return foldedZones;
}

// Lower is better; -1 when the city does not match at all. q is already folded.
function searchScore(entry, q) {
  if (entry.code === q || entry.airports.includes(q)) return 0;
  if (entry.name.startsWith(q)) return 1;
  if (entry.name.includes(q)) return 2;
  if (entry.country.startsWith(q)) return 3;
  if (entry.country.includes(q)) return 4;
  if (entry.zone.includes(q.replace(/ /g, "_"))) return 5;
  return -1;
}

// A city reached only through a former name of its zone: it stands for that zone's own place
// and reads "… — formerly Santa Isabel", unless the former place is a catalog city of its own
// (Montreal is not Toronto's former name). Cities that merely share the zone are left out.
// Answers the result to list, or null.
function throughFormerName(city, name, zone, former, text) {
  if (!samePlace(name, zonePlace(zone))) return null;
  const hit = former.find((f) => f.text.includes(text));
  if (!hit || foldedNames.has(hit.place)) return null;
  return hit.place === name ? city : { ...city, formerly: hit.name };
}

function search(query) {
  const q = norm(query == null ? "" : query).trim();
  const index = catalogIndex();
  if (!q) {
    return POPULAR.map((name) => CATALOG.find((c) => c.name === name)).filter(Boolean);
  }
  const scored = [];
  for (const entry of index) {
    const s = searchScore(entry, q);
    if (s >= 0) scored.push({ s, c: entry.c });
    else {
      const shown = throughFormerName(entry.c, entry.name, entry.c.tz, entry.former, q.replace(/ /g, "_"));
      if (shown) scored.push({ s: 5, c: shown });
    }
  }
  // Array.prototype.sort is stable: equal scores keep catalog order.
  scored.sort((a, b) => a.s - b.s);
  const out = scored.slice(0, SEARCH_CATALOG_MAX).map((e) => e.c);
  for (const zone of zoneIndex()) {
    if (out.length >= SEARCH_MAX) break;
    // Folded, so that Sao_Paulo is not listed again beside the catalog's São Paulo, and a zone
    // named like a catalog city of its own (Panama, Panama City) not beside that city.
    if (foldedNames.has(zone.place)) continue;
    if ((placesByZone.get(zone.tz) || []).some((name) => samePlace(name, zone.place))) continue;
    const city = cityFromZone(zone.tz);
    if (zone.text.includes(q)) out.push(city);
    else {
      const shown = throughFormerName(city, zone.place, zone.tz, zone.former, q);
      if (shown) out.push(shown);
    }
  }
  return out;
}

if (typeof module !== "undefined") {
  module.exports = { POPULAR, SEARCH_CATALOG_MAX, SEARCH_MAX, searchScore, search };
}
