/* Keeps the widget card within the screen's work area: the shell never makes the window taller
   than the work area, so a card that outgrew it would be cut off with no way to reach its
   footer. Instead the open panel gives up height and scrolls inside the card. Classic page
   script after drawn-box.js, whose globals it uses; the arithmetic is pure for Node tests. */

const CARD_MARGIN = 22; // the transparent margin around the card, on every side
const PANEL_MIN_HEIGHT = 80; // a panel keeps at least this much of itself (its own pixels)

// The border-box height, in the card's own pixels, that a panel's scrolling part may have so
// that the card fits `room` drawn pixels; null when it fits without a limit. cardHeight and
// scrollerHeight are drawn pixels as laid out now; natural is the scrolling part's full height
// drawn (capped by its own style); zoom is the card's.
function scrollerLimit({ room, cardHeight, scrollerHeight, natural, zoom }) {
  const fullCard = cardHeight - scrollerHeight + natural;
  if (fullCard <= room + 0.5) return null;
  return Math.max(PANEL_MIN_HEIGHT, (natural - (fullCard - room)) / zoom);
}

// The part of a panel that scrolls: the add panel's result list below its search line, or the
// whole settings panel.
function panelScroller(panel) {
  return panel.querySelector("#results") || panel;
}

function keepCardInWorkArea(card) {
  const scale = rectScaleOf(card);
  const zoom = zoomOf(card);
  for (const panel of card.querySelectorAll(".panel")) {
    const scroller = panelScroller(panel);
    if (panel.hidden) {
      scroller.style.maxHeight = "";
      scroller.classList.remove("squeezed");
      continue;
    }
    const room = screen.availHeight - 2 * CARD_MARGIN;
    const style = getComputedStyle(scroller);
    const frame = ["paddingTop", "paddingBottom", "borderTopWidth", "borderBottomWidth"]
      .reduce((sum, side) => sum + (parseFloat(style[side]) || 0), 0);
    // The style's own limit (the result list's 230 px), without the one set here.
    const set = scroller.style.maxHeight;
    scroller.style.maxHeight = "";
    const own = parseFloat(getComputedStyle(scroller).maxHeight) + frame || Infinity;
    scroller.style.maxHeight = set;
    const borders = (parseFloat(style.borderTopWidth) || 0) + (parseFloat(style.borderBottomWidth) || 0);
    const natural = Math.min(scroller.scrollHeight + borders, own) * zoom;
    const limit = scrollerLimit({
      room,
      cardHeight: card.getBoundingClientRect().height * scale,
      scrollerHeight: scroller.getBoundingClientRect().height * scale,
      natural,
      zoom,
    });
    scroller.classList.toggle("squeezed", limit !== null);
    scroller.style.maxHeight = limit === null ? "" : limit - frame + "px"; // max-height is the content's
  }
}

if (typeof document !== "undefined" && typeof module === "undefined" && document.getElementById("card")) {
  const card = document.getElementById("card");
  const check = () => keepCardInWorkArea(card);
  if (typeof ResizeObserver === "function") new ResizeObserver(check).observe(card);
  window.addEventListener("resize", check);
}

if (typeof module !== "undefined") {
  module.exports = { scrollerLimit, CARD_MARGIN, PANEL_MIN_HEIGHT };
}
