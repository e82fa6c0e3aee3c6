"use strict";
// The add panel (city search) and the settings panel in Chromium behind the fake shell.
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { openPage, useBrowser } = require("./harness.js");

const { NOW, KEY, city, board } = require("./fixtures/boards.js");

const session = useBrowser();

async function widget(options = {}) {
  const w = await openPage(session.browser, session.server, "index.html", { ...options, now: NOW });
  await w.page.waitForFunction(() => typeof S !== "undefined" && S !== null && document.getElementById("card").dataset.theme);
  await w.page.clock.pauseAt(NOW + 5000);
  w.stored = () => w.page.evaluate((k) => JSON.parse(localStorage.getItem(k)), KEY);
  w.names = () => w.page.$$eval("#list .row .nm", (els) => els.map((e) => e.textContent));
  w.results = () => w.page.$$eval("#results .res", (els) =>
    els.map((e) => [e.querySelector(".rn").textContent, e.querySelector(".rt").innerText, e.classList.contains("hl")]));
  w.openAdd = async () => {
    await w.page.click("#btn-add");
    await w.page.clock.runFor(50); // the field takes the focus on the next frame
  };
  return w;
}

describe("city search", () => {
  test("the popular list shows each city's time and its difference from home", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Manchester"), city("Tokyo")]) } });
    await w.openAdd();
    assert.equal(await w.page.textContent("#slots"), "2/4");
    assert.equal(await w.page.evaluate(() => document.activeElement.id), "q");
    const rows = await w.results();
    assert.equal(rows.length, 12);
    assert.deepEqual(rows.slice(0, 6), [
      ["London", "2:05 PM\nsame time", true],
      ["New York", "10:05 AM\n−4h", false],
      ["San Francisco", "7:05 AM\n−7h", false],
      ["Dubai", "6:05 PM\n+4h", false],
      ["Singapore", "10:05 PM\n+8h", false],
      ["Tokyo", "✓ Added", false],
    ]);
    assert.equal(await w.page.textContent("#results .res:nth-child(2) .rc"), "United States · UTC −4");
    assert.equal(await w.page.$eval("#results .res:nth-child(6)", (e) => getComputedStyle(e).pointerEvents), "none");
    await w.close();
  });

  test("typing searches; a click adds and marks the result; the added one cannot be chosen", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin")]) } });
    const { page } = w;
    await w.openAdd();
    await page.keyboard.type("Kolk");
    assert.deepEqual((await w.results())[0], ["Kolkata", "7:35 PM\n+4h 30m", true]);
    await page.click("#results .res >> nth=0");
    assert.deepEqual(await w.names(), ["Berlin", "Kolkata"]);
    assert.equal(await page.textContent("#toast"), "Added Kolkata");
    assert.deepEqual((await w.results())[0], ["Kolkata", "✓ Added", true]);
    assert.equal(await page.textContent("#slots"), "2/4");
    await page.keyboard.press("Enter"); // Enter on an added result changes nothing
    assert.deepEqual(await w.names(), ["Berlin", "Kolkata"]);
    await page.fill("#q", "zzqx");
    assert.equal(await page.textContent("#results"), "No match. Try a country, a bigger nearby city, or an airport code.");
    await page.keyboard.press("Enter");
    assert.deepEqual(await w.names(), ["Berlin", "Kolkata"]);
    await w.close();
  });

  test("arrow keys wrap around; typing resets the highlight; Enter adds it", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin")]) } });
    const { page } = w;
    await w.openAdd();
    const hl = async () => (await w.results()).findIndex((r) => r[2]);
    await page.keyboard.press("ArrowUp");
    assert.equal(await hl(), 11);
    await page.keyboard.press("ArrowDown");
    assert.equal(await hl(), 0);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    assert.equal(await hl(), 2);
    await page.keyboard.press("Enter");
    assert.deepEqual(await w.names(), ["Berlin", "San Francisco"]);
    await page.keyboard.type("syd");
    assert.equal(await hl(), 0);
    await page.keyboard.press("ArrowDown"); // a single result: stays on it
    assert.equal(await hl(), 0);
    await page.fill("#q", "");
    await page.keyboard.type("america");
    for (let i = 0; i < 39; i++) await page.keyboard.press("ArrowDown");
    assert.equal(await hl(), 39);
    const inView = await page.$eval("#results", (box) => {
      const a = box.getBoundingClientRect();
      const b = box.querySelector(".res.hl").getBoundingClientRect();
      return b.top >= a.top && b.bottom <= a.bottom;
    });
    assert.equal(inView, true, "the highlighted result is scrolled into view");
    await w.close();
  });

  test("the highlight survives closing and reopening, limited to the last popular result", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin")]) } });
    const { page } = w;
    await w.openAdd();
    await page.keyboard.type("america");
    for (let i = 0; i < 20; i++) await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Escape");
    assert.equal(await page.isVisible("#panel-add"), false);
    await w.openAdd();
    assert.equal(await page.inputValue("#q"), "");
    const rows = await w.results();
    assert.equal(rows.findIndex((r) => r[2]), 11);
    assert.equal(rows[11][0], "Toronto");
    await page.click("#add-close");
    assert.equal(await page.isVisible("#panel-add"), false);
    await w.close();
  });

  test("the fourth city closes the panel; a full board shows the notice and refuses Enter", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin"), city("Lima"), city("Oslo")]) } });
    const { page } = w;
    await w.openAdd();
    await page.keyboard.type("ca"); // Calgary, Caracas, Cairo, ...
    await page.click("#results .res >> nth=2");
    assert.deepEqual(await w.names(), ["Berlin", "Lima", "Oslo", "Cairo"]);
    assert.equal(await page.isVisible("#panel-add"), false);
    assert.equal(await page.evaluate(() => panel), null);
    await w.openAdd();
    assert.equal(await page.textContent("#slots"), "4/4");
    assert.equal(await page.innerText("#results"), "All 4 clocks are in use.\nClick a clock's name, then × to swap it out.");
    await page.keyboard.press("Enter"); // the results from before: Calgary is highlighted
    assert.equal(await page.textContent("#toast"), "4 clocks max. Remove one first.");
    assert.equal((await w.stored()).cities.length, 4);
    await w.close();
  });

  test("zone cities follow the catalog and can be added", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin")]) } });
    const { page } = w;
    await w.openAdd();
    await page.keyboard.type("kiritimati");
    const rows = await w.results();
    assert.deepEqual(rows, [["Kiritimati", "4:05 AM\n+13h", true]]);
    assert.equal(await page.textContent("#results .rc"), "Pacific · UTC +14");
    await page.keyboard.press("Enter");
    const added = (await w.stored()).cities[1];
    assert.deepEqual(added, { id: "Kiritimati|Pacific/Kiritimati", name: "Kiritimati", country: "Pacific", tz: "Pacific/Kiritimati", code: "KIR" });
    await w.close();
  });
});

describe("what people type", () => {
  // Query → the names listed, in order (the whole list unless marked "first").
  const cases = [
    ["lhr", ["London"]],
    ["LGW", ["London"]],
    ["jfk", ["New York"]],
    ["ewr", ["New York"]],
    ["cdg", ["Paris"]],
    ["nrt", ["Tokyo"]],
    ["gru", ["São Paulo"]],
    ["yyz", ["Toronto"]],
    ["nyc", ["New York"]],
    ["panama", ["Panama City"]],
    ["ho chi", ["Ho Chi Minh City", "Hanoi"]],
    ["kuwait", ["Kuwait City"]],
    ["santa isabel", ["Tijuana — formerly Santa Isabel"]],
    ["kiev", ["Kyiv — formerly Kiev"]],
    ["saigon", ["Ho Chi Minh City — formerly Saigon"]],
    ["calcutta", ["Kolkata — formerly Calcutta"]],
    ["montreal", ["Montreal"]],
    ["asmera", ["Asmara — formerly Asmera"]],
    ["tijuana", ["Tijuana"]],
    ["lon", ["London", "Barcelona", "Manchester", "Edinburgh"], "first"],
  ];
  test("airport codes, former zone names and a place listed once", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin")]) } });
    const { page } = w;
    await w.openAdd();
    for (const [query, expected, first] of cases) {
      await page.fill("#q", query);
      const names = (await w.results()).map((r) => r[0]);
      assert.deepEqual(first ? names.slice(0, expected.length) : names, expected, query);
    }
    // The note is for the list only: the city added is the zone's own.
    await page.fill("#q", "santa isabel");
    await page.keyboard.press("Enter");
    const added = (await w.stored()).cities[1];
    assert.deepEqual(added, { id: "Tijuana|America/Tijuana", name: "Tijuana", country: "America", tz: "America/Tijuana", code: "TIJ" });
    assert.equal(await page.textContent("#toast"), "Added Tijuana");
    await w.close();
  });
});

describe("the add panel follows the board", () => {
  const four = () => board([city("Berlin"), city("Lima"), city("Oslo"), city("Cairo")]);
  const removeRow = async (page, i) => {
    await page.click(`.row >> nth=${i} >> .nm`);
    await page.click(`.row >> nth=${i} >> [data-act=remove]`);
  };

  test("the full board's hint works as it reads: a clock's name, then ×, frees a slot; Undo fills it again", async () => {
    const w = await widget({ storage: { [KEY]: four() } });
    const { page } = w;
    await w.openAdd();
    assert.equal(await page.textContent("#slots"), "4/4");
    assert.equal(await page.innerText("#results"), "All 4 clocks are in use.\nClick a clock's name, then × to swap it out.");
    const row = await page.locator(".row >> nth=2").boundingBox();
    await page.mouse.move(row.x + row.width / 2, row.y + row.height / 2);
    assert.equal(await page.isVisible(".row >> nth=2 >> [data-act=remove]"), false, "hovering alone shows no ×");
    await removeRow(page, 2);
    assert.equal(await page.textContent("#slots"), "3/4");
    const rows = await w.results();
    assert.equal(rows.length, 12, "the popular list replaces the notice");
    assert.deepEqual(rows[0], ["London", "2:05 PM\n−1h", true]);
    await page.$eval("#toast .toast-act", (b) => b.click()); // below the test window's fold with the panel open
    assert.equal(await page.textContent("#slots"), "4/4");
    assert.equal(await page.innerText("#results"), "All 4 clocks are in use.\nClick a clock's name, then × to swap it out.");
    await w.close();
  });

  test("a query typed on a full board gets its results once × frees a slot; clearing it the popular list", async () => {
    const w = await widget({ storage: { [KEY]: four() } });
    const { page } = w;
    await w.openAdd();
    await page.keyboard.type("par");
    await removeRow(page, 3);
    assert.equal(await page.textContent("#slots"), "3/4");
    assert.deepEqual((await w.results())[0], ["Paris", "3:05 PM\nsame time", true]);
    await page.click("#q");
    await page.keyboard.press("Control+a");
    await page.keyboard.press("Backspace");
    assert.equal(await page.inputValue("#q"), "");
    assert.equal(await page.textContent("#slots"), "3/4");
    assert.deepEqual((await w.results()).slice(0, 2), [["London", "2:05 PM\n−1h", true], ["New York", "10:05 AM\n−5h", false]]);
    await w.close();
  });

  test("a new home base moves every result's difference", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin"), city("Tokyo")]) } });
    const { page } = w;
    await w.openAdd();
    assert.deepEqual((await w.results())[0], ["London", "2:05 PM\n−1h", true]);
    await page.click(".row >> nth=1 >> .nm");
    await page.click(".row >> nth=1 >> [data-act=home]");
    assert.deepEqual((await w.results())[0], ["London", "2:05 PM\n−9h", true]);
    await w.close();
  });
});

describe("results list", () => {
  test("the highlight keeps the list's padding when the arrows wrap to either end", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin")]) } });
    const { page } = w;
    await w.openAdd();
    await page.keyboard.type("america");
    const gaps = () => page.$eval("#results", (box) => {
      const outer = box.getBoundingClientRect();
      const hl = box.querySelector(".res.hl").getBoundingClientRect();
      return { index: Number(box.querySelector(".res.hl").dataset.i), top: hl.top - outer.top, bottom: outer.top + box.clientHeight - hl.bottom };
    });
    await page.keyboard.press("ArrowUp");
    const last = await gaps();
    assert.equal(last.index, 39);
    assert.ok(last.bottom >= 4 - 0.01, `the last result ${last.bottom}px above the list's foot`);
    await page.keyboard.press("ArrowDown");
    const first = await gaps();
    assert.equal(first.index, 0);
    assert.ok(first.top >= 4 - 0.01, `the first result ${first.top}px below the list's top`);
    await w.close();
  });


  // The laps list is the model; the list must keep clear of the panel's rounded lower corner.
  for (const theme of ["forest", "paper"]) {
    test(`the scrollbar is styled as the laps list's in ${theme}`, async () => {
      const w = await widget({ storage: { [KEY]: board([city("Berlin")], { theme }) } });
      const { page } = w;
      await w.openAdd();
      await page.keyboard.type("a");
      const bar = await page.evaluate(() => {
        const pick = (el, pseudo, props) => props.map((p) => getComputedStyle(el, pseudo).getPropertyValue(p));
        const results = document.getElementById("results");
        const laps = document.querySelector(".pocket-laps");
        const panel = document.getElementById("panel-add");
        return {
          overflows: results.scrollHeight > results.clientHeight,
          results: pick(results, "::-webkit-scrollbar", ["width"]).concat(pick(results, "::-webkit-scrollbar-thumb", ["background-color", "border-top-right-radius"]),
            pick(results, "::-webkit-scrollbar-track", ["background-color"])),
          laps: pick(laps, "::-webkit-scrollbar", ["width"]).concat(pick(laps, "::-webkit-scrollbar-thumb", ["background-color", "border-top-right-radius"]),
            pick(laps, "::-webkit-scrollbar-track", ["background-color"])),
          trackEnds: pick(results, "::-webkit-scrollbar-track", ["margin-top", "margin-bottom"]).map(parseFloat),
          corner: parseFloat(getComputedStyle(panel).borderBottomRightRadius),
          gap: panel.getBoundingClientRect().bottom - results.getBoundingClientRect().bottom,
        };
      });
      assert.equal(bar.overflows, true);
      assert.deepEqual(bar.results, bar.laps);
      assert.equal(bar.results[0], "4px");
      assert.ok(bar.trackEnds[1] + bar.gap >= bar.corner, `the track ends ${bar.trackEnds[1] + bar.gap}px above the panel's foot`);
      assert.ok(bar.trackEnds[0] >= 4, "and keeps off the search bar's line");
      await w.close();
    });
  }
});

describe("settings panel", () => {
  const panelState = (page) =>
    page.$$eval("#panel-settings .set-row", (rows) =>
      rows.map((r) => {
        const label = r.querySelector(".lbl").innerText;
        const seg = r.querySelector(".seg");
        if (seg) return [label, seg.dataset.key, [...seg.children].map((b) => b.dataset.v + "=" + b.textContent + (b.classList.contains("on") ? "*" : ""))];
        const sw = r.querySelector(".switch");
        if (sw) return [label, sw.dataset.os || sw.dataset.set, sw.getAttribute("role"), sw.getAttribute("aria-checked"), sw.classList.contains("on")];
        const op = r.querySelector("#op");
        if (op) return [label, op.min, op.max, op.step, op.value];
        return [label, ...[...r.querySelectorAll("select")].map((s) => s.id + ":" + [...s.options].map((o) => o.text + (o.defaultSelected ? "*" : "")).join(","))];
      }));

  test("ten rows show the current settings", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin")]), "hv-world-clock-os": '{"opacity":0.555}' },
      responses: { get_os: { alwaysOnTop: true, openAtLogin: false, platform: "linux" } } });
    await w.page.click("#btn-settings");
    assert.deepEqual(await panelState(w.page), [
      ["Theme", "theme", ["forest=Forest*", "paper=Paper", "auto=Auto"]],
      ["Clock", "hour12", ["true=12h*", "false=24h"]],
      ["Size", "size", ["s=S", "m=M*", "l=L"]],
      ["Layout", "density", ["scenic=Scenic*", "compact=Compact"]],
      ["Work hours\nUsed for \"good time to call\"",
        "ws:5:00 AM,6:00 AM,7:00 AM,8:00 AM,9:00 AM*,10:00 AM,11:00 AM,12:00 PM",
        "we:1:00 PM,2:00 PM,3:00 PM,4:00 PM,5:00 PM,6:00 PM*,7:00 PM,8:00 PM,9:00 PM,10:00 PM,11:00 PM"],
      ["Public holidays", "publicHolidays", "switch", "true", true],
      ["Look ahead\nScroll over the clocks, or Alt+\u2190 / Alt+\u2192; hours: Alt+Page Up / Alt+Page Down; back to now: Esc"],
      ["Opacity", "40", "100", "1", "56"],
      ["Always on top", "alwaysOnTop", "switch", "true", true],
      ["Launch at login", "openAtLogin", "switch", "false", false],
    ]);
    assert.equal(await w.page.innerText("#panel-settings .set-foot span"), "Show / hide: Ctrl+Alt+Shift+W");
    assert.equal(await w.page.textContent("#site"), "Plan with your team at harvella-hq →");
    await w.page.click("#site");
    assert.deepEqual((await w.calls("open_site")).map((c) => c.args.path), ["/?ref=world-clock"]);
    await w.close();
  });

  test("a segment saves a boolean clock, rewrites every time and the hour lists", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin")]) } });
    const { page } = w;
    await page.click("#btn-settings");
    await page.click('.seg[data-key="hour12"] [data-v="false"]');
    assert.equal((await w.stored()).hour12, false);
    assert.equal(await page.textContent(".row .t"), "15:05");
    assert.equal(await page.$eval("#ws", (s) => s.options[4].text), "09:00");
    assert.equal(await page.$eval("#we", (s) => s.options[0].text), "13:00");
    assert.equal(await page.$eval('.seg[data-key="hour12"] .on', (b) => b.textContent), "24h");
    await page.click('.seg[data-key="hour12"] [data-v="false"]'); // already on: saves, nothing changes
    assert.equal((await w.stored()).hour12, false);
    await page.click('.seg[data-key="size"] [data-v="l"]');
    await page.click('.seg[data-key="density"] [data-v="compact"]');
    await page.click('.seg[data-key="theme"] [data-v="paper"]');
    const card = await page.$eval("#card", (c) => ({ ...c.dataset }));
    assert.deepEqual(card, { theme: "paper", size: "l", density: "compact" });
    const s = await w.stored();
    assert.deepEqual([s.theme, s.size, s.density], ["paper", "l", "compact"]);
    assert.equal(await page.isVisible("#panel-settings"), true);
    await w.close();
  });

  test('"Always on top" switched in the window manager follows in the open panel and in the next click', async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin")]) } });
    const { page } = w;
    const onTop = () => page.getAttribute('[data-os="alwaysOnTop"]', "aria-checked");
    await page.click("#btn-settings");
    assert.equal(await onTop(), "false");
    await w.emit("os:changed", { alwaysOnTop: true });
    assert.equal(await onTop(), "true");
    // Nothing else is taken from the event, and a malformed one changes nothing.
    await w.emit("os:changed", { alwaysOnTop: "no" });
    await w.emit("os:changed", null);
    assert.equal(await onTop(), "true");
    // The next click turns it off, as the window shows it.
    await page.click('[data-os="alwaysOnTop"]');
    assert.deepEqual((await w.calls("set_os")).map((c) => c.args), [{ alwaysOnTop: false }]);
    assert.equal(await onTop(), "false");
    await w.close();
  });

  test("switches go to the shell; the slider stays on the page", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin")]) } });
    const { page } = w;
    await page.click("#btn-settings");
    await page.click('[data-os="alwaysOnTop"]');
    await page.click('[data-os="openAtLogin"]');
    await page.click('[data-os="alwaysOnTop"]');
    assert.deepEqual((await w.calls("set_os")).map((c) => c.args),
      [{ alwaysOnTop: true }, { openAtLogin: true }, { alwaysOnTop: false }]);
    assert.equal(await page.getAttribute('[data-os="openAtLogin"]', "aria-checked"), "true");
    assert.equal(await page.getAttribute('[data-os="alwaysOnTop"]', "aria-checked"), "false");
    await page.$eval("#op", (op) => {
      op.value = "40";
      op.dispatchEvent(new Event("input", { bubbles: true }));
    });
    assert.equal(await page.$eval("#card", (c) => c.style.opacity), "0.4");
    const os = await page.evaluate(() => JSON.parse(localStorage.getItem("hv-world-clock-os")));
    assert.equal(os.opacity, 0.4);
    assert.equal((await w.calls("set_os")).length, 3, "no native command for opacity");
    await w.close();
  });

  test("work hours are stored as numbers and change the statuses at once", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin")]) } });
    const { page } = w;
    await page.click("#btn-settings");
    assert.equal(await page.getAttribute(".row .pill", "class"), "pill work");
    await page.selectOption("#we", "15");
    assert.equal((await w.stored()).workEnd, 15);
    assert.equal(await page.getAttribute(".row .pill", "class"), "pill edge");
    await page.selectOption("#ws", "6");
    assert.equal((await w.stored()).workStart, 6);
    await w.close();
  });

  test("a stored hour outside the lists marks no option and stays until one is picked", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin")], { workStart: 4 }) } });
    const { page } = w;
    await page.click("#btn-settings");
    const ws = await page.$eval("#ws", (s) => [[...s.options].some((o) => o.defaultSelected), s.options[s.selectedIndex].text]);
    assert.deepEqual(ws, [false, "5:00 AM"]);
    await page.click('[data-os="openAtLogin"]');
    assert.equal((await w.stored()).workStart, 4);
    await w.close();
  });

  test("on macOS the footer shows the symbols of the hot key", async () => {
    const w = await widget({ responses: { get_os: { alwaysOnTop: false, openAtLogin: false, platform: "macos" } } });
    await w.page.keyboard.press("Meta+,");
    assert.equal(await w.page.innerText("#panel-settings .set-foot b"), "⌘⌥⇧W");
    await w.close();
  });
});
