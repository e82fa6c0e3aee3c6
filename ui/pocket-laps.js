/* The stopwatch's lap list: a scroll box as tall as every row together that holds only the rows
   in view, so that its cost does not grow with the number of laps (a hand-edited file may hold
   a million). Classic script, loaded before pocket.js; only `pocketLaps` is global. */
var pocketLaps = (function () {
  "use strict";

  // Rows kept beyond each edge of the view, so that a small scroll never shows a gap.
  var OVERSCAN = 3;
  // Engines stop growing a box at some millions of pixels; a longer list scrolls
  // proportionally through this height instead.
  var MAX_HEIGHT = 4000000;

  // Which laps to hold for a list of `total` rows of `row` px whose area is scrolled `top` px
  // (negative while the head shows) and shows at most `view` px: rows [first, first + count),
  // the first of them `offset` px from the area's top, in an area `height` px tall.
  function windowFor(total, row, view, top) {
    var natural = total * row;
    var height = Math.min(natural, MAX_HEIGHT);
    var scrolled = Math.max(0, Math.min(top, height - view));
    // Past the cap, the area's top maps onto the whole list.
    var at = height > view && natural > height ? (scrolled * (natural - view)) / (height - view) : scrolled;
    var first = Math.max(0, Math.floor(at / row) - OVERSCAN);
    var last = Math.min(total, Math.ceil((at + view) / row) + OVERSCAN);
    return { first: first, count: Math.max(0, last - first), offset: scrolled - (at - first * row), height: height };
  }

  function cell(doc, role) {
    var span = doc.createElement("span");
    span.setAttribute("role", role);
    return span;
  }

  function rowOf(doc, role, texts) {
    var row = doc.createElement("div");
    row.className = "pocket-lap-row";
    row.setAttribute("role", "row");
    for (var i = 0; i < texts.length; i++) row.appendChild(cell(doc, role)).textContent = texts[i];
    return row;
  }

  // Draws `laps` (newest first, as the record holds them) into `box`; `text(ms)` formats a time;
  // `headControl`, if any, goes before the head's last label.
  // The box is a table to assistive technology, with the full row count, so the rows not held
  // are still counted and reached by scrolling.
  function create(doc, box, text, headControl) {
    var laps = [];
    var head = rowOf(doc, "columnheader", ["Lap", "Split", "Total"]);
    head.classList.add("pocket-lap-head");
    if (headControl) {
      head.lastChild.insertBefore(headControl, head.lastChild.firstChild);
      // The control has its own name: the column's is its label alone.
      head.lastChild.setAttribute("aria-label", head.lastChild.textContent);
    }
    head.setAttribute("aria-rowindex", "1");
    var area = doc.createElement("div");
    area.className = "pocket-laps-area";
    var held = doc.createElement("div");
    held.className = "pocket-laps-held";
    area.appendChild(held);
    var rows = new Map(); // lap number -> its row, for the laps held
    var rowHeight = 0;
    var viewHeight = 0;

    box.setAttribute("role", "table");
    box.setAttribute("aria-label", "Laps");

    var drawn = new WeakMap(); // row -> the lap it shows, as "number total split"

    function fill(row, number, lap) {
      var key = number + " " + lap.total + " " + lap.split;
      if (drawn.get(row) === key) return;
      drawn.set(row, key);
      var label = String(number);
      row.children[0].textContent = label.length < 2 ? "0" + label : label;
      row.children[1].textContent = text(lap.split);
      row.children[2].textContent = text(lap.total);
    }

    // Brings the held rows in line with the scroll position: rows that stay are kept, so a new
    // lap adds one row and drops one.
    function place() {
      var top = box.scrollTop - area.offsetTop;
      var view = windowFor(laps.length, rowHeight, viewHeight, top);
      area.style.height = view.height + "px";
      held.style.transform = "translateY(" + view.offset + "px)";
      var cursor = held.firstChild;
      var keep = new Map();
      for (var i = view.first; i < view.first + view.count; i++) {
        var number = laps.length - i;
        var row = rows.get(number) || rowOf(doc, "cell", ["", "", ""]);
        fill(row, number, laps[i]);
        row.setAttribute("aria-rowindex", String(i + 2));
        keep.set(number, row);
        if (row === cursor) cursor = cursor.nextSibling;
        else held.insertBefore(row, cursor);
      }
      while (cursor) {
        var next = cursor.nextSibling;
        held.removeChild(cursor);
        cursor = next;
      }
      rows = keep;
    }

    function show(next) {
      laps = next;
      if (!laps.length) {
        if (box.firstChild) {
          box.textContent = "";
          box.removeAttribute("tabindex");
          rows = new Map();
          held.textContent = "";
        }
        return;
      }
      if (!box.firstChild) {
        box.appendChild(head);
        box.appendChild(area);
        // Reachable from the keyboard, so every lap can be scrolled to without a mouse.
        box.setAttribute("tabindex", "0");
      }
      if (!rowHeight) {
        // The style sheet fixes both; neither needs the box to be on screen.
        var style = doc.defaultView.getComputedStyle.bind(doc.defaultView);
        var boxStyle = style(box);
        rowHeight = parseFloat(style(head).height);
        // What shows of the rows' area once the list is scrolled to its end: the box's height
        // less its bottom padding, which follows the area.
        viewHeight = parseFloat(boxStyle.maxHeight) + parseFloat(boxStyle.paddingTop);
      }
      box.setAttribute("aria-rowcount", String(laps.length + 1));
      place();
    }

    box.addEventListener("scroll", function () { if (laps.length) place(); }, { passive: true });
    return { show: show };
  }

  return { create: create, windowFor: windowFor, MAX_HEIGHT: MAX_HEIGHT };
})();

if (typeof module !== "undefined") module.exports = { windowFor: pocketLaps.windowFor, MAX_HEIGHT: pocketLaps.MAX_HEIGHT };
