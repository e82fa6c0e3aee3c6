"use strict";
// The widget board in Chromium behind the fake shell: skeleton, rows, row actions, toasts,
// reorder, window move, keyboard, events, the minute tick, size reports and the boot.
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { openPage, useBrowser } = require("./harness.js");
const { cityFromZone } = require("../../../ui/cities.js");

const { NOW, KEY, city, board } = require("./fixtures/boards.js");
const { openPocket } = require("./fixtures/pocket-page.js");

const session = useBrowser();

// Opens the widget with its clock at `at` and stops the clock 5 s later, once the board is built.
// Entrances and openings run in real time, a loaded machine's slowly: measure rows once they
// are over (endless ones, such as a pulse, aside).
const animationsOver = (page) => page.waitForFunction(() => document.getAnimations().every((a) =>
  a.playState !== "running" || a.effect.getTiming().iterations === Infinity));

async function widget(options = {}) {
  const at = options.at === undefined ? NOW : options.at;
  const w = await openPage(session.browser, session.server, "index.html", { ...options, now: at });
  await w.page.waitForFunction(() => typeof S !== "undefined" && S !== null && document.getElementById("card").dataset.theme);
  await w.page.clock.pauseAt(at + 5000);
  w.stored = () => w.page.evaluate((k) => JSON.parse(localStorage.getItem(k)), KEY);
  w.names = () => w.page.$$eval("#list .row .nm", (els) => els.map((e) => e.textContent));
  w.toastText = () => w.page.$eval("#toast", (e) => (e.classList.contains("show") ? e.textContent : null));
  return w;
}

describe("document skeleton", () => {
  test("ids, roles, titles and accessible names are those of the widget", async () => {
    const w = await widget();
    const { page } = w;
    assert.equal(await page.title(), "Harvella World Clock");
    assert.equal(await page.getAttribute("html", "lang"), "en");
    const csp = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', "content");
    assert.match(csp, /script-src 'self';/);
    assert.equal(await page.getByRole("main", { name: "World clock" }).getAttribute("id"), "card");
    assert.equal(await page.getByRole("heading", { name: "World Clock" }).count(), 1);
    const buttons = [
      ["Add a city", "btn-add", "Add a city (Ctrl+N)"],
      ["Settings", "btn-settings", "Settings"],
      ["Hide widget", "btn-hide", "Hide (Ctrl+Alt+Shift+W brings it back)"],
    ];
    for (const [name, id, title] of buttons) {
      const b = page.getByRole("button", { name, exact: true });
      assert.equal(await b.getAttribute("id"), id);
      assert.equal(await b.getAttribute("title"), title);
      assert.match(await b.getAttribute("class"), /\bicon-btn\b/);
    }
    const q = page.getByRole("textbox", { name: "Search cities", includeHidden: true });
    assert.equal(await q.getAttribute("placeholder"), "City, country or code");
    assert.equal(await q.getAttribute("autocomplete"), "off");
    assert.equal(await q.getAttribute("spellcheck"), "false");
    assert.equal(await page.getAttribute("#slots", "title"), "Clocks in use");
    assert.equal(await page.textContent("#add-close"), "Done");
    assert.equal(await page.getAttribute("#results", "role"), "listbox");
    assert.equal(await page.getAttribute("#panel-settings", "class"), "panel settings");
    assert.equal(await page.getAttribute("#list", "role"), "list");
    assert.equal(await page.getAttribute("#toast", "role"), "status");
    assert.equal(await page.getAttribute("#toast", "aria-live"), "polite");
    assert.equal(await page.getAttribute("#cta", "title"), "Open harvella.com");
    assert.equal((await page.textContent("#cta")).trim(), "harvella.com");
    assert.equal(await page.getAttribute(".mark", "alt"), "");
    assert.equal(await page.getAttribute(".mark", "draggable"), "false");
    const order = await page.$$eval("#card > *", (els) => els.map((e) => e.id || e.className));
    assert.deepEqual(order.slice(0, 4), ["head", "panel-add", "panel-settings", "list"]);
    assert.deepEqual(order.filter((x) => ["empty", "foot", "toast"].includes(x)), ["empty", "foot", "toast"]);
    const scripts = await page.$$eval("script[defer]", (els) => els.map((e) => e.getAttribute("src")));
    assert.deepEqual(scripts, ["cities.js", "zones.js", "workdays.js", "airports.js", "city-search.js", "scene.js", "bridge.js",
                               "screen-lock.js", "drawn-box.js", "row-reorder.js", "card-room.js", "app.js", "plan.js", "plan-card.js",
                               "everyone.js", "everyone-card.js", "row-hours.js", "holiday-loader.js", "live-pulse.js",
                               "pocket-laps.js", "pocket-readout.js", "pocket.js", "os-follow.js"]);
    const sheets = await page.$$eval("link[rel=stylesheet]", (els) => els.map((e) => e.getAttribute("href")));
    assert.deepEqual(sheets, ["styles.css", "pocket.css"]);
    assert.deepEqual(w.errors.map(String), []);
    await w.close();
  });

  test("a row carries its parts, tools and names", async () => {
    const w = await widget();
    const row = w.page.locator("#list .row").first();
    assert.equal(await row.getAttribute("role"), "listitem");
    assert.equal(await row.getAttribute("data-id"), "Berlin|Europe/Berlin");
    for (const sel of [".scene", ".scrim", ".info .name .star", ".info .sub", ".info .pw", ".clock.tnum .t", ".clock .ap", ".clock .d"]) {
      assert.equal(await row.locator(sel).count(), 1, sel);
    }
    assert.equal(await row.locator(".grip").getAttribute("title"), "Drag to reorder");
    const nm = row.locator(".nm");
    assert.equal(await nm.getAttribute("data-act"), "details");
    assert.equal(await nm.getAttribute("aria-expanded"), "false");
    assert.equal(await nm.getAttribute("title"), "Show city details");
    const tools = await row.locator(".tools button").evaluateAll((els) =>
      els.map((e) => [e.dataset.act, e.title, e.getAttribute("aria-label"), e.className]));
    assert.deepEqual(tools, [
      ["home", "Make home base", "Make home base", ""],
      ["rename", "Add a name (e.g. a teammate)", "Rename", ""],
      ["hours", "Their own work hours and weekend", "Work hours", ""],
      ["remove", "Remove", "Remove", "danger"],
    ]);
    assert.ok((await row.locator(".scene").innerHTML()).startsWith("<svg"), "the picture is painted at once");
    await w.close();
  });
});

describe("rows", () => {
  test("the default board for Berlin shows times, lines, pills and names", async () => {
    const w = await widget();
    const rows = await w.page.$$eval("#list .row", (els) =>
      els.map((r) => ({
        name: r.querySelector(".nm").textContent,
        home: r.classList.contains("home"),
        star: !r.querySelector(".star").hidden,
        sub: r.querySelector(".sub").textContent,
        pill: r.querySelector(".pill").className + " " + r.querySelector(".pill").textContent,
        time: r.querySelector(".t").textContent + "|" + r.querySelector(".ap").textContent,
        day: r.querySelector(".d").textContent,
        label: r.getAttribute("aria-label"),
      })));
    assert.deepEqual(rows, [
      { name: "Berlin", home: true, star: true, sub: "Germany · UTC +1", pill: "pill work Within work hours",
        time: "3:05|PM", day: "", label: "Berlin: 3:05 PM, Wed, Mar 11" },
      { name: "New York", home: false, star: false, sub: "United States · EDT · UTC −4", pill: "pill work Within work hours",
        time: "10:05|AM", day: "", label: "New York: 10:05 AM, Wed, Mar 11" },
      { name: "London", home: false, star: false, sub: "United Kingdom · GMT · UTC", pill: "pill work Within work hours",
        time: "2:05|PM", day: "", label: "London: 2:05 PM, Wed, Mar 11" },
      { name: "Dubai", home: false, star: false, sub: "UAE · UTC +4", pill: "pill edge Outside work hours",
        time: "6:05|PM", day: "", label: "Dubai: 6:05 PM, Wed, Mar 11" },
    ]);
    assert.equal(await w.page.textContent("#today-date"), "Wed, Mar 11");
    assert.equal(await w.page.textContent("#today-state"), "Live");
    await w.close();
  });

  test("the 24-hour clock leaves the mark empty and no space before the comma", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin")], { hour12: false }) } });
    assert.equal(await w.page.textContent(".row .t"), "15:05");
    assert.equal(await w.page.textContent(".row .ap"), "");
    assert.equal(await w.page.getAttribute(".row", "aria-label"), "Berlin: 15:05, Wed, Mar 11");
    await w.close();
  });

  test("day lines compare with home: yesterday, tomorrow, two days ahead", async () => {
    // 10:30 UTC: Pago Pago Tue 23:30, Honolulu Wed 00:30, Kiritimati Thu 00:30.
    const at = Date.UTC(2026, 2, 11, 10, 30);
    const pago = cityFromZone("Pacific/Pago_Pago");
    const kiri = cityFromZone("Pacific/Kiritimati");
    const cases = [
      [[city("Honolulu"), pago, kiri], ["", "Yesterday", "Tomorrow"]],
      [[pago, kiri, city("Honolulu")], ["", "Thu, Mar 12", "Tomorrow"]],
    ];
    for (const [cities, days] of cases) {
      const w = await widget({ at, storage: { [KEY]: board(cities) } });
      assert.deepEqual(await w.page.$$eval(".row .d", (els) => els.map((e) => e.textContent)), days);
      await w.close();
    }
  });

  test("labels and names are shown as text, never as markup", async () => {
    const evil = { ...city("Berlin"), label: '<img src=x onerror="window.__x=1">' };
    const w = await widget({ storage: { [KEY]: board([evil]) } });
    assert.equal(await w.page.textContent(".row .sub .who"), evil.label);
    assert.equal(await w.page.$$eval(".row img", (els) => els.length), 0);
    await w.close();
  });
});

describe("row actions and toasts", () => {
  test("removing home makes the first remaining city home; Undo puts it back as home", async () => {
    const w = await widget();
    const { page } = w;
    await page.click('.row[data-id="Berlin|Europe/Berlin"] .nm');
    await page.click('.row[data-id="Berlin|Europe/Berlin"] [data-act="remove"]');
    assert.deepEqual(await w.names(), ["New York", "London", "Dubai"]);
    assert.equal((await w.stored()).homeId, "New York|America/New_York");
    assert.equal(await page.textContent("#toast"), "Removed Berlin Undo");
    await page.clock.runFor(4000);
    await page.click("#toast .toast-act");
    assert.deepEqual(await w.names(), ["Berlin", "New York", "London", "Dubai"]);
    assert.equal((await w.stored()).homeId, "Berlin|Europe/Berlin");
    assert.equal(await w.toastText(), null, "the action hides the toast");
    assert.equal(await page.$$eval(".row .scene", (els) => els.filter((e) => !e.innerHTML).length), 0);
    await w.close();
  });

  test("a later toast takes the Undo away", async () => {
    const w = await widget();
    const { page } = w;
    await page.click(".row >> nth=1 >> .nm");
    await page.click(".row >> nth=1 >> [data-act=remove]");
    await page.click(".row >> nth=1 >> .nm");
    await page.click(".row >> nth=1 >> [data-act=home]");
    assert.equal(await w.toastText(), "London is now home base");
    assert.equal(await page.$$eval("#toast button", (els) => els.length), 0);
    assert.deepEqual(await w.names(), ["Berlin", "London", "Dubai"], "home base keeps the order");
    assert.deepEqual(await page.$$eval(".row.home .nm", (els) => els.map((e) => e.textContent)), ["London"]);
    await w.close();
  });

  test("toasts hide after 1.8 s, or 5 s with an action, and the hidden action cannot be clicked", async () => {
    const w = await widget();
    const { page } = w;
    await page.evaluate(() => toast("Plain <b>"));
    assert.equal(await w.toastText(), "Plain <b>");
    await page.clock.runFor(1790);
    assert.equal(await w.toastText(), "Plain <b>");
    await page.clock.runFor(20);
    assert.equal(await w.toastText(), null);

    await page.evaluate(() => toast("Act", "Go", () => (window.__went = (window.__went || 0) + 1)));
    await page.clock.runFor(4990);
    assert.equal(await w.toastText(), "Act Go");
    await page.clock.runFor(20);
    assert.equal(await w.toastText(), null);
    assert.equal(await page.$eval("#toast", (e) => getComputedStyle(e).pointerEvents), "none");
    await page.$eval("#toast .toast-act", (b) => b.click());
    assert.equal(await page.evaluate(() => window.__went), undefined);
    await w.close();
  });

  test("removing the last city shows the empty state; the next city added becomes home", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Berlin")]) } });
    const { page } = w;
    await page.click(".row .nm");
    await page.click(".row [data-act=remove]");
    assert.equal(await page.isVisible("#empty"), true);
    assert.equal(await page.textContent("#empty p"), "No cities yet.");
    assert.equal(await page.isVisible("#foot"), false);
    assert.equal((await w.stored()).homeId, null);
    assert.equal(await page.textContent("#today-date"), "Wed, Mar 11", "the header keeps its last date");
    assert.equal(await w.toastText(), "Removed Berlin Undo");
    await page.click("#empty-add"); // not covered by the toast

    await page.clock.runFor(50);
    await page.fill("#q", "tokyo");
    await page.keyboard.press("Enter");
    assert.deepEqual(await w.names(), ["Tokyo"]);
    assert.equal((await w.stored()).homeId, "Tokyo|Asia/Tokyo");
    assert.equal(await w.toastText(), "Added Tokyo");
    assert.equal(await page.isVisible("#foot"), true);
    await w.close();
  });

  test("details toggle the expanded state and the title", async () => {
    const w = await widget();
    const nm = w.page.locator(".row .nm").first();
    await nm.click();
    assert.equal(await nm.getAttribute("aria-expanded"), "true");
    assert.equal(await nm.getAttribute("title"), "Hide city details");
    assert.equal(await w.page.isVisible(".row.expanded .tools"), true);
    await nm.click();
    assert.equal(await nm.getAttribute("aria-expanded"), "false");
    assert.equal(await nm.getAttribute("title"), "Show city details");
    assert.equal(await w.page.$$eval(".row.expanded", (els) => els.length), 0);
    await w.close();
  });
});

// The font size the engine gives the name field's example text: the page's scripts cannot read
// a ::placeholder's style, DevTools can, from the field's own shadow tree.
async function placeholderFontSize(page) {
  const send = page.cdp ? (method, params) => page.cdp.send(method, params)
    : await page.context().newCDPSession(page).then((session) => (method, params) => session.send(method, params));
  await send("DOM.enable");
  await send("CSS.enable");
  const { root } = await send("DOM.getDocument", { depth: -1, pierce: true });
  const find = (node, test) => {
    if (test(node)) return node;
    for (const child of [...(node.children || []), ...(node.shadowRoots || [])]) {
      const found = find(child, test);
      if (found) return found;
    }
    return null;
  };
  const attr = (node, name) => {
    const list = node.attributes || [];
    const at = list.indexOf(name);
    return at >= 0 && at % 2 === 0 ? list[at + 1] : null;
  };
  const field = find(root, (n) => n.localName === "input" && attr(n, "class") === "rename");
  const example = field && find(field, (n) => n.localName === "div" && attr(n, "id") === "placeholder");
  assert.ok(example, "the field's example in its shadow tree");
  const { computedStyle } = await send("CSS.getComputedStyleForNode", { nodeId: example.nodeId });
  return computedStyle.find((p) => p.name === "font-size").value;
}

describe("rename", () => {
  const open = async (w, i = 0) => {
    if (!(await w.page.$eval(`.row:nth-child(${i + 1})`, (r) => r.classList.contains("expanded")))) {
      await w.page.click(`.row >> nth=${i} >> .nm`);
    }
    await w.page.click(`.row >> nth=${i} >> [data-act=rename]`);
    return w.page.locator("input.rename");
  };

  test("Enter stores the trimmed label; spaces only remove it", async () => {
    const w = await widget();
    const field = await open(w);
    assert.equal(await field.getAttribute("placeholder"), "Teammate or team, e.g. Velka · Design");
    assert.equal(await field.evaluate((e) => e === document.activeElement), true);
    await w.page.keyboard.type("  Ana · Design  ");
    await w.page.keyboard.press("Enter");
    assert.equal((await w.stored()).cities[0].label, "Ana · Design");
    assert.equal(await w.page.textContent(".row .sub"), "Ana · Design · UTC +1");

    const again = await open(w);
    assert.equal(await again.evaluate((e) => e.value.slice(e.selectionStart, e.selectionEnd)), "Ana · Design");
    await w.page.keyboard.type("   ");
    await w.page.keyboard.press("Enter");
    assert.equal("label" in (await w.stored()).cities[0], false);
    assert.equal(await w.page.textContent(".row .sub"), "Germany · UTC +1");
    await w.close();
  });

  test("Escape keeps the old label and leaves an open panel open", async () => {
    const evil = { ...city("Berlin"), label: "Ops" };
    const w = await widget({ storage: { [KEY]: board([evil, city("Tokyo")]) } });
    await w.page.click("#btn-settings");
    await open(w);
    await w.page.keyboard.type("Changed");
    await w.page.keyboard.press("Escape");
    assert.equal(await w.page.isVisible("#panel-settings"), true);
    assert.equal((await w.stored()).cities[0].label, "Ops");
    assert.equal(await w.page.textContent(".row .sub .who"), "Ops");
    assert.equal(await w.page.$$eval("input.rename", (els) => els.length), 0);
    await w.close();
  });

  test("losing the focus commits; no 33rd character is accepted", async () => {
    const w = await widget();
    await open(w, 1);
    await w.page.keyboard.type("x".repeat(40));
    assert.equal(await w.page.$eval("input.rename", (e) => e.value.length), 32);
    await w.page.click(".head h1");
    assert.equal((await w.stored()).cities[1].label, "x".repeat(32));
    await w.close();
  });

  test("an open name field survives the minute tick and the 20 s refresh with its text", async () => {
    const w = await widget();
    await open(w);
    await w.page.keyboard.type("Half typed");
    await w.page.clock.runFor(61000);
    assert.equal(await w.page.textContent(".row .t"), "3:06", "the row was refreshed");
    const state = await w.page.$eval("input.rename", (e) => [e.value, e === document.activeElement]);
    assert.deepEqual(state, ["Half typed", true]);
    await w.page.keyboard.press("Enter");
    assert.equal((await w.stored()).cities[0].label, "Half typed");
    await w.close();
  });

  test("double-clicking a collapsed row's name leaves it expanded with the field open", async () => {
    const w = await widget();
    await w.page.dblclick(".row .nm");
    assert.equal(await w.page.$eval(".row", (r) => r.classList.contains("expanded")), true);
    assert.equal(await w.page.$$eval(".row input.rename", (els) => els.length), 1);
    await w.close();
  });

  test("a double-click anywhere in the text opens the field without moving the window", async () => {
    // the status pill, the space beside it, and the expanded row's details line
    for (const [where, expand] of [[".pw .pill", false], [".pw", false], [".sub", true]]) {
      const w = await widget();
      if (expand) await w.page.click(".row >> nth=1 >> .nm");
      await w.page.dblclick(`.row:nth-child(2) ${where}`);
      assert.equal(await w.page.$$eval(".row:nth-child(2) input.rename", (els) => els.length), 1, where);
      assert.equal(await w.page.evaluate(() => document.activeElement.className), "rename", where);
      assert.deepEqual(await w.calls("drag"), [], where);
      await w.close();
    }
  });

  test("a 32-character word breaks inside its line, clear of the clock", async () => {
    for (const label of ["x".repeat(32), "W".repeat(32)]) {
      const w = await widget({ storage: { [KEY]: board([{ ...city("Berlin"), label }, city("Tokyo")]) } });
      await w.page.click(".row .nm");
      const fit = await w.page.$eval(".row .sub", (sub) => ({
        overflow: sub.scrollWidth - sub.clientWidth,
        gap: sub.closest(".row").querySelector(".clock").getBoundingClientRect().left - sub.querySelector(".who").getBoundingClientRect().right,
        inRow: sub.closest(".row").getBoundingClientRect().bottom - sub.parentElement.querySelector(".pw").getBoundingClientRect().bottom,
      }));
      assert.equal(fit.overflow, 0, label);
      assert.ok(fit.gap > 0, `${label}: ${fit.gap}`);
      assert.ok(fit.inRow > 0, `${label}: the status line stays in the row`);
      await w.close();
    }
  });
  test("the empty field shows its whole example, also beside the widest 12-hour time", async () => {
    // 12:55 PM in Berlin leaves the details line its least room.
    for (const density of ["scenic", "compact"]) {
      const w = await widget({ at: Date.UTC(2026, 2, 11, 11, 55), storage: { [KEY]: board([city("Berlin"), city("Tokyo")], { density }) } });
      assert.equal(await w.page.textContent(".row .t"), "12:55");
      const field = await open(w);
      await w.page.keyboard.press("Backspace");
      const room = await field.evaluate((f, size) => {
        const own = getComputedStyle(f);
        const pen = document.createElement("canvas").getContext("2d");
        pen.font = `${own.fontWeight} ${size} ${own.fontFamily}`;
        return f.clientWidth - parseFloat(own.paddingLeft) - parseFloat(own.paddingRight) - pen.measureText(f.placeholder).width;
      }, await placeholderFontSize(w.page));
      assert.ok(room >= 0, `${density}: the example is ${-room}px too wide for its field`);
      await w.close();
    }
  });

  test("a long label wraps the details line, never inside the offset", async () => {
    const w = await widget({ storage: { [KEY]: board([city("Phoenix"), city("Kolkata"), city("St. John's")]) } });
    for (let i = 0; i < 3; i++) await w.page.click(`.row >> nth=${i} >> .nm`);
    const broken = await w.page.evaluate(() => {
      const out = [];
      for (const word of ["x", "W", "Ana Design ", "mm i", "Ops·"]) {
        for (let n = 12; n <= 32; n++) {
          const label = word.repeat(32).slice(0, n).trim();
          for (const c of S.cities) c.label = label;
          update();
          for (const sub of document.querySelectorAll(".row .sub")) {
            // From "UTC" to the end of its text: on one line.
            const walker = document.createTreeWalker(sub, NodeFilter.SHOW_TEXT);
            for (let node = walker.nextNode(); node; node = walker.nextNode()) {
              const at = node.data.lastIndexOf("UTC");
              if (at < 0) continue;
              const range = document.createRange();
              range.setStart(node, at);
              range.setEnd(node, node.data.length);
              const lines = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
              if (lines.size > 1) out.push(`${label}: ${node.data.slice(at)}`);
            }
          }
        }
      }
      return out;
    });
    assert.deepEqual(broken, []);
    await w.close();
  });
});

describe("reorder by the grip", () => {
  // Pitch is the row height (60) plus the list's gap (6).
  const cases = [
    ["less than half a pitch stays", 0, 0.4, ["Berlin", "New York", "London", "Dubai"]],
    ["first row down 2.25 pitches becomes third", 0, 2.25, ["New York", "London", "Berlin", "Dubai"]],
    ["exactly half a pitch down moves by one", 1, 0.5, ["Berlin", "London", "New York", "Dubai"]],
    ["exactly half a pitch up stays", 1, -0.5, ["Berlin", "New York", "London", "Dubai"]],
    ["far past the end clamps to the last place", 1, 9, ["Berlin", "London", "Dubai", "New York"]],
  ];
  for (const [title, from, pitches, order] of cases) {
    test(title, async () => {
      const w = await widget();
      const { page } = w;
      await animationsOver(page);
      const box = await page.locator(".row .grip").nth(from).boundingBox();
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x, y + pitches * 66, { steps: 4 });
      assert.equal(await page.$eval(`.row:nth-child(${from + 1})`, (r) => r.classList.contains("dragging")), true);
      await page.mouse.up();
      assert.deepEqual(await w.names(), order);
      assert.deepEqual((await w.stored()).cities.map((c) => c.name), order);
      assert.equal(await page.$$eval(".row.dragging", (els) => els.length), 0);
      assert.equal(await page.$$eval("#list .row", (els) => els.filter((r) => r.style.transform).length), 0);
      assert.deepEqual(await w.calls("drag"), [], "a grip press does not move the window");
      await w.close();
    });
  }

  test("the grip has its own room beside the text, the details and the name field", async () => {
    const w = await widget({ storage: { [KEY]: board([{ ...city("Berlin"), label: "Ana · Design" }, city("Tokyo"), city("Lima")]) } });
    const { page } = w;
    await page.click(".row >> nth=0 >> .nm");
    await page.click(".row >> nth=1 >> .nm");
    await page.click(".row >> nth=1 >> [data-act=rename]");
    for (const density of ["scenic", "compact"]) {
      await page.evaluate((d) => { S.density = d; applyLook(); }, density);
      const rows = await page.$$eval("#list .row", (els) => els.map((row) => {
        const grip = row.querySelector(".grip").getBoundingClientRect();
        const parts = [".nm", ".star:not([hidden])", ".sub", ".who", "input.rename", ".pill"]
          .flatMap((sel) => [...row.querySelectorAll(sel)])
          .filter((el) => el.getClientRects().length)
          .map((el) => el.getBoundingClientRect().left);
        return { gap: Math.min(...parts) - grip.right, parts: parts.length };
      }));
      for (const [i, row] of rows.entries()) {
        assert.ok(row.parts >= 2, `row ${i}`);
        assert.ok(row.gap >= 4, `${density} row ${i}: ${row.gap}px between the grip and the text`);
      }
    }
    await w.close();
  });

  test("while dragging, the rows passed over make room by one pitch", async () => {
    const w = await widget();
    const { page } = w;
    const box = await page.locator(".row .grip").first().boundingBox();
    await page.mouse.move(box.x + 5, box.y + 17);
    await page.mouse.down();
    await page.mouse.move(box.x + 5, box.y + 17 + 2 * 66, { steps: 3 });
    const shifts = await page.$$eval("#list .row", (els) => els.map((r) => r.style.transform));
    assert.deepEqual(shifts, ["translateY(132px)", "translateY(-66px)", "translateY(-66px)", ""]);
    await page.mouse.up();
    await w.close();
  });

  // New York's row is open, so taller than the others. Each case: the row dragged, how far (in
  // the laid-out distances from one row's top to the next, `pitch`), the order it leaves, and
  // the shift of each row passed: the dragged row's own pitch, so that nothing overlaps and no
  // empty band is left.
  const tall = [
    ["a short row stops short of half the tall row's pitch", 0, (p) => p[1] / 2 - 1, ["Berlin", "New York", "London", "Dubai"]],
    ["a short row passes the tall one at half its pitch", 0, (p) => p[1] / 2, ["New York", "Berlin", "London", "Dubai"]],
    ["the tall row passes a short one at half the short pitch", 1, (p) => p[2] / 2, ["Berlin", "London", "New York", "Dubai"]],
    ["the tall row passes two short ones", 1, (p) => p[2] + p[3] / 2, ["Berlin", "London", "Dubai", "New York"]],
    ["a short row goes up past the tall one", 2, (p) => -(p[1] / 2 + 1), ["Berlin", "London", "New York", "Dubai"]],
  ];
  for (const [title, from, distance, order] of tall) {
    test(`past an open row: ${title}`, async () => {
      const w = await widget();
      const { page } = w;
      await page.click(".row >> nth=1 >> .nm");
      await page.waitForTimeout(400); // the rows' entrance
      const tops = await page.$$eval("#list .row", (els) => els.map((r) => r.getBoundingClientRect().top));
      const last = await page.$eval("#list .row:last-child", (r) => r.getBoundingClientRect().height);
      const pitch = tops.map((top, j) => (j + 1 < tops.length ? tops[j + 1] - top : last + 6));
      assert.ok(pitch[1] > pitch[0] + 30, `the open row is taller: ${pitch}`);
      const dy = distance(pitch);
      const box = await page.locator(".row .grip").nth(from).boundingBox();
      await page.mouse.move(box.x + 5, box.y + 17);
      await page.mouse.down();
      await page.mouse.move(box.x + 5, box.y + 17 + dy, { steps: 4 });
      const shifts = await page.$$eval("#list .row", (els) => els.map((r) => Number((/translateY\((.*)px\)/.exec(r.style.transform) || [0, 0])[1])));
      const to = order.indexOf(["Berlin", "New York", "London", "Dubai"][from]);
      shifts.forEach((shift, j) => {
        const expected = j === from ? dy : from < j && j <= to ? -pitch[from] : to <= j && j < from ? pitch[from] : 0;
        assert.ok(Math.abs(shift - expected) < 0.01, `row ${j} shifted ${shift}, not ${expected}`);
      });
      await page.mouse.up();
      assert.deepEqual(await w.names(), order);
      await w.close();
    });
  }

  test("at size L the dragged row follows the pointer", async () => {
    const w = await widget({ storage: { [KEY]: board(["Berlin", "New York", "London", "Dubai"].map(city), { size: "l" }) } });
    const { page } = w;
    await animationsOver(page);
    const drawnTop = () => page.$eval(".row", (r) => r.getBoundingClientRect().top * rectScaleOf(r));
    const before = await drawnTop();
    const box = await page.locator(".row .grip").first().boundingBox();
    await page.mouse.move(box.x + 5, box.y + 17);
    await page.mouse.down();
    await page.mouse.move(box.x + 5, box.y + 17 + 50, { steps: 2 });
    // The row follows in the page's next frame.
    const moved = await page.waitForFunction((top) => {
      const r = document.querySelector(".row");
      const shift = r.getBoundingClientRect().top * rectScaleOf(r) - top;
      return Math.abs(shift - 50) < 0.5 && shift;
    }, before, { timeout: 3000 }).catch(async () => (await drawnTop()) - before);
    assert.ok(Math.abs(moved - 50) < 0.5, `the row moved ${moved}px for the pointer's 50`);
    // 50 px drawn is 43.9 of the card's own: past half a pitch (33), short of one and a half.
    await page.mouse.up();
    assert.deepEqual(await w.names(), ["New York", "Berlin", "London", "Dubai"]);
    await w.close();
  });
});

describe("window move", () => {
  test("a press on the card moves the window; controls, panels and rows' tools do not", async () => {
    const w = await widget();
    const { page } = w;
    await page.click(".row .nm"); // expand, so that the tools are on screen
    await page.click("#btn-settings");
    const presses = [
      [".head h1", 1],
      [".row .clock", 1],
      [".row .info", 0],
      ["#btn-hide", 0],
      [".row [data-act=home]", 0],
      ["#panel-settings .set-row .lbl", 0],
      ["#cta", 0],
    ];
    for (const [sel, drags] of presses) {
      const before = (await w.calls("drag")).length;
      const box = await page.locator(sel).first().boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      assert.equal(await page.$eval("#card", (c) => c.classList.contains("moving")), drags === 1, sel);
      await page.mouse.up();
      assert.equal(await page.$eval("#card", (c) => c.classList.contains("moving")), false);
      assert.equal((await w.calls("drag")).length - before, drags, sel);
    }
    await w.close();
  });
});

describe("keyboard and events", () => {
  test("mod+N and mod+comma toggle their panels; Escape closes", async () => {
    const w = await widget();
    const { page } = w;
    const open = () => page.evaluate(() => ({
      add: !document.getElementById("panel-add").hidden,
      settings: !document.getElementById("panel-settings").hidden,
      on: [...document.querySelectorAll(".icon-btn.on")].map((b) => b.id),
    }));
    await page.keyboard.press("Control+n");
    assert.deepEqual(await open(), { add: true, settings: false, on: ["btn-add"] });
    await page.clock.runFor(50);
    assert.equal(await page.evaluate(() => document.activeElement.id), "q");
    await page.keyboard.press("Control+Shift+N");
    assert.deepEqual(await open(), { add: false, settings: false, on: [] });
    await page.keyboard.press("Meta+,");
    assert.deepEqual(await open(), { add: false, settings: true, on: ["btn-settings"] });
    await page.keyboard.press("Control+,");
    assert.deepEqual(await open(), { add: false, settings: false, on: [] });
    await page.keyboard.press("Control+,");
    await page.keyboard.press("Escape");
    assert.deepEqual(await open(), { add: false, settings: false, on: [] });
    await w.close();
  });

  test('"ui:open" opens the named panel and never closes it', async () => {
    const w = await widget();
    const { page } = w;
    const openPanelName = () => page.evaluate(() => panel);
    await w.emit("ui:open", "settings");
    assert.equal(await openPanelName(), "settings");
    await w.emit("ui:open", "settings");
    assert.equal(await openPanelName(), "settings");
    await w.emit("ui:open", "add");
    assert.equal(await openPanelName(), "add");
    await w.emit("ui:open", "bogus");
    assert.equal(await openPanelName(), "add");
    await w.close();
  });

  test("buttons: hide and the site link reach the shell", async () => {
    const w = await widget();
    await w.page.click("#btn-hide");
    await w.page.click("#cta");
    assert.equal((await w.calls("hide")).length, 1);
    assert.deepEqual((await w.calls("open_site")).map((c) => c.args), [{ path: "/?ref=world-clock" }]);
    await w.close();
  });
});

// Makes the page believe its window was hidden or shown.
function hidePage(page, hidden) {
  return page.evaluate((h) => {
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
    Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

describe("clock", () => {
  test("the minute tick lands 50 ms after the whole minute", async () => {
    const w = await widget({ at: NOW + 45000 }); // paused at 14:05:50
    const { page } = w;
    assert.equal(await page.textContent(".row .t"), "3:05");
    await page.clock.runFor(10040); // 14:06:00.040
    assert.equal(await page.textContent(".row .t"), "3:05");
    await page.clock.runFor(20); // 14:06:00.060
    assert.equal(await page.textContent(".row .t"), "3:06");
    await page.clock.runFor(59980); // 14:07:00.040
    assert.equal(await page.textContent(".row .t"), "3:06");
    await page.clock.runFor(20);
    assert.equal(await page.textContent(".row .t"), "3:07");
    await w.close();
  });

  test("a hidden page waits on no timer; shown, it catches up and ticks again", async (t) => {
    const w = await widget(); // paused at 14:05:05
    const { page } = w;
    if (!page.clock.timers) return t.skip("the current Chromium's clock cannot count timers");
    const shown = await page.clock.timers();
    await hidePage(page, true);
    assert.equal(await page.clock.timers(), 0);
    await page.clock.runFor(3 * 60000); // to 14:08:05
    await hidePage(page, false);
    assert.equal(await page.textContent(".row .t"), "3:08");
    assert.equal(await page.clock.timers(), shown);
    await page.clock.runFor(55100); // past 14:09:00.050
    assert.equal(await page.textContent(".row .t"), "3:09");
    await w.close();
  });
  test("the refresh and the minute tick rewrite only the text that changed", async () => {
    const w = await widget(); // paused at 14:05:05
    const { page } = w;
    const parts = [".row .nm", ".row .sub", ".row .pw", ".row .t", ".row .ap", ".row .d", "#today-date", "#today-state"];
    const unchanged = () => page.evaluate((selectors) => selectors.map((s, i) => document.querySelector(s).firstChild === window.__nodes[i]), parts);
    await page.evaluate((selectors) => {
      window.__nodes = selectors.map((s) => document.querySelector(s).firstChild);
    }, parts);
    await page.clock.runFor(20000); // to 14:05:25, past a 20 s refresh
    assert.deepEqual(await unchanged(), parts.map(() => true));
    await page.clock.runFor(40000); // to 14:06:05, past the minute tick
    assert.equal(await page.textContent(".row .t"), "3:06");
    assert.deepEqual(await unchanged(), parts.map((s) => s !== ".row .t"));
    await w.close();
  });

  test("after a jump of the system clock the 20 s refresh and becoming visible catch up", async () => {
    const w = await widget();
    const { page } = w;
    await page.clock.setSystemTime(NOW + 3 * 3600000);
    await page.clock.runFor(20000);
    assert.equal(await page.textContent(".row .t"), "6:05");
    await page.clock.setSystemTime(NOW + 4 * 3600000 + 20000);
    await page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
    assert.equal(await page.textContent(".row .t"), "7:05");
    await w.close();
  });
});

describe("size reports", () => {
  test("the card's size goes to fit, ready follows once, and expanding a row refits", async () => {
    const w = await widget();
    const { page } = w;
    const lastFit = async () => (await w.calls("fit")).map((c) => c.args).pop();
    const rect = await page.$eval("#card", (c) => c.getBoundingClientRect().toJSON());
    // The corner goes with the size, so that the program cuts the window to the card drawn.
    assert.deepEqual(await lastFit(), { width: rect.width, height: rect.height, radius: 24 });
    assert.equal(rect.width, 340);
    // An open row is at least 40 px taller, more with planning lines (Berlin's clocks change soon).
    await page.click(".row .nm");
    await page.waitForFunction((h) => {
      const fitted = window.__fakeShell.calls.filter((c) => c.command === "fit").pop().args.height;
      return fitted >= h && fitted === document.getElementById("card").getBoundingClientRect().height;
    }, rect.height + 40);
    await page.click("#btn-settings");
    await page.waitForFunction((h) => window.__fakeShell.calls.filter((c) => c.command === "fit").pop().args.height > h,
      rect.height + 40);
    assert.equal((await w.calls("ready")).length, 1);
    await w.close();
  });
});

describe("the card within the work area", () => {
  // Size L with four cities, the docked stopwatch and the settings panel is taller than a
  // 1000 px work area: the shell would cut the window there, footer and all.
  const tallCard = (screenHeight) => openPocket(session.browser, session.server, {
    document: "index.html",
    storage: { [KEY]: board(["Berlin", "New York", "Tokyo", "Sydney"].map(city), { size: "l" }) },
    viewport: { width: 480, height: screenHeight, screenWidth: 1280, screenHeight },
  });
  const drawn = (page) => page.evaluate(() => {
    const card = document.getElementById("card");
    const scale = rectScaleOf(card);
    const panel = document.getElementById("panel-settings");
    return {
      room: screen.availHeight - 44,
      card: card.getBoundingClientRect().height * scale,
      footer: document.getElementById("cta").getBoundingClientRect().bottom * scale,
      cardBottom: card.getBoundingClientRect().bottom * scale,
      scrolls: panel.scrollHeight > panel.clientHeight,
      fitted: window.__fakeShell.calls.filter((c) => c.command === "fit").pop().args.height,
    };
  });

  // Once the panel is in and the shell has been told the card's last size.
  const settled = (page) => page.waitForFunction(() => {
    const card = document.getElementById("card");
    const fit = window.__fakeShell.calls.filter((c) => c.command === "fit").pop();
    return document.getElementById("panel-settings").childElementCount > 0 && fit &&
      Math.abs(fit.args.height - card.getBoundingClientRect().height * rectScaleOf(card)) < 0.5;
  });

  test("on a 1000 px work area the open panel scrolls inside the card, and the footer stays in reach", async () => {
    const opened = await tallCard(1000);
    const { page } = opened;
    await page.waitForSelector(".pocket");
    // The engine reports a size observer that changes what it observes as an error event.
    await page.evaluate(() => {
      window.__errors = [];
      window.addEventListener("error", (e) => window.__errors.push(e.message));
    });
    await page.click("#btn-settings");
    await settled(page);
    const seen = await drawn(page);
    assert.equal(seen.room, 956, "the emulated work area");
    assert.ok(seen.card <= seen.room + 0.5, `the card is ${seen.card}px tall in ${seen.room}`);
    assert.ok(Math.abs(seen.fitted - seen.card) < 0.5, `fit asked for ${seen.fitted}`);
    assert.ok(seen.footer <= seen.cardBottom, "the footer is inside the card");
    assert.equal(seen.scrolls, true);
    // Its last row can be scrolled to.
    const last = await page.evaluate(() => {
      const panel = document.getElementById("panel-settings");
      panel.scrollTop = panel.scrollHeight;
      const row = [...panel.querySelectorAll(".set-row")].pop().getBoundingClientRect();
      const box = panel.getBoundingClientRect();
      return { text: [...panel.querySelectorAll(".set-row")].pop().textContent, inside: row.bottom <= box.bottom + 0.5 && row.top >= box.top };
    });
    assert.deepEqual(last, { text: "Launch at login", inside: true });

    // An open row takes its room from the panel, and gives it back when it closes.
    const panelHeight = () => page.$eval("#panel-settings", (p) => p.getBoundingClientRect().height);
    const before = await panelHeight();
    await page.click(".row >> nth=0 >> .nm");
    // Opening is animated in real time: settled once the open row's animations are over.
    await page.waitForFunction(() => document.querySelector(".row").classList.contains("expanded"));
    await animationsOver(page);
    await settled(page);
    const opening = await drawn(page);
    assert.ok(opening.card <= opening.room + 0.5, `with the row open the card is ${opening.card}px tall`);
    assert.ok(await panelHeight() < before - 30, "the panel gave up the row's room");
    await page.click(".row >> nth=0 >> .nm");
    await page.waitForTimeout(100); // the engine's next frame, then the page's
    await page.clock.runFor(50);
    await settled(page);
    assert.ok(Math.abs(await panelHeight() - before) < 0.5, "the panel took its room back");
    assert.deepEqual(await page.evaluate(() => window.__errors), []);

    // Closed, the card gives the panel its whole height back.
    await page.click("#btn-settings");
    assert.equal(await page.$eval("#panel-settings", (p) => p.style.maxHeight + p.className), "panel settings");
    await opened.close();
  });

  test("where the card fits, no panel is limited", async () => {
    const opened = await tallCard(1400);
    const { page } = opened;
    await page.waitForSelector(".pocket");
    await page.click("#btn-settings");
    await settled(page);
    const seen = await drawn(page);
    assert.ok(seen.card > 956, `the card is ${seen.card}px tall`);
    assert.equal(seen.scrolls, false);
    assert.equal(await page.$eval("#panel-settings", (p) => p.style.maxHeight), "");
    await opened.close();
  });
});

describe("boot", () => {
  test("stored settings and the shell's answer are merged; the offset table is asked for", async () => {
    const cities = ["Lima", "Oslo", "Cairo", "Tokyo", "Perth", "Seoul"].map(city);
    const w = await widget({
      storage: {
        [KEY]: board(cities, { homeId: cities[4].id, theme: "paper", mine: 7 }),
        "hv-world-clock-os": JSON.stringify({ opacity: 0.6 }),
      },
      responses: { get_os: { alwaysOnTop: true, openAtLogin: false, platform: "macos" } },
    });
    const { page } = w;
    assert.deepEqual(await w.names(), ["Perth", "Lima", "Oslo", "Cairo"]);
    const stored = await w.stored();
    assert.equal(stored.cities.length, 4);
    assert.equal(stored.mine, 7);
    assert.equal(await page.getAttribute("#card", "data-theme"), "paper");
    assert.equal(await page.$eval("#card", (c) => c.style.opacity), "0.6");
    assert.deepEqual(await page.evaluate(() => ({ ...OS })), { alwaysOnTop: true, opacity: 0.6, openAtLogin: false, platform: "darwin" });
    const [sync] = await w.calls("zone_offsets");
    assert.ok(sync.args.zones.includes("Australia/Perth") && sync.args.zones.includes("Europe/Berlin"));
    await w.close();
  });

  test("the shell's offset table wins over the engine's", async () => {
    const w = await widget({
      storage: { [KEY]: board([city("Berlin")]) },
      responses: { zone_offsets: { "Europe/Berlin": [[0, 600]] } },
    });
    assert.equal(await w.page.textContent(".row .t"), "12:05");
    assert.equal(await w.page.textContent(".row .ap"), "AM");
    await w.close();
  });

  test("without an answer from get_os the stored board still comes up and is kept", async () => {
    const cities = [city("Lima"), city("Oslo")];
    const w = await widget({ storage: { [KEY]: board(cities) }, failures: { get_os: "no shell", zone_offsets: "no" } });
    assert.deepEqual(await w.names(), ["Lima", "Oslo"]);
    assert.deepEqual((await w.stored()).cities.map((c) => c.name), ["Lima", "Oslo"]);
    assert.deepEqual(w.errors.map(String), []);
    await w.close();
  });

  test("panel requests made before the settings are read are carried out after the boot", async () => {
    const w = await openPage(session.browser, session.server, "index.html", { now: NOW });
    const { page } = w;
    // From now on get_os waits until the test answers it.
    await page.addInitScript(() => {
      window.__fakeShell.responses.get_os = () => new Promise((resolve) => (window.__answer = resolve));
    });
    await page.reload();
    await page.waitForFunction(() => typeof window.__answer === "function");
    await page.keyboard.press("Control+,");
    await w.emit("ui:open", "add");
    assert.equal(await page.$$eval("#list .row", (els) => els.length), 0);
    await page.evaluate(() => window.__answer({ alwaysOnTop: false, openAtLogin: false, platform: "linux" }));
    await page.waitForSelector("#list .row");
    assert.equal(await page.evaluate(() => panel), "add");
    assert.equal(await page.isVisible("#panel-add"), true);
    assert.deepEqual(w.errors.map(String), []);
    await w.close();
  });
});

describe("the Live dot's pulse", () => {
  const lastPlace = async (w) => (await w.calls("place_pulse")).map((c) => c.args).pop();

  // The centre of the dot's own pixels in a screenshot of the header, in window pixels.
  async function drawnDot(page) {
    const header = page.locator(".head");
    const box = await header.boundingBox();
    const png = (await header.screenshot()).toString("base64");
    const found = await page.evaluate(async (data) => {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const g = canvas.getContext("2d");
      g.drawImage(image, 0, 0);
      const px = g.getImageData(0, 0, image.width, image.height).data;
      let n = 0, sx = 0, sy = 0;
      for (let i = 0; i < px.length; i += 4) {
        const near = Math.abs(px[i] - 111) + Math.abs(px[i + 1] - 207) + Math.abs(px[i + 2] - 151) < 30;
        if (!near) continue;
        n++;
        sx += (i / 4) % image.width + 0.5;
        sy += Math.floor(i / 4 / image.width) + 0.5;
      }
      return { n, x: sx / n, y: sy / n };
    }, png);
    return { n: found.n, x: box.x + found.x, y: box.y + found.y };
  }

  test("the page tells the shell where its dot is drawn, at every size", async () => {
    const w = await widget();
    const { page } = w;
    for (const [size, zoom] of [["m", 1], ["s", 0.9], ["l", 1.14]]) {
      await page.evaluate((size) => { S.size = size; applyLook(); }, size);
      await page.clock.runFor(50);
      const place = await lastPlace(w);
      const dot = await drawnDot(page);
      assert.ok(dot.n >= 9, `${size}: the dot is drawn (${dot.n} pixels)`);
      assert.ok(Math.abs(place.x - dot.x) < 1 && Math.abs(place.y - dot.y) < 1,
        `${size}: told ${place.x},${place.y}, drawn at ${dot.x},${dot.y}`);
      assert.ok(Math.abs(place.radius - 3 * zoom) < 0.01 && Math.abs(place.scale - zoom) < 0.01, `${size}: ${JSON.stringify(place)}`);
      assert.deepEqual([place.on, place.opacity], [true, 1], size);
    }
    assert.deepEqual(w.errors.map(String), []);
    await w.close();
  });

  test("the ring runs only while the dot is seen, and fades with the card", async () => {
    const w = await widget();
    const { page } = w;
    const on = async () => (await lastPlace(w)).on;
    assert.equal(await on(), true);
    await w.emit("screen:lock", { locked: true });
    assert.equal(await on(), false, "screen locked");
    await w.emit("screen:lock", { locked: false });
    assert.equal(await on(), true);
    // The engine tells a media change at its next frame.
    const onBecomes = (want) => page.waitForFunction((v) => {
      const sent = window.__fakeShell.calls.filter((c) => c.command === "place_pulse");
      return sent.length && sent[sent.length - 1].args.on === v;
    }, want);
    await page.emulateMedia({ reducedMotion: "reduce" });
    await onBecomes(false);
    await page.emulateMedia({ reducedMotion: "no-preference" });
    await onBecomes(true);
    // Looking ahead, the header's line takes the dot's place.
    await page.keyboard.press("Alt+ArrowRight");
    await page.clock.runFor(50);
    assert.equal(await on(), false, "looking ahead");
    await page.keyboard.press("Escape");
    await page.clock.runFor(50);
    assert.equal(await on(), true);
    await page.evaluate(() => desk.setOS({ opacity: 0.6 }));
    await page.clock.runFor(50);
    assert.ok(Math.abs((await lastPlace(w)).opacity - 0.6) < 1e-6);
    // Nothing that leaves the dot where it was sends it again: not the refresh, not the minute.
    const sent = (await w.calls("place_pulse")).length;
    await page.clock.runFor(61000);
    assert.equal((await w.calls("place_pulse")).length, sent);
    assert.deepEqual(w.errors.map(String), []);
    await w.close();
  });
});
