/* The running stopwatch's digits, handed to the shell to draw over the page: each redraw of the
   page wakes the whole web engine, about 6 ms of CPU, 25 times a second. The page measures
   where its digits stand and how they look, makes its own transparent and rewrites them only
   once a second; the shell draws the same digits in the same places from the record's clock.
   Anything that may move, cover, fade or restyle them (any change to the page outside the
   digits, a toast, a resize, a scroll, a new record, the page hidden, the screen locked) takes
   them back at once; they are handed over again once the page has been still for a while, so
   that no transition is caught half-way. Where the shell cannot draw them, the page keeps drawing.
   Classic script loaded before pocket.js; needs drawn-box.js. Only `pocketReadout` is global. */
var pocketReadout = (function () {
  "use strict";

  // Longer than any transition of the pages (.3 s).
  const SETTLE_MS = 400;
  // More than a frame of the page's.
  const HAND_BACK_MS = 50;
  // Long timers fire at once in the engine: a later hand-over simply measures again.
  const LONGEST_WAIT_MS = 0x7fffffff;
  const HOUR_MS = 3600000;
  const FACE = { family: "DM Sans", weight: "400", style: "normal" };

  // Milliseconds from `elapsed` until the whole part gains a digit: at one hour "00:00" becomes
  // "01:00:00", and at 100 hours the hours take three digits.
  function untilLonger(elapsed) {
    if (elapsed < HOUR_MS) return HOUR_MS - elapsed;
    let hours = 100;
    while (hours * HOUR_MS <= elapsed) hours *= 10;
    return hours * HOUR_MS - elapsed;
  }

  // "rgb(1, 2, 3)" or "rgba(1, 2, 3, 0.5)" as the shell takes it, or null.
  function colourOf(css) {
    const m = /^rgba?\(([\d.]+), ([\d.]+), ([\d.]+)(?:, ([\d.]+))?\)$/.exec(css);
    return m ? [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4])] : null;
  }

  const OFF = { on: false, opacity: 1, base: 0, since: 0, boxLeft: 0, boxTop: 0, wholeLefts: [0], wholeBaseline: 0, wholeSize: 1, wholeColour: [0, 0, 0, 0],
    fractionLefts: [0], fractionBaseline: 0, fractionSize: 1, fractionColour: [0, 0, 0, 0] };

  // time: the readout; runs: its whole part and fraction, each a span holding one text node.
  // hooks.invoke(command, args) -> promise of the answer; hooks.elapsed(record, now) -> ms;
  // hooks.changed() whenever who draws the digits changes.
  function create(win, doc, time, runs, hooks) {
    let record = null;
    let running = false;
    let byShell = false; // the page's digits are transparent and slow
    let shellOn = false; // the shell was last told to draw
    let generation = 0;
    let settleTimer = 0;
    let longerTimer = 0;
    let queue = Promise.resolve();

    function send(place) {
      queue = queue.then(() => hooks.invoke("place_readout", place)).catch(() => null);
      return queue;
    }

    // In window pixels: Chromium 102 leaves CSS zoom out of client rects, not out of hit tests.
    function drawnBox(el) {
      const r = el.getBoundingClientRect();
      const k = rectScaleOf(el);
      return { left: r.left * k, top: r.top * k, right: r.right * k, bottom: r.bottom * k };
    }

    function covered() {
      const box = drawnBox(time);
      for (const toast of doc.querySelectorAll(".toast.show")) {
        const t = drawnBox(toast);
        if (t.left < box.right && t.right > box.left && t.top < box.bottom && t.bottom > box.top) return true;
      }
      const hit = doc.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
      return !hit || !time.contains(hit);
    }

    function ownFace(el) {
      const style = win.getComputedStyle(el);
      return style.fontFamily.split(",")[0].trim().replace(/^"|"$/g, "") === FACE.family &&
        style.fontWeight === FACE.weight && style.fontStyle === FACE.style;
    }

    // One run in window pixels: each character's pen position, the baseline, size and colour.
    function measure(span, name, place) {
      const text = span.firstChild;
      const style = win.getComputedStyle(span);
      const k = rectScaleOf(span);
      const range = doc.createRange();
      const lefts = [];
      for (let i = 0; i < text.data.length; i++) {
        range.setStart(text, i);
        range.setEnd(text, i + 1);
        lefts.push(range.getBoundingClientRect().left * k);
      }
      // An empty inline block stands on the baseline.
      const probe = doc.createElement("span");
      probe.style.cssText = "display:inline-block;width:0;height:0";
      span.appendChild(probe);
      const baseline = probe.getBoundingClientRect().top * k;
      probe.remove();
      const colour = colourOf(style.color);
      if (!colour) return false;
      place[name + "Lefts"] = lefts;
      place[name + "Baseline"] = baseline;
      place[name + "Size"] = parseFloat(style.fontSize) * zoomOf(span);
      place[name + "Colour"] = colour;
      return true;
    }

    function placeNow() {
      const box = drawnBox(time);
      const place = { on: true, opacity: opacityOf(time), base: record.base, since: record.since, boxLeft: box.left, boxTop: box.top };
      if (!measure(runs[0], "whole", place) || !measure(runs[1], "fraction", place)) return null;
      return place;
    }

    function takeBack() {
      if (byShell) {
        byShell = false;
        time.classList.remove("by-shell");
        hooks.changed();
      }
      if (shellOn) {
        shellOn = false;
        // The shell stops once the page has drawn its own digits again: the two overlap for a
        // frame rather than leave a gap. A timer, not a frame callback: a hidden page has none.
        win.setTimeout(() => {
          if (!shellOn) send(OFF);
        }, HAND_BACK_MS);
      }
    }

    function handOver() {
      if (!running || byShell || covered() || !runs.every(ownFace)) return;
      if (doc.fonts && doc.fonts.status !== "loaded") return;
      const place = placeNow();
      if (!place) return;
      const asked = generation;
      shellOn = true;
      send(place).then((answer) => {
        if (asked !== generation || !shellOn) return;
        if (answer && answer.drawing === true) {
          byShell = true;
          time.classList.add("by-shell");
          hooks.changed();
        } else {
          shellOn = false;
        }
      });
    }

    // Something changed: the page draws now, and hands over again once all is still.
    function restart() {
      generation++;
      takeBack();
      win.clearTimeout(settleTimer);
      win.clearTimeout(longerTimer);
      if (!running) return;
      settleTimer = win.setTimeout(handOver, SETTLE_MS);
      const elapsed = hooks.elapsed(record, Date.now());
      longerTimer = win.setTimeout(restart, Math.min(untilLonger(elapsed), LONGEST_WAIT_MS));
    }

    // Changes to the digits themselves (the page's own ticks, the hand-over) are no news, nor
    // are values written again unchanged (the board rewrites its rows' labels every 20 s).
    function news(m) {
      if (time.contains(m.target)) return false;
      if (m.type === "attributes") return m.oldValue !== m.target.getAttribute(m.attributeName);
      if (m.type === "characterData") return m.oldValue !== m.target.data;
      return true;
    }
    new win.MutationObserver((mutations) => {
      if (mutations.some(news)) restart();
    }).observe(doc.body, { subtree: true, childList: true, characterData: true, attributes: true, attributeOldValue: true, characterDataOldValue: true });
    win.addEventListener("resize", restart);
    doc.addEventListener("scroll", restart, { capture: true, passive: true });
    if (doc.fonts) doc.fonts.addEventListener("loadingdone", restart);

    return {
      // The record drawn and whether its readout runs in sight.
      follow(next, runsInSight) {
        record = next;
        running = runsInSight && next.running;
        restart();
      },
      drawnByShell() {
        return byShell;
      },
    };
  }

  return { create, untilLonger, colourOf };
})();

if (typeof module !== "undefined") module.exports = { untilLonger: pocketReadout.untilLonger, colourOf: pocketReadout.colourOf };
