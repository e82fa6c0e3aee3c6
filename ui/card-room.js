/* Keeps the widget card within the screen's work area: the shell never makes the window taller
   than the work area, so a card that outgrew it would be cut off with no way to reach its
   footer. Instead the open panel gives up height and scrolls inside the card. Classic page
   script after drawn-box.js, whose globals it uses; the arithmetic is pure for Node tests.

   While a panel is open the card's own height is capped at the work area before it is laid
   out, and the panel is then fitted to the room left: the card's box does not change while
   its size observers run, which the engine would otherwise report as an observer loop. */

const CARD_MARGIN = 22; // the transparent margin around the card, on every side
const PANEL_MIN_HEIGHT = 80; // a panel keeps at least this much of itself (its own pixels)
const LAYOUT_UNIT = 1 / 64; // the engine lays out in 64ths of a pixel

// The border-box height, in the card's own pixels, that a panel's scrolling part may have so
// that the card fits `room` drawn pixels; null when it fits as it is. cardHeight and
// scrollerHeight are drawn pixels with no limit set; zoom is the card's. Rounded up, with a
// layout unit to spare, so that the card fills its capped box rather than falling a unit short.
function scrollerLimit({ room, cardHeight, scrollerHeight, zoom }) {
  if (cardHeight <= room) return null;
  const drawn = Math.ceil((scrollerHeight - (cardHeight - room)) / LAYOUT_UNIT) * LAYOUT_UNIT + 2 * LAYOUT_UNIT;
  return Math.max(PANEL_MIN_HEIGHT, drawn / zoom);
}

// The part of a panel that scrolls: the add panel's result list below its search line, or the
// whole settings panel.
function panelScroller(panel) {
  return panel.querySelector("#results") || panel;
}

function workAreaRoom() {
  return screen.availHeight - 2 * CARD_MARGIN;
}

function openPanelOf(card) {
  return [...card.querySelectorAll(".panel")].find((p) => !p.hidden) || null;
}

// Before layout: the cap while a panel is open; none otherwise, and no panel limited.
function capCard(card) {
  const open = openPanelOf(card);
  card.style.maxHeight = open ? workAreaRoom() / zoomOf(card) + "px" : "";
  for (const panel of card.querySelectorAll(".panel")) {
    if (panel === open) continue;
    const scroller = panelScroller(panel);
    scroller.style.maxHeight = "";
    scroller.classList.remove("squeezed");
  }
}

// The open panel's limit, from the card measured without the cap and the limit. Inside a size
// observer's callback (`settle`) a panel may only give up height: the card then keeps its
// capped box. Room it may take back waits for the next frame, before that frame's layout.
function fitOpenPanel(card, settle) {
  const panel = openPanelOf(card);
  if (!panel) return;
  const scroller = panelScroller(panel);
  const cap = card.style.maxHeight;
  const set = scroller.style.maxHeight;
  card.style.maxHeight = "";
  scroller.style.maxHeight = "";
  const scale = rectScaleOf(card);
  const limit = scrollerLimit({
    room: workAreaRoom(),
    cardHeight: card.getBoundingClientRect().height * scale,
    scrollerHeight: scroller.getBoundingClientRect().height * scale,
    zoom: zoomOf(card),
  });
  card.style.maxHeight = cap;
  const style = getComputedStyle(scroller);
  const frame = ["paddingTop", "paddingBottom", "borderTopWidth", "borderBottomWidth"]
    .reduce((sum, side) => sum + (parseFloat(style[side]) || 0), 0);
  const wanted = limit === null ? "" : limit - frame + "px"; // max-height counts the content box
  const grows = limit === null ? set !== "" : set !== "" && parseFloat(set) < limit - frame;
  if (settle && grows) {
    scroller.style.maxHeight = set;
    requestAnimationFrame(() => fitOpenPanel(card, false));
    return;
  }
  scroller.style.maxHeight = wanted;
  scroller.classList.toggle("squeezed", limit !== null);
}

function keepCardInWorkArea(card) {
  // What changes the card's height without changing its capped box: its parts outside the panels.
  const sizes = new ResizeObserver(() => fitOpenPanel(card, true));
  const watchParts = () => {
    sizes.disconnect();
    sizes.observe(card);
    for (const part of card.children) if (!part.classList.contains("panel")) sizes.observe(part);
  };
  watchParts();
  // Panels opening or closing, a new size, parts added (the stopwatch's section): before layout.
  const changes = new MutationObserver((records) => {
    if (records.some((r) => r.type === "childList")) watchParts();
    capCard(card);
  });
  changes.observe(card, { attributes: true, attributeFilter: ["data-size"], childList: true });
  for (const panel of card.querySelectorAll(".panel")) changes.observe(panel, { attributes: true, attributeFilter: ["hidden"] });
  window.addEventListener("resize", () => capCard(card));
  capCard(card);
}

if (typeof document !== "undefined" && typeof module === "undefined" && typeof ResizeObserver === "function") {
  const card = document.getElementById("card");
  if (card) keepCardInWorkArea(card);
}

if (typeof module !== "undefined") {
  module.exports = { scrollerLimit, CARD_MARGIN, PANEL_MIN_HEIGHT };
}
