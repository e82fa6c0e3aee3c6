"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { fresh, fakeStorage, fakeShell, fakeCard } = require("./fakes.js");
const { makeDesk } = require("../../ui/bridge.js");

const SETTINGS_KEY = "hv-world-clock";
const OS_KEY = "hv-world-clock-os";

function setup(answers, stored) {
  const shell = fakeShell(answers);
  const storage = fakeStorage(stored);
  const card = fakeCard();
  const desk = makeDesk({ shell: () => shell, storage: () => storage, card: () => card });
  return { shell, storage, card, desk };
}

const tick = () => new Promise((r) => setImmediate(r));

describe("fit and ready", () => {
  test("ready goes once, after the first fit that answers", async () => {
    let fail = true;
    const { shell, desk } = setup({
      fit: () => {
        if (fail) throw new Error("no window");
        return null;
      },
    });
    await desk.fit(300, 200);
    await tick();
    assert.deepEqual(shell.names(), ["fit"], "a failed fit sends no ready");

    fail = false;
    await desk.fit(300.5, 210, 27.36);
    await tick();
    assert.deepEqual(shell.names(), ["fit", "fit", "ready"]);
    assert.deepEqual(shell.calls[1].args, { width: 300.5, height: 210, radius: 27.36 });

    await desk.fit(300, 400);
    await desk.fit(300, 420);
    await tick();
    assert.deepEqual(shell.names(), ["fit", "fit", "ready", "fit", "fit"]);
  });

  test("ready waits for the fit's answer, also with several fits in flight", async () => {
    const pending = [];
    const { shell, desk } = setup({ fit: () => new Promise((resolve) => pending.push(resolve)) });
    const a = desk.fit(1, 1);
    const b = desk.fit(2, 2);
    await tick();
    assert.deepEqual(shell.names(), ["fit", "fit"]);
    pending[1](null);
    pending[0](null);
    await Promise.all([a, b]);
    await tick();
    assert.deepEqual(shell.names(), ["fit", "fit", "ready"]);
  });

  test("each desk (each page life) sends its own ready", async () => {
    const one = setup();
    const two = setup();
    await one.desk.fit(1, 1);
    await two.desk.fit(1, 1);
    await tick();
    assert.deepEqual([one.shell.names(), two.shell.names()], [["fit", "ready"], ["fit", "ready"]]);
  });
});

describe("load", () => {
  const OS = { alwaysOnTop: true, openAtLogin: false, platform: "linux" };

  test("merges the stored settings under the shell's answer and the stored opacity", async () => {
    const stored = { [SETTINGS_KEY]: JSON.stringify({ cities: [], theme: "paper", alwaysOnTop: false }), [OS_KEY]: '{"opacity":0.85}' };
    const { desk, card, shell } = setup({ get_os: OS }, stored);
    const merged = await desk.load();
    assert.deepEqual(merged, { cities: [], theme: "paper", alwaysOnTop: true, openAtLogin: false, platform: "linux", opacity: 0.85 });
    assert.equal(card.style.opacity, "0.85");
    assert.deepEqual(shell.names(), ["get_os"]);
  });

  test("opacity: stored value kept, card limited to 0.4 … 1, 1 when missing or unusable", async () => {
    const cases = [
      [{ opacity: 0.2 }, 0.2, "0.4"],
      [{ opacity: 1.7 }, 1.7, "1"],
      [{ opacity: 0.4 }, 0.4, "0.4"],
      [{ opacity: null }, 1, "1"],
      [{ other: 1 }, 1, "1"],
      [{ opacity: "0.5" }, 1, "1"],
      [undefined, 1, "1"],
    ];
    for (const [rec, value, onCard] of cases) {
      const { desk, card } = setup({ get_os: OS }, rec ? { [OS_KEY]: JSON.stringify(rec) } : {});
      const merged = await desk.load();
      assert.equal(merged.opacity, value, JSON.stringify(rec));
      assert.equal(card.style.opacity, onCard, JSON.stringify(rec));
    }
  });

  test("unreadable stored records read as nothing", async () => {
    for (const text of ["{broken", "[1,2]", "42", "null"]) {
      const { desk, card } = setup({ get_os: OS }, { [SETTINGS_KEY]: text, [OS_KEY]: text });
      assert.deepEqual(await desk.load(), Object.assign({}, OS, { opacity: 1 }), text);
      assert.equal(card.style.opacity, "1");
    }
  });

  test("macos is reported as darwin; other platforms unchanged", async () => {
    for (const [given, seen] of [["macos", "darwin"], ["windows", "windows"], ["darwin", "darwin"]]) {
      const { desk } = setup({ get_os: Object.assign({}, OS, { platform: given }) });
      assert.equal((await desk.load()).platform, seen);
    }
  });

  test("a failing get_os fails the load with the shell's text", async () => {
    const { desk } = setup({
      get_os: () => {
        throw new Error("The calling window is not known.");
      },
    });
    await assert.rejects(desk.load(), /The calling window is not known\./);
  });
});

describe("storage and OS settings", () => {
  test("save writes the whole record as JSON and survives a refusing storage", () => {
    const { desk, storage } = setup();
    const rec = { version: 1, cities: [{ id: "a|b" }], homeId: "a|b" };
    desk.save(rec);
    assert.deepEqual(JSON.parse(storage.getItem(SETTINGS_KEY)), rec);

    const full = makeDesk({ shell: fakeShell, storage: () => ({ getItem: () => null, setItem: () => { throw new Error("quota"); } }) });
    assert.doesNotThrow(() => full.save(rec));
    const none = makeDesk({ shell: fakeShell, storage: () => null });
    assert.doesNotThrow(() => none.save(rec));
  });

  test("setOS: opacity goes to page storage beside its other keys, never to the shell", async () => {
    const { desk, storage, card, shell } = setup({}, { [OS_KEY]: '{"keep":"me","opacity":1}' });
    desk.setOS({ opacity: 0.3 });
    await tick();
    assert.deepEqual(JSON.parse(storage.getItem(OS_KEY)), { keep: "me", opacity: 0.3 });
    assert.equal(card.style.opacity, "0.4");
    assert.deepEqual(shell.calls, []);
  });

  test("setOS: only the given native fields, forced to booleans, in one set_os", async () => {
    const cases = [
      [{ alwaysOnTop: "yes" }, { alwaysOnTop: true }],
      [{ openAtLogin: 0 }, { openAtLogin: false }],
      [{ alwaysOnTop: false, openAtLogin: 1, opacity: 0.9 }, { alwaysOnTop: false, openAtLogin: true }],
    ];
    for (const [patch, sent] of cases) {
      const { desk, shell } = setup();
      desk.setOS(patch);
      await tick();
      assert.deepEqual(shell.calls, [{ command: "set_os", args: sent }], JSON.stringify(patch));
    }
    const { desk, shell } = setup();
    desk.setOS({});
    desk.setOS(null);
    await tick();
    assert.deepEqual(shell.calls, []);
  });

  test("setOS without storage still sets the card", () => {
    const card = fakeCard();
    const desk = makeDesk({ shell: () => fakeShell(), storage: () => null, card: () => card });
    desk.setOS({ opacity: 0.5 });
    assert.equal(card.style.opacity, "0.5");
  });
});

describe("other commands and events", () => {
  test("hide, drag and open_site go out with their arguments; failures stay quiet", async () => {
    const refuse = () => {
      throw new Error("refused");
    };
    const { desk, shell } = setup({ hide: refuse, drag: refuse, open_site: refuse, set_os: refuse });
    assert.equal(await desk.hide(), null);
    assert.equal(await desk.dragStart(), null);
    assert.equal(desk.dragEnd(), undefined);
    assert.equal(await desk.openSite("/?ref=world-clock"), null);
    desk.setOS({ alwaysOnTop: true });
    await tick();
    assert.deepEqual(shell.calls, [
      { command: "hide", args: {} },
      { command: "drag", args: {} },
      { command: "open_site", args: { path: "/?ref=world-clock" } },
      { command: "set_os", args: { alwaysOnTop: true } },
    ]);
  });

  test("on hands each event's payload to the handler", () => {
    const { desk, shell } = setup();
    const seen = [];
    desk.on("ui:open", (p) => seen.push(p));
    shell.listeners.get("ui:open")("settings");
    shell.listeners.get("ui:open")("add");
    assert.deepEqual(seen, ["settings", "add"]);
  });

  test("zoneOffsets asks zone_offsets and passes its answer or its refusal on", async () => {
    const table = { "Africa/Cairo": [[0, 180]] };
    const { desk, shell } = setup({ zone_offsets: table });
    assert.deepEqual(await desk.zoneOffsets(["Africa/Cairo"], 10, 20), table);
    assert.deepEqual(shell.calls[0], { command: "zone_offsets", args: { zones: ["Africa/Cairo"], from: 10, to: 20 } });
    const refusing = setup({ zone_offsets: () => { throw new Error("unknown command"); } });
    await assert.rejects(refusing.desk.zoneOffsets([], 0, 1), /unknown command/);
  });

  test("the page's desk uses window.__desk_shell, looked up when called", async (t) => {
    const { desk } = fresh("bridge.js");
    await assert.rejects(desk.load(), /native shell is not available/);
    assert.doesNotThrow(() => desk.on("ui:open", () => {}));

    const shell = fakeShell({ get_os: { alwaysOnTop: false, openAtLogin: false, platform: "linux" } });
    globalThis.__desk_shell = shell;
    t.after(() => delete globalThis.__desk_shell);
    const merged = await desk.load();
    assert.equal(merged.platform, "linux");
    await desk.fit(10, 10);
    await tick();
    assert.deepEqual(shell.names(), ["get_os", "fit", "ready"]);
  });
});
