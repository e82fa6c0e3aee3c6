// How long after a settings change in the page a kill -9 still loses it: the page writes a
// value to its storage, the program is killed after a delay, started again, and the value read
// back. On a first-run profile (no storage yet) and on a used one (stored and quit cleanly once).
// Prints kept/lost per delay; asserts nothing.
// Usage: node bench/storage_durability.js [trials] [extra engine flags...]
// Extra flags replace the program's engine flags through QTWEBENGINE_CHROMIUM_FLAGS (the program
// still adds its storage switch); WC_BINARY picks the build to measure, e.g. one from before it.
"use strict";
const { Desktop, User, App, waitFor, sleep } = require("../tests/e2e/harness");

const TRIALS = Number(process.argv[2] || 2);
const FLAGS = process.argv.slice(3).join(" ");
const DELAYS_MS = [300, 1000, 2000, 6000];
const WIDGET = "Harvella World Clock";

async function start(desktop, user) {
  const env = FLAGS ? { QTWEBENGINE_CHROMIUM_FLAGS: FLAGS } : {};
  const app = await new App(desktop, user, { devtools: true, env }).start();
  await waitFor("the widget window", () => app.visible(WIDGET), 120000);
  const page = await app.page("index.html");
  await waitFor("the page", () => page.evaluate("document.readyState === 'complete'"));
  return { app, page };
}

async function trial(desktop, used, delay) {
  const user = new User();
  try {
    if (used) {
      const { app, page } = await start(desktop, user);
      await page.evaluate(`localStorage.setItem("bench-warm", "1"); true`);
      await page.close();
      await app.stop("SIGTERM");
    }
    const token = `t${Date.now()}`;
    const first = await start(desktop, user);
    await first.page.evaluate(`localStorage.setItem("bench-durable", ${JSON.stringify(token)}); true`);
    await sleep(delay);
    await first.app.stop("SIGKILL");
    await first.page.close().catch(() => {});
    await sleep(500);
    const again = await start(desktop, user);
    const kept = (await again.page.evaluate(`localStorage.getItem("bench-durable")`)) === token;
    await again.page.close();
    await again.app.stop("SIGTERM");
    return kept;
  } finally {
    user.remove();
  }
}

(async () => {
  const desktop = await new Desktop({ tray: false }).start();
  try {
    console.log(`engine flags: ${FLAGS || "(the program's own)"}`);
    for (const used of [false, true]) {
      for (const delay of DELAYS_MS) {
        let kept = 0;
        let failed = 0;
        for (let i = 0; i < TRIALS; i++) {
          try {
            if (await trial(desktop, used, delay)) kept++;
          } catch (error) {
            failed++;  // a start that never showed on a loaded machine: not counted
          }
        }
        const runs = TRIALS - failed;
        console.log(`${used ? "used profile     " : "first-run profile"}  kill -9 ${String(delay).padStart(5)} ms after the change: kept ${kept}/${runs}${failed ? ` (${failed} failed to start)` : ""}`);
      }
    }
  } finally {
    await desktop.stop();
  }
})();
