/* Where an element is drawn in the window, for what the shell draws over a page: the CSS zoom,
   the client rects' scale and the opacity an element is drawn at. Classic script shared by
   both pages; its functions are globals. */

// The CSS zoom an element is drawn at, its own and its ancestors'. The root's is left out: in
// Chromium 102 its computed zoom is the screen's scale, which CSS pixels already leave out.
function zoomOf(el) {
  let zoom = 1;
  for (let e = el; e && e !== document.documentElement; e = e.parentElement) zoom *= Number(getComputedStyle(e).zoom) || 1;
  return zoom;
}

// What an element's client rect is multiplied by for the box as drawn: Chromium 102, which users
// run, leaves CSS zoom out of client rects (newer engines include it).
let rectsIncludeZoom = null;
function rectScaleOf(el) {
  if (rectsIncludeZoom === null) {
    const probe = document.createElement("div");
    probe.style.cssText = "position:absolute;visibility:hidden;width:10px;height:10px;zoom:2";
    document.body.appendChild(probe);
    rectsIncludeZoom = probe.getBoundingClientRect().width > 15;
    probe.remove();
  }
  return rectsIncludeZoom ? 1 : zoomOf(el);
}

// The radius of an element's top-left corner as drawn in the window, in CSS pixels: its zoom
// scales the computed value, which leaves the zoom out.
function drawnRadiusOf(el) {
  return (parseFloat(getComputedStyle(el).borderTopLeftRadius) || 0) * zoomOf(el);
}

// An element's opacity as drawn, its ancestors' included.
function opacityOf(el) {
  let opacity = 1;
  for (let e = el; e; e = e.parentElement) opacity *= Number(getComputedStyle(e).opacity);
  return Number.isFinite(opacity) ? Math.min(1, Math.max(0, opacity)) : 1;
}
