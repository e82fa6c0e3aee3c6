// What a hostile page, a stale runtime file or a misbehaving local client can do to the real
// program: each must leave it running and usable.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const net = require("node:net");
const path = require("node:path");
const { useSession, waitFor, sleep, programProcesses, BUNDLE_ID } = require("./harness");

const WIDGET = "Harvella World Clock";

const session = useSession();

const lockFile = () => path.join(session.user.runtime, `${BUNDLE_ID}.lock`);
const socketPath = () => path.join(session.user.runtime, `${BUNDLE_ID}.sock`);

// Start-up under a loaded machine can take many seconds: wait for the widget or an exit.
async function widgetShown(app) {
  await waitFor("the widget window or an exit", () => app.visible(WIDGET) || !app.running(), 60000);
  assert.ok(app.running(), `the program exited: ${app.output}`);
}

// The program is the one copy: it shows its widget, and a second launch hands over to it.
async function assertServing(app) {
  await widgetShown(app);
  assert.deepEqual(await app.launchAgain(), { code: 0, signal: null }, app.output);
  assert.deepEqual(programProcesses(session.user), [app.process.pid]);
}

test("each window shows only its own document", async () => {
  // A detached stopwatch, so that its window exists from the start.
  fs.mkdirSync(session.user.dataFolder, { recursive: true });
  fs.writeFileSync(path.join(session.user.dataFolder, "stopwatch.json"), JSON.stringify({ enabled: true, mode: "detached" }));
  const app = await session.launch({ devtools: true });
  await widgetShown(app);
  const own = { "index.html": "pocket.html", "pocket.html": "index.html" };
  for (const [document, other] of Object.entries(own)) {
    const page = await app.page(document);
    try {
      for (const target of ["about:blank", "about:srcdoc", `harvella://app/${other}`, "harvella://app/app.js"]) {
        await page.evaluate(`location.href = ${JSON.stringify(target)}; true`);
        await sleep(1000);  // a refused navigation changes nothing; an accepted one has begun
        // On its own document (refused, or replaced and loaded again), with its bridge.
        await waitFor(`${document} after ${target}`, async () => {
          try {
            return await page.evaluate(
              `location.href.endsWith("/${document}") && document.readyState === "complete" && typeof window.__desk_shell === "object"`,
            );
          } catch {
            return false;  // between two documents
          }
        }, 30000);
      }
    } finally {
      await page.close();
    }
  }
  assert.ok(app.visible(WIDGET));
});

test("arguments nested 100,000 deep over the raw channel are refused and the program lives on", async () => {
  const app = await session.launch({ devtools: true });
  await widgetShown(app);
  const page = await app.page("index.html");
  try {
    // Past the bridge wrapper, straight onto the web channel's transport, as a hostile script can.
    const answer = await page.evaluate(`new Promise((resolve) => {
      const transport = window.qt.webChannelTransport;
      const channelReader = transport.onmessage;
      transport.onmessage = (message) => {
        const data = typeof message.data === "string" ? JSON.parse(message.data) : message.data;
        if (data.type === 1 && Array.isArray(data.args) && data.args[0] === 424242) resolve(data.args);
        channelReader(message);
      };
      const deep = '{"zones":' + "[".repeat(100000) + "]".repeat(100000) + "}";
      transport.send(JSON.stringify({ type: 6, object: "shell", method: "call", args: [424242, "zone_offsets", deep], id: 424242 }));
    })`);
    assert.deepEqual(answer, [424242, false, "Arguments are nested too deeply."]);
    const os = await page.evaluate(`window.__desk_shell.invoke("get_os").then((r) => r.platform)`);
    assert.equal(os, "linux");
  } finally {
    await page.close();
  }
  assert.ok(app.running(), app.output);
});

const staleLocks = {
  garbage: Buffer.from([0x67, 0x61, 0x72, 0x0a, 0xff, 0x00, 0x62]),
  empty: Buffer.alloc(0),
  "a dead process on another host": "2147480000\nharvella-world-clock\nsome-other-host\n",
};
for (const [name, content] of Object.entries(staleLocks)) {
  test(`a lock file holding ${name} that nobody answers for is stale`, async () => {
    fs.writeFileSync(lockFile(), content);
    await assertServing(await session.launch());
  });
}

test("a stale folder or file at the socket path is cleared; a folder with content is named", async () => {
  fs.mkdirSync(socketPath());
  let app = await session.launch();
  await assertServing(app);
  await app.stop();

  fs.writeFileSync(socketPath(), "not a socket");
  app = await session.launch();
  await assertServing(app);
  await app.stop();

  fs.mkdirSync(socketPath());
  fs.writeFileSync(path.join(socketPath(), "keep"), "");
  app = await session.launch();
  const exit = await app.exited;
  assert.deepEqual(exit, { code: 1, signal: null });
  assert.match(app.output, new RegExp(`${BUNDLE_ID}\\.sock is a folder, not a socket`));
  assert.ok(fs.existsSync(path.join(socketPath(), "keep")), "nothing of the user's is removed");
});

test("a folder or a dangling link at the lock path stops the start, named, with what to do", async () => {
  const cases = [
    ["a folder", () => fs.mkdirSync(lockFile()), /\.lock is a folder, not a lock file: remove it and start again/],
    ["a dangling link", () => fs.symlinkSync(path.join(session.user.home, "gone"), lockFile()),
     new RegExp(`\\.lock is a symbolic link to ${session.user.home}/gone, which does not exist: remove the link and start again`)],
  ];
  for (const [what, make, message] of cases) {
    fs.rmSync(lockFile(), { recursive: true, force: true });
    make();
    const app = await session.launch();
    assert.deepEqual(await app.exited, { code: 1, signal: null }, what);
    assert.match(app.output, message, what);
    assert.ok(fs.lstatSync(lockFile()), `${what} is left as it was`);
  }
});

// A client of the single-instance socket: resolves when the program closes the connection.
function connect() {
  return new Promise((resolve, reject) => {
    const client = net.createConnection(socketPath(), () => resolve(client));
    client.on("error", reject);
    client.gone = new Promise((done) => client.on("close", done));
  });
}

test("a stream past the hand-over limit or a stalled sender is dropped, and launches still hand over", async () => {
  const app = await session.launch();
  await widgetShown(app);

  // Declares 2 GB and keeps sending.
  const flood = await connect();
  const header = Buffer.alloc(4);
  header.writeUInt32BE(2_000_000_000);
  flood.write(header);
  let dropped = false;
  flood.gone.then(() => (dropped = true));
  for (let i = 0; i < 50 && !dropped; i++) {
    flood.write(Buffer.alloc(64 * 1024, 0x41), () => {});
    await sleep(20);
  }
  await waitFor("the flood to be dropped", () => dropped, 30000);

  // Sends half a length field and then nothing.
  const stalled = await connect();
  stalled.write(Buffer.from([0, 0]));
  let stalledDropped = false;
  stalled.gone.then(() => (stalledDropped = true));
  await waitFor("the stalled sender to be dropped", () => stalledDropped, 30000);

  assert.deepEqual(await app.launchAgain(["--toggle"]), { code: 0, signal: null });
  assert.ok(app.running());
});
