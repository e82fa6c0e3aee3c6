// What a hostile page, a stale runtime file or a misbehaving local client can do to the real
// program: each must leave it running and usable.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const net = require("node:net");
const path = require("node:path");
const { useSession, waitFor, sleep, programProcesses, browserStandIn, BUNDLE_ID } = require("./harness");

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

// One launch's hand-over as the program writes it: a length, then Qt's stream of the arguments
// (a count and UTF-16 strings) and the working folder.
function handOverMessage(args, folder) {
  const text = (s) => {
    const bytes = Buffer.from(s, "utf16le").swap16();
    const length = Buffer.alloc(4);
    length.writeUInt32BE(bytes.length);
    return Buffer.concat([length, bytes]);
  };
  const count = Buffer.alloc(4);
  count.writeUInt32BE(args.length);
  const message = Buffer.concat([count, ...args.map(text), text(folder)]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(message.length);
  return Buffer.concat([length, message]);
}

test("answered connections are closed by the program, idle ones are capped, and launches still hand over", async () => {
  const app = await session.launch();
  await widgetShown(app);

  // Complete hand-overs whose senders never close their end.
  for (let round = 0; round < 3; round++) {
    const held = [];
    for (let i = 0; i < 40; i++) {
      const client = await connect();
      client.answer = new Promise((resolve) => client.once("data", resolve));
      client.write(handOverMessage(["harvella-world-clock"], "/"));
      held.push(client);
    }
    for (const client of held) {
      assert.deepEqual([...(await client.answer)], [0x06]);
      await waitFor(`round ${round}: the answered connection closed by the program`, () => client.closed, 10000);
    }
  }

  // Many idle connections at once: each is closed before long, and a launch in the middle of
  // them still gets through.
  const idle = [];
  for (let i = 0; i < 60; i++) idle.push(await connect());
  let closed = 0;
  for (const client of idle) client.gone.then(() => closed++);
  for (let attempt = 0; attempt < 5; attempt++)
    assert.deepEqual(await app.launchAgain(["--toggle"]), { code: 0, signal: null }, `launch ${attempt} among idle connections`);
  await waitFor("every idle connection closed", () => closed === idle.length, 30000);
  assert.ok(app.running(), app.output);
});

test("whatever is at the lock path is named, never waited on; an empty folder there is cleared", async () => {
  const cases = [
    { name: "a named pipe", make: () => execFileSyncQuiet("mkfifo", [lockFile()]), says: /\.lock is a named pipe, not a lock file/ },
    { name: "a link to /dev/zero", make: () => fs.symlinkSync("/dev/zero", lockFile()), says: /\.lock is a symbolic link, not a lock file/ },
    { name: "a dangling link", make: () => fs.symlinkSync(path.join(session.user.runtime, "gone"), lockFile()), says: /\.lock is a symbolic link, not a lock file/ },
    { name: "a folder with content", make: () => { fs.mkdirSync(lockFile()); fs.writeFileSync(path.join(lockFile(), "keep"), ""); }, says: /\.lock is a folder, not a lock file, and cannot be removed/ },
  ];
  for (const { name, make, says } of cases) {
    fs.rmSync(lockFile(), { recursive: true, force: true });
    make();
    const app = await session.launch();
    const exit = await Promise.race([app.exited, sleep(30000).then(() => "still waiting")]);
    assert.deepEqual(exit, { code: 1, signal: null }, `${name}: ${app.output}`);
    assert.match(app.output, says, name);
    assert.match(app.output, /remove it|move it away/, name);
    session.apps.splice(session.apps.indexOf(app), 1);
  }
  assert.ok(fs.existsSync(path.join(lockFile(), "keep")), "nothing of the user's is removed");

  fs.rmSync(lockFile(), { recursive: true, force: true });
  fs.mkdirSync(lockFile());
  await assertServing(await session.launch());
});

test("a pipe in place of the autostart entry neither stalls the page's first get_os nor the widget", async () => {
  const entry = session.user.file(".config", "autostart", `${BUNDLE_ID}.desktop`);
  fs.mkdirSync(path.dirname(entry), { recursive: true });
  execFileSyncQuiet("mkfifo", [entry]);
  const app = await session.launch({ devtools: true });
  await widgetShown(app);
  const page = await app.page("index.html");
  try {
    const os = await page.evaluate(`window.__desk_shell.invoke("get_os")`);
    assert.equal(os.openAtLogin, false);
  } finally {
    await page.close();
  }
  assert.deepEqual(await app.launchAgain(), { code: 0, signal: null });
});

test("a message past the channel's limit never leaves the page, a flood of a name is quoted short, and open_site is paced", async () => {
  const browser = browserStandIn(session.user.home);
  const app = await session.launch({ devtools: true, env: browser.env });
  await widgetShown(app);
  const page = await app.page("index.html");
  try {
    const refusals = await page.evaluate(`(async () => {
      const refused = (promise) => promise.then(() => "accepted", (e) => e.message);
      const big = "x".repeat(20 * 1024 * 1024);
      return {
        copy: await refused(window.__desk_shell.invoke("copy_text", { text: big })),
        name: await refused(window.__desk_shell.invoke("n".repeat(300), {})),
        longName: await refused(window.__desk_shell.invoke("m".repeat(200), {})),
      };
    })()`);
    assert.equal(refusals.copy, "Arguments are too large.");
    assert.equal(refusals.name, `Unknown command "${"n".repeat(64)}\u2026".`);
    assert.equal(refusals.longName, `Unknown command "${"m".repeat(64)}\u2026".`);

    // Past the wrapper, straight onto the transport: the oversized message is dropped in the
    // page, and the transport's send cannot be put back.
    const raw = await page.evaluate(`new Promise((resolve) => {
      "use strict";
      const transport = window.qt.webChannelTransport;
      let replaced;
      try {
        transport.send = () => {};
        replaced = "replaced";
      } catch (e) {
        replaced = "kept";
      }
      // Answers come in the order the calls went: the huge call's answer, had it been sent,
      // would arrive before get_os's.
      const answered = [];
      const channelReader = transport.onmessage;
      transport.onmessage = (message) => {
        const data = typeof message.data === "string" ? JSON.parse(message.data) : message.data;
        if (data.type === 1 && Array.isArray(data.args)) answered.push(data.args[0]);
        channelReader(message);
      };
      const huge = JSON.stringify({ type: 6, object: "shell", method: "call", args: [535353, "copy_text", JSON.stringify({ text: "y".repeat(10 * 1024 * 1024) })], id: 535353 });
      transport.send(huge);
      window.__desk_shell.invoke("get_os").then((os) => resolve({ replaced, platform: os.platform, hugeAnswered: answered.includes(535353) }));
    })`);
    assert.deepEqual(raw, { replaced: "kept", platform: "linux", hugeAnswered: false });

    const answers = await page.evaluate(`Promise.all(Array.from({ length: 200 }, () =>
      window.__desk_shell.invoke("open_site", { path: "/" }).then(() => "opened", (e) => e.message)))`);
    assert.deepEqual(answers.slice(0, 3), ["opened", "opened", "opened"]);
    assert.deepEqual([...new Set(answers.slice(3))], ["Sites are being opened too fast; try again in a moment."]);
    await waitFor("three browsers asked", () => fs.existsSync(browser.record) && fs.readFileSync(browser.record, "utf8").split("\n").length > 3, 10000);
    await sleep(1000);
    assert.equal(fs.readFileSync(browser.record, "utf8").trim().split("\n").length, 3);
  } finally {
    await page.close();
  }
  assert.ok(app.running(), app.output);
});

test("a served path that decodes to a step out of the pages' folder is not served", async () => {
  const app = await session.launch({ devtools: true });
  await widgetShown(app);
  const page = await app.page("index.html");
  try {
    // As pictures: the pages' security policy lets them load images of their own origin only.
    const status = await page.evaluate(`Promise.all(["..%2fshell%2ftray%2f16.png", "img%2f..%2f..%2fshell%2ftray%2f16.png", "img/mark.png"].map((p) =>
      new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve("served " + image.naturalWidth);
        image.onerror = () => resolve("refused");
        image.src = "harvella://app/" + p;
      })))`);
    assert.deepEqual(status, ["refused", "refused", "served 56"]);
  } finally {
    await page.close();
  }
});

function execFileSyncQuiet(command, args) {
  require("node:child_process").execFileSync(command, args, { stdio: "ignore" });
}
