// The hot key in a Wayland session: bound through the desktop's GlobalShortcuts portal. The
// program runs on the X server here as it runs through XWayland there; the session type alone
// sends it to the portal, a stand-in on a private session bus.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { useSession, waitFor, waitForPageFit } = require("./harness");
const { DesktopBus } = require("./desktop_bus");

const WIDGET = "Harvella World Clock";
const PORTAL_LINE = /shortcut portal/;

// No XEmbed tray: the stand-in host also carries the tray, whose menu the tests use.
const session = useSession({ tray: false });

async function withBus(options, body) {
  const bus = await new DesktopBus({ watcher: true, ...options }).start();
  try {
    await body(bus);
  } finally {
    for (const app of session.apps.splice(0)) await app.stop("SIGKILL");
    await bus.stop();
  }
}

async function start(bus, env) {
  const app = await session.launch({ env: { ...bus.env(), WC_DEBUG: "", ...env } });
  await waitForPageFit(app);
  await waitFor("the widget window", () => app.visible(WIDGET));
  return app;
}

const pressOnX = () => session.desktop.x(["xdotool", "key", "ctrl+alt+shift+w"]);

test("in a Wayland session the portal binds Ctrl+Alt+Shift+W with a description, and Activated toggles the widget", async () => {
  await withBus({ portal: "answer" }, async (bus) => {
    const app = await start(bus, { XDG_SESSION_TYPE: "wayland" });
    const [bind] = await waitFor("the shortcut bound", () => bus.events("bind").length && bus.events("bind"), 10000);
    assert.deepEqual(bind.shortcuts, [
      { id: "toggle", description: "Show / hide the Harvella World Clock widget", preferred_trigger: "CTRL+ALT+SHIFT+w" },
    ]);
    assert.equal(bind.session, bus.events("create_session")[0].session);

    bus.activate("toggle");
    await waitFor("hidden by the portal's shortcut", () => !app.visible(WIDGET), 15000);
    bus.activate("toggle");
    await waitFor("shown by the portal's shortcut", () => app.visible(WIDGET), 15000);
    // A shortcut of another program is not ours.
    bus.activate("something-else");
    bus.ask("click", "Show / hide widget");
    await waitFor("hidden from the tray", () => !app.visible(WIDGET), 15000);
    assert.equal(app.visible(WIDGET), false);
    assert.doesNotMatch(app.output, PORTAL_LINE);
  });
});

test("a Wayland display alone also sends the hot key to the portal", async () => {
  // The display's name only: no compositor listens on it here, so only the request is checked.
  await withBus({ portal: "answer" }, async (bus) => {
    await start(bus, { XDG_SESSION_TYPE: "tty", WAYLAND_DISPLAY: "wayland-0" });
    await waitFor("the shortcut bound", () => bus.events("bind").length, 10000);
  });
});

test("a portal that fails, refuses or is missing leaves one line saying why, the tray and the X key grab", async () => {
  const cases = [
    { portal: "error", why: /CreateSession: Global shortcuts are turned off/ },
    { portal: "refuse", why: /refused \(response 2\)/ },
    { portal: null, why: /CreateSession: .*org\.freedesktop\.portal\.Desktop/ },
    { portal: "silent-bind", why: /no answer within 10 seconds/ },
    { portal: "empty-bind", why: /the portal bound no shortcut/ },
  ];
  for (const { portal, why } of cases) {
    await withBus({ portal }, async (bus) => {
      const app = await start(bus, { XDG_SESSION_TYPE: "wayland" });
      await waitFor(`the line on standard error (${portal})`, () => PORTAL_LINE.test(app.output), 20000);
      const lines = app.output.split("\n").filter((line) => PORTAL_LINE.test(line));
      assert.equal(lines.length, 1, app.output);
      assert.match(lines[0], why);
      assert.match(lines[0], /"harvella-world-clock --toggle"/);

      bus.ask("click", "Show / hide widget");
      await waitFor(`hidden from the tray (${portal})`, () => !app.visible(WIDGET), 15000);
      pressOnX();
      await waitFor(`shown by the X key grab (${portal})`, () => app.visible(WIDGET), 15000);
    });
  }
});

// Neither service may hold up the start: the widget comes, a second launch hands over while both
// stay silent, and each says once on standard error what serves instead.
test("a status-notifier watcher and a portal that never answer hold up nothing", async () => {
  await withBus({ watcher: "silent", portal: "silent-bind" }, async (bus) => {
    const app = await session.launch({ env: { ...bus.env(), XDG_SESSION_TYPE: "wayland" } });
    await waitFor("the widget window", () => app.visible(WIDGET), 20000);
    assert.deepEqual(await app.launchAgain(["--toggle"]), { code: 0, signal: null }, app.output);
    await waitFor("hidden by the second launch", () => !app.visible(WIDGET), 10000);
    assert.ok(bus.events("unanswered").length > 0, "the program asked the silent watcher");
    await waitFor("the portal's line", () => PORTAL_LINE.test(app.output), 20000);
    const lines = app.output.split("\n").filter((line) => line.trim());
    assert.equal(lines.filter((line) => /status-notifier service does not answer/.test(line)).length, 1, app.output);
    assert.equal(lines.filter((line) => PORTAL_LINE.test(line)).length, 1, app.output);
    pressOnX();
    await waitFor("shown by the X key grab", () => app.visible(WIDGET), 15000);
  });
});

test("in an X11 session the key grab serves and the portal is never asked", async () => {
  await withBus({ portal: "answer" }, async (bus) => {
    const app = await start(bus, { XDG_SESSION_TYPE: "x11" });
    pressOnX();
    await waitFor("hidden by the X key grab", () => !app.visible(WIDGET), 15000);
    assert.deepEqual(bus.events("create_session"), []);
    assert.doesNotMatch(app.output, PORTAL_LINE);
  });
});
