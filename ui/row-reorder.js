/* Reordering the board's rows by the grip: where a dragged row lands and how far the rows it
   passes make way, for rows of different heights (an expanded row is taller). Pure arithmetic;
   classic page script before app.js, which wires it; Node tests require() it. */

// pitches[j]: from the top of row j to the top of the row after it (its height and the gap).
// The dragged row lands in the place whose top it has come nearest to: past a row once it has
// travelled half of that row's pitch; an exact half goes down but not up.
function reorderTarget(from, dy, pitches) {
  let to = from;
  let travelled = 0;
  if (dy >= 0) {
    while (to + 1 < pitches.length && dy >= travelled + pitches[to + 1] / 2) travelled += pitches[++to];
  } else {
    while (to > 0 && -dy > travelled + pitches[to - 1] / 2) travelled += pitches[--to];
  }
  return to;
}

// Vertical shift of row j while row `from` is dragged over place `to`: the rows passed close the
// gap the dragged row left, its pitch.
function reorderShift(j, from, to, pitch) {
  if (from < j && j <= to) return -pitch;
  if (to <= j && j < from) return pitch;
  return 0;
}

if (typeof module !== "undefined") {
  module.exports = { reorderTarget, reorderShift };
}
