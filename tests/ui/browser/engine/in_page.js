// Code that runs inside the page under test. Each function is sent as source text, so none may
// use anything from this file's scope.
"use strict";

// The stand-in shell behind the program's bridge. The test host hands it every command the page
// sends through `window.__desk_shell` and takes its answers, and its events, from console
// messages that start with `prefix`. Recording and canned answers stay in the page, as
// `window.__fakeShell` (calls, responses, failures, emit).
function installStandIn({ responses, failures, prefix, settleCommand, deliveredEvent }) {
  const post = console.debug.bind(console);
  const send = (message) => post(prefix + JSON.stringify(message));
  const calls = [];
  let received = 0;
  let nextMark = 1;
  const marks = new Map();
  let marking = null;

  // Resolves once the page has handled every event sent before it.
  function delivered() {
    if (!marking) {
      marking = window.__desk_shell.listen(deliveredEvent, (mark) => {
        const done = marks.get(mark);
        marks.delete(mark);
        if (done) done();
      });
    }
    return marking.then(() => new Promise((resolve) => {
      const mark = nextMark++;
      marks.set(mark, resolve);
      send({ event: deliveredEvent, payload: JSON.stringify(mark) });
    }));
  }

  window.__fakeShell = {
    calls,
    responses,
    failures,
    emit(name, payload) {
      send({ event: name, payload: JSON.stringify(payload) });
      return delivered();
    },
    // Resolves once every command sent so far, and every command sent while answering those,
    // has been answered and the answers have reached the page. Held answers are not waited for.
    async settle() {
      for (let round = 0; round < 10; round++) {
        const before = received;
        await window.__desk_shell.invoke(settleCommand);
        if (received === before) return;
      }
    },
  };

  window.__deskStandIn = {
    call([tag, command, argsJson]) {
      const reply = (ok, payload) => send({ reply: tag, ok, payload });
      if (command === settleCommand) {
        Promise.resolve().then(() => reply(true, "null"));
        return true;
      }
      received++;
      const args = JSON.parse(argsJson);
      calls.push({ command, args: JSON.parse(argsJson) });
      const shell = window.__fakeShell;
      let answer;
      try {
        if (Object.prototype.hasOwnProperty.call(shell.failures, command)) {
          answer = Promise.reject(new Error(shell.failures[command]));
        } else {
          const canned = shell.responses[command];
          answer = Promise.resolve(typeof canned === "function" ? canned(args) : canned === undefined ? null : canned);
        }
      } catch (error) {
        answer = Promise.reject(error);
      }
      answer.then(
        (value) => reply(true, JSON.stringify(value === undefined ? null : value)),
        (error) => reply(false, String(error && error.message !== undefined ? error.message : error)),
      );
      return true;
    },
  };
}

// A fake clock like the one the page tests were written against: it starts at `now` and flows
// with real time until paused; while paused, only runFor and pauseAt move it. Built on
// @sinonjs/fake-timers (passed in as `FakeTimers`).
function installClock(FakeTimers, { now }) {
  const realSetInterval = window.setInterval.bind(window);
  const realNow = performance.now.bind(performance);
  const clock = FakeTimers.withGlobal(window).install({
    now,
    toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date", "requestAnimationFrame",
      "cancelAnimationFrame", "requestIdleCallback", "cancelIdleCallback", "performance"],
    loopLimit: 1000000,
  });
  let flowing = true;
  let last = realNow();
  realSetInterval(() => {
    const at = realNow();
    if (flowing) clock.tick(Math.max(0, Math.round(at - last)));
    last = at;
  }, 16);
  window.__clock = {
    // A time already past only pauses: on a loaded machine the boot may outlast a test's margin.
    pauseAt(time) {
      flowing = false;
      if (time > clock.now) clock.jump(time - clock.now);
    },
    runFor: (ms) => clock.tickAsync(ms).then(() => null),
    timers: () => clock.countTimers(),
    setSystemTime(time) {
      clock.setSystemTime(time);
    },
  };
}

// Finding elements the way the tests name them: CSS, "nth=N" steps joined by " >> ", and roles
// with accessible names. Also visibility, as the tests mean it.
function pageTools() {
  const IMPLICIT = {
    main: "main", h1: "heading", h2: "heading", h3: "heading", h4: "heading", h5: "heading", h6: "heading",
    button: "button", textarea: "textbox", ul: "list", ol: "list", li: "listitem", nav: "navigation",
    select: "combobox", dialog: "dialog", footer: "contentinfo", header: "banner",
  };
  function roleOf(el) {
    const explicit = el.getAttribute("role");
    if (explicit) return explicit.trim().split(/\s+/)[0];
    const tag = el.localName;
    if (tag === "a") return el.hasAttribute("href") ? "link" : null;
    if (tag === "input") {
      const type = (el.getAttribute("type") || "text").toLowerCase();
      if (["button", "submit", "reset", "image"].includes(type)) return "button";
      if (type === "checkbox") return "checkbox";
      if (type === "radio") return "radio";
      if (type === "range") return "slider";
      if (["text", "search", "email", "tel", "url", ""].includes(type)) return type === "search" ? "searchbox" : "textbox";
      return null;
    }
    return IMPLICIT[tag] || null;
  }
  const squash = (text) => (text || "").replace(/\s+/g, " ").trim();
  function nameOf(el) {
    const by = el.getAttribute("aria-labelledby");
    if (by) return squash(by.split(/\s+/).map((id) => document.getElementById(id)).filter(Boolean).map((e) => e.textContent).join(" "));
    const label = el.getAttribute("aria-label");
    if (label && label.trim()) return squash(label);
    if (el.labels && el.labels.length) return squash([...el.labels].map((l) => l.textContent).join(" "));
    if (["button", "heading", "link", "listitem"].includes(roleOf(el))) {
      const text = squash(el.textContent);
      if (text) return text;
    }
    return squash(el.getAttribute("title") || el.getAttribute("placeholder") || "");
  }
  function hidden(el) {
    for (let e = el; e && e.nodeType === 1; e = e.parentElement) {
      if (e.hidden || e.getAttribute("aria-hidden") === "true") return true;
      const style = getComputedStyle(e);
      if (style.display === "none") return true;
    }
    return getComputedStyle(el).visibility === "hidden";
  }
  function visible(el) {
    if (!el || !el.isConnected) return false;
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== "hidden";
  }
  function nameMatches(actual, wanted, exact) {
    if (wanted === undefined) return true;
    if (wanted instanceof RegExp) return wanted.test(actual);
    return exact ? actual === wanted : actual.toLowerCase().includes(String(wanted).toLowerCase());
  }
  function step(scope, s) {
    if (s.nth !== undefined) {
      const one = s.nth < 0 ? scope[scope.length + s.nth] : scope[s.nth];
      return one ? [one] : [];
    }
    const found = new Set();
    for (const root of scope) {
      const candidates = s.role ? root.querySelectorAll("*") : root.querySelectorAll(s.css);
      for (const el of candidates) {
        if (s.role) {
          if (roleOf(el) !== s.role) continue;
          if (!s.includeHidden && hidden(el)) continue;
          if (!nameMatches(nameOf(el), s.name, s.exact)) continue;
        }
        found.add(el);
      }
    }
    return [...found].sort((a, b) => (a === b ? 0 : a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
  }
  // Chromium 102 reports an element's client rect and quads divided by its CSS zoom (the
  // product of its own and its ancestors'); newer engines report the drawn box.
  let rectsIncludeZoom = null;
  function box(el) {
    if (rectsIncludeZoom === null) {
      const probe = document.createElement("div");
      probe.style.cssText = "position:absolute;visibility:hidden;width:10px;height:10px;zoom:2";
      document.documentElement.appendChild(probe);
      rectsIncludeZoom = probe.getBoundingClientRect().width > 15;
      probe.remove();
    }
    let zoom = 1;
    if (!rectsIncludeZoom) for (let e = el; e; e = e.parentElement) zoom *= Number(getComputedStyle(e).zoom) || 1;
    const r = el.getBoundingClientRect();
    return { x: r.x * zoom, y: r.y * zoom, width: r.width * zoom, height: r.height * zoom };
  }
  return {
    all: (steps) => steps.reduce(step, [document]),
    first: (steps) => steps.reduce(step, [document])[0] || null,
    visible,
    box,
  };
}

module.exports = { installStandIn, installClock, pageTools };
