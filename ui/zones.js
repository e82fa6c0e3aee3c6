/* Zone ids as the system's time-zone database knows them. The engine's own list is years
   older: it uses former names (Europe/Kiev), lists zones since merged into others and lacks
   the newest (America/Ciudad_Juarez). The shell lists the system's zones and its local zone.
   Classic page script after cities.js, whose globals it uses; Node tests require() it. */

if (typeof module !== "undefined" && typeof ZONE_RENAMES === "undefined") {
  Object.assign(globalThis, require("./cities.js"));
}

// Zones the engine still lists that the system database keeps only as links to the zone they
// were merged into; the shell answers for the latter alone, as it does for renamed zones.
const MERGED_ZONES = {
  "America/Montreal": "America/Toronto",
  "America/Nipigon": "America/Toronto",
  "America/Thunder_Bay": "America/Toronto",
  "America/Pangnirtung": "America/Iqaluit",
  "America/Rainy_River": "America/Winnipeg",
  "America/Santa_Isabel": "America/Tijuana",
  "America/Yellowknife": "America/Edmonton",
  "Asia/Choibalsan": "Asia/Ulaanbaatar",
  "Australia/Currie": "Australia/Hobart",
  "Europe/Uzhgorod": "Europe/Kyiv",
  "Europe/Zaporozhye": "Europe/Kyiv",
  "Pacific/Enderbury": "Pacific/Kanton",
  "Pacific/Johnston": "Pacific/Honolulu",
};

function systemZoneId(tz) {
  return Object.prototype.hasOwnProperty.call(MERGED_ZONES, tz) ? MERGED_ZONES[tz] : currentZoneId(tz);
}

// current id -> the names it had, so that a search for a former name finds today's zone
const FORMER_ZONE_NAMES = (() => {
  const out = new Map();
  for (const [old, now] of Object.entries(ZONE_RENAMES).concat(Object.entries(MERGED_ZONES))) {
    const id = systemZoneId(now);
    if (!out.has(id)) out.set(id, []);
    out.get(id).push(old);
  }
  return out;
})();

function formerZoneNames(tz) {
  return FORMER_ZONE_NAMES.get(tz) || [];
}

let systemZones = { local: "", zones: [], countries: {} };
let zoneIdCache = null;

// The shell's answer {local, zones}; anything else leaves the engine's view alone.
function setSystemZones(answer) {
  const ok = answer && typeof answer === "object" && !Array.isArray(answer);
  const zones = ok && Array.isArray(answer.zones) ? answer.zones.filter((z) => typeof z === "string" && z) : [];
  const local = ok && typeof answer.local === "string" ? answer.local : "";
  const table = ok && answer.countries && typeof answer.countries === "object" ? answer.countries : {};
  const countries = {};
  for (const [zone, code] of Object.entries(table)) if (/^[A-Z]{2}$/.test(code)) countries[zone] = code;
  systemZones = { local: local ? systemZoneId(local) : "", zones, countries };
  zoneIdCache = null;
}

// The country a zone lies in, from the system's zone table ("" when it names none).
function zoneCountry(tz) {
  const id = systemZoneId(tz);
  return Object.prototype.hasOwnProperty.call(systemZones.countries, id) ? systemZones.countries[id] : "";
}

function systemLocalZone() {
  return systemZones.local;
}

// Region zones of both lists under the system's names, each once, sorted.
function zoneIdsFrom(engineZones, system) {
  const ids = new Set();
  for (const z of engineZones.concat(system)) {
    const id = systemZoneId(z);
    if (id.includes("/")) ids.add(id);
  }
  return [...ids].sort();
}

function zoneIds() {
  if (!zoneIdCache) zoneIdCache = zoneIdsFrom(ZONES, systemZones.zones);
  return zoneIdCache;
}

if (typeof module !== "undefined") {
  module.exports = {
    MERGED_ZONES,
    systemZoneId,
    formerZoneNames,
    setSystemZones,
    systemLocalZone,
    zoneCountry,
    zoneIdsFrom,
    zoneIds,
  };
}
