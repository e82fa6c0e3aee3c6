// The part of Playwright's page API that the page tests use, over the DevTools protocol, for the
// page of the Qt WebEngine test host. Every action (click, key, type, fill, select, mouse button,
// evaluate) returns only after the bridge traffic it caused has been answered and the answers
// have reached the page: the stand-in shell answers asynchronously through the real bridge.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { pageTools } = require("./in_page.js");
const { MODIFIERS, describe: describeKey, chord } = require("./keys.js");

const TIMEOUT = 15000;
const TOOLS = `(window.__pwTools || (window.__pwTools = (${pageTools})()))`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// "a >> nth=1 >> b" → steps for the in-page finder.
function parseSelector(selector) {
  return selector.split(/\s+>>\s+/).map((part) => {
    const nth = /^nth=(-?\d+)$/.exec(part);
    if (nth) return { nth: Number(nth[1]) };
    return { css: part.startsWith("css=") ? part.slice(4) : part };
  });
}

const argText = (arg) => (arg === undefined ? "undefined" : JSON.stringify(arg));

async function poll(what, probe, timeout = TIMEOUT, step = 20) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`Timed out after ${timeout} ms waiting for ${what}`);
    await sleep(step);
  }
}

class Locator {
  constructor(page, steps, label) {
    this.page = page;
    this.steps = steps;
    this.label = label;
  }

  locator(selector) { return new Locator(this.page, [...this.steps, ...parseSelector(selector)], `${this.label} >> ${selector}`); }
  first() { return this.nth(0); }
  nth(index) { return new Locator(this.page, [...this.steps, { nth: index }], `${this.label} >> nth=${index}`); }
  count() { return this.page._onAll(this.steps, "(els) => els.length"); }
  click(options) { return this.page._click(this.steps, this.label, options); }
  boundingBox() { return this.page._box(this.steps, this.label); }
  getAttribute(name) { return this.page._onFirst(this.steps, this.label, "(el, n) => el.getAttribute(n)", name); }
  textContent() { return this.page._onFirst(this.steps, this.label, "(el) => el.textContent"); }
  innerHTML() { return this.page._onFirst(this.steps, this.label, "(el) => el.innerHTML"); }
  innerText() { return this.page._onFirst(this.steps, this.label, "(el) => el.innerText"); }
  isVisible() { return this.page._isVisible(this.steps); }
  evaluate(fn, arg) { return this.page._onFirst(this.steps, this.label, String(fn), arg, { settle: true }); }
  evaluateAll(fn, arg) { return this.page._onAll(this.steps, String(fn), arg, { settle: true }); }
  screenshot(options) { return this.page._screenshot(this.steps, this.label, options); }
}

class Keyboard {
  constructor(page) {
    this.page = page;
    this.held = new Set();
  }

  get modifiers() {
    let bits = 0;
    for (const m of this.held) bits |= MODIFIERS[m];
    return bits;
  }

  async _key(type, key) {
    const typing = type === "keyDown" && key.text && !(this.modifiers & (MODIFIERS.Control | MODIFIERS.Meta | MODIFIERS.Alt));
    await this.page.cdp.Input.dispatchKeyEvent({
      type: type === "keyDown" && !typing ? "rawKeyDown" : type,
      modifiers: this.modifiers,
      key: key.key,
      code: key.code,
      windowsVirtualKeyCode: key.keyCode,
      nativeVirtualKeyCode: key.keyCode,
      text: typing ? key.text : undefined,
      unmodifiedText: typing ? key.text : undefined,
    });
  }

  async down(name) {
    const key = describeKey(name);
    await this._key("keyDown", key);
    if (name in MODIFIERS) this.held.add(name);
  }

  async up(name) {
    if (name in MODIFIERS) this.held.delete(name);
    await this._key("keyUp", describeKey(name));
  }

  async press(text) {
    const { modifiers, key } = chord(text);
    for (const m of modifiers) await this.down(m);
    await this._key("keyDown", key);
    await this._key("keyUp", key);
    for (const m of modifiers.reverse()) await this.up(m);
    await this.page._settle();
  }

  async type(text) {
    for (const ch of text) {
      const key = describeKey(ch);
      await this._key("keyDown", key);
      await this._key("keyUp", key);
    }
    await this.page._settle();
  }
}

const BUTTONS = { left: 1, right: 2, middle: 4 };

class Mouse {
  constructor(page) {
    this.page = page;
    this.x = 0;
    this.y = 0;
    this.buttons = 0;
    this.pressed = "none";
  }

  _send(type, extra = {}) {
    return this.page.cdp.Input.dispatchMouseEvent({
      type, x: this.x, y: this.y, buttons: this.buttons, button: this.pressed,
      modifiers: this.page.keyboard.modifiers, ...extra,
    });
  }

  async move(x, y, { steps = 1 } = {}) {
    const fromX = this.x;
    const fromY = this.y;
    for (let i = 1; i <= steps; i++) {
      this.x = fromX + ((x - fromX) * i) / steps;
      this.y = fromY + ((y - fromY) * i) / steps;
      await this._send("mouseMoved");
    }
  }

  async down({ button = "left", clickCount = 1 } = {}) {
    this.buttons |= BUTTONS[button];
    this.pressed = button;
    await this._send("mousePressed", { button, clickCount });
    await this.page._settle();
  }

  async up({ button = "left", clickCount = 1 } = {}) {
    this.buttons &= ~BUTTONS[button];
    await this._send("mouseReleased", { button, clickCount });
    this.pressed = "none";
    await this.page._settle();
  }
}

class HostPage {
  constructor(cdp, origin) {
    this.cdp = cdp;
    this.origin = origin;
    this.keyboard = new Keyboard(this);
    this.mouse = new Mouse(this);
    this.listeners = { pageerror: [] };
    this.currentUrl = "";
    this.media = { colorScheme: "light", reducedMotion: "no-preference" };
    this.clock = {
      pauseAt: (time) => this.evaluate((t) => window.__clock.pauseAt(new Date(t).getTime()), time),
      runFor: (ms) => this.evaluate((m) => window.__clock.runFor(m), ms),
      setSystemTime: (time) => this.evaluate((t) => window.__clock.setSystemTime(new Date(t).getTime()), time),
      // Timers waiting to fire; only this engine's clock can tell.
      timers: () => this.evaluate(() => window.__clock.timers()),
    };
    cdp.Runtime.exceptionThrown(({ exceptionDetails: d }) => {
      const error = new Error(d.exception && d.exception.description ? d.exception.description.split("\n")[0] : d.text);
      for (const fn of this.listeners.pageerror) fn(error);
    });
    cdp.Page.frameNavigated(({ frame }) => {
      if (!frame.parentId) this.currentUrl = frame.url;
    });
    cdp.Page.navigatedWithinDocument(({ url }) => {
      this.currentUrl = url;
    });
  }

  on(event, fn) { (this.listeners[event] = this.listeners[event] || []).push(fn); }
  off(event, fn) { this.listeners[event] = (this.listeners[event] || []).filter((x) => x !== fn); }
  url() { return this.currentUrl; }
  title() { return this.evaluate(() => document.title); }

  // Scripts run in every new document before its own, until the test ends.
  async addInitScript(fn, arg) {
    const source = typeof fn === "function" ? `(${fn})(${argText(arg)});` : String(fn);
    const { identifier } = await this.cdp.Page.addScriptToEvaluateOnNewDocument({ source });
    this.initScripts.push(identifier);
  }

  async _load(navigate) {
    const loaded = new Promise((resolve) => {
      const off = this.cdp.Page.loadEventFired(() => {
        off();
        resolve();
      });
    });
    const result = await navigate();
    if (result && result.errorText) throw new Error(`Navigation failed: ${result.errorText}`);
    await loaded;
  }

  goto(url) {
    const absolute = new URL(url, this.origin + "/").href;
    return this._load(() => this.cdp.Page.navigate({ url: absolute }));
  }

  // A reply still on its way would reach the reloaded document's web channel, which knows no
  // call of its number and throws: the first document's traffic, its fonts' too, is answered first.
  async reload() {
    await this._evaluate("document.fonts.ready.then(() => true)");
    await this._settle();
    return this._load(() => this.cdp.Page.reload({}));
  }

  // The host serves test documents from its fixture folder (the engine's request interception
  // does not reach the program's scheme), so the handler answers once, now, for every later load.
  async route(url, handler) {
    const file = new URL(url).pathname.slice(1);
    if (!/^[\w-]+\.html$/.test(file)) throw new Error(`Only a test document can be routed: ${url}`);
    await handler({
      fulfill: ({ body = "" }) => {
        fs.writeFileSync(path.join(this.fixtures, file), body);
        this.routed.push(file);
      },
    });
  }

  async emulateMedia({ colorScheme, reducedMotion } = {}) {
    if (colorScheme) this.media.colorScheme = colorScheme;
    if (reducedMotion) this.media.reducedMotion = reducedMotion;
    await this.cdp.Emulation.setEmulatedMedia({
      media: "",
      features: [
        { name: "prefers-color-scheme", value: this.media.colorScheme },
        { name: "prefers-reduced-motion", value: this.media.reducedMotion },
      ],
    });
  }

  async _evaluate(expression, { settle = false } = {}) {
    const { result, exceptionDetails } = await this.cdp.Runtime.evaluate({
      expression, awaitPromise: true, returnByValue: true, userGesture: true,
    });
    if (exceptionDetails) {
      const text = exceptionDetails.exception ? exceptionDetails.exception.description || exceptionDetails.exception.value : exceptionDetails.text;
      throw new Error(`evaluate: ${text}`);
    }
    if (settle) await this._settle();
    return result.value;
  }

  evaluate(fn, arg) {
    const expression = typeof fn === "function" ? `(${fn})(${argText(arg)})` : String(fn);
    return this._evaluate(expression, { settle: true });
  }

  // Waits for the bridge: see the file's head.
  async _settle() {
    const done = this.cdp.Runtime.evaluate({
      expression: "window.__fakeShell && window.__desk_shell ? window.__fakeShell.settle().then(() => true) : false",
      awaitPromise: true, returnByValue: true,
    }).catch(() => false);
    // A page that navigates away never answers; nothing is owed then.
    await Promise.race([done, sleep(5000)]);
  }

  _onAll(steps, fn, arg, options) {
    return this._evaluate(`(${fn})(${TOOLS}.all(${JSON.stringify(steps)}), ${argText(arg)})`, options);
  }

  async _onFirst(steps, label, fn, arg, options) {
    await this._waitFor(steps, label, "attached");
    return this._evaluate(`(() => { const el = ${TOOLS}.first(${JSON.stringify(steps)});
      if (!el) throw new Error(${JSON.stringify("no element for " + label)});
      return (${fn})(el, ${argText(arg)}); })()`, options);
  }

  _isVisible(steps) {
    return this._evaluate(`${TOOLS}.visible(${TOOLS}.first(${JSON.stringify(steps)}))`);
  }

  async _waitFor(steps, label, state) {
    const probe = state === "visible"
      ? `${TOOLS}.visible(${TOOLS}.first(${JSON.stringify(steps)}))`
      : `${TOOLS}.first(${JSON.stringify(steps)}) !== null`;
    await poll(`${label} to be ${state}`, () => this._evaluate(probe));
  }

  // The element's box as drawn, in the viewport's CSS pixels (see box() in in_page.js).
  async _box(steps, label, { scroll = false } = {}) {
    await this._waitFor(steps, label, "attached");
    return this._evaluate(`(() => {
      const el = ${TOOLS}.first(${JSON.stringify(steps)});
      if (${scroll}) el.scrollIntoViewIfNeeded(true);
      const box = ${TOOLS}.box(el);
      return box.width || box.height ? box : null;
    })()`);
  }

  async _click(steps, label, { clickCount = 1, button = "left" } = {}) {
    await this._waitFor(steps, label, "visible");
    const box = await this._box(steps, label, { scroll: true });
    if (!box) throw new Error(`${label} has no box to click`);
    await this.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    for (let n = 1; n <= clickCount; n++) {
      await this.mouse.down({ button, clickCount: n });
      await this.mouse.up({ button, clickCount: n });
    }
  }

  async _screenshot(steps, label, { path: file } = {}) {
    const box = await this._box(steps, label, { scroll: true });
    const { data } = await this.cdp.Page.captureScreenshot({ format: "png", clip: { ...box, scale: 1 } });
    if (file) fs.writeFileSync(file, Buffer.from(data, "base64"));
    return Buffer.from(data, "base64");
  }

  locator(selector) { return new Locator(this, parseSelector(selector), selector); }

  getByRole(role, { name, exact = false, includeHidden = false } = {}) {
    return new Locator(this, [{ role, name, exact, includeHidden }], `role=${role}[name=${name}]`);
  }

  async $(selector) {
    const steps = parseSelector(selector);
    return (await this._onAll(steps, "(els) => els.length")) ? new Locator(this, [...steps, { nth: 0 }], selector) : null;
  }

  $eval(selector, fn, arg) {
    return this._evaluate(`(() => { const el = ${TOOLS}.first(${JSON.stringify(parseSelector(selector))});
      if (!el) throw new Error(${JSON.stringify("no element for " + selector)});
      return (${fn})(el, ${argText(arg)}); })()`, { settle: true });
  }

  $$eval(selector, fn, arg) { return this._onAll(parseSelector(selector), String(fn), arg, { settle: true }); }

  click(selector, options) { return this.locator(selector).click(options); }
  dblclick(selector) { return this.locator(selector).click({ clickCount: 2 }); }
  textContent(selector) { return this.locator(selector).textContent(); }
  innerText(selector) { return this.locator(selector).innerText(); }
  getAttribute(selector, name) { return this.locator(selector).getAttribute(name); }
  isVisible(selector) { return this.locator(selector).isVisible(); }
  inputValue(selector) { return this._onFirst(parseSelector(selector), selector, "(el) => el.value"); }

  async focus(selector) {
    await this._onFirst(parseSelector(selector), selector, "(el) => { el.focus(); }");
  }

  async fill(selector, value) {
    await this._waitFor(parseSelector(selector), selector, "visible");
    await this._onFirst(parseSelector(selector), selector, "(el) => { el.focus(); el.select(); }");
    if (value) await this.cdp.Input.insertText({ text: value });
    else await this.keyboard.press("Delete");
    await this._settle();
  }

  async selectOption(selector, value) {
    await this._onFirst(parseSelector(selector), selector, `(el, v) => {
      const option = [...el.options].find((o) => o.value === v || o.label === v);
      if (!option) throw new Error("no option " + v);
      el.value = option.value;
      el.dispatchEvent(new Event("input", { bubbles: true }));
      el.dispatchEvent(new Event("change", { bubbles: true }));
    }`, String(value), { settle: true });
    return [String(value)];
  }

  async waitForSelector(selector, { state = "visible", timeout = TIMEOUT } = {}) {
    const steps = parseSelector(selector);
    const probe = state === "visible" ? `${TOOLS}.visible(${TOOLS}.first(${JSON.stringify(steps)}))`
      : state === "hidden" ? `!${TOOLS}.visible(${TOOLS}.first(${JSON.stringify(steps)}))`
        : `${TOOLS}.first(${JSON.stringify(steps)}) !== null`;
    await poll(`${selector} to be ${state}`, () => this._evaluate(probe), timeout);
    return state === "hidden" ? null : this.locator(selector).first();
  }

  // Polls from outside the page: the page's own timers may be fake and stopped.
  async waitForFunction(fn, arg, { polling = 20, timeout = TIMEOUT } = {}) {
    const expression = typeof fn === "function" ? `(${fn})(${argText(arg)})` : String(fn);
    return poll(`${String(fn).slice(0, 80)}`, () => this._evaluate(expression), timeout, typeof polling === "number" ? polling : 20);
  }

  waitForTimeout(ms) { return sleep(ms); }
}

module.exports = { HostPage };
