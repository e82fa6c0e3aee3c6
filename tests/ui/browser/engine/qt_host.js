// Starts the page test host (the program's pages, origin, security policy and bridge in Qt
// WebEngine, the engine users run) on a private X server and opens its page over DevTools.
"use strict";
const { freePort } = require("../../../support/free_port.js");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const CDP = require("chrome-remote-interface");
const { HostPage } = require("./cdp_page.js");
const { installStandIn, installClock } = require("./in_page.js");

const ROOT = path.resolve(__dirname, "../../../..");
const HOST = process.env.WC_PAGE_HOST || path.join(ROOT, "build", "page-test-host");
const ORIGIN = "harvella://app";
// A script-free document of the origin: where a page rests between tests.
const BLANK = `${ORIGIN}/img/mark.png`;
const STAND_IN = {
  prefix: "\u0001desk-stand-in ",
  settleCommand: "\u0001settle",
  deliveredEvent: "\u0001delivered",
};

const FAKE_TIMERS = fs.readFileSync(require.resolve("@sinonjs/fake-timers"), "utf8");

// The clock goes in as inline source: the pages' security policy forbids eval.
function clockScript(now) {
  return `(() => {
    const module = { exports: {} };
    const require = (name) => {
      if (name === "@sinonjs/commons") return { global: window };
      throw new Error("not in a page: " + name);
    };
    (function (module, exports, require) {\n${FAKE_TIMERS}\n})(module, module.exports, require);
    (${installClock})(module.exports, ${JSON.stringify({ now })});
  })();`;
}

// Xvfb picks a free display itself and writes its number to fd 3.
function startXvfb() {
  const child = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
    { stdio: ["ignore", "ignore", "pipe", "pipe"] });
  let errors = "";
  child.stderr.on("data", (d) => (errors += d));
  return new Promise((resolve, reject) => {
    let out = "";
    child.stdio[3].on("data", (d) => {
      out += d;
      if (out.includes("\n")) resolve({ child, display: `:${out.trim()}` });
    });
    child.on("exit", (code) => reject(new Error(`Xvfb exited (${code}): ${errors}`)));
  });
}

async function startHost() {
  if (!fs.existsSync(HOST)) throw new Error(`No page test host at ${HOST}: build the project (tools/setup.sh) or set WC_PAGE_HOST.`);
  const xvfb = await startXvfb();
  const port = await freePort();
  const env = { ...process.env, DISPLAY: xvfb.display, QT_QPA_PLATFORM: "xcb", QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` };
  const fixtures = fs.mkdtempSync(path.join(os.tmpdir(), "page-host-"));
  const child = spawn(HOST, [fixtures], { env, stdio: ["ignore", "ignore", "pipe"] });
  let output = "";
  child.stderr.on("data", (d) => (output += d));
  const exited = new Promise((resolve) => child.on("exit", resolve));
  const deadline = Date.now() + 60000;
  let target;
  while (!target) {
    if (child.exitCode !== null) throw new Error(`The page test host exited: ${output}`);
    if (Date.now() > deadline) throw new Error(`The page test host opened no page: ${output}`);
    try {
      target = (await CDP.List({ host: "127.0.0.1", port })).find((t) => t.type === "page");
    } catch {
      // not listening yet
    }
    if (!target) await new Promise((r) => setTimeout(r, 100));
  }
  const cdp = await CDP({ host: "127.0.0.1", port, target });
  await Promise.all([cdp.Page.enable(), cdp.Runtime.enable(), cdp.DOM.enable()]);
  await cdp.Emulation.setFocusEmulationEnabled({ enabled: true });
  const page = new HostPage(cdp, ORIGIN);
  page.targetId = target.id;
  page.fixtures = fixtures;
  return {
    page,
    output: () => output,
    async close() {
      await cdp.close().catch(() => {});
      child.kill("SIGTERM");
      const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
      await exited;
      clearTimeout(timer);
      xvfb.child.kill("SIGKILL");
      fs.rmSync(fixtures, { recursive: true, force: true });
    },
  };
}

// Ends what the last test left in the page, closed or not: its scripts, listeners and routed
// documents, and the document itself.
async function resetPage(page) {
  const cdp = page.cdp;
  for (const undo of (page.undo || []).splice(0)) undo();
  page.mouse.buttons = 0;
  page.mouse.pressed = "none";
  page.keyboard.held.clear();
  for (const identifier of (page.initScripts || []).splice(0)) await cdp.Page.removeScriptToEvaluateOnNewDocument({ identifier });
  for (const file of (page.routed || []).splice(0)) fs.rmSync(path.join(page.fixtures, file), { force: true });
  await page.goto(BLANK);
}

// Prepares the host's one page for a test and opens `document` in it: a fresh storage, the
// test's zone, locale, colours, motion and viewport, the stand-in shell and the clock.
async function openHostPage(host, document, options, responses) {
  const { page } = host;
  const cdp = page.cdp;
  await resetPage(page);
  page.initScripts = [];
  page.routed = [];
  page.undo = [];
  await page._evaluate("localStorage.clear(); sessionStorage.clear()");
  if (options.storage) {
    await page._evaluate(`(${(entries) => {
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }})(${JSON.stringify(options.storage)})`);
  }
  await cdp.Emulation.setTimezoneOverride({ timezoneId: options.timezoneId || "Europe/Berlin" });
  await cdp.Emulation.setLocaleOverride({ locale: "en-US" });
  const viewport = options.viewport || { width: 480, height: 760 };
  await cdp.Emulation.setDeviceMetricsOverride({ ...viewport, deviceScaleFactor: 1, mobile: false });
  await page.emulateMedia({ colorScheme: options.colorScheme || "light", reducedMotion: options.reducedMotion || "no-preference" });
  await page.addInitScript(installStandIn, { responses, failures: options.failures || {}, ...STAND_IN });
  if (options.now !== undefined) await page.addInitScript(clockScript(options.now));
  const errors = [];
  const onError = (error) => errors.push(error);
  page.on("pageerror", onError);
  const popups = [];
  const offTarget = cdp.Target.targetCreated(({ targetInfo }) => {
    if (targetInfo.type === "page" && targetInfo.targetId !== page.targetId) for (const fn of popups) fn(targetInfo);
  });
  await cdp.Target.setDiscoverTargets({ discover: true });
  page.undo.push(() => page.off("pageerror", onError), offTarget);
  await page.goto(`${ORIGIN}/${document}`);
  return {
    page,
    errors,
    context: { on: (event, fn) => event === "page" && popups.push(fn) },
    calls: async (command) => {
      await page._settle();
      return page._evaluate(`window.__fakeShell.calls.filter((x) => ${JSON.stringify(command || null)} === null || x.command === ${JSON.stringify(command || null)})`);
    },
    emit: (name, payload) => page.evaluate(([n, p]) => window.__fakeShell.emit(n, p), [name, payload]),
    close: () => resetPage(page),
  };
}

module.exports = { startHost, openHostPage, ORIGIN };
