// Where the windows appear, how they remember their place, and the commands that reach the
// desktop: always on top, the browser and the login item.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const { Desktop, useSession, waitFor, sleep, browserStandIn, BUNDLE_ID } = require("./harness");

const WIDGET = "Harvella World Clock";

const session = useSession();
let app;

const windowJson = () => path.join(session.user.dataFolder, "window.json");

async function startAndShow(options) {
  app = await session.launch(options);
  await waitFor("the widget window", () => app.visible(WIDGET));
  return app;
}

test("first start puts the widget in the top-right corner of the work area", async () => {
  await startAndShow();
  // The window's corner is 370 left of the right edge and 14 above the top, so the card sits
  // 8 pixels inside both edges once the page has sized the window.
  const g = app.geometry(WIDGET);
  assert.deepEqual([g.x, g.y], [1920 - 370, -14]);
});

test("a saved place is restored, one off every screen falls back to the default place", async () => {
  fs.mkdirSync(session.user.dataFolder, { recursive: true });
  const cases = [
    [{ px: 200, py: 300 }, [200, 300]],
    [{ px: 5000, py: 300 }, [1550, -14]],
    [{ px: 1920 - 22 - 60, py: 300 }, [1550, -14]],
    [{ px: 1920 - 22 - 81, py: 300 }, [1920 - 22 - 81, 300]],
  ];
  for (const [saved, expected] of cases) {
    fs.writeFileSync(windowJson(), JSON.stringify({ ...saved, always_on_top: false, pocket_px: null, pocket_py: null }));
    await startAndShow();
    const g = app.geometry(WIDGET);
    assert.deepEqual([g.x, g.y], expected, JSON.stringify(saved));
    await app.stop();
  }
  app = null;
});

test("a malformed window.json starts with defaults and is replaced whole at the next save", async () => {
  fs.mkdirSync(session.user.dataFolder, { recursive: true });
  const garbage = Buffer.concat([Buffer.from('{"px": 10, "px": 20, "always_on_top": true}'), Buffer.from([0xff, 0xfe])]);
  fs.writeFileSync(windowJson(), garbage);
  app = await startAndShow({ devtools: true });
  const g = app.geometry(WIDGET);
  assert.deepEqual([g.x, g.y], [1550, -14]);
  const page = await app.page("index.html");
  await page.evaluate(`window.__desk_shell.invoke("set_os", { alwaysOnTop: true })`);
  await page.close();
  const text = fs.readFileSync(windowJson(), "utf8");
  // The positions are null until the first settled move, which may come before or after.
  assert.match(text, /^\{\n  "px": (null|-?\d+),\n  "py": (null|-?\d+),\n  "always_on_top": true,\n  "pocket_px": (null|-?\d+),\n  "pocket_py": (null|-?\d+)\n\}$/);
});

test("a real drag that releases the card 10 pixels below the top snaps it to 8 and is restored", async () => {
  await startAndShow({ devtools: true, env: { WC_DEBUG: "" } });
  // Press on the card's title, away from its buttons.
  const page = await app.page("index.html");
  const title = await page.evaluate(`(() => { const r = document.querySelector(".head h1, .head .title, .head").getBoundingClientRect(); return { x: r.left + 12, y: r.top + r.height / 2 }; })()`);
  await page.close();
  const start = app.geometry(WIDGET);
  const grab = { x: Math.round(start.x + title.x), y: Math.round(start.y + title.y) };
  // The window's corner should end at (600, -12): card top 10 below the work area's top.
  const target = { x: grab.x + (600 - start.x), y: grab.y + (-12 - start.y) };
  session.desktop.x(["xdotool", "mousemove", String(grab.x), String(grab.y), "mousedown", "1"]);
  await sleep(300);
  for (let step = 1; step <= 10; step++) {
    const x = Math.round(grab.x + ((target.x - grab.x) * step) / 10);
    const y = Math.round(grab.y + ((target.y - grab.y) * step) / 10);
    session.desktop.x(["xdotool", "mousemove", String(x), String(y)]);
    await sleep(30);
  }
  session.desktop.x(["xdotool", "mouseup", "1"]);

  await waitFor("the snap to 8 pixels", () => {
    const g = app.geometry(WIDGET);
    return g.x === 600 && g.y === -14;
  }, 5000);
  await waitFor("the settled place in window.json", () => {
    const saved = JSON.parse(fs.readFileSync(windowJson(), "utf8"));
    return saved.px === 600 && saved.py === -14;
  }, 5000);
  const log = fs.readFileSync(path.join(session.user.tmp, "world-clock-debug.log"), "utf8");
  assert.match(log, /^snap 600,-12 -> 600,-14 \(work 0,0 1920x\d+\)$/m);
  await app.stop();

  await startAndShow();
  const g = app.geometry(WIDGET);
  assert.deepEqual([g.x, g.y], [600, -14]);
});

test("always on top survives a restart and shows in the window's state", async () => {
  await startAndShow({ devtools: true });
  const onTop = () => session.desktop.x(["xprop", "-id", app.windowId(WIDGET), "_NET_WM_STATE"]).includes("_NET_WM_STATE_ABOVE");
  assert.equal(onTop(), false);
  const page = await app.page("index.html");
  assert.equal(await page.evaluate(`window.__desk_shell.invoke("set_os", { alwaysOnTop: true })`), null);
  await page.close();
  await waitFor("_NET_WM_STATE_ABOVE", onTop, 5000);
  assert.ok(app.visible(WIDGET), "toggling stay-on-top keeps the window shown");
  assert.match(fs.readFileSync(windowJson(), "utf8"), /"always_on_top": true/);
  await app.stop();

  await startAndShow({ devtools: true });
  await waitFor("_NET_WM_STATE_ABOVE after a restart", onTop, 5000);
  const again = await app.page("index.html");
  assert.deepEqual(await again.evaluate(`window.__desk_shell.invoke("get_os", {})`),
                   { alwaysOnTop: true, openAtLogin: false, platform: "linux" });
  await again.close();
});

test("open_site hands the browser the site origin and the path, or the home page for a bad path", async () => {
  const { env, record } = browserStandIn(session.user.home);
  await startAndShow({ devtools: true, env });
  const page = await app.page("index.html");
  for (const [n, p] of ["/?ref=world-clock", "/a b", "https://elsewhere.example/", "/caf\u00e9"].entries()) {
    if (n >= 3) await sleep(2100);  // past the burst that opens at once
    assert.equal(await page.evaluate(`window.__desk_shell.invoke("open_site", { path: ${JSON.stringify(p)} })`), null);
  }
  await page.close();
  await waitFor("four addresses opened", () => fs.existsSync(record) && fs.readFileSync(record, "utf8").trim().split("\n").length === 4, 5000);
  assert.deepEqual(fs.readFileSync(record, "utf8").trim().split("\n"), [
    "https://harvella.com/?ref=world-clock",
    "https://harvella.com/",
    "https://harvella.com/",
    "https://harvella.com/",
  ]);
});

test("the login item appears and disappears with set_os, as a valid autostart entry", async () => {
  const entry = path.join(session.user.home, ".config", "autostart", `${BUNDLE_ID}.desktop`);
  await startAndShow({ devtools: true });
  const page = await app.page("index.html");
  const os = () => page.evaluate(`window.__desk_shell.invoke("get_os", {})`);
  assert.equal((await os()).openAtLogin, false);

  await page.evaluate(`window.__desk_shell.invoke("set_os", { openAtLogin: true })`);
  assert.ok(fs.existsSync(entry));
  assert.equal((await os()).openAtLogin, true);
  const text = fs.readFileSync(entry, "utf8");
  const exec = /^Exec=(.*)$/m.exec(text)[1];
  assert.ok(path.isAbsolute(exec.replace(/^"|"$/g, "")), exec);
  const validation = spawnSync("desktop-file-validate", [entry], { encoding: "utf8" });
  assert.equal(validation.status, 0, validation.stdout + validation.stderr);

  // A desktop that hid the entry turned the item off.
  fs.writeFileSync(entry, text + "Hidden=true\n");
  assert.equal((await os()).openAtLogin, false);

  await page.evaluate(`window.__desk_shell.invoke("set_os", { openAtLogin: false })`);
  assert.equal(fs.existsSync(entry), false);
  assert.equal((await os()).openAtLogin, false);
  // A wrongly typed argument changes nothing.
  const rejected = await page.evaluate(`window.__desk_shell.invoke("set_os", { openAtLogin: "yes" }).then(() => "", (e) => e.message)`);
  assert.match(rejected, /must be a boolean/);
  assert.equal(fs.existsSync(entry), false);
  await page.close();
});

test("at scale factor 2 positions are physical pixels", async () => {
  const hidpi = await new Desktop({ dpi: 192 }).start();
  try {
    app = await session.launch({ env: { WC_DEBUG: "" } }, { desktop: hidpi });
    await waitFor("the widget window", () => app.visible(WIDGET));
    const g = app.geometry(WIDGET);
    assert.deepEqual([g.x, g.y], [1920 - 740, -28]);
    const log = fs.readFileSync(path.join(session.user.tmp, "world-clock-debug.log"), "utf8");
    assert.match(log, /^monitor \S+ sf=2 pos=0,0 size=1920x1080 /m);
    assert.match(log, /^default place 1180,-28$/m);
    await app.stop();
    app = null;
  } finally {
    await hidpi.stop();
  }
});
