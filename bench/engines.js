// What the page benchmarks share: the two engines they run in, the program's own (over
// DevTools, in the real program under a private X server) and Debian's Chromium behind the
// fake shell, and the median they report.
"use strict";
const { Desktop, User, App } = require("../tests/e2e/harness");
const { startServer, launchBrowser } = require("../tests/ui/browser/harness");

// Page expressions: the engine's version, and the shell's offset table for the catalog's
// zones, which the Chromium runs are then given so both engines compute the same thing.
const ENGINE = "navigator.userAgent.match(/Chrome\\/[\\d.]+/)[0]";
const OFFSET_TABLE = `(async () => {
  const t = Math.floor(Date.now());
  return desk.zoneOffsets([...new Set(CATALOG.map((c) => c.tz))], t - 86400000, t + 30 * 86400000);
})()`;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// Runs `measure(page)` against the widget page of the real program, then stops it.
async function inProgram(measure) {
  const desktop = await new Desktop({ tray: false }).start();
  const user = new User();
  const app = await new App(desktop, user, { devtools: true }).start();
  try {
    const page = await app.page("index.html");
    try {
      return await measure(page);
    } finally {
      await page.close();
    }
  } finally {
    await app.stop("SIGKILL");
    user.remove();
    await desktop.stop();
  }
}

// Runs `measure(browser, server)` with Debian's Chromium and the loopback page server.
async function inChromium(measure) {
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    return await measure(browser, server);
  } finally {
    await browser.close();
    await server.close();
  }
}

module.exports = { ENGINE, OFFSET_TABLE, median, inProgram, inChromium };
