/* Planning a call: the look-ahead shift, the next time both sides are at work, clock changes
   ahead, and the board as plain text. Pure time arithmetic over the model of app.js (offsets
   from the system's table, the status rule, the time format); no DOM, so Node tests require it.
   Classic page script loaded after app.js, whose globals it uses. */

if (typeof module !== "undefined" && typeof offsetMin === "undefined") {
  Object.assign(globalThis, require("./app.js"));
}

const PLAN_STEP_MIN = 15;
const PLAN_HOUR_MIN = 60;
const PLAN_LIMIT_MIN = 7 * 24 * 60;
const QUARTER_MS = 15 * 60000;
const HOUR_MS = 3600000;
const GOOD_TIME_DAYS = 7;
const CLOCK_CHANGE_DAYS = 30;
const PLAN_MINUS = "\u2212";

/* ---- Look ahead ---- */

// Whole quarter hours only, up to a week either way.
function clampShift(minutes) {
  const q = Math.round(minutes / PLAN_STEP_MIN) * PLAN_STEP_MIN;
  return Math.max(-PLAN_LIMIT_MIN, Math.min(PLAN_LIMIT_MIN, q)) || 0;
}

// The instant the rows show. The first step lands on the next (or previous) whole quarter hour
// and every further step adds one, so the shown clocks read 3:00, 3:15… and not 2:52, 3:07….
function shiftedInstant(now, shift) {
  if (!shift) return now;
  if (shift > 0) return (Math.floor(now / QUARTER_MS) + 1) * QUARTER_MS + (shift - PLAN_STEP_MIN) * 60000;
  return (Math.ceil(now / QUARTER_MS) - 1) * QUARTER_MS + (shift + PLAN_STEP_MIN) * 60000;
}

// The shift that shows `target`, a whole quarter hour (the inverse of shiftedInstant).
function shiftTo(now, target) {
  if (target > now) return clampShift((target - (Math.floor(now / QUARTER_MS) + 1) * QUARTER_MS) / 60000 + PLAN_STEP_MIN);
  if (target < now - QUARTER_MS) return clampShift((target - (Math.ceil(now / QUARTER_MS) - 1) * QUARTER_MS) / 60000 - PLAN_STEP_MIN);
  return 0;
}

function spanParts(minutes) {
  const a = Math.abs(minutes);
  return { d: Math.floor(a / 1440), h: Math.floor((a % 1440) / 60), m: a % 60 };
}

// "+3 h 15 min", "−45 min", "+1 d 2 h"
function shiftText(shift) {
  const { d, h, m } = spanParts(shift);
  const parts = [];
  if (d) parts.push(d + " d");
  if (h) parts.push(h + " h");
  if (m) parts.push(m + " min");
  return (shift < 0 ? PLAN_MINUS : "+") + parts.join(" ");
}

// What a screen reader says for the same shift: "3 hours 15 minutes ahead".
function shiftSpeech(shift) {
  const { d, h, m } = spanParts(shift);
  const unit = (n, word) => n + " " + word + (n === 1 ? "" : "s");
  const parts = [];
  if (d) parts.push(unit(d, "day"));
  if (h) parts.push(unit(h, "hour"));
  if (m) parts.push(unit(m, "minute"));
  return parts.join(" ") + (shift < 0 ? " back" : " ahead");
}

/* ---- Offsets over a stretch of time ---- */

// Zones change their offset at most a few times a year, never twice within hours: sampled
// every 6 hours and narrowed to the minute, a month costs about 120 offset look-ups instead of
// one per quarter hour, which matters where the engine's formatter answers instead of the table.
const SAMPLE_MS = 6 * HOUR_MS;

// The zone's offset from `from` to `to`: { starts: [from, change…], offs: [offset…] }.
function offsetTimeline(tz, from, to) {
  const starts = [from];
  const offs = [offsetMin(tz, from)];
  let t = from;
  let off = offs[0];
  while (t < to) {
    const next = Math.min(t + SAMPLE_MS, to);
    const nextOff = offsetMin(tz, next);
    if (nextOff !== off) {
      let lo = Math.floor(t / 60000) * 60000;
      let hi = next;
      while (hi - lo > 60000) {
        const mid = lo + Math.floor((hi - lo) / 120000) * 60000;
        if (offsetMin(tz, mid) === off) lo = mid;
        else hi = mid;
      }
      starts.push(hi);
      offs.push(offsetMin(tz, hi));
    }
    t = next;
    off = nextOff;
  }
  return { starts, offs };
}

function offsetOn(line, t) {
  let i = 0;
  while (i + 1 < line.starts.length && line.starts[i + 1] <= t) i++;
  return line.offs[i];
}

// The changes in (from, to]: [{ at, before, after }].
function offsetChanges(line) {
  const out = [];
  for (let i = 1; i < line.starts.length; i++) out.push({ at: line.starts[i], before: line.offs[i - 1], after: line.offs[i] });
  return out;
}

/* ---- Local time of a city ---- */

// Plain arithmetic: Date's field getters cost microseconds each, and the search below asks
// for a few thousand local times.
function localAt(line, t) {
  const ms = t + offsetOn(line, t) * 60000;
  const day = Math.floor(ms / DAY_MS);
  const minute = Math.floor((ms - day * DAY_MS) / 60000);
  return { ms, day, h: Math.floor(minute / 60), m: minute % 60, dow: (((day + 4) % 7) + 7) % 7 };
}

// The status rule of the rows: work hours, weekend days, public holidays and the night window
// all count.
function worksAt(city, line, t) {
  const l = localAt(line, t);
  return statusOf(city, l.h + l.m / 60, l.dow, l.day).k === "work";
}

function clockText(l) {
  const time = fmtTime(l.h, l.m);
  return time.t + (time.ap ? " " + time.ap : "");
}

// "Sun 29 Mar"
function dayMonthText(l) {
  const d = new Date(l.ms);
  return DAYS[l.dow] + " " + d.getUTCDate() + " " + MON[d.getUTCMonth()];
}

// A day seen from `from` in the same zone: "today", "tomorrow", "Thu", or with its date a
// week on, where the weekday alone would read as today.
function relativeDay(l, fromLocal) {
  const n = l.day - fromLocal.day;
  if (n === 0) return "today";
  if (n === 1) return "tomorrow";
  return n < 7 ? DAYS[l.dow] : dayMonthText(l);
}

/* ---- The next good time to call ---- */

// Every status change falls on a whole quarter hour of UTC (offsets and work hours are whole
// quarters), so quarter steps find the exact start.
// Answers { now: true, until } while both are at work at `from`, { at } for the first shared
// start within the horizon, { never: true, at } with the city's next work start when the two
// work days do not meet (with `until` instead while the city is at work at `from`), or null.
function nextGoodTime(home, city, from, days) {
  const end = from + (days === undefined ? GOOD_TIME_DAYS : days) * DAY_MS;
  const homeLine = offsetTimeline(home.tz, from - QUARTER_MS, end);
  const cityLine = offsetTimeline(city.tz, from - QUARTER_MS, end);
  const cityWorks = (t) => worksAt(city, cityLine, t);
  const good = (t) => worksAt(home, homeLine, t) && cityWorks(t);
  const first = (Math.floor(from / QUARTER_MS) + 1) * QUARTER_MS;
  const found = (result) => Object.assign(result, { homeLine, cityLine });
  const stretchEnd = (works) => {
    let t = first;
    while (t < end && works(t)) t += QUARTER_MS;
    return t;
  };
  if (good(from)) return found({ now: true, until: stretchEnd(good) });
  for (let t = first; t <= end; t += QUARTER_MS) if (good(t)) return found({ at: t });
  if (cityWorks(from)) return found({ never: true, until: stretchEnd(cityWorks) });
  for (let t = first; t <= end; t += QUARTER_MS) {
    if (cityWorks(t) && !cityWorks(t - QUARTER_MS)) return found({ never: true, at: t });
  }
  return null;
}

// A planning line: its lead ("Next good time: ") and the times, which the card keeps on one line.
const planLine = (lead, value) => ({ lead, value, text: lead + value });

// The line in a row's details; null for the home row. `ahead`: the moment shown is not now,
// so nothing says "now" or "today".
function goodTimeLine(home, city, from, ahead) {
  if (!home || !city || home.id === city.id) return null;
  const found = nextGoodTime(home, city, from);
  if (!found) return null;
  const here = (t) => localAt(found.homeLine, t);
  // The city's weekday where its date is not home's: "Mon 12:00 PM · Tue 9:00 AM there".
  const there = (t) => {
    const l = localAt(found.cityLine, t);
    return (l.day !== here(t).day ? DAYS[l.dow] + " " : "") + clockText(l) + " there";
  };
  const day = (t) => (ahead ? DAYS[here(t).dow] : relativeDay(here(t), here(from)));
  const until = (t) => (ahead ? day(t) + " " : "") + clockText(here(t)) + " · " + there(t);
  if (found.now) return planLine(ahead ? "Good time then, until " : "Good time now, until ", until(found.until));
  if (found.never && found.until) {
    return planLine(ahead ? "No shared work hours. They work then, until " : "No shared work hours. They work now, until ", until(found.until));
  }
  const pair = day(found.at) + " " + clockText(here(found.at)) + " · " + there(found.at);
  return planLine(found.never ? "No shared work hours. Their day starts " : "Next good time: ", pair);
}

/* ---- Whose day it is ---- */

// "Public holiday: New Year’s Day" for a row whose status is the holiday.
function holidayLine(entry) {
  return entry && entry.st.k === "holiday" ? planLine("Public holiday: ", entry.st.name) : null;
}

// Week order from Monday, so that a weekend reads "Sat, Sun".
function daysText(days) {
  const fromMonday = days.slice().sort((a, b) => ((a + 6) % 7) - ((b + 6) % 7));
  return days.length ? fromMonday.map((d) => DAYS[d]).join(", ") : "none";
}

// A row with hours of its own says so: "Works 11:00 AM – 8:00 PM · weekend Fri, Sat".
function ownHoursLine(city) {
  const hours = hoursOf(city, S);
  if (!hours.own) return null;
  const at = (h) => clockText({ h, m: 0 });
  return planLine("Works ", at(hours.start) + " \u2013 " + at(hours.end) + " \u00b7 weekend " + daysText(hours.weekend));
}

/* ---- Clock changes ahead ---- */

// "4 h", "5 h 30 min", "45 min"
function hoursText(minutes) {
  const h = Math.floor(Math.abs(minutes) / 60);
  const m = Math.abs(minutes) % 60;
  return [h ? h + " h" : "", m ? m + " min" : ""].filter(Boolean).join(" ");
}

function diffText(d) {
  return d === 0 ? "the same time" : hoursText(d) + (d > 0 ? " ahead" : " behind");
}

// What a change does to the difference from home: "4 h behind instead of 5".
function diffChangeText(before, after) {
  if (before === after) return "still " + diffText(after);
  if (before !== 0 && Math.sign(before) === Math.sign(after)) {
    return diffText(after) + " instead of " + (before % 60 ? hoursText(before) : String(Math.abs(before) / 60));
  }
  return diffText(after) + " instead of " + diffText(before);
}

// The lines of a row's details, one per change of its zone or of home's within the coming
// days, in time order: "Clocks change Sun 29 Mar: 4 h behind instead of 5". A row in home's
// zone tells the change itself: "Clocks change Sun 29 Mar: 1 h forward".
function clockChangeLines(home, city, from, days) {
  if (!home || !city) return [];
  const to = from + (days === undefined ? CLOCK_CHANGE_DAYS : days) * DAY_MS;
  const cityLine = offsetTimeline(city.tz, from, to);
  const when = (line, at) => "Clocks change " + dayMonthText(localAt(line, at)) + ": ";
  if (home.tz === city.tz) {
    return offsetChanges(cityLine).map((c) => {
      const step = c.after - c.before;
      return planLine(when(cityLine, c.at), hoursText(step) + (step > 0 ? " forward" : " back"));
    });
  }
  const homeLine = offsetTimeline(home.tz, from, to);
  const lineAt = new Map();
  for (const c of offsetChanges(cityLine)) lineAt.set(c.at, cityLine);
  for (const c of offsetChanges(homeLine)) if (!lineAt.has(c.at)) lineAt.set(c.at, homeLine);
  const diff = (t) => offsetOn(cityLine, t) - offsetOn(homeLine, t);
  return [...lineAt.keys()]
    .sort((a, b) => a - b)
    .map((at) => planLine(when(lineAt.get(at), at), diffChangeText(diff(at - 1), diff(at))));
}

/* ---- The board as text ---- */

// One line per city, as the rows show it at that instant: "Berlin · 3:05 PM · Wed, Mar 11 · UTC +1",
// "Ana (New York) · 3:18 PM · …" for a row with a label.
function boardText(entries) {
  return entries
    .map((e) => [e.c.label ? e.c.label + " (" + e.c.name + ")" : e.c.name, clockText(e), e.date, fmtOff(e.off)].join(" · "))
    .join("\n");
}

function countText(n, one, many) {
  return n + " " + (n === 1 ? one : many);
}

if (typeof module !== "undefined") {
  module.exports = {
    PLAN_STEP_MIN,
    PLAN_HOUR_MIN,
    PLAN_LIMIT_MIN,
    clampShift,
    shiftedInstant,
    shiftTo,
    shiftText,
    shiftSpeech,
    offsetTimeline,
    localAt,
    worksAt,
    clockText,
    nextGoodTime,
    goodTimeLine,
    holidayLine,
    ownHoursLine,
    diffChangeText,
    clockChangeLines,
    boardText,
    countText,
  };
}
