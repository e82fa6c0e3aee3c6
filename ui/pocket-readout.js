/* The running stopwatch's digits, handed to the shell to draw over the page: each redraw of the
   page wakes the whole web engine, about 6 ms of CPU, 25 times a second. The page measures
   where its digits stand and how they look and then rewrites its own only once a second; the
   shell covers them with the card's colour and draws the same digits in the same places from
   its own stopwatch record, so a pause shows the moment the shell applies it. The page's digits
   stay drawn beneath: whichever side changes first, no frame is left without digits or with two.
   A pause, a lap or a reset leaves them with the shell, which stops or clears them itself.
   Anything that moves or covers them (a panel, a toast, the page hidden, the screen locked)
   takes them back at once; a new theme, size or opacity, which fade in from the look measured,
   once the page has drawn. They are handed over again once the page has been still for a while
   and the stopwatch runs, so that no transition is caught half-way. Where the shell cannot draw them (a card that is not opaque over
   a page it cannot paint over, among others), it says so and the page keeps drawing.
   Classic script loaded before pocket.js; needs drawn-box.js. Only `pocketReadout` is global. */
var pocketReadout = (function () {
  "use strict";

  // Longer than any transition of the pages (.3 s).
  const SETTLE_MS = 400;
  // More than a frame of the page's reaching the screen.
  const HAND_BACK_MS = 50;
  const HIDDEN_HAND_BACK_MS = 500;
  // Long timers fire at once in the engine: a later hand-over simply measures again.
  const LONGEST_WAIT_MS = 0x7fffffff;
  const HOUR_MS = 3600000;
  // The page draws the digits around the moment the whole part gains a character.
  const LONGER_GUARD_MS = 2000;
  const FACE = { family: "DM Sans", weight: "400", style: "normal" };

  // Milliseconds from `elapsed` until the whole part gains a digit: at one hour "00:00" becomes
  // "01:00:00", and at 100 hours the hours take three digits.
  function untilLonger(elapsed) {
    if (elapsed < HOUR_MS) return HOUR_MS - elapsed;
    let hours = 100;
    while (hours * HOUR_MS <= elapsed) hours *= 10;
    return hours * HOUR_MS - elapsed;
  }

  // The milliseconds a readout's text shows ("01:02:03" and ".45"), or null.
  function shownMs(whole, fraction) {
    if (!/^\d+(:\d\d)+$/.test(whole) || !/^\.\d\d$/.test(fraction)) return null;
    const seconds = whole.split(":").reduce((sum, part) => sum * 60 + Number(part), 0);
    return seconds * 1000 + Number(fraction.slice(1)) * 10;
  }

  // "rgb(1, 2, 3)" or "rgba(1, 2, 3, 0.5)" as the shell takes it, or null.
  function colourOf(css) {
    const m = /^rgba?\(([\d.]+), ([\d.]+), ([\d.]+)(?:, ([\d.]+))?\)$/.exec(css);
    return m ? [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4])] : null;
  }

  const OFF = { on: false, opacity: 1, boxLeft: 0, boxTop: 0, boxWidth: 0, boxHeight: 0, backdropLeft: 0, wholeLefts: [0], wholeBaseline: 0,
    wholeSize: 1, wholeColour: [0, 0, 0, 0], fractionLefts: [0], fractionBaseline: 0, fractionSize: 1, fractionColour: [0, 0, 0, 0] };

  // time: the readout; runs: its whole part and fraction, each a span holding one text node;
  // beside: the element right of the readout, with only the card's background between them.
  // hooks.invoke(command, args) -> promise of the answer; hooks.elapsed(record, now) -> ms;
  // hooks.changed() whenever who draws the digits changes.
  function create(win, doc, time, runs, beside, hooks) {
    let record = null;
    let inSight = false; // the section shown in a visible page on an unlocked screen
    let byShell = false; // the page's digits are slow
    let shellOn = false; // the shell was last told to draw
    let placed = ""; // what it was told, to know whether a change moved the digits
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

    // The size the engine rasterises a run's glyphs at, in window pixels: it multiplies the
    // zooms and the size in single precision and keeps hundredths of a device pixel, cut, so 28px
    // at size S (zoom 0.9) on a screen of scale 1.5 is drawn at 37.79 device pixels, not 37.8.
    function drawnSize(el) {
      const single = Math.fround;
      const zooms = [];
      for (let e = el; e && e !== doc.documentElement; e = e.parentElement) zooms.unshift(Number(win.getComputedStyle(e).zoom) || 1);
      let zoom = single(win.devicePixelRatio);
      for (const z of zooms) zoom = single(zoom * single(z));
      const size = single(single(parseFloat(win.getComputedStyle(el).fontSize)) * zoom);
      return single(Math.floor(single(size * 100)) / 100) / win.devicePixelRatio;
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
      place[name + "Size"] = drawnSize(span);
      place[name + "Colour"] = colour;
      return true;
    }

    function placeNow() {
      const box = drawnBox(time);
      const next = beside ? drawnBox(beside).left : box.right + 8;
      const place = { on: true, opacity: opacityOf(time), boxLeft: box.left, boxTop: box.top, boxWidth: box.right - box.left,
        boxHeight: box.bottom - box.top, backdropLeft: (box.right + Math.max(box.right, next)) / 2 };
      if (!measure(runs[0], "whole", place) || !measure(runs[1], "fraction", place)) return null;
      return place;
    }

    // Two frames of the page and a little more for the screen; a hidden page has no frames.
    function afterDrawn(then) {
      let done = false;
      const once = () => {
        if (!done) then((done = true));
      };
      win.requestAnimationFrame(() => win.requestAnimationFrame(() => win.setTimeout(once, HAND_BACK_MS)));
      win.setTimeout(once, HIDDEN_HAND_BACK_MS);
    }

    // `whenDrawn`: the shell stops with the page's next frame, which holds its own digits anew
    // (a new theme, the hour ahead): its frame on the screen until then may hold digits up to a
    // second old. Otherwise it stops at once: the digits are moving or covered, and the shell's
    // would be left behind.
    function takeBack(whenDrawn) {
      if (byShell) {
        byShell = false;
        delete time.dataset.drawnBy;
        hooks.changed();
      }
      if (!shellOn) return;
      shellOn = false;
      if (whenDrawn) {
        // The shell stops in the frame that brings the page's digits; if none comes, once the
        // page has drawn.
        send(Object.assign({}, OFF, { untilNextFrame: true, drawnMs: shownMs(runs[0].firstChild.data, runs[1].firstChild.data) }));
        afterDrawn(() => {
          if (!shellOn) send(OFF);
        });
      } else send(OFF);
    }

    function handOver() {
      if (!inSight || !record.running || byShell || covered() || !runs.every(ownFace)) return;
      if (doc.fonts && doc.fonts.status !== "loaded") return;
      if (untilLonger(hooks.elapsed(record, Date.now())) < LONGER_GUARD_MS) return;
      const place = placeNow();
      if (!place) return;
      const asked = generation;
      shellOn = true;
      placed = JSON.stringify(place);
      send(place).then((answer) => {
        if (asked !== generation || !shellOn) return;
        if (answer && answer.drawing === true) {
          byShell = true;
          // Says who draws to whoever inspects the page; nothing is styled by it.
          time.dataset.drawnBy = "shell";
          hooks.changed();
        } else {
          shellOn = false;
        }
      });
    }

    // Something changed: the page draws now, and hands over again once all is still.
    function restart(whenDrawn) {
      generation++;
      takeBack(whenDrawn === true);
      win.clearTimeout(settleTimer);
      if (inSight && record && record.running) settleTimer = win.setTimeout(handOver, SETTLE_MS);
      watchLonger();
    }

    // The page draws the readout around the moment its whole part gains a character, which the
    // shell's measured places cannot hold.
    function watchLonger() {
      win.clearTimeout(longerTimer);
      if (!inSight || !record || !record.running) return;
      const until = untilLonger(hooks.elapsed(record, Date.now()));
      longerTimer = until < LONGER_GUARD_MS ? win.setTimeout(restart, until + 1)
        : win.setTimeout(() => restart(true), Math.min(until - LONGER_GUARD_MS + 1, LONGEST_WAIT_MS));
    }

    // Whether the digits the shell draws still stand where and as they did ("same"), stand
    // where they did in other colours ("recoloured": a new theme) or not ("moved").
    function placing() {
      if (!shellOn || covered()) return "moved";
      const place = placeNow();
      if (!place) return "moved";
      if (JSON.stringify(place) === placed) return "same";
      const where = (p) => JSON.stringify(Object.assign({}, p, { wholeColour: null, fractionColour: null }));
      return where(place) === where(JSON.parse(placed)) ? "recoloured" : "moved";
    }
    function stillPlaced() {
      return placing() === "same";
    }

    // Changes to the digits themselves (the page's own ticks, the hand-over) are no news, nor
    // are values written again unchanged (the board rewrites its rows' labels every 20 s).
    function news(m) {
      if (m.attributeName === "data-drawn-by") return false;
      if (time.contains(m.target) && m.type !== "attributes") return false;
      if (m.type === "attributes") return m.oldValue !== m.target.getAttribute(m.attributeName);
      if (m.type === "characterData") return m.oldValue !== m.target.data;
      return true;
    }
    // A new attribute on the readout or above it may restyle it (a theme, a size, an opacity)
    // over a transition that starts from the look measured; a class is judged by where the
    // digits then stand.
    function restyles(m) {
      return m.type === "attributes" && m.attributeName !== "class" && !m.attributeName.startsWith("aria-") && m.target.contains(time);
    }
    // Elsewhere (the board's minute, a lap added below, the status line), the digits stay with
    // the shell while they stand where they stood.
    new win.MutationObserver((mutations) => {
      const changed = mutations.filter(news);
      if (!changed.length) return;
      const now = placing();
      if (now === "moved") restart();
      else if (now === "recoloured" || changed.some(restyles)) restart(true);
    }).observe(doc.body, { subtree: true, childList: true, characterData: true, attributes: true, attributeOldValue: true, characterDataOldValue: true });
    // The window grows with a lap, the lap list scrolls: the digits stay where they are.
    const unlessStill = () => {
      if (!stillPlaced()) restart();
    };
    win.addEventListener("resize", unlessStill);
    doc.addEventListener("scroll", unlessStill, { capture: true, passive: true });
    if (doc.fonts) doc.fonts.addEventListener("loadingdone", () => restart());

    return {
      // The record drawn and whether the readout is in sight. The shell draws from its own
      // record: a pause, a lap or a reset changes nothing here while the digits stand still.
      follow(next, inSightNow) {
        record = next;
        inSight = inSightNow;
        const now = inSight ? placing() : "moved";
        if (now === "same") watchLonger();
        // Recoloured, the shell's digits stay until the page has drawn its own anew: its
        // frame on the screen may still hold digits up to a second old.
        else restart(now === "recoloured");
      },
      drawnByShell() {
        return byShell;
      },
    };
  }

  return { create, untilLonger, colourOf, shownMs };
})();

if (typeof module !== "undefined") module.exports = { untilLonger: pocketReadout.untilLonger, colourOf: pocketReadout.colourOf, shownMs: pocketReadout.shownMs };
