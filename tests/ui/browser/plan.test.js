"use strict";
// Planning on the card: looking ahead by wheel and keys and coming back, the planning lines of
// a row's details, and copying the board and the laps as text.
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { openPage, useBrowser } = require("./harness.js");
const { openPocket, sent, record } = require("./fixtures/pocket-page.js");

const { NOW, KEY, city, board } = require("./fixtures/boards.js");

const session = useBrowser();
const M = "\u2212";

// Wednesday 11 March 2026, 14:05 UTC: Berlin (home) 15:05, New York 10:05. The clock stands
// still once the board is built.
async function widget(options = {}) {
  const cities = options.cities || [city("Berlin"), city("New York")];
  const w = await openPage(session.browser, session.server, "index.html", {
    storage: { [KEY]: board(cities) },
    ...options,
    now: NOW,
  });
  const { page } = w;
  await page.waitForFunction(() => typeof S !== "undefined" && S !== null && document.querySelector("#list .row"));
  // A loaded machine may take a while to build the board: stop the clock where it is, within 14:05.
  const at = await page.evaluate(() => Date.now());
  assert.ok(at < NOW + 50000, "the board took too long to start for a 14:05 board");
  await page.clock.pauseAt(Math.max(NOW + 5000, at + 500));
  w.times = () => page.$$eval("#list .row", (rows) => rows.map((r) => r.querySelector(".t").textContent + " " + r.querySelector(".ap").textContent));
  w.state = () => page.evaluate(() => {
    const ahead = document.querySelector(".ahead");
    return {
      live: document.getElementById("today-state").hidden ? null : document.getElementById("today-state").textContent,
      ahead: ahead.hidden ? null : ahead.querySelector(".ahead-shift").textContent,
      speech: ahead.querySelector(".ahead-speech").textContent,
    };
  });
  // Wheel notches over an element: deltaY per event (the engine sends 53 to 120 a notch).
  w.wheel = (selector, deltas, init = {}) => page.evaluate(([sel, list, extra]) => {
    const target = document.querySelector(sel);
    return list.map((d) => target.dispatchEvent(new WheelEvent("wheel", { deltaY: d, bubbles: true, cancelable: true, ...extra })));
  }, [selector, deltas, init]);
  w.toastText = () => page.$eval("#toast", (e) => (e.classList.contains("show") ? e.textContent : null));
  w.plans = () => page.$$eval("#list .row", (rows) => rows.map((r) => [...r.querySelectorAll(".plan-line")].map((l) => l.textContent)));
  return w;
}

describe("looking ahead", () => {
  test("wheel notches move every row by quarter hours, Shift by hours, and the header says how far", async () => {
    const w = await widget();
    const { page } = w;
    assert.deepEqual(await w.state(), { live: "Live", ahead: null, speech: "" });
    assert.deepEqual(await w.wheel("#list .row", [100]), [false], "the wheel's default is taken");
    // 14:05 becomes 14:15 UTC: the first notch lands on the next quarter hour
    assert.deepEqual(await w.times(), ["3:15 PM", "10:15 AM"]);
    assert.deepEqual(await w.state(), { live: null, ahead: "+15 min", speech: "Showing 15 minutes ahead" });
    // With Shift held the engine sends the wheel as a horizontal one.
    await w.wheel("#list .row", [0, 0, 0], { deltaX: 120, shiftKey: true });
    assert.deepEqual(await w.times(), ["6:15 PM", "1:15 PM"]);
    assert.equal((await w.state()).ahead, "+3 h 15 min");
    // Rows follow: status, day line, accessible name, picture; the header's date too.
    await w.wheel(".head", [0, 0, 0, 0, 0, 0, 0], { deltaX: 100, shiftKey: true });
    assert.deepEqual(await w.times(), ["1:15 AM", "8:15 PM"]);
    assert.equal(await page.textContent("#today-date"), "Thu, Mar 12");
    assert.equal(await page.textContent("#list .row >> nth=1 >> .d"), "Yesterday");
    assert.equal(await page.textContent("#list .row >> nth=0 >> .pill"), "Nighttime");
    assert.equal(await page.getAttribute("#list .row >> nth=1", "aria-label"), "New York: 8:15 PM, Wed, Mar 11");
    assert.equal(await page.evaluate(() => document.querySelector("#list .row .scene svg") !== null), true);
    assert.equal((await w.state()).ahead, "+10 h 15 min");
    // Back again: a negative notch, then small touch-pad deltas that add up to one.
    await w.wheel("#list", [-100, -20, -20]);
    assert.equal((await w.state()).ahead, "+10 h");
    await w.wheel("#list", [-20]);
    assert.equal((await w.state()).ahead, "+9 h 45 min");
    assert.deepEqual(w.errors.map(String), []);
    await w.close();
  });

  test("panels, the stopwatch and the zoom gesture keep their wheel", async () => {
    const w = await widget();
    await w.page.keyboard.press("Control+,");
    assert.deepEqual(await w.wheel("#panel-settings", [100]), [true]);
    assert.deepEqual(await w.wheel(".mod-manager", [100]), [true]);
    assert.deepEqual(await w.wheel("#list .row", [100], { ctrlKey: true }), [true]);
    assert.deepEqual(await w.state(), { live: "Live", ahead: null, speech: "" });
    await w.close();
  });

  test("a fast wheel keeps every notch; Alt+Page Down and Page Up step by hours", async () => {
    const w = await widget();
    // One notch teaches the wheel's notch; a fast turn then arrives three notches in one event.
    await w.wheel("#list", [120, 360]);
    assert.equal((await w.state()).ahead, "+1 h");
    await w.wheel("#list", [0, 0], { deltaX: 240, shiftKey: true });
    assert.equal((await w.state()).ahead, "+5 h");
    await w.page.keyboard.press("Alt+PageDown");
    assert.equal((await w.state()).ahead, "+6 h");
    await w.page.keyboard.press("Alt+PageUp");
    await w.page.keyboard.press("Alt+PageUp");
    assert.equal((await w.state()).ahead, "+4 h");
    await w.close();
  });

  test("Alt+arrows step with the card focused, Shift by hours; not in a text field", async () => {
    const w = await widget();
    const { page } = w;
    await page.keyboard.press("Alt+ArrowRight");
    await page.keyboard.press("Alt+ArrowRight");
    assert.equal((await w.state()).ahead, "+30 min");
    await page.keyboard.press("Shift+Alt+ArrowLeft");
    await page.keyboard.press("Alt+ArrowLeft");
    assert.equal((await w.state()).ahead, M + "45 min");
    assert.deepEqual(await w.times(), ["2:30 PM", "9:30 AM"]);
    // a week is the end either way
    await page.evaluate(() => {
      for (let i = 0; i < 200; i++) {
        document.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowLeft", altKey: true, shiftKey: true, bubbles: true, cancelable: true }));
      }
    });
    assert.deepEqual(await w.state(), { live: null, ahead: M + "7 d", speech: "Showing 7 days back" });
    await page.click("#btn-add");
    await page.clock.runFor(50); // the field takes the focus on the next frame
    assert.equal(await page.evaluate(() => document.activeElement.id), "q");
    await page.keyboard.press("Alt+ArrowRight");
    assert.equal((await w.state()).ahead, M + "7 d", "the search field keeps its keys");
    await w.close();
  });

  test("Now, Escape, two minutes without a step and hiding come back; Escape closes nothing else", async () => {
    const w = await widget();
    const { page } = w;
    const live = { live: "Live", ahead: null, speech: "" };

    await page.keyboard.press("Alt+ArrowRight");
    await page.click(".ahead-now");
    assert.deepEqual(await w.state(), live);
    assert.deepEqual(await w.times(), ["3:05 PM", "10:05 AM"]);

    await page.keyboard.press("Control+,");
    await page.keyboard.press("Alt+ArrowRight");
    await page.keyboard.press("Escape");
    assert.deepEqual(await w.state(), live);
    assert.equal(await page.isVisible("#panel-settings"), true, "the first Escape only comes back to now");
    await page.keyboard.press("Escape");
    assert.equal(await page.isVisible("#panel-settings"), false);

    await page.keyboard.press("Alt+ArrowRight");
    await page.clock.runFor(110000);
    await page.keyboard.press("Alt+ArrowRight"); // each step starts the two minutes again
    await page.clock.runFor(110000);
    assert.equal((await w.state()).ahead, "+30 min");
    await page.clock.runFor(10000);
    assert.deepEqual(await w.state(), live);

    await page.keyboard.press("Alt+ArrowRight");
    await page.evaluate(() => {
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
      document.dispatchEvent(new Event("visibilitychange"));
    });
    assert.deepEqual(await w.state(), live);

    await page.evaluate(() => delete document.visibilityState);
    await page.keyboard.press("Alt+ArrowRight");
    await page.click("#btn-hide");
    assert.deepEqual(await w.state(), live);
    assert.equal((await w.calls("hide")).length, 1);
    await w.close();
  });

  test("nothing is saved or sent while looking ahead", async () => {
    const w = await widget();
    const { page } = w;
    await page.clock.runFor(2000);
    const stored = await page.evaluate((k) => localStorage.getItem(k), KEY);
    const sentBefore = (await w.calls()).length;
    await page.keyboard.press("Alt+ArrowRight");
    await w.wheel("#list", [100, 100, 100]);
    await page.clock.runFor(61000); // a minute tick while ahead
    await page.keyboard.press("Escape");
    await page.clock.runFor(2000);
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), KEY), stored);
    // Only the dot's ring hears of it: it stops while the look-ahead line takes the dot's place.
    assert.deepEqual((await w.calls()).slice(sentBefore).filter((c) => c.command !== "place_pulse"), []);
    await w.close();
  });
});

describe("planning lines in a row's details", () => {
  test("the next good time and the clock changes follow the instant shown; the home row has no good time", async () => {
    const w = await widget();
    const { page } = w;
    await page.click("#list .row >> nth=1 >> .nm");
    await page.click("#list .row >> nth=0 >> .nm");
    assert.deepEqual(await w.plans(), [
      ["Clocks change Sun 29 Mar: 1 h forward"],
      ["Good time now, until 6:00 PM · 1:00 PM there", "Clocks change Sun 29 Mar: 6 h behind instead of 5"],
    ]);
    assert.equal(await page.isVisible("#list .row >> nth=1 >> .plan"), true);
    await w.wheel("#list", [0, 0, 0, 0], { deltaX: 100, shiftKey: true }); // Berlin 19:15
    // Looking ahead, the lines speak of the moment shown, by its weekday.
    assert.equal((await w.plans())[1][0], "Next good time: Thu 2:00 PM · 9:00 AM there");
    // A collapsed row shows none of it.
    await page.click("#list .row >> nth=1 >> .nm");
    assert.equal(await page.isVisible("#list .row >> nth=1 >> .plan"), false);
    await w.close();
  });

  test("the offsets are the shell's table, and the work hours those of the settings", async () => {
    // The table keeps New York on winter time, which the engine's rules do not.
    const w = await widget({
      responses: { zone_offsets: { "America/New_York": [[0, -300]], "Europe/Berlin": [[0, 60]] } },
    });
    const { page } = w;
    await page.waitForFunction(() => document.querySelectorAll("#list .row")[1].querySelector(".t").textContent === "9:05");
    await page.click("#list .row >> nth=1 >> .nm");
    assert.deepEqual((await w.plans())[1], ["Good time now, until 6:00 PM · 12:00 PM there"]);
    const workFrom = async (hour) => {
      await page.evaluate((h) => {
        S.workStart = h;
        update();
      }, hour);
      return (await w.plans())[1];
    };
    assert.deepEqual(await workFrom(11), ["Next good time: today 5:00 PM · 11:00 AM there"]);
    assert.deepEqual(await workFrom(12), ["No shared work hours. Their day starts today 6:00 PM · 12:00 PM there"]);
    await w.close();
  });
});

describe("finding the look-ahead", () => {
  test("the details say how to look ahead until it is first used, which is remembered", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin"), city("New York")], { lookAheadUsed: undefined }) } });
    const { page } = w;
    await page.click("#list .row >> nth=1 >> .nm");
    const last = async () => (await w.plans())[1].slice(-1)[0];
    assert.equal(await last(), "Look ahead: scroll over the clocks, or Alt+\u2192");
    await page.keyboard.press("Alt+ArrowRight");
    assert.notEqual(await last(), "Look ahead: scroll over the clocks, or Alt+\u2192");
    assert.equal(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), KEY)).lookAheadUsed, true);
    await w.close();
  });
});

describe("copy as text", () => {
  test("Ctrl+C copies the board through the shell, shifted while looking ahead", async () => {
    const ana = { ...city("Berlin"), label: "Ana" };
    const w = await widget({ cities: [ana, city("New York"), city("Mumbai")] });
    const { page } = w;
    await page.keyboard.press("Control+c");
    await page.clock.runFor(10);
    assert.deepEqual((await w.calls("copy_text")).map((c) => c.args.text), [[
      "Ana (Berlin) · 3:05 PM · Wed, Mar 11 · UTC +1",
      "New York · 10:05 AM · Wed, Mar 11 · UTC " + M + "4",
      "Mumbai · 7:35 PM · Wed, Mar 11 · UTC +5:30",
    ].join("\n")]);
    assert.equal(await w.toastText(), "Copied 3 cities");
    await page.keyboard.press("Shift+Alt+ArrowRight");
    await page.keyboard.press("Meta+c");
    await page.clock.runFor(10);
    assert.match((await w.calls("copy_text"))[1].args.text, /^Ana \(Berlin\) · 4:00 PM · Wed, Mar 11 · UTC \+1\n/);
    await w.close();
  });

  test("a text field keeps its Ctrl+C; a refusal is said in the toast", async () => {
    const w = await widget({ cities: [city("Berlin")], failures: { copy_text: "The clipboard is not available." } });
    const { page } = w;
    await page.click("#btn-add");
    await page.clock.runFor(50);
    await page.keyboard.type("Lon");
    await page.keyboard.press("Control+c");
    assert.deepEqual(await w.calls("copy_text"), []);
    await page.keyboard.press("Escape");
    await page.keyboard.press("Control+c");
    await page.clock.runFor(10);
    assert.equal((await w.calls("copy_text")).length, 1);
    assert.equal(await w.toastText(), "Could not copy to the clipboard");
    await page.click("#list .row .nm");
    await page.keyboard.press("Control+c");
    await page.clock.runFor(10);
    assert.equal((await w.calls("copy_text")).length, 2, "a focused button is still the card");
    await w.close();
  });
});

describe("copying the laps", () => {
  const laps = [{ total: 4250, split: 1750 }, { total: 2500, split: 2500 }];
  const TEXT = "Lap\tSplit\tTotal\n01\t00:02.50\t00:02.50\n02\t00:01.75\t00:04.25";

  for (const document of ["pocket.html", "index.html"]) {
    test(`the copy control beside the laps header copies the record (${document})`, async () => {
      const opened = await openPocket(session.browser, session.server, {
        document,
        record: record({ base: 4250, laps, mode: document === "pocket.html" ? "detached" : "docked" }),
        storage: { [KEY]: board([city("Berlin")]) },
      });
      const { page } = opened;
      await sent(page, "pocket_action");
      await page.waitForSelector(".pocket-lap-head .pocket-copy");
      assert.equal(await page.getAttribute(".pocket-copy", "aria-label"), "Copy laps");
      assert.equal(await page.textContent(".pocket-lap-head"), "LapSplitTotal");
      // Assistive technology hears the columns by their labels, the control by its own name.
      const { nodes } = await page.cdp.Accessibility.getFullAXTree();
      const named = nodes.filter((n) => ["columnheader", "button"].includes(n.role && n.role.value) && n.name && /Lap|Split|Total|Copy/.test(n.name.value))
        .map((n) => `${n.role.value} ${n.name.value}`);
      assert.deepEqual(named, ["columnheader Lap", "columnheader Split", "columnheader Total", "button Copy laps"]);
      // The list on screen may show anything; the text comes from the record.
      await page.evaluate(() => {
        document.querySelectorAll(".pocket-lap-row:not(.pocket-lap-head) span").forEach((s) => (s.textContent = "?"));
      });
      await page.focus(".pocket-copy");
      await page.keyboard.press("Enter");
      await sent(page, "copy_text");
      assert.deepEqual((await opened.calls("copy_text")).map((c) => c.args.text), [TEXT]);
      const toast = document === "index.html" ? "#toast.show" : ".pocket-window .card .toast.show";
      await page.waitForSelector(toast);
      assert.equal(await page.textContent(toast), "Copied 2 laps");
      assert.deepEqual(opened.errors.map(String), []);
      await opened.close();
    });
  }

  test("a refused copy goes to the stopwatch's error line", async () => {
    const opened = await openPocket(session.browser, session.server, {
      record: record({ base: 2500, laps: laps.slice(1), mode: "detached" }),
      failures: { copy_text: "The clipboard is not available." },
    });
    const { page } = opened;
    await sent(page, "pocket_action");
    await page.click(".pocket-copy");
    await page.waitForSelector(".pocket-error");
    assert.equal(await page.textContent(".pocket-error"), "Stopwatch: The clipboard is not available.");
    await opened.close();
  });
});
