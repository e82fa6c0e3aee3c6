"use strict";
// The stopwatch page (pocket.html) in Chromium behind a fake shell and a fake stopwatch engine.
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { useBrowser } = require("./harness.js");
const { openPocket, sent, nextTask, setHidden, record, NOW } = require("./fixtures/pocket-page.js");

const PLAY = "m9 5 10 7-10 7z";
const PAUSE = "M8 5v14M16 5v14";

const session = useBrowser();

async function open(options) {
  const opened = await openPocket(session.browser, session.server, options);
  await sent(opened.page, "pocket_action");
  return opened;
}

function actions(opened) {
  return opened.calls("pocket_action").then((calls) => calls.map((c) => c.args));
}

// What a user sees of the section, read from the DOM.
function view(page) {
  return page.evaluate(() => {
    const $ = (s) => document.querySelector(s);
    const start = $(".pocket-start");
    return {
      hidden: $(".pocket").hidden,
      whole: $(".pocket-whole").textContent,
      cs: $(".pocket-cs").textContent,
      long: $(".pocket-time").classList.contains("long"),
      startIcon: start.querySelector("path").getAttribute("d"),
      startTitle: start.title,
      startLabel: start.getAttribute("aria-label"),
      reset: !$(".pocket-reset").disabled,
      lap: !$(".pocket-lap").disabled,
      status: $(".pocket-status").hidden ? null : $(".pocket-status").textContent,
      laps: [...document.querySelectorAll(".pocket-lap-row")].map((row) => [...row.children].map((c) => c.textContent)),
      error: $(".pocket-error") && $(".pocket-error").textContent,
    };
  });
}

describe("start-up", () => {
  test("draws the record, fits the window to the drawn card and only then shows it", async () => {
    const opened = await open({
      record: record({ mode: "detached", theme: "paper", base: 2500 }),
      init: () => {
        // What the card held when each fit was sent.
        window.__fitSaw = [];
        window.__fakeShell.responses.fit = () => {
          const status = document.querySelector(".pocket-status");
          window.__fitSaw.push(status && !status.closest(".pocket").hidden ? status.textContent : "");
          return null;
        };
      },
    });
    const { page } = opened;
    await sent(page, "ready");
    const calls = await opened.calls();
    assert.deepEqual(calls.find((c) => c.command === "pocket_action").args, { action: "get", value: null });
    assert.equal(calls.filter((c) => c.command === "ready").length, 1);

    const readyAt = calls.findIndex((c) => c.command === "ready");
    const fitsBefore = calls.slice(0, readyAt).filter((c) => c.command === "fit");
    const saw = await page.evaluate(() => window.__fitSaw);
    assert.equal(saw[fitsBefore.length - 1], "Paused", "the fit before ready measured the drawn record");
    assert.equal(fitsBefore.at(-1).args.width, 304);
    assert.ok(fitsBefore.at(-1).args.height > 0);

    assert.equal(await page.title(), "Zoruro Rev");
    assert.equal(await page.getAttribute("#card", "data-theme"), "paper");
    assert.equal(await page.getAttribute(".pocket-head", "aria-label"), "Drag to move stopwatch");
    assert.equal(await page.getAttribute(".pocket-head", "tabindex"), "0");
    assert.equal(await page.getAttribute(".pocket", "class"), "pocket standalone");
    assert.equal((await view(page)).whole, "00:02");
    assert.deepEqual(opened.errors, []);
    await opened.close();
  });

  test("ready waits for the fit's answer", async () => {
    const opened = await open({
      init: () => {
        window.__fits = [];
        window.__fakeShell.responses.fit = () => new Promise((resolve) => window.__fits.push(resolve));
      },
    });
    const { page } = opened;
    await sent(page, "fit");
    assert.equal((await opened.calls("ready")).length, 0);
    await page.evaluate(() => window.__fits.forEach((resolve) => resolve(null)));
    await sent(page, "ready");
    await page.evaluate(() => window.__fits.forEach((resolve) => resolve(null)));
    assert.equal((await opened.calls("ready")).length, 1, "later fits send no second ready");
    await opened.close();
  });

  test("a failed fit is reported and the window is not shown", async () => {
    const opened = await open({ failures: { fit: "No such window" } });
    const { page } = opened;
    await page.waitForSelector(".pocket-error");
    assert.equal((await view(page)).error, "Stopwatch: No such window");
    assert.equal((await opened.calls("ready")).length, 0);
    await opened.close();
  });

  test("a failed first record is reported; the window is still sized and offered", async () => {
    const opened = await open({ failures: { pocket_action: "Stopwatch state unavailable" } });
    const { page } = opened;
    await sent(page, "ready");
    const seen = await view(page);
    assert.equal(seen.error, "Stopwatch: Stopwatch state unavailable");
    assert.equal(seen.hidden, true, "nothing of the stopwatch shows without a record");
    await opened.close();
  });
});

describe("drawing a record", () => {
  const cases = [
    {
      name: "running",
      record: record({ running: true, since: NOW - 1500 }),
      expect: { whole: "00:01", cs: ".50", startIcon: PAUSE, startTitle: "Pause", startLabel: "Pause stopwatch", reset: false, lap: true, status: null },
    },
    {
      name: "paused",
      record: record({ base: 2500, since: NOW - 9000 }),
      expect: { whole: "00:02", cs: ".50", startIcon: PLAY, startTitle: "Start / resume", startLabel: "Resume stopwatch", reset: true, lap: false, status: "Paused" },
    },
    {
      name: "ready",
      record: record(),
      expect: { whole: "00:00", cs: ".00", startIcon: PLAY, startTitle: "Start / resume", startLabel: "Start stopwatch", reset: false, lap: false, status: null },
    },
  ];
  for (const { name, record: rec, expect } of cases) {
    test(`${name}: time, start button, reset, lap and status`, async () => {
      const opened = await open({ record: rec });
      const seen = await view(opened.page);
      for (const key of Object.keys(expect)) assert.deepEqual(seen[key], expect[key], key);
      await opened.close();
    });
  }

  test("hours widen the time and mark it long", async () => {
    const opened = await open({ record: record({ running: true, since: NOW - 3599990 }) });
    const { page } = opened;
    assert.deepEqual(await view(page).then((v) => [v.whole, v.cs, v.long]), ["59:59", ".99", false]);
    await page.clock.runFor(40);
    assert.deepEqual(await view(page).then((v) => [v.whole, v.cs, v.long]), ["01:00:00", ".03", true]);
    await opened.close();
  });

  test("laps recorded with the lap button are numbered from the oldest, newest on top", async () => {
    const opened = await open({ record: record({ running: true, since: NOW - 2500 }) });
    const { page } = opened;
    await page.click(".pocket-lap");
    await page.clock.runFor(1500);
    await page.click(".pocket-lap");
    await page.clock.runFor(5000);
    await page.click(".pocket-lap");
    await sent(page, "pocket_action", 4);
    assert.deepEqual((await view(page)).laps, [
      ["Lap", "Split", "Total"],
      ["03", "00:05.00", "00:09.00"],
      ["02", "00:01.50", "00:04.00"],
      ["01", "00:02.50", "00:02.50"],
    ]);

    await page.click(".pocket-start");
    await page.click(".pocket-reset");
    await sent(page, "pocket_action", 6);
    assert.equal(await page.$eval(".pocket-laps", (el) => el.childElementCount), 0);
    assert.deepEqual((await view(page)).whole, "00:00");
    await opened.close();
  });

  test("a payload that is not a record leaves the drawing as it was", async () => {
    const opened = await open({ record: record({ base: 2500 }) });
    for (const payload of [null, "paused", [1, 2]]) await opened.emit("pocket:state", payload);
    const seen = await view(opened.page);
    assert.deepEqual([seen.hidden, seen.whole, seen.status], [false, "00:02", "Paused"]);
    assert.deepEqual(opened.errors, []);
    await opened.close();
  });

  test("a record that is not enabled hides the section; the next one brings it back", async () => {
    const opened = await open({ record: record({ enabled: false, base: 2500 }) });
    const { page } = opened;
    assert.equal((await view(page)).hidden, true);
    await opened.emit("pocket:state", record({ base: 2500, theme: "paper" }));
    assert.equal((await view(page)).hidden, false);
    assert.equal(await page.getAttribute("#card", "data-theme"), "paper", "the window wears the widget's theme");
    await opened.close();
  });
});

describe("request queue", () => {
  test("three quick starts go one after another, each after the previous answer", async () => {
    const opened = await open();
    const { page } = opened;
    await page.evaluate(() => {
      const answer = window.__fakeShell.responses.pocket_action;
      window.__held = [];
      window.__fakeShell.responses.pocket_action = (args) =>
        new Promise((resolve) => window.__held.push(() => resolve(answer(args))));
    });
    for (let i = 0; i < 3; i++) await page.click(".pocket-start");
    for (let n = 2; n <= 4; n++) {
      await sent(page, "pocket_action", n);
      assert.equal((await opened.calls("pocket_action")).length, n, "nothing more is sent before the answer");
      await page.clock.runFor(1000);
      await page.evaluate(() => window.__held.shift()());
    }
    await page.evaluate(() => new Promise((r) => queueMicrotask(r)));
    assert.deepEqual((await actions(opened)).slice(1), Array(3).fill({ action: "toggle", value: null }));
    const seen = await view(page);
    assert.equal(seen.startLabel, "Pause stopwatch", "start, pause, start: running");
    assert.equal(seen.whole, "00:01");
    await opened.close();
  });

  test("a refusal shows its line and does not block the next request", async () => {
    const opened = await open();
    const { page } = opened;
    await page.evaluate(() => {
      const answer = window.__fakeShell.responses.pocket_action;
      let refused = false;
      window.__fakeShell.responses.pocket_action = (args) => {
        if (refused) return answer(args);
        refused = true;
        return Promise.reject(new Error("Action unavailable in the current stopwatch state"));
      };
    });
    await page.click(".pocket-start");
    await page.click(".pocket-start");
    await sent(page, "pocket_action", 3);
    let seen = await view(page);
    assert.equal(seen.error, "Stopwatch: Action unavailable in the current stopwatch state");
    assert.equal(seen.startLabel, "Pause stopwatch", "the second start went through");

    await page.clock.runFor(1000);
    await page.click(".pocket-lap");
    await page.click(".pocket-start");
    await sent(page, "pocket_action", 5);
    seen = await view(page);
    assert.equal(seen.error, "Stopwatch: Action unavailable in the current stopwatch state", "the line stays");
    assert.equal(seen.status, "Paused");
    assert.equal(await page.$eval("#card", (card) => card.lastElementChild.className), "pocket-error");
    assert.equal(await page.$$eval(".pocket-error", (els) => els.length), 1);
    await opened.close();
  });

  test("the 501st lap is refused with the shell's text and the 500 stay", async () => {
    const laps = Array.from({ length: 500 }, (_, i) => ({ total: (500 - i) * 100, split: 100 }));
    const opened = await open({ record: record({ running: true, since: NOW - 60000, laps }) });
    const { page } = opened;
    await page.click(".pocket-lap");
    await page.waitForSelector(".pocket-error");
    const seen = await view(page);
    assert.equal(seen.error, "Stopwatch: 500 laps reached. Pause and reset to start a new session.");
    assert.equal(await page.getAttribute(".pocket-laps", "aria-rowcount"), "501");
    assert.deepEqual(seen.laps[1], ["500", "00:00.10", "00:50.00"]);
    assert.deepEqual((await scrollLaps(page, "bottom")).at(-1), ["01", "00:00.10", "00:00.10"]);
    await opened.close();
  });
});

// Scrolls the lap list ("bottom", or a number of pixels) and answers the rows it then shows
// inside its box. The scroll event is sent at once: the page clock, frames included, stands still.
async function scrollLaps(page, to) {
  await page.evaluate((where) => {
    const box = document.querySelector(".pocket-laps");
    box.scrollTop = where === "bottom" ? box.scrollHeight : where;
    box.dispatchEvent(new Event("scroll"));
  }, to);
  return shownLaps(page);
}

// The lap rows visible inside the list's box.
function shownLaps(page) {
  return page.evaluate(() => {
    const box = document.querySelector(".pocket-laps").getBoundingClientRect();
    return [...document.querySelectorAll(".pocket-laps .pocket-lap-row:not(.pocket-lap-head)")]
      .filter((row) => {
        const r = row.getBoundingClientRect();
        return r.bottom > box.top + 1 && r.top < box.bottom - 1;
      })
      .map((row) => [...row.children].map((c) => c.textContent));
  });
}

describe("error line", () => {
  // A long word, as the toolkit's text with a whole path was, must wrap inside the card.
  const LONG = "Existing file /home/someone-with-a-long-name/.local/share/com.harvella.worldclock/stopwatch.json is not writable";
  for (const document of ["pocket.html", "index.html"]) {
    test(`wraps inside the card in ${document}`, async () => {
      const opened = await openPocket(session.browser, session.server, { document, failures: { pocket_action: LONG } });
      const { page } = opened;
      await page.waitForSelector(".pocket-error");
      const fit = await page.evaluate(() => {
        const line = document.querySelector(".pocket-error");
        const card = document.getElementById("card").getBoundingClientRect();
        const box = line.getBoundingClientRect();
        return { overflow: line.scrollWidth - line.clientWidth, inside: box.left >= card.left && box.right <= card.right, lines: Math.round(box.height / parseFloat(getComputedStyle(line).lineHeight)) };
      });
      assert.equal(fit.overflow, 0);
      assert.ok(fit.inside);
      assert.ok(fit.lines >= 2, `wrapped onto ${fit.lines} lines`);
      await opened.close();
    });
  }
});

describe("lap list", () => {
  // Rows added to and removed from the list while `act` runs, and the lap numbers on top.
  async function changes(page, act) {
    await page.evaluate(() => {
      window.__changes = { added: 0, removed: 0, text: 0 };
      window.__watch = new MutationObserver((records) => {
        for (const r of records) {
          if (r.type === "characterData" || (r.type === "childList" && r.target.tagName === "SPAN")) window.__changes.text++;
          else {
            window.__changes.added += [...r.addedNodes].filter((n) => n.classList && n.classList.contains("pocket-lap-row")).length;
            window.__changes.removed += [...r.removedNodes].filter((n) => n.classList && n.classList.contains("pocket-lap-row")).length;
          }
        }
      });
      window.__watch.observe(document.querySelector(".pocket-laps"), { childList: true, subtree: true, characterData: true });
    });
    await act();
    return page.evaluate(() => {
      window.__watch.disconnect();
      return window.__changes;
    });
  }

  for (const count of [3, 300]) {
    test(`a lap at ${count} draws the record once and adds one row`, async () => {
      const laps = Array.from({ length: count }, (_, i) => ({ total: (count - i) * 100, split: 100 }));
      const opened = await open({ record: record({ running: true, since: NOW - 60000, laps }) });
      const { page } = opened;
      const seen = await changes(page, async () => {
        await page.click(".pocket-lap");
        await sent(page, "pocket_action", 2);
        await nextTask(page);
      });
      // The event and the answer carry the same record; the rows already drawn stay as they are.
      assert.deepEqual(seen, { added: 1, removed: count > 5 ? 1 : 0, text: 0 });
      const top = (await view(page)).laps.slice(1, 3);
      assert.deepEqual(top.map((row) => row[0]), [String(count + 1).padStart(2, "0"), String(count).padStart(2, "0")]);
      assert.equal(top[0][2], "01:00.00");
      await opened.close();
    });
  }

  test("100,000 laps: only the rows in view are in the page, and every lap is reached by scrolling", async () => {
    const opened = await open({ record: record({ running: true, since: NOW - 60000 }) });
    const { page } = opened;
    await page.evaluate(() => {
      const laps = Array.from({ length: 100000 }, (_, i) => ({ total: (100000 - i) * 10, split: 10 }));
      return window.__fakeShell.emit("pocket:state", { base: 0, since: Date.now() - 60000, running: true, enabled: true, mode: "detached", theme: "forest", laps });
    });
    assert.equal(await page.getAttribute(".pocket-laps", "aria-rowcount"), "100001");
    assert.ok(await page.$$eval(".pocket-laps .pocket-lap-row:not(.pocket-lap-head)", (rows) => rows.length) <= 12);
    assert.deepEqual((await shownLaps(page))[0], ["100000", "00:00.01", "16:40.00"]);
    // The list keeps the height of all its rows: 20 px each, the head included.
    const scroll = await page.$eval(".pocket-laps", (box) => [box.scrollHeight, box.clientHeight]);
    assert.equal(scroll[0], 100001 * 20 + 14);

    // 50,000 rows down: lap 50,000 sits at the top of the box.
    const middle = await scrollLaps(page, 20 + 50000 * 20 + 7);
    assert.deepEqual(middle[0], ["50000", "00:00.01", "08:20.00"]);
    assert.deepEqual(middle.map((row) => Number(row[0])), [50000, 49999, 49998, 49997, 49996, 49995].slice(0, middle.length));
    assert.ok(await page.$$eval(".pocket-laps .pocket-lap-row:not(.pocket-lap-head)", (rows) => rows.length) <= 12);

    // From the keyboard: the list takes focus and scrolls with End and Home.
    // From the keyboard: the list takes focus and scrolls with End and Home, drawing as it goes.
    const edgeRow = (number) => page.waitForFunction((n) => {
      const box = document.querySelector(".pocket-laps").getBoundingClientRect();
      return [...document.querySelectorAll(".pocket-laps .pocket-lap-row")].some((row) => {
        const r = row.getBoundingClientRect();
        return row.firstChild.textContent === n && r.bottom > box.top + 1 && r.top < box.bottom - 1;
      });
    }, number, { polling: 20 });
    await page.focus(".pocket-laps");
    await page.keyboard.press("End");
    await edgeRow("01");
    assert.deepEqual((await shownLaps(page)).at(-1), ["01", "00:00.01", "00:00.01"]);
    await page.keyboard.press("Home");
    await edgeRow("100000");
    assert.deepEqual((await shownLaps(page))[0], ["100000", "00:00.01", "16:40.00"]);
    assert.deepEqual(opened.errors, []);
    await opened.close();
  });

  test("250,000 laps, more than the tallest box the list makes, still scroll from the first to the last", async () => {
    const opened = await open({ record: record({ running: true, since: NOW - 60000 }) });
    const { page } = opened;
    await page.evaluate(() => {
      const laps = Array.from({ length: 250000 }, (_, i) => ({ total: (250000 - i) * 10, split: 10 }));
      return window.__fakeShell.emit("pocket:state", { base: 0, since: Date.now() - 60000, running: true, enabled: true, mode: "detached", theme: "forest", laps });
    });
    assert.equal(await page.getAttribute(".pocket-laps", "aria-rowcount"), "250001");
    assert.deepEqual((await shownLaps(page))[0][0], "250000");
    assert.deepEqual((await scrollLaps(page, "bottom")).at(-1), ["01", "00:00.01", "00:00.01"]);
    const halfway = await page.$eval(".pocket-laps", (box) => box.scrollHeight / 2);
    const middle = Number((await scrollLaps(page, halfway))[0][0]);
    assert.ok(middle > 112000 && middle < 138000, `about halfway: ${middle}`);
    assert.ok(await page.$$eval(".pocket-laps .pocket-lap-row:not(.pocket-lap-head)", (rows) => rows.length) <= 12);
    await opened.close();
  });

  test("a reset empties the list and takes it out of the tab order", async () => {
    const opened = await open({ record: record({ base: 2500, laps: [{ total: 2500, split: 2500 }] }) });
    const { page } = opened;
    assert.equal(await page.getAttribute(".pocket-laps", "tabindex"), "0");
    await page.click(".pocket-reset");
    await sent(page, "pocket_action", 2);
    assert.equal(await page.$eval(".pocket-laps", (el) => el.childElementCount), 0);
    assert.equal(await page.getAttribute(".pocket-laps", "tabindex"), null);
    await opened.close();
  });
});

describe("running display", () => {
  test("the 40 ms timer runs only while the page is visible, the section shown and the stopwatch running", async () => {
    const opened = await open({ record: record({ running: true, since: NOW - 1000 }) });
    const { page } = opened;
    const live = () => page.evaluate(() => window.__liveTicks());
    assert.equal(await live(), 1);
    await page.clock.runFor(1000);
    assert.equal((await view(page)).whole, "00:02");

    await setHidden(page, true);
    assert.equal(await live(), 0);
    await page.clock.runFor(5000);
    assert.equal((await view(page)).whole, "00:02", "not redrawn while hidden");
    await setHidden(page, false);
    assert.equal(await live(), 1);
    assert.equal((await view(page)).whole, "00:07", "catches up as soon as it is visible");

    await page.click(".pocket-start");
    await sent(page, "pocket_action", 2);
    assert.equal(await live(), 0, "paused");
    await page.click(".pocket-start");
    await sent(page, "pocket_action", 3);
    assert.equal(await live(), 1);
    await opened.emit("pocket:state", record({ enabled: false, running: true, since: NOW }));
    assert.equal(await live(), 0, "section hidden");
    await opened.close();
  });

  test("while the screen is locked the 40 ms timer stops, and unlocked the time catches up at once", async () => {
    const opened = await open({ record: record({ running: true, since: NOW - 1000 }) });
    const { page } = opened;
    const live = () => page.evaluate(() => window.__liveTicks());
    await opened.emit("screen:lock", { locked: true });
    assert.equal(await live(), 0);
    await page.clock.runFor(5000);
    assert.equal((await view(page)).whole, "00:01", "not redrawn while locked");
    await opened.emit("pocket:state", record({ running: true, since: NOW - 2000 }));
    assert.equal(await live(), 0, "a new record while locked starts no timer");
    await opened.emit("screen:lock", { locked: false });
    assert.equal(await live(), 1);
    assert.equal((await view(page)).whole, "00:07", "catches up as soon as the screen is unlocked");
    await opened.close();
  });

  test("a page that starts while the screen is locked asks the shell, and draws nothing until the unlock", async () => {
    const opened = await open({
      record: record({ running: true, since: NOW - 1000 }),
      init: () => { window.__fakeShell.responses.screen_lock = { locked: true }; },
    });
    const { page } = opened;
    await sent(page, "screen_lock");
    assert.equal(await page.evaluate(() => screenLock.locked), true);
    assert.equal(await page.evaluate(() => window.__liveTicks()), 0);
    // Whether the record or the answer came first decides what was drawn before: nothing after.
    const shown = await view(page);
    await page.clock.runFor(5000);
    assert.deepEqual(await view(page), shown, "not redrawn while locked");
    await opened.emit("screen:lock", { locked: false });
    assert.equal(await page.evaluate(() => window.__liveTicks()), 1);
    assert.equal((await view(page)).whole, "00:06");
    await opened.close();
  });

  test("the digits keep their width, so the hundredths and the laps' columns do not shift as the time changes", async () => {
    const ones = 11 * 60000 + 11 * 1000 + 110;
    const opened = await open({ record: record({ base: 0, laps: [{ total: ones, split: ones }, { total: 0, split: 0 }] }) });
    const { page } = opened;
    const measure = () => page.evaluate(async () => {
      await document.fonts.ready;
      const box = (e) => e.getBoundingClientRect();
      const textWidth = (cell) => {
        const range = document.createRange();
        range.selectNodeContents(cell);
        return box(range).width;
      };
      const cells = [...document.querySelectorAll(".pocket-lap-row:not(.pocket-lap-head)")].map((row) => [...row.children].slice(1).map(textWidth));
      return { text: document.querySelector(".pocket-time").textContent, hundredths: box(document.querySelector(".pocket-cs")).left, cells };
    });
    const zeros = await measure();
    await opened.emit("pocket:state", record({ base: ones, laps: [{ total: ones, split: ones }, { total: 0, split: 0 }] }));
    const allOnes = await measure();
    assert.deepEqual([zeros.text, allOnes.text], ["00:00.00", "11:11.11"]);
    assert.equal(allOnes.hundredths, zeros.hundredths);
    assert.deepEqual(zeros.cells[0], zeros.cells[1], "a lap of 11:11.11 is as wide as one of 00:00.00");
    await opened.close();
  });

  test("ticks rewrite the digits' own text nodes, so the page's layout objects are not rebuilt 25 times a second", async () => {
    const opened = await open({ record: record({ running: true, since: NOW - 59990 }) });
    const { page } = opened;
    await page.evaluate(() => {
      window.__digits = [".pocket-whole", ".pocket-cs"].map((s) => document.querySelector(s).firstChild);
    });
    await page.clock.runFor(120);
    const after = await page.evaluate(() => ({
      same: [".pocket-whole", ".pocket-cs"].map((s, i) => document.querySelector(s).firstChild === window.__digits[i]),
      texts: window.__digits.map((node) => node.data),
    }));
    assert.deepEqual(after, { same: [true, true], texts: ["01:00", ".11"] });
    await opened.close();
  });
});

function displayedSeconds(whole) {
  return whole.split(":").reduce((total, part) => total * 60 + Number(part), 0);
}

describe("digits drawn by the shell", () => {
  const DRAWS = () => { window.__fakeShell.responses.place_readout = { drawing: true }; };
  const places = async (opened) => (await opened.calls("place_readout")).map((c) => c.args);
  // Who draws the digits, as the page stands: the marker, the digits' colours and the 40 ms timer.
  // The page's own digits stay drawn beneath the shell's, which cover them.
  const drawer = (page) => page.evaluate(() => ({
    byShell: document.querySelector(".pocket-time").dataset.drawnBy === "shell",
    colours: [".pocket-whole", ".pocket-cs"].map((s) => getComputedStyle(document.querySelector(s)).color),
    fastTicks: window.__liveTicks(),
  }));
  const PAGE = { byShell: false, colours: ["rgb(244, 239, 230)", "rgb(227, 198, 139)"], fastTicks: 1 };
  const SHELL = { byShell: true, colours: PAGE.colours, fastTicks: 0 };

  // The page hands over once it has been still for 400 ms; its start-up work (the font, the
  // window's fit) arrives in real time and may start the wait anew.
  async function handedOver(record_, init = DRAWS) {
    const opened = await open({ record: record_, init });
    for (let waited = 0; !(await drawer(opened.page)).byShell; waited += 100) {
      assert.ok(waited < 10000, "handed over once the page is still");
      await opened.page.clock.runFor(100);
      await nextTask(opened.page);
    }
    return opened;
  }

  // The "on" of each place sent since `said`.
  const sentSince = async (opened, said) => (await places(opened)).slice(said).map((p) => p.on);

  test("once the page is still, it hands the running digits over: where each stands, how it looks, where the card shows beside it", async () => {
    const opened = await handedOver(record({ running: true, since: NOW - 1000, base: 250 }));
    const { page } = opened;
    assert.deepEqual(await drawer(page), SHELL);
    const place = (await places(opened)).pop();
    // Measured from the page's own layout, in window pixels.
    const layout = await page.evaluate(() => {
      const pens = (sel) => {
        const text = document.querySelector(sel).firstChild;
        const range = document.createRange();
        return [...text.data].map((_, i) => {
          range.setStart(text, i);
          range.setEnd(text, i + 1);
          return range.getBoundingClientRect().left;
        });
      };
      const box = document.querySelector(".pocket-time").getBoundingClientRect();
      const whole = document.querySelector(".pocket-whole").getBoundingClientRect();
      const controls = document.querySelector(".pocket-controls").getBoundingClientRect();
      return { whole: pens(".pocket-whole"), fraction: pens(".pocket-cs"), box: [box.left, box.top, box.width, box.height], wholeBox: [whole.top, whole.bottom],
        controlsLeft: controls.left };
    });
    assert.deepEqual(place.wholeLefts, layout.whole);
    assert.deepEqual(place.fractionLefts, layout.fraction);
    assert.deepEqual([place.boxLeft, place.boxTop, place.boxWidth, place.boxHeight], layout.box);
    // The column the shell takes the card's colour from lies between the readout and the buttons.
    assert.ok(place.backdropLeft > layout.box[0] + layout.box[2] && place.backdropLeft < layout.controlsLeft, JSON.stringify(place));
    // Tabular digits: each digit's cell is as wide as the next, so these places hold for any digits.
    const cells = place.wholeLefts.slice(1).map((x, i) => x - place.wholeLefts[i]);
    assert.equal(cells[0], cells[3]);
    // The baseline lies in the run's box, nearer its foot: the font's ascent is over three times its descent.
    const [top, bottom] = layout.wholeBox;
    assert.ok(place.wholeBaseline > top + (bottom - top) * 0.6 && place.wholeBaseline < bottom, JSON.stringify(place));
    assert.equal(place.fractionBaseline, place.wholeBaseline, "both runs share the line's baseline");
    assert.deepEqual({ on: place.on, opacity: place.opacity, sizes: [place.wholeSize, place.fractionSize], colours: [place.wholeColour, place.fractionColour] },
      { on: true, opacity: 1, sizes: [28, 13], colours: [[244, 239, 230, 1], [227, 198, 139, 1]] });

    // The page's own digits still tell the time, to the second, for assistive technology.
    const said = (await places(opened)).length;
    const shown = (await view(page)).whole;
    await page.clock.runFor(2000);
    assert.equal(displayedSeconds((await view(page)).whole) - displayedSeconds(shown), 2);
    assert.equal((await places(opened)).length, said, "nothing more to say while all is still");
    await opened.close();
  });

  test("a card that is not opaque hands its digits over with its opacity, for the shell to draw them at it", async () => {
    const opened = await handedOver(record({ running: true, since: NOW - 1000 }), () => {
      window.__fakeShell.responses.place_readout = { drawing: true };
      document.addEventListener("DOMContentLoaded", () => { document.getElementById("card").style.opacity = "0.4"; });
    });
    const place = (await places(opened)).pop();
    assert.deepEqual({ on: place.on, opacity: Math.round(place.opacity * 100) }, { on: true, opacity: 40 });
    await opened.close();
  });

  test("a lap, a pause, a resume and a reset leave the digits with the shell, which follows its own record", async () => {
    const opened = await handedOver(record({ running: true, since: NOW - 1000 }));
    const { page } = opened;
    const said = (await places(opened)).length;
    for (const [n, button, fastTicks] of [[2, ".pocket-lap", 0], [3, ".pocket-start", 0], [4, ".pocket-start", 0], [5, ".pocket-start", 0], [6, ".pocket-reset", 0]]) {
      await page.click(button);
      await sent(page, "pocket_action", n);
      await page.clock.runFor(1000);
      await nextTask(page);
      assert.deepEqual(await drawer(page), { ...SHELL, fastTicks }, `after ${n - 1} actions`);
    }
    assert.deepEqual(await sentSince(opened, said), [], "nothing said: the digits stand where they stood");
    // Beneath, the page's digits show what the record says: reset to zero.
    assert.deepEqual([(await view(page)).whole, (await view(page)).cs], ["00:00", ".00"]);
    await opened.close();
  });

  test("what moves or covers the digits takes them back at once, what recolours them with the page's next frame; still again, they go back", async () => {
    const toast = (page) => page.evaluate(() => {
      const cover = document.createElement("div");
      cover.className = "toast show";
      cover.id = "cover";
      cover.textContent = "Copied 1 lap";
      document.getElementById("card").appendChild(cover);
      const time = document.querySelector(".pocket-time").getBoundingClientRect();
      cover.style.cssText = `left: ${time.left}px; top: ${time.top}px; bottom: auto; transform: none`;
    });
    const move = (page) => page.evaluate(() => { document.querySelector(".pocket-head").style.marginBottom = "12px"; });
    const theme = (page) => page.evaluate(() => document.getElementById("card").setAttribute("data-theme", "paper"));
    for (const [what, change, atOnce, still] of [["a toast over them", toast, [false], [false]], ["a move", move, [false], [false, true]],
      // The page's frame on the screen may hold digits up to a second old until it draws anew.
      ["a new theme", theme, [false], null]]) {
      const opened = await handedOver(record({ running: true, since: NOW - 1000 }));
      const { page } = opened;
      const said = (await places(opened)).length;
      const before = (await places(opened)).pop();
      await change(page);
      await nextTask(page);
      assert.equal((await drawer(page)).byShell, false, what);
      const now = await page.evaluate(() => Date.now());
      const elapsedCs = Math.floor((now - (NOW - 1000)) / 10) % 100;
      assert.equal((await view(page)).cs, "." + String(elapsedCs).padStart(2, "0"), `${what}: the page's digits are the current time again at once`);
      assert.deepEqual(await sentSince(opened, said), atOnce, `${what}: the shell stops at once`);
      const stop = (await places(opened))[said];
      assert.equal(stop.untilNextFrame === true, what === "a new theme", `${what}: the shell stops with the page's next frame, not before`);
      await page.clock.runFor(1000);
      await nextTask(page);
      const after = await sentSince(opened, said);
      if (still) assert.deepEqual(after, still, what);
      else assert.equal(after[after.length - 1], true, `${what}: handed over again`);
      if (what === "a move") assert.ok((await places(opened)).pop().boxTop > before.boxTop + 5, "at the new place");
      await opened.close();
    }
    // Once the toast has gone, the digits go back after 400 ms of stillness.
    const opened = await handedOver(record({ running: true, since: NOW - 1000 }));
    const { page } = opened;
    await toast(page);
    await page.clock.runFor(1000);
    await nextTask(page);
    const said = (await places(opened)).length;
    await page.evaluate(() => document.getElementById("cover").remove());
    await page.clock.runFor(399);
    await nextTask(page);
    assert.equal((await places(opened)).length, said, "not before the page has been still for 400 ms");
    await page.clock.runFor(1);
    await sent(page, "place_readout", said + 1);
    await nextTask(page);
    assert.deepEqual(await drawer(page), SHELL);
    await opened.close();
  });

  test("hidden, locked, paused or with a shell that cannot draw, the page keeps its own digits", async () => {
    for (const [what, change, fastTicks] of [["hidden", (opened) => setHidden(opened.page, true), 0],
      ["locked", (opened) => opened.emit("screen:lock", { locked: true }), 0]]) {
      const opened = await handedOver(record({ running: true, since: NOW - 1000 }));
      const said = (await places(opened)).length;
      await change(opened);
      await opened.page.clock.runFor(2000);
      await nextTask(opened.page);
      assert.deepEqual(await sentSince(opened, said), [false], what);
      assert.deepEqual(await drawer(opened.page), { ...PAGE, fastTicks }, what);
      await opened.close();
    }
    for (const [what, record_, init] of [
      ["paused", record({ base: 1500 }), DRAWS],
      ["a shell that cannot draw", record({ running: true, since: NOW - 1000 }), () => { window.__fakeShell.responses.place_readout = { drawing: false }; }],
    ]) {
      const opened = await open({ record: record_, init });
      await opened.page.clock.runFor(3000);
      await nextTask(opened.page);
      assert.deepEqual((await places(opened)).filter((p) => p.on).length, what === "a shell that cannot draw" ? 1 : 0, what);
      assert.equal((await drawer(opened.page)).byShell, false, what);
      await opened.close();
    }
  });

  test("around the hour the page draws the digits as they widen, and hands over the new places", async () => {
    const opened = await handedOver(record({ running: true, since: NOW - (3600000 - 5000) }));
    const { page } = opened;
    const said = (await places(opened)).length;
    assert.equal((await places(opened)).pop().wholeLefts.length, 5);
    const untilHour = NOW + 5000 - (await page.evaluate(() => Date.now()));
    await page.clock.runFor(untilHour - 1900);
    assert.deepEqual(await drawer(page), PAGE, "the page draws from two seconds before");
    await page.clock.runFor(600);
    // Stopped with the page's next frame, which shows its own digits, and once it has drawn.
    assert.deepEqual(await sentSince(opened, said), [false, false]);
    assert.equal((await places(opened))[said].untilNextFrame, true);
    const held = (await places(opened))[said].drawnMs;
    assert.ok(held >= 3600000 - 2100 && held <= 3600000 - 1900, `the time the page's digits show then, for the shell to hold: ${held}`);
    await page.clock.runFor(1310);
    assert.equal((await view(page)).whole, "01:00:00");
    await page.clock.runFor(400);
    await sent(page, "place_readout", said + 3);
    const last = (await places(opened)).pop();
    assert.deepEqual([last.on, last.wholeLefts.length, last.wholeSize], [true, 8, 24]);
    await opened.close();
  });
});

describe("head, tools and link", () => {
  const tools = [
    [".pocket-mode", "Dock", { action: "mode", value: "docked" }],
    [".pocket-remove", "", { action: "remove", value: null }],
  ];
  for (const [selector, text, args] of tools) {
    test(`${selector} sends ${args.action}`, async () => {
      const opened = await open({ record: record({ mode: "detached" }) });
      const { page } = opened;
      assert.equal((await page.textContent(selector)).trim(), text);
      await page.click(selector);
      await sent(page, "pocket_action", 2);
      assert.deepEqual((await actions(opened))[1], args);
      await opened.close();
    });
  }

  test("a primary press on the head moves the window, not one on its buttons or with another button", async () => {
    const opened = await open({ record: record({ mode: "detached" }) });
    const { page } = opened;
    const press = async (selector, button = "left") => {
      const box = await page.locator(selector).boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down({ button });
      await page.mouse.up({ button });
    };
    await press(".pocket-head strong", "right");
    await press(".pocket-head strong", "middle");
    await press(".pocket-mode");
    await sent(page, "pocket_action", 2);
    assert.equal((await opened.calls("drag")).length, 0);
    await press(".pocket-head strong");
    await press(".pocket-head .ico-grip");
    await sent(page, "drag", 2);
    await press(".pocket-remove"); // lands on the icon inside the button
    await sent(page, "pocket_action", 3);
    assert.deepEqual(await opened.calls("drag"), [{ command: "drag", args: {} }, { command: "drag", args: {} }]);
    await opened.close();
  });

  test("the site link opens the site through the shell, not in the page", async () => {
    const opened = await open();
    const { page } = opened;
    assert.equal(await page.getAttribute(".pocket-cta", "href"), "https://harvella.com");
    assert.equal(await page.textContent(".pocket-cta span"), "harvella.com");
    let popups = 0;
    opened.context.on("page", () => popups++);
    const url = page.url();
    await page.click(".pocket-cta");
    await page.focus(".pocket-cta");
    await page.keyboard.press("Enter");
    await sent(page, "open_site", 2);
    assert.deepEqual((await opened.calls("open_site")).map((c) => c.args), [{ path: "/?ref=stopwatch" }, { path: "/?ref=stopwatch" }]);
    assert.equal(page.url(), url);
    assert.equal(popups, 0);

    await page.evaluate(() => { window.__fakeShell.failures.open_site = "No browser"; });
    await page.click(".pocket-cta");
    await page.waitForSelector(".pocket-error");
    assert.equal((await view(page)).error, "Stopwatch: No browser");
    await opened.close();
  });
});
