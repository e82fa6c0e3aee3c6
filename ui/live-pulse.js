/* The "Live" dot's pulse. The shell draws the ring that grows around the dot, over the page:
   every redraw of the page wakes the whole web engine, about 8 ms of CPU for the ring's few
   pixels, and a pulse step every few hundred milliseconds made that the widget's whole idle
   cost. This script tells the shell where the dot is and whether the ring runs: not while the
   screen is locked or motion reduced, and not while the dot is not shown. While the window is
   hidden the shell rests the ring itself.
   Classic page script loaded after app.js and plan-card.js; it needs only `$`, `desk`,
   `screenLock` and drawn-box.js. */
(function () {
  "use strict";

  const state = $("today-state"); // its ::before is the dot
  if (!state) return;
  const reduced = window.matchMedia("(prefers-reduced-motion: reduce)");

  // The dot in window pixels: it sits before the text, the flex gap away, centred on the line.
  function place() {
    const text = state.firstChild;
    const shown = !!text && state.getClientRects().length > 0;
    const running = shown && !screenLock.locked && !reduced.matches;
    if (!shown) return { x: 0, y: 0, radius: 3, scale: 1, opacity: 1, on: false };
    const zoom = zoomOf(state);
    const k = rectScaleOf(state);
    const range = document.createRange();
    range.selectNodeContents(state);
    const textLeft = range.getBoundingClientRect().left * k;
    const line = state.getBoundingClientRect();
    const dot = getComputedStyle(state, "::before");
    const radius = (parseFloat(dot.width) / 2) * zoom;
    const gap = (parseFloat(getComputedStyle(state).columnGap) || 0) * zoom;
    return {
      x: textLeft - gap - radius,
      y: ((line.top + line.bottom) / 2) * k,
      radius,
      scale: zoom,
      opacity: opacityOf(state),
      on: running,
    };
  }

  let sent = "";
  function report() {
    const p = place();
    const key = JSON.stringify(p);
    if (key === sent) return;
    sent = key;
    desk.placePulse(p);
  }

  // Anything that can move, show, hide or fade the dot: the header's text, the look-ahead line
  // taking its place, the card's size and opacity, the window's size, a scroll.
  new MutationObserver(report).observe($("card"), { attributes: true, attributeFilter: ["style", "data-size", "class"] });
  new MutationObserver(report).observe(state.parentElement.parentElement, { subtree: true, childList: true, characterData: true, attributes: true });
  new ResizeObserver(report).observe(state.parentElement);
  window.addEventListener("resize", report);
  document.addEventListener("scroll", report, { capture: true, passive: true });
  screenLock.follow(report);
  if (reduced.addEventListener) reduced.addEventListener("change", report);
  if (document.fonts) document.fonts.ready.then(report);
  report();
})();
