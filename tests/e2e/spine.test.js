// Start-up, single instance, window hosting, quitting and the page sandbox of the real program.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { useSession, waitFor, sleep, programProcesses } = require("./harness");

const WIDGET = "Harvella World Clock";
const STOPWATCH = "Harvella Stopwatch";

const session = useSession();
let app;

test("first start shows the widget and keeps the stopwatch window hidden", async () => {
  app = await session.launch();
  await waitFor("the widget window", () => app.visible(WIDGET), 2500 + 5000);
  assert.equal(app.visible(STOPWATCH), false);
  // Off the task bar and the pager, and frameless (no title bar from the window manager).
  const id = app.windowId(WIDGET);
  const state = session.desktop.x(["xprop", "-id", id, "_NET_WM_STATE"]);
  assert.match(state, /_NET_WM_STATE_SKIP_TASKBAR/);
  assert.match(state, /_NET_WM_STATE_SKIP_PAGER/);
  const extents = session.desktop.x(["xprop", "-id", id, "_NET_FRAME_EXTENTS"]);
  assert.match(extents, /= 0, 0, 0, 0/);
});

test("a second launch hands over to the running copy and exits 0", async () => {
  app = await session.launch();
  await waitFor("the widget window", () => app.visible(WIDGET));
  session.desktop.x(["wmctrl", "-c", WIDGET]);
  await waitFor("the widget to hide", () => !app.visible(WIDGET));

  const second = await app.launchAgain(["--from-test"]);
  assert.deepEqual(second, { code: 0, signal: null });
  await waitFor("the widget to come back", () => app.visible(WIDGET), 5000);
  assert.deepEqual(programProcesses(session.user), [app.process.pid]);
});

test("ten launches at once leave exactly one copy", async () => {
  const launches = await Promise.all(Array.from({ length: 10 }, () => session.launch()));
  const results = await Promise.all(
    launches.map((launch) => Promise.race([launch.exited, sleep(20000).then(() => "running")])),
  );
  const survivors = launches.filter((_, i) => results[i] === "running");
  assert.equal(survivors.length, 1, `exits: ${JSON.stringify(results)}`);
  for (const result of results.filter((r) => r !== "running")) assert.deepEqual(result, { code: 0, signal: null });
  app = survivors[0];
  assert.deepEqual(programProcesses(session.user), [app.process.pid]);
  await waitFor("the widget window", () => app.visible(WIDGET));
});

test("a stale lock left by a crashed copy does not block the next start", async () => {
  app = await session.launch();
  await waitFor("the widget window", () => app.visible(WIDGET));
  await app.stop("SIGKILL");
  app = await session.launch();
  await waitFor("the widget window after a crash", () => app.visible(WIDGET));
  assert.ok(app.running());
});

test("a close request hides both windows and the program keeps running", async () => {
  app = await session.launch();
  await waitFor("the widget window", () => app.visible(WIDGET));
  session.desktop.x(["wmctrl", "-c", WIDGET]);
  await waitFor("the widget to hide", () => !app.visible(WIDGET));
  await sleep(500);
  assert.ok(app.running());
  assert.equal(app.visible(STOPWATCH), false);
});

test("SIGTERM and SIGINT end the program with status 0", async () => {
  for (const signal of ["SIGTERM", "SIGINT"]) {
    app = await session.launch();
    await waitFor("the widget window", () => app.visible(WIDGET));
    assert.deepEqual(await app.stop(signal), { code: 0, signal: null }, app.output);
    app = null;
  }
});

test("pages carry the policy, cannot run foreign code or reach the network, and reach the shell as their own window", async () => {
  // A detached stopwatch, so that its window exists from the start.
  fs.mkdirSync(session.user.dataFolder, { recursive: true });
  fs.writeFileSync(path.join(session.user.dataFolder, "stopwatch.json"), JSON.stringify({ enabled: true, mode: "detached" }));
  app = await session.launch({ devtools: true, env: { WC_DEBUG: "1" } });
  await waitFor("both windows", () => app.visible(WIDGET) && app.visible(STOPWATCH));
  const pages = { "index.html": await app.page("index.html"), "pocket.html": await app.page("pocket.html") };
  try {
    for (const [document, page] of Object.entries(pages)) {
      const policy = await page.evaluate(`document.querySelector('meta[http-equiv="Content-Security-Policy"]').content`);
      assert.match(policy, /default-src 'self'/);
      assert.match(policy, /script-src 'self'(;|$)/);

      const violations = await page.evaluate(`new Promise((resolve) => {
        const seen = [];
        document.addEventListener("securitypolicyviolation", (e) => seen.push(e.effectiveDirective));
        const inline = document.createElement("script");
        inline.textContent = "window.__inlineRan = true";
        document.body.appendChild(inline);
        const image = new Image();
        image.src = "https://example.invalid/pixel.png";
        const request = new XMLHttpRequest();
        try { request.open("GET", "http://127.0.0.1:9/"); request.send(); } catch (e) {}
        setTimeout(() => resolve({ seen: seen.sort(), inlineRan: window.__inlineRan === true }), 500);
      })`);
      assert.equal(violations.inlineRan, false, document);
      assert.deepEqual(violations.seen, ["connect-src", "img-src", "script-src-elem"], document);

      // Navigation away from the private origin is refused.
      await page.evaluate(`location.href = "https://example.invalid/"; true`);
      await sleep(300);
      assert.match(await page.evaluate("location.href"), /^harvella:\/\/app\//);

      const rejection = await page.evaluate(`window.__desk_shell.invoke("no_such_command", {}).then(() => "resolved", (e) => e.message)`);
      assert.equal(rejection, 'Unknown command "no_such_command".');
    }

    // `fit` sizes the calling window only, as X shows. The log line reads the size back at
    // once, which can be before the window manager has carried the resize out.
    const log = path.join(session.user.tmp, "world-clock-debug.log");
    const lastFit = () => fs.readFileSync(log, "utf8").trim().split("\n").filter((l) => l.startsWith("fit ")).pop();
    await pages["index.html"].evaluate(`window.__desk_shell.invoke("fit", { width: 200.5, height: 100 })`);
    await waitFor("the widget at 245x144", () => {
      const g = app.geometry(WIDGET);
      return g.width === 245 && g.height === 144;
    }, 5000);
    await pages["pocket.html"].evaluate(`window.__desk_shell.invoke("fit", { width: 300, height: 150.2 })`);
    assert.match(lastFit(), /^fit 300x150\.2 -> 344x195; outer -?\d+,-?\d+ \d+x\d+$/);
    await waitFor("the stopwatch window at 344x195", () => {
      const g = app.geometry(STOPWATCH);
      return g.width === 344 && g.height === 195;
    }, 5000);
    await sleep(300);
    const widget = app.geometry(WIDGET);
    assert.deepEqual([widget.width, widget.height], [245, 144]);
  } finally {
    for (const page of Object.values(pages)) await page.close();
  }
});
test("the diagnostic log: off without WC_DEBUG, on when empty, appended across starts", async () => {
  const log = path.join(session.user.tmp, "world-clock-debug.log");
  app = await session.launch();
  await waitFor("the widget window", () => app.visible(WIDGET));
  await sleep(600);
  await app.stop();
  assert.equal(fs.existsSync(log), false);

  const lineCounts = [];
  for (let run = 0; run < 2; run++) {
    app = await session.launch({ env: { WC_DEBUG: "" } });
    await waitFor("the widget window", () => app.visible(WIDGET));
    await waitFor("a fit line", () => fs.existsSync(log) && fs.readFileSync(log, "utf8").split("\n").filter((l) => l.startsWith("fit ")).length > run);
    await app.stop();
    lineCounts.push(fs.readFileSync(log, "utf8").split("\n").filter(Boolean).length);
  }
  const lines = fs.readFileSync(log, "utf8").split("\n").filter(Boolean);
  assert.ok(lineCounts[1] > lineCounts[0], `the second start appended (${lineCounts})`);
  // The stopwatch window is made only once the stopwatch is detached.
  assert.equal(lines.filter((l) => l.startsWith("prefs px=")).length, 2, "the widget window placed per start");
  assert.match(lines[0], /^monitor \S+ sf=1 pos=0,0 size=1920x1080 work=/);
});
