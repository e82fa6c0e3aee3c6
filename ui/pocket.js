/* Stopwatch panel: the docked panel in the widget card and the standalone stopwatch page.
   Classic script, loaded last in both documents. Everything lives in one closure so that none
   of its names can collide with the board's globals; only `pocketPanel` is global.
   The shell owns the stopwatch: this script draws the last record it received and changes it
   only through `pocket_action`, one request at a time. */
var pocketPanel = (function () {
  "use strict";

  var SITE_ORIGIN = "https://harvella.com";
  var SITE_HOST = "harvella.com";
  var SITE_PATH = "/?ref=stopwatch";
  var TICK_MS = 40;
  // While the shell draws the digits, the page's own (transparent) ones still tell the time to
  // assistive technology, to the second.
  var QUIET_TICK_MS = 1000;

  var ICONS = {
    grip: "M7 7h1m8 0h1M7 12h1m8 0h1M7 17h1m8 0h1",
    detach: "M14 4h6v6M20 4l-8 8M10 5H4v15h15v-6",
    close: "m6 6 12 12M18 6 6 18",
    reset: "M4 10a8 8 0 1 1 1 8M4 4v6h6",
    play: "m9 5 10 7-10 7z",
    pause: "M8 5v14M16 5v14",
    lap: "M6 21V4m0 0c4-4 8 4 12 0v10c-4 4-8-4-12 0",
    arrow: "M5 12h14m-5-5 5 5-5 5",
    copy: "M9 9h11v11H9zM5 15H4V4h11v1",
  };
  var NOTE_MS = 1800;

  function icon(name) {
    return '<svg class="pocket-ico ico-' + name + '" viewBox="0 0 24 24" aria-hidden="true">' +
      '<path d="' + ICONS[name] + '"/></svg>';
  }

  function esc(text) {
    return String(text).replace(/[&<>"']/g, function (c) {
      return { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" }[c];
    });
  }

  function pad(n) {
    var text = String(n);
    return text.length < 2 ? "0" + text : text;
  }

  // Milliseconds to [whole part, fraction]; digits are cut, never rounded, so the display
  // never runs ahead of the stopwatch.
  function format(ms) {
    var t = Math.floor(ms / 10);
    var s = Math.floor(t / 100);
    var m = Math.floor(s / 60);
    var h = Math.floor(m / 60);
    var whole = h === 0 ? pad(m) + ":" + pad(s % 60) : pad(h) + ":" + pad(m % 60) + ":" + pad(s % 60);
    return [whole, "." + pad(t % 100)];
  }

  // A page clock behind the shell's shows the banked time until it catches up.
  function elapsed(record, now) {
    return record.base + (record.running ? Math.max(0, now - record.since) : 0);
  }

  function count(value) {
    return typeof value === "number" && isFinite(value) && value > 0 ? Math.floor(value) : 0;
  }

  function defaultState() {
    return { base: 0, since: 0, running: false, enabled: false, mode: "docked", theme: "forest", laps: [] };
  }

  // The shell always sends complete records; anything that is not an object is not a record
  // and leaves the drawing as it was. Fields are coerced so that drawing can never throw.
  function normalize(record) {
    if (!record || typeof record !== "object" || Array.isArray(record)) return null;
    var laps = Array.isArray(record.laps) ? record.laps : [];
    return {
      base: count(record.base),
      since: count(record.since),
      running: record.running === true,
      enabled: record.enabled === true,
      mode: record.mode === "detached" ? "detached" : "docked",
      theme: record.theme === "paper" ? "paper" : "forest",
      laps: laps.map(function (lap) {
        return { total: count(lap && lap.total), split: count(lap && lap.split) };
      }),
    };
  }

  // Start button, reset, lap and status for one record.
  function controlsFor(record) {
    if (record.running) {
      return { icon: "pause", title: "Pause", label: "Pause stopwatch", reset: false, lap: true, status: "" };
    }
    if (record.base > 0) {
      return { icon: "play", title: "Start / resume", label: "Resume stopwatch", reset: true, lap: false, status: "Paused" };
    }
    return { icon: "play", title: "Start / resume", label: "Start stopwatch", reset: false, lap: false, status: "" };
  }

  // The laps as a spreadsheet pastes them: a header line, then one tab-separated line per lap,
  // the first lap first, in the times the list shows.
  function lapsText(laps) {
    var lines = ["Lap\tSplit\tTotal"];
    for (var i = laps.length - 1; i >= 0; i--) {
      var split = format(laps[i].split);
      var total = format(laps[i].total);
      lines.push(pad(laps.length - i) + "\t" + split[0] + split[1] + "\t" + total[0] + total[1]);
    }
    return lines.join("\n");
  }

  function sameLaps(a, b) {
    if (a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) {
      if (a[i].total !== b[i].total || a[i].split !== b[i].split) return false;
    }
    return true;
  }

  // Each change reaches the page twice, as "pocket:state" and as the answer: the second is
  // the same record and needs no drawing.
  function sameRecord(a, b) {
    return a.base === b.base && a.since === b.since && a.running === b.running && a.enabled === b.enabled &&
      a.mode === b.mode && a.theme === b.theme && sameLaps(a.laps, b.laps);
  }

  // The card's theme as the stopwatch knows it (anything but "paper" is the default look), or
  // null for a card without one.
  function themeOf(card) {
    var theme = card.getAttribute("data-theme");
    if (theme === null) return null;
    return theme === "paper" ? "paper" : "forest";
  }

  function sectionMarkup(detached) {
    return '<div class="pocket-head" tabindex="0" aria-label="Move stopwatch using drag or arrow keys">' +
        icon("grip") +
        "<strong>Stopwatch</strong>" +
        '<button type="button" class="pocket-tool pocket-mode">' + (detached ? "Dock" : "Detach") + " " + icon("detach") + "</button>" +
        '<button type="button" class="pocket-tool pocket-remove" aria-label="Remove stopwatch" title="Remove stopwatch">' + icon("close") + "</button>" +
      "</div>" +
      '<div class="pocket-main">' +
        '<div class="pocket-readout">' +
          '<div class="pocket-time" role="timer" aria-label="Elapsed time"><span class="pocket-whole">00:00</span><span class="pocket-cs">.00</span></div>' +
          '<div class="pocket-status">Ready</div>' +
        "</div>" +
        '<div class="pocket-controls">' +
          '<button type="button" class="pocket-reset" title="Reset" aria-label="Reset stopwatch" disabled>' + icon("reset") + "</button>" +
          '<button type="button" class="pocket-start" title="Start" aria-label="Start stopwatch">' + icon("play") + "</button>" +
          '<button type="button" class="pocket-lap" title="Record lap" aria-label="Record lap" disabled>' + icon("lap") + "</button>" +
        "</div>" +
      "</div>" +
      '<div class="pocket-laps"></div>' +
      '<a class="pocket-cta" href="' + SITE_ORIGIN + '" target="_blank" rel="noopener">' +
        "<span>" + esc(SITE_HOST) + "</span>" + icon("arrow") +
      "</a>";
  }

  function errorText(error) {
    if (typeof error === "string") return error;
    if (error && typeof error.message === "string" && error.message) return error.message;
    return String(error);
  }

  function start(win, doc) {
    var card = doc.getElementById("card");
    if (!card) return;
    var detached = doc.body.classList.contains("pocket-window");
    var shell = win.__desk_shell;
    var state = defaultState();
    var drawn = false; // whether `state` has been drawn: nothing shows before the first record
    var commandQueue = Promise.resolve();
    var timer = null;
    var errorLine = null;
    var startIcon = "play";

    function call(command, args) {
      return new Promise(function (resolve) {
        if (!shell || typeof shell.invoke !== "function") throw new Error("Native shell unavailable");
        resolve(shell.invoke(command, args || {}));
      });
    }

    // A short confirmation: the board's toast in the widget page, a toast of its own here.
    var noteLine = null;
    var noteTimer = 0;
    function note(text) {
      if (!detached && typeof win.toast === "function") {
        win.toast(text);
        return;
      }
      if (!noteLine) {
        noteLine = doc.createElement("div");
        noteLine.className = "toast";
        noteLine.setAttribute("role", "status");
        noteLine.setAttribute("aria-live", "polite");
        card.appendChild(noteLine);
      }
      noteLine.textContent = text;
      noteLine.classList.add("show");
      win.clearTimeout(noteTimer);
      noteTimer = win.setTimeout(function () { noteLine.classList.remove("show"); }, NOTE_MS);
    }

    function report(error) {
      if (!errorLine) {
        errorLine = doc.createElement("p");
        errorLine.className = "pocket-error";
        errorLine.setAttribute("role", "status");
      }
      // Kept the last child: the card may have gained children since the first error.
      if (errorLine.parentNode !== card || card.lastElementChild !== errorLine) card.appendChild(errorLine);
      errorLine.textContent = "Stopwatch: " + errorText(error);
    }

    // --- building ---------------------------------------------------------

    var section = doc.createElement("section");
    section.className = detached ? "pocket standalone" : "pocket";
    section.setAttribute("aria-label", "Zoruro Rev stopwatch");
    section.innerHTML = sectionMarkup(detached);

    var bar = null;
    var barText = null;
    var barButton = null;
    if (!detached) {
      bar = doc.createElement("div");
      bar.className = "mod-manager";
      bar.innerHTML = '<span>Stopwatch Mod</span><button type="button">Add stopwatch</button>';
      barText = bar.querySelector("span");
      barButton = bar.querySelector("button");
    }

    var head = section.querySelector(".pocket-head");
    var modeButton = section.querySelector(".pocket-mode");
    var removeButton = section.querySelector(".pocket-remove");
    var resetButton = section.querySelector(".pocket-reset");
    var startButton = section.querySelector(".pocket-start");
    var lapButton = section.querySelector(".pocket-lap");
    var main = section.querySelector(".pocket-main");
    var time = section.querySelector(".pocket-time");
    // The readout's text nodes are rewritten in place: a new node each tick would rebuild the
    // layout objects 25 times a second.
    var whole = section.querySelector(".pocket-whole").firstChild;
    var cs = section.querySelector(".pocket-cs").firstChild;
    var status = section.querySelector(".pocket-status");
    var lapsBox = section.querySelector(".pocket-laps");
    var cta = section.querySelector(".pocket-cta");
    var copyButton = doc.createElement("button");
    copyButton.type = "button";
    copyButton.className = "pocket-copy";
    copyButton.title = "Copy laps as text";
    copyButton.setAttribute("aria-label", "Copy laps");
    copyButton.innerHTML = icon("copy");
    var shellReadout = win.pocketReadout ? win.pocketReadout.create(win, doc, time,
      [section.querySelector(".pocket-whole"), section.querySelector(".pocket-cs")], section.querySelector(".pocket-controls"),
      { invoke: call, elapsed: elapsed, changed: followSight }) : null;
    var lapList = pocketLaps.create(doc, lapsBox, function (ms) {
      var parts = format(ms);
      return parts[0] + parts[1];
    }, copyButton);

    if (detached) {
      card.appendChild(section);
    } else {
      var foot = doc.getElementById("foot");
      if (foot && foot.parentNode === card) {
        card.insertBefore(bar, foot);
        card.insertBefore(section, foot);
      } else {
        card.appendChild(bar);
        card.appendChild(section);
      }
    }

    // --- drawing ----------------------------------------------------------

    function tick() {
      var parts = format(elapsed(state, Date.now()));
      if (whole.data !== parts[0]) whole.data = parts[0];
      if (cs.data !== parts[1]) cs.data = parts[1];
      time.classList.toggle("long", parts[0].length > 5);
    }

    function inSight() {
      var locked = win.screenLock && win.screenLock.locked;
      return doc.visibilityState !== "hidden" && !locked && !section.hidden;
    }

    function shouldRun() {
      return inSight() && state.running;
    }

    // The page ticks slowly while the shell draws the digits.
    var timerMs = 0;
    function syncTimer() {
      var ms = !shouldRun() ? 0 : shellReadout && shellReadout.drawnByShell() ? QUIET_TICK_MS : TICK_MS;
      if (ms === timerMs) return;
      if (timer !== null) win.clearInterval(timer);
      timer = ms ? win.setInterval(tick, ms) : null;
      timerMs = ms;
    }

    function render() {
      if (detached) card.setAttribute("data-theme", state.theme);

      section.hidden = !state.enabled || (!detached && state.mode === "detached");
      if (bar) {
        bar.hidden = state.enabled && state.mode === "docked";
        barText.textContent = state.enabled ? "Stopwatch is detached" : "Stopwatch Mod";
        barButton.textContent = state.enabled ? "Dock here" : "Add stopwatch";
      }

      var view = controlsFor(state);
      if (startIcon !== view.icon) {
        startButton.innerHTML = icon(view.icon);
        startIcon = view.icon;
      }
      startButton.title = view.title;
      startButton.setAttribute("aria-label", view.label);
      resetButton.disabled = !view.reset;
      lapButton.disabled = !view.lap;
      status.textContent = view.status;
      status.hidden = !view.status;
      main.classList.toggle("has-status", !!view.status);

      lapList.show(state.laps);

      tick();
      syncTimer();
      if (shellReadout) shellReadout.follow(state, inSight());
    }

    function accept(record) {
      var next = normalize(record);
      if (!next || (drawn && sameRecord(state, next))) return;
      state = next;
      drawn = true;
      render();
    }

    // --- requests ---------------------------------------------------------

    // Each request waits for the previous answer, so fast clicks reach the shell in order;
    // the chain itself never rejects, so one failure cannot block later requests.
    function send(action, extra) {
      var value = extra && extra.mode != null ? extra.mode : extra && extra.theme != null ? extra.theme : null;
      var name = action === "ready" ? "get" : action;
      commandQueue = commandQueue
        .then(function () { return call("pocket_action", { action: name, value: value }); })
        .then(accept)
        .catch(report);
      return commandQueue;
    }

    function fit() {
      var box = card.getBoundingClientRect();
      return call("fit", { width: box.width, height: box.height });
    }

    // The widget page sizes its own window.
    function size() {
      if (!detached) return;
      fit().catch(report);
    }

    // Copied from the record, not from the list on screen.
    function copyLaps() {
      var laps = state.laps;
      if (!laps.length) return;
      call("copy_text", { text: lapsText(laps) }).then(function () {
        note("Copied " + laps.length + (laps.length === 1 ? " lap" : " laps"));
      }).catch(report);
    }

    lapsBox.addEventListener("click", function (event) {
      if (event.target.closest && event.target.closest(".pocket-copy")) copyLaps();
    });
    startButton.addEventListener("click", function () { send("toggle"); });
    resetButton.addEventListener("click", function () { send("reset"); });
    lapButton.addEventListener("click", function () { send("lap"); });
    modeButton.addEventListener("click", function () { send("mode", { mode: detached ? "docked" : "detached" }); });
    removeButton.addEventListener("click", function () { send("remove"); });
    if (barButton) barButton.addEventListener("click", function () { send("add"); });

    // Catch up at once instead of showing the time from before the page was hidden, or from
    // before the shell drew the digits.
    function followSight() {
      if (shouldRun()) tick();
      syncTimer();
    }
    function followSightAndShell() {
      followSight();
      if (shellReadout) shellReadout.follow(state, inSight());
    }
    doc.addEventListener("visibilitychange", followSightAndShell);
    if (win.screenLock) win.screenLock.follow(followSightAndShell);

    if (detached && typeof win.ResizeObserver === "function") {
      new win.ResizeObserver(size).observe(card);
    }

    if (detached) {
      head.addEventListener("pointerdown", function (event) {
        if (event.button !== 0) return;
        if (event.target.closest && event.target.closest("button")) return;
        call("drag").catch(report);
      });
    }

    if (!detached) {
      new win.MutationObserver(function () {
        var theme = themeOf(card);
        if (theme && theme !== state.theme) send("theme", { theme: theme });
      }).observe(card, { attributes: true, attributeFilter: ["data-theme"] });
    }

    cta.addEventListener("click", function (event) {
      event.preventDefault();
      call("open_site", { path: SITE_PATH }).catch(report);
    });

    if (detached) {
      head.setAttribute("aria-label", "Drag to move stopwatch");
    } else {
      head.removeAttribute("tabindex");
      head.removeAttribute("aria-label");
    }

    // Nothing of the stopwatch shows before the shell's first record.
    section.hidden = true;
    if (bar) bar.hidden = true;

    // --- start-up ---------------------------------------------------------

    new Promise(function (resolve) {
      if (!shell || typeof shell.listen !== "function") throw new Error("Native shell unavailable");
      resolve(shell.listen("pocket:state", accept));
    })
      .then(function () { return send("ready"); })
      .then(function () {
        if (detached) return fit().then(function () { return call("ready"); });
        var theme = themeOf(card);
        if (theme) send("theme", { theme: theme });
      })
      .catch(report);
  }

  return {
    format: format,
    pad: pad,
    elapsed: elapsed,
    normalize: normalize,
    lapsText: lapsText,
    start: start,
  };
})();

if (typeof document !== "undefined" && typeof window !== "undefined") pocketPanel.start(window, document);

if (typeof module !== "undefined") {
  module.exports = { format: pocketPanel.format, pad: pocketPanel.pad, elapsed: pocketPanel.elapsed, normalize: pocketPanel.normalize,
    lapsText: pocketPanel.lapsText };
}
