/* A time for everyone: the next stretch within the coming week when every row of the board is
   within its own work hours, or, when there is none, the least bad quarter hour and who is left
   out. Pure, over plan.js's local times and the rows' status rule; Node tests
   require() it. Classic page script loaded after plan.js. */

if (typeof module !== "undefined" && typeof localAt === "undefined") {
  Object.assign(globalThis, require("./app.js"), require("./plan.js"));
}

const EVERYONE_DAYS = 7;
const EVERYONE_STEP_MS = 15 * 60000;
const EVERYONE_BACK_MS = 86400000; // how far back a stretch under way is traced to its start

// { start, end } of the first stretch from `from` on (start ≤ from when one is under way), or
// { best, outside } when there is none: the least bad quarter hour, the first with the most
// rows at work, then with home among them, then with the fewest asleep, and the cities not at
// work then. Null for fewer than two cities.
function everyoneSlot(cities, from, homeId) {
  if (!cities || cities.length < 2) return null;
  const first = Math.floor(from / EVERYONE_STEP_MS) * EVERYONE_STEP_MS;
  const end = first + EVERYONE_DAYS * 86400000;
  const lines = cities.map((c) => offsetTimeline(c.tz, first - EVERYONE_BACK_MS, end + EVERYONE_STEP_MS));
  const states = (t) => cities.map((c, i) => {
    const l = localAt(lines[i], t);
    return statusOf(c, l.h + l.m / 60, l.dow, l.day).k;
  });
  const all = (t) => states(t).every((k) => k === "work");
  const homeIndex = Math.max(0, cities.findIndex((c) => c.id === homeId));
  let best = null;
  for (let t = first; t < end; t += EVERYONE_STEP_MS) {
    const k = states(t);
    const working = k.filter((x) => x === "work").length;
    if (working === cities.length) {
      let start = t;
      while (start > first - EVERYONE_BACK_MS && all(start - EVERYONE_STEP_MS)) start -= EVERYONE_STEP_MS;
      let stop = t + EVERYONE_STEP_MS;
      while (stop < end + EVERYONE_BACK_MS && all(stop)) stop += EVERYONE_STEP_MS;
      return { start, end: stop };
    }
    const score = [working, k[homeIndex] === "work" ? 1 : 0, -k.filter((x) => x === "sleep").length];
    if (!best || isBetter(score, best.score)) best = { at: t, score, outside: cities.filter((c, i) => k[i] !== "work") };
  }
  return { best: best.at, outside: best.outside };
}

function isBetter(a, b) {
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return a[i] > b[i];
  return false;
}

// A weekday and a time at home: "Tue 3:00 PM".
function homeMoment(homeTz, t) {
  const l = localAt(offsetTimeline(homeTz, t, t), t);
  return DAYS[l.dow] + " " + clockText(l);
}

const whoText = (c) => c.label || c.name;

// The card's line. `now`: the shown moment is the present, so a stretch under way reads "now".
function everyoneText(slot, homeTz, from, now) {
  if (!slot) return "";
  if (slot.outside) {
    return (
      "Everyone: no shared hour this week \u00b7 best " + homeMoment(homeTz, slot.best) + ", " +
      slot.outside.map(whoText).join(", ") + " outside work hours"
    );
  }
  const until = clockText(localAt(offsetTimeline(homeTz, slot.end, slot.end), slot.end));
  if (slot.start <= from && now) return "Everyone: now until " + until;
  return "Everyone: " + homeMoment(homeTz, slot.start) + " \u2013 " + until;
}

// The moment a click on the line looks ahead to: a stretch under way is already shown.
function everyoneTarget(slot, from) {
  if (!slot) return null;
  return slot.outside ? slot.best : Math.max(slot.start, from);
}

if (typeof module !== "undefined") {
  module.exports = { everyoneSlot, everyoneText, everyoneTarget };
}
