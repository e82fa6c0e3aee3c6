/* Planning on the card: looking ahead with the wheel and Alt+arrows, the header's look-ahead
   line with "Now", the planning lines in an expanded row's details, and Ctrl+C for the board as
   text. Classic page script loaded after app.js and plan.js; it reaches the board only through
   its refresh hooks, `update`, `toast` and `desk`. Looking ahead is never saved. */
(function () {
  "use strict";

  const RETURN_AFTER_MS = 120000; // back to now after this long without a step
  const WHEEL_NOTCH = 50; // a mouse notch is 53 to 120 pixels; touch pads send a little at a time
  const NO_LOOK = ".panel, .pocket, .mod-manager, .toast";
  const TEXT_FIELD = "input, textarea, select";
  // Shown in the details until the first look ahead: the header's tooltip alone went unfound.
  const LOOK_AHEAD_HINT = planLine("Look ahead: ", "scroll over the clocks, or Alt+\u2192");

  const card = $("card");
  const list = $("list");
  const live = $("today-state");
  if (!card || !list || !live) return;

  let shift = 0; // minutes, whole quarters
  let returnTimer = 0;
  let wheelRest = 0;
  let notchPx = Infinity;
  let lastEntries = [];
  let lastShown = 0;
  const planKeys = new WeakMap(); // row -> what its planning lines were computed for

  /* ---- The look-ahead line ---- */

  const ahead = document.createElement("div");
  ahead.className = "ahead";
  ahead.hidden = true;
  ahead.innerHTML =
    '<span class="ahead-shift" aria-hidden="true"></span>' +
    '<span class="ahead-speech" aria-live="polite"></span>' +
    '<button type="button" class="ahead-now" title="Back to now (Esc)">Now</button>';
  live.after(ahead);
  live.parentElement.title =
    "Scroll over the clocks, or press Alt+\u2192 and Alt+\u2190 (hours: Alt+Page Down and Alt+Page Up), to look ahead";
  const aheadShift = ahead.querySelector(".ahead-shift");
  const aheadSpeech = ahead.querySelector(".ahead-speech");

  function drawAhead() {
    card.classList.toggle("looking-ahead", !!shift);
    ahead.hidden = !shift;
    live.hidden = !!shift;
    aheadShift.textContent = shift ? shiftText(shift) : "";
    aheadSpeech.textContent = shift ? "Showing " + shiftSpeech(shift) : "";
  }

  function setShift(next) {
    const value = clampShift(next);
    clearTimeout(returnTimer);
    if (value && S && !S.lookAheadUsed) {
      S.lookAheadUsed = true; // the details stop showing how to look ahead
      save();
    }
    if (value) returnTimer = setTimeout(() => setShift(0), RETURN_AFTER_MS);
    if (value === shift) return;
    shift = value;
    drawAhead();
    update();
  }

  boardHooks.instant = () => shiftedInstant(Date.now(), shift);
  boardHooks.lookAt = (instant) => setShift(shiftTo(Date.now(), instant));

  // `steps` whole steps, negative back in time.
  function step(steps, hour) {
    if (!S || !S.cities.length) return;
    setShift(shift + steps * (hour ? PLAN_HOUR_MIN : PLAN_STEP_MIN));
  }

  function isTextField(target) {
    return target instanceof Element && !!target.closest(TEXT_FIELD);
  }

  card.addEventListener(
    "wheel",
    (e) => {
      if (e.ctrlKey || !(e.target instanceof Element) || e.target.closest(NO_LOOK)) return;
      // With Shift held the engine turns a vertical wheel into a horizontal one.
      const delta = e.deltaY || (e.shiftKey ? e.deltaX : 0);
      if (!delta) return;
      e.preventDefault();
      wheelRest = Math.sign(delta) === Math.sign(wheelRest) ? wheelRest + delta : delta;
      if (e.deltaMode !== 0) {
        step(Math.sign(delta), e.shiftKey);
        wheelRest = 0;
        return;
      }
      if (Math.abs(wheelRest) < WHEEL_NOTCH) return;
      // A fast wheel arrives as fewer events carrying several notches each: one step a notch,
      // the notch being the smallest whole one this wheel has sent.
      if (Math.abs(delta) >= WHEEL_NOTCH) notchPx = Math.min(notchPx, Math.abs(delta));
      step(Math.sign(wheelRest) * Math.max(1, Math.round(Math.abs(wheelRest) / notchPx)), e.shiftKey);
      wheelRest = 0;
    },
    { passive: false },
  );

  ahead.querySelector(".ahead-now").addEventListener("click", () => setShift(0));
  $("btn-hide").addEventListener("click", () => setShift(0));
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") setShift(0);
  });

  /* ---- Keys ---- */

  // Captured before the board's own keys: while looking ahead, Escape comes back to now and
  // closes nothing else. Fields keep their own Escape.
  window.addEventListener(
    "keydown",
    (e) => {
      if (e.key === "Escape" && shift && !isTextField(e.target)) {
        e.preventDefault();
        e.stopPropagation();
        setShift(0);
      }
    },
    true,
  );

  document.addEventListener("keydown", (e) => {
    if (isTextField(e.target)) return;
    const mod = e.ctrlKey || e.metaKey;
    if (e.altKey && !mod && (e.key === "ArrowRight" || e.key === "ArrowLeft")) {
      e.preventDefault(); // Alt+Left would otherwise go back in the page's history
      step(e.key === "ArrowRight" ? 1 : -1, e.shiftKey);
    } else if (e.altKey && !mod && (e.key === "PageDown" || e.key === "PageUp")) {
      // Hours without Shift: some desktops take Shift+Alt+arrows for moving windows between
      // workspaces.
      e.preventDefault();
      step(e.key === "PageDown" ? 1 : -1, true);
    } else if (mod && !e.altKey && !e.shiftKey && (e.key === "c" || e.key === "C")) {
      const selection = window.getSelection();
      if (selection && !selection.isCollapsed && String(selection)) return;
      e.preventDefault();
      copyBoard();
    }
  });

  /* ---- Copy as text ---- */

  function copyBoard() {
    if (!S || !S.cities.length) return;
    const entries = snapshot(boardHooks.instant());
    desk.copyText(boardText(entries)).then(
      () => toast("Copied " + countText(entries.length, "city", "cities")),
      () => toast("Could not copy to the clipboard"),
    );
  }

  /* ---- Planning lines in the details ---- */

  function drawPlans() {
    const h = home();
    if (!h) return;
    const quarter = Math.floor(lastShown / 900000);
    list.querySelectorAll(".row").forEach((row, i) => {
      const e = lastEntries[i];
      if (!e || !row.classList.contains("expanded")) return;
      let box = row.querySelector(".plan");
      if (!box) {
        box = document.createElement("div");
        box.className = "plan";
        row.querySelector(".info").appendChild(box);
      }
      const ahead = shift !== 0;
      const key = JSON.stringify([e.c, h, quarter, ahead, S.hour12, S.workStart, S.workEnd, S.publicHolidays, S.lookAheadUsed, e.st]);
      if (planKeys.get(row) === key && box.isConnected) return;
      planKeys.set(row, key);
      const lines = [holidayLine(e), ownHoursLine(e.c), goodTimeLine(h, e.c, lastShown, ahead)]
        .concat(clockChangeLines(h, e.c, lastShown), S.lookAheadUsed ? [] : [LOOK_AHEAD_HINT])
        .filter(Boolean);
      box.replaceChildren(...lines.map(lineElement));
    });
  }

  function lineElement(line) {
    const el = document.createElement("div");
    el.className = "plan-line";
    const lead = document.createElement("span");
    lead.textContent = line.lead;
    const value = document.createElement("span");
    value.className = "plan-value";
    value.textContent = line.value;
    el.append(lead, value);
    return el;
  }

  boardHooks.after.push((entries, shown) => {
    lastEntries = entries;
    lastShown = shown;
    drawPlans();
  });

  // Rows open from several places (the name, the rename tool, a double-click): watch the class.
  new MutationObserver(drawPlans).observe(list, { attributes: true, attributeFilter: ["class"], subtree: true });

  // A fast shell can finish the boot before this script runs: refresh once through the hooks.
  if (S) update();
})();
