// Opens the ui/ documents for the page tests, with a fake shell in place of the native one: it
// records every command and can emit events.
//
// By default the pages run where users run them: in the page test host (tests/ui/host), Qt
// WebEngine 6.4 with Chromium 102, serving the program's own embedded documents under its origin
// and security policy, the stand-in shell behind the program's bridge. WC_PAGE_ENGINE=chromium
// runs the same tests in the system's current Chromium instead, served from a loopback origin
// with the fake shell injected in place of the bridge: an extra run, never the only one.
"use strict";
const http = require("node:http");
const fs = require("node:fs");
const path = require("node:path");
const { before, after } = require("node:test");
const { chromium } = require("playwright-core");
const { startHost, openHostPage } = require("./engine/qt_host.js");

const ROOT = path.resolve(__dirname, "../../..");
const UI = path.join(ROOT, "ui");
const FONTS = path.join(ROOT, "node_modules", "@fontsource");
// The holiday data is made by the build (tools/holiday_data.mjs).
const HOLIDAYS = path.join(process.env.WC_BUILD_DIR || path.join(ROOT, "build"), "shell", "platform", "holidays");
const CHROMIUM = process.env.CHROMIUM_PATH || "/usr/bin/chromium";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
};

// Where a served path lives on disk: the fonts come from their npm packages, as in the build.
function fileFor(servedPath) {
  const clean = path.posix.normalize(decodeURIComponent(servedPath));
  if (clean.includes("\0") || clean.startsWith("/..")) return null;
  const font = /^\/fonts\/((dm-sans|playfair-display)-[a-z0-9-]+\.woff2)$/.exec(clean);
  if (font) return path.join(FONTS, font[2], "files", font[1]);
  const holidays = /^\/holidays\/([A-Z]{2}\.js)$/.exec(clean);
  if (holidays) return path.join(HOLIDAYS, holidays[1]);
  return path.join(UI, clean);
}

function startServer() {
  const server = http.createServer((request, response) => {
    const file = fileFor(new URL(request.url, "http://x").pathname);
    if (!file || !file.startsWith(ROOT) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": TYPES[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({ origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--font-render-hinting=none"],
  });
}

const DEFAULT_RESPONSES = {
  get_os: { alwaysOnTop: false, openAtLogin: false, platform: "linux" },
  zone_offsets: {},
};

// Runs in the page before its scripts: the same two operations as the native bridge.
function fakeShell({ responses, failures }) {
  const calls = [];
  const listeners = {};
  window.__fakeShell = {
    calls,
    responses,
    failures,
    emit(name, payload) {
      for (const handler of listeners[name] || []) handler(JSON.parse(JSON.stringify(payload)));
    },
    listening: (name) => (listeners[name] || []).length,
  };
  Object.defineProperty(window, "__desk_shell", {
    value: Object.freeze({
      invoke(command, args) {
        calls.push({ command, args: args === undefined ? {} : JSON.parse(JSON.stringify(args)) });
        if (Object.prototype.hasOwnProperty.call(window.__fakeShell.failures, command))
          return Promise.reject(new Error(window.__fakeShell.failures[command]));
        const answer = window.__fakeShell.responses[command];
        return Promise.resolve(typeof answer === "function" ? answer(args) : answer === undefined ? null : answer);
      },
      listen(name, handler) {
        (listeners[name] = listeners[name] || []).push(handler);
        return Promise.resolve();
      },
    }),
  });
}

const IN_CHROMIUM = process.env.WC_PAGE_ENGINE === "chromium";

// Opens one document. Options: timezoneId, now (ms since epoch; the clock then runs from
// there), storage (page localStorage entries), responses and failures for commands,
// colorScheme, reducedMotion, viewport.
async function openPage(browser, server, document = "index.html", options = {}) {
  if (browser.page) return openHostPage(browser, document, options, { ...DEFAULT_RESPONSES, ...(options.responses || {}) });
  const context = await browser.newContext({
    timezoneId: options.timezoneId || "Europe/Berlin",
    locale: "en-US",
    colorScheme: options.colorScheme || "light",
    reducedMotion: options.reducedMotion || "no-preference",
    viewport: options.viewport || { width: 480, height: 760 },
  });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  if (options.now !== undefined) await page.clock.install({ time: options.now });
  if (options.storage) {
    await page.addInitScript((entries) => {
      if (sessionStorage.getItem("__seeded")) return;
      sessionStorage.setItem("__seeded", "1");
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, options.storage);
  }
  await page.addInitScript(fakeShell, {
    responses: { ...DEFAULT_RESPONSES, ...(options.responses || {}) },
    failures: options.failures || {},
  });
  await page.goto(`${server.origin}/${document}`);
  return {
    page,
    context,
    errors,
    calls: (command) => page.evaluate((c) => window.__fakeShell.calls.filter((x) => !c || x.command === c), command || null),
    emit: (name, payload) => page.evaluate(([n, p]) => window.__fakeShell.emit(n, p), [name, payload]),
    close: () => context.close(),
  };
}

// One page test host (or one server and browser) for a whole test file: opened before its
// tests, closed after; each test opens its page afresh.
function useBrowser() {
  const session = {};
  before(async () => {
    if (IN_CHROMIUM) {
      session.server = await startServer();
      session.browser = await launchBrowser();
    } else {
      session.browser = await startHost();
      session.server = { origin: "harvella://app", close: async () => {} };
    }
  });
  after(async () => {
    await session.browser.close();
    await session.server.close();
  });
  return session;
}

// Resolves once the commands the page has sent are answered and the answers have arrived.
function bridgeSettled(page) {
  if (page._settle) return page._settle();
  return page.evaluate(() => new Promise((r) => queueMicrotask(r)).then(() => null));
}

module.exports = { startServer, launchBrowser, startHost, openPage, useBrowser, bridgeSettled, ROOT };
