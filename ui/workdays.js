/* Whose working day it is: a row's own work hours and weekend (a teammate's, where the card's
   do not fit), the weekend days of a country, and its national public holidays. Pure rules, no
   DOM; the holiday data arrives as served scripts (holidays/XX.js), one per country, which call
   `registerHolidays`. Classic page script loaded before app.js; Node tests require() it. */

if (typeof module !== "undefined" && typeof zoneCountry === "undefined") {
  Object.assign(globalThis, require("./zones.js"));
}

const WORKDAY_MS = 86400000;
const SLEEP_BEFORE = 7; // the sleep window wins over everything: before 07:00 and from 22:00
const SLEEP_FROM = 22;
// Own hours are picked from the same lists as the card's.
const START_HOURS = [5, 12];
const END_HOURS = [13, 23];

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

// The catalog's country names as ISO 3166 codes, for the holiday data.
const COUNTRY_CODES = {
  "United States": "US", Canada: "CA", Mexico: "MX", Panama: "PA", "Costa Rica": "CR",
  Guatemala: "GT", Cuba: "CU", "Puerto Rico": "PR", Jamaica: "JM", Colombia: "CO", Peru: "PE",
  Ecuador: "EC", Venezuela: "VE", Chile: "CL", Argentina: "AR", Uruguay: "UY", Brazil: "BR",
  "United Kingdom": "GB", Ireland: "IE", Portugal: "PT", Spain: "ES", France: "FR",
  Belgium: "BE", Netherlands: "NL", Germany: "DE", Switzerland: "CH", Austria: "AT", Italy: "IT",
  Denmark: "DK", Norway: "NO", Sweden: "SE", Finland: "FI", Estonia: "EE", Latvia: "LV",
  Lithuania: "LT", Poland: "PL", Czechia: "CZ", Hungary: "HU", Romania: "RO", Bulgaria: "BG",
  Serbia: "RS", Croatia: "HR", Greece: "GR", Ukraine: "UA", "Türkiye": "TR", Russia: "RU",
  Iceland: "IS", UAE: "AE", "Saudi Arabia": "SA", Qatar: "QA", Kuwait: "KW", Bahrain: "BH",
  Oman: "OM", Israel: "IL", Jordan: "JO", Lebanon: "LB", Iran: "IR", Iraq: "IQ", Egypt: "EG",
  Morocco: "MA", Tunisia: "TN", Nigeria: "NG", Ghana: "GH", Senegal: "SN", Kenya: "KE",
  Ethiopia: "ET", Uganda: "UG", Rwanda: "RW", Tanzania: "TZ", "South Africa": "ZA",
  Pakistan: "PK", India: "IN", Nepal: "NP", "Sri Lanka": "LK", Bangladesh: "BD",
  Afghanistan: "AF", Uzbekistan: "UZ", Kazakhstan: "KZ", Thailand: "TH", Vietnam: "VN",
  Malaysia: "MY", Singapore: "SG", Indonesia: "ID", Philippines: "PH", China: "CN", Taiwan: "TW",
  "South Korea": "KR", Japan: "JP", Australia: "AU", "New Zealand": "NZ", Fiji: "FJ",
};

const has = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

// A catalog city by its country's name; a city made from a zone by the system's zone table.
function countryCodeOf(city) {
  if (!city) return "";
  if (has(COUNTRY_CODES, city.country)) return COUNTRY_CODES[city.country];
  return zoneCountry(city.tz);
}

/* ---- A row's own hours ---- */

const wholeHourIn = (v, [lo, hi]) => Number.isInteger(v) && v >= lo && v <= hi;

// A stored weekend: distinct weekday numbers, sorted; null when it is not one. An empty list
// is a teammate who works every day.
function cleanWeekend(days) {
  if (!Array.isArray(days) || !days.every((d) => Number.isInteger(d) && d >= 0 && d <= 6)) return null;
  return [...new Set(days)].sort((a, b) => a - b);
}

// The hours and weekend a city's status uses: its own where it has valid ones, else the card's
// hours and its country's weekend. Values outside the lists are ignored, not removed, so that
// nothing stored is lost.
function hoursOf(city, card) {
  const c = city || {};
  const own = {
    start: wholeHourIn(c.workStart, START_HOURS),
    end: wholeHourIn(c.workEnd, END_HOURS),
    weekend: cleanWeekend(c.weekend),
  };
  return {
    start: own.start ? c.workStart : card && Number.isFinite(card.workStart) ? card.workStart : 9,
    end: own.end ? c.workEnd : card && Number.isFinite(card.workEnd) ? card.workEnd : 18,
    weekend: own.weekend || (has(WEEKENDS, c.country) ? WEEKENDS[c.country] : [0, 6]),
    own: own.start || own.end || !!own.weekend,
  };
}

function hasOwnHours(city) {
  return hoursOf(city, null).own;
}

/* ---- Public holidays ---- */

const holidayData = new Map(); // country code -> Map(local day number -> holiday name)

// Called by each served data script: rows of [name, "YYYYMMDD YYYYMMDD …"].
function registerHolidays(code, rows) {
  const days = new Map();
  for (const [name, dates] of rows) {
    for (const d of dates.split(" ")) {
      const day = Date.UTC(+d.slice(0, 4), +d.slice(4, 6) - 1, +d.slice(6, 8)) / WORKDAY_MS;
      if (!days.has(day)) days.set(day, name);
    }
  }
  holidayData.set(code, days);
}

function holidaysLoaded(code) {
  return holidayData.has(code);
}

// The holiday on a local day (days since 1970-01-01 in the city's own zone), or "".
function holidayOn(city, day) {
  const days = holidayData.get(countryCodeOf(city));
  return (days && days.get(day)) || "";
}

/* ---- The status ---- */

// `day` is the local day number; without it no holiday is looked up. `holidays` false: the
// user switched them off.
function dayStatus(city, hf, dow, day, card, holidays) {
  if (hf < SLEEP_BEFORE || hf >= SLEEP_FROM) return { k: "sleep" };
  const name = holidays === false || day === undefined ? "" : holidayOn(city, day);
  if (name) return { k: "holiday", name };
  const hours = hoursOf(city, card);
  if (hours.weekend.includes(dow)) return { k: "weekend" };
  if (hf >= hours.start && hf < hours.end) return { k: "work" };
  return { k: "edge" };
}

if (typeof module !== "undefined") {
  module.exports = {
    WEEKENDS,
    COUNTRY_CODES,
    START_HOURS,
    END_HOURS,
    countryCodeOf,
    cleanWeekend,
    hoursOf,
    hasOwnHours,
    registerHolidays,
    holidaysLoaded,
    holidayOn,
    dayStatus,
  };
}
