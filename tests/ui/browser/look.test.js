"use strict";
// The widget's look in Chromium: theme tokens, "auto", sizes by zoom, densities, fonts,
// reduced motion, and the transparent page around the card.
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { openPage, useBrowser } = require("./harness.js");

const boards = require("./fixtures/boards.js");
const { NOW, KEY, city } = boards;
const board = (extra = {}, cities = [city("Berlin"), city("Tokyo")]) => boards.board(cities, extra);

const session = useBrowser();

async function widget(options = {}) {
  const w = await openPage(session.browser, session.server, "index.html", { ...options, now: NOW });
  await w.page.waitForFunction(() => typeof S !== "undefined" && S !== null && document.getElementById("card").dataset.theme);
  await w.page.clock.pauseAt(NOW + 5000);
  w.style = (sel, prop) => w.page.$eval(sel, (e, p) => getComputedStyle(e).getPropertyValue(p).trim(), prop);
  w.set = (patch) => w.page.evaluate((p) => { Object.assign(S, p); applyLook(); update(); }, patch);
  return w;
}

// Chromium 102 rewrites the numbers in custom properties (".40" → "0.4"): compare numbers by value.
const flat = (v) => v.replace(/\s+/g, "").toLowerCase().replace(/\d*\.\d+/g, (n) => String(Number(n)));

const TOKENS = {
  "--bg": ["linear-gradient(180deg, #112a20 0%, #0b1d16 55%, #08170f 100%)", "linear-gradient(180deg, #F8F4EC 0%, #F2ECE1 100%)"],
  "--ink": ["#F4EFE6", "#0E2A1F"],
  "--muted": ["rgba(244, 239, 230, .64)", "#526659"],
  "--faint": ["rgba(244, 239, 230, .40)", "rgba(14, 42, 31, .45)"],
  "--line": ["rgba(167, 191, 174, .16)", "rgba(14, 42, 31, .12)"],
  "--line-strong": ["rgba(200, 169, 106, .55)", "rgba(160, 125, 60, .6)"],
  "--btn": ["rgba(244, 239, 230, .07)", "rgba(14, 42, 31, .06)"],
  "--btn-hover": ["rgba(244, 239, 230, .14)", "rgba(14, 42, 31, .12)"],
  "--panel": ["#0d2219", "#FBF8F2"],
  "--field": ["rgba(244, 239, 230, .06)", "rgba(14, 42, 31, .05)"],
  "--scrim": ["7, 20, 15", "246, 241, 232"],
  "--accent": ["#C8A96A", "#9C7A36"],
  "--accent-ink": ["#e3c68b", "#7d5f24"],
  "--work-ink": ["#c5ecd4", "#1B4D3E"],
  "--edge-ink": ["#f3dcaa", "#6f5424"],
  "--sleep-ink": ["#d3dbe6", "#3a4d42"],
  "--wk-ink": ["#dbe6dd", "#2d4a3c"],
  "--shadow": ["0 7px 12px -2px rgba(2, 10, 7, .55), 0 2px 6px rgba(2, 10, 7, .4)",
    "0 7px 12px -2px rgba(14, 42, 31, .22), 0 2px 6px rgba(14, 42, 31, .12)"],
};
const BRAND = {
  "--forest": "#0E2A1F", "--deep": "#1B4D3E", "--cream": "#F4EFE6", "--gold": "#C8A96A", "--moss": "#526659",
  "--r-card": "24px", "--r-row": "15px",
};

describe("themes", () => {
  test("every token has its value in forest, paper and an unknown theme", async () => {
    const w = await widget({ storage: { [KEY]: board() } });
    for (const [theme, column] of [["forest", 0], ["paper", 1], ["neon", 0]]) {
      await w.set({ theme });
      for (const [token, values] of Object.entries(TOKENS)) {
        assert.equal(flat(await w.style("#card", token)), flat(values[column]), `${theme} ${token}`);
      }
    }
    for (const [token, value] of Object.entries(BRAND)) assert.equal(flat(await w.style("html", token)), flat(value), token);
    assert.match(await w.style("html", "--sans"), /^"DM Sans", "Segoe UI", -apple-system, system-ui, sans-serif$/);
    assert.match(await w.style("html", "--serif"), /^"Playfair Display", Georgia, serif$/);
    await w.close();
  });

  test("fixed colours: rows, pills and the open panel's button", async () => {
    const w = await widget({ storage: { [KEY]: board() } });
    await w.page.click("#btn-settings");
    const cases = [
      ["forest", ".row", "background-color", "rgb(11, 29, 22)"],
      ["forest", ".row .pill", "color", "rgb(197, 236, 212)"],
      ["forest", "#btn-settings", "background-color", "rgb(200, 169, 106)"],
      ["forest", "#btn-settings", "color", "rgb(14, 42, 31)"],
      ["paper", ".row", "background-color", "rgb(239, 233, 221)"],
      ["paper", ".row .pill", "color", "rgb(27, 77, 62)"],
      ["paper", "#btn-settings", "background-color", "rgb(156, 122, 54)"],
      ["paper", "#card", "color", "rgb(14, 42, 31)"],
    ];
    await w.page.emulateMedia({ reducedMotion: "reduce" }); // colours without their fades
    for (const [theme, sel, prop, value] of cases) {
      await w.set({ theme });
      assert.equal(await w.style(sel, prop), value, `${theme} ${sel} ${prop}`);
    }
    await w.close();
  });

  test('"auto" follows the system scheme; a fixed theme ignores it', async () => {
    const w = await widget({ storage: { [KEY]: board({ theme: "auto" }) }, colorScheme: "dark" });
    const { page } = w;
    const theme = () => page.getAttribute("#card", "data-theme");
    assert.equal(await theme(), "forest");
    await page.emulateMedia({ colorScheme: "light" });
    await page.waitForFunction(() => document.getElementById("card").dataset.theme === "paper");
    await page.clock.runFor(20000);
    assert.equal(await page.evaluate(() => sceneCache.get(S.cities[0].id)), await page.evaluate(() =>
      drawScene(S.cities[0], snapshot(Date.now())[0].hf, "paper")), "the pictures follow at the next refresh");
    await w.set({ theme: "forest" });
    await page.emulateMedia({ colorScheme: "dark" });
    await page.emulateMedia({ colorScheme: "light" });
    await page.waitForTimeout(200); // room for a change event that must not come
    assert.equal(await theme(), "forest");
    await w.close();
  });
});

describe("sizes and densities", () => {
  test("sizes zoom the whole card and each change is reported to fit, corners included", async () => {
    const w = await widget({ storage: { [KEY]: board() } });
    const { page } = w;
    // The card as drawn, zoom included, from the engine's layout: the window must hold this.
    const drawn = () => page.locator("#card").boundingBox();
    const base = await drawn();
    for (const [size, zoom] of [["s", "0.9"], ["l", "1.14"], ["xl", "1"], ["m", "1"]]) {
      await w.set({ size });
      assert.equal(await w.style("#card", "zoom"), zoom, size);
      await page.clock.runFor(50);
      const r = await drawn();
      const fit = (await w.calls("fit")).pop().args;
      assert.ok(Math.abs(fit.width - r.width) < 0.5 && Math.abs(fit.height - r.height) < 0.5,
        `${size}: fit ${JSON.stringify(fit)}, drawn ${JSON.stringify(r)}`);
      // The window's outline follows the card's 24 px corners as the size zooms them.
      assert.ok(Math.abs(fit.radius - 24 * Number(zoom)) < 0.01, `${size}: radius ${fit.radius}`);
    }
    await w.set({ size: "l" });
    await page.clock.runFor(50);
    const large = (await w.calls("fit")).pop().args;
    assert.ok(Math.abs(large.width - base.width * 1.14) < 1, `${large.width} vs ${base.width}`);
    await w.close();
  });

  test("compact rows are as high as scenic ones, with smaller text and no day line", async () => {
    const pair = [city("Honolulu"), city("Auckland")]; // Auckland is a day ahead of Honolulu
    const w = await widget({ storage: { [KEY]: board({}, pair) } });
    const { page } = w;
    const measure = () => page.evaluate(() => {
      const row = document.querySelectorAll(".row")[1];
      const px = (sel, p) => getComputedStyle(row.querySelector(sel))[p];
      return [row.getBoundingClientRect().height, px(".name", "fontSize"), px(".t", "fontSize"), px(".d", "display"), px(".pw", "display")];
    });
    assert.deepEqual(await measure(), [60, "16px", "27px", "block", "block"]);
    await w.set({ density: "compact" });
    assert.deepEqual(await measure(), [60, "14.5px", "22px", "none", "block"]);
    await w.set({ density: "dense" });
    assert.deepEqual(await measure(), [60, "16px", "27px", "block", "block"], "an unknown density looks scenic");
    // Expanded, a row is at least 100 px; Honolulu, home and without clock changes, has no
    // planning lines to grow by.
    // Layout height: the redrawn row replays its entrance, whose fractional shift blurs the drawn box.
    await page.click(".row >> nth=0 >> .nm");
    assert.equal(await page.$eval(".row.expanded", (r) => getComputedStyle(r).height), "100px");
    await w.close();
  });
});

describe("page and motion", () => {
  test("the card floats 340 px wide in a transparent 22 px margin with the brand fonts", async () => {
    const w = await widget({ storage: { [KEY]: board() } });
    const { page } = w;
    assert.equal(await w.style("html", "background-color"), "rgba(0, 0, 0, 0)");
    assert.equal(await w.style("body", "background-color"), "rgba(0, 0, 0, 0)");
    assert.equal(await w.style("body", "padding"), "22px");
    const r = await page.$eval("#card", (c) => c.getBoundingClientRect().toJSON());
    assert.deepEqual([r.x, r.y, r.width], [22, 22, 340]);
    const fonts = await page.evaluate(async () => {
      await document.fonts.ready;
      return ["400 12px \"DM Sans\"", "600 12px \"DM Sans\"", "600 18px \"Playfair Display\"", "500 16px \"Playfair Display\""]
        .map((f) => document.fonts.check(f) && [...document.fonts].some((x) => x.status === "loaded"));
    });
    assert.deepEqual(fonts, [true, true, true, true]);
    assert.equal(await w.style(".head h1", "font-family"), "\"Playfair Display\", Georgia, serif");
    assert.deepEqual(w.errors.map(String), []);
    await w.close();
  });

  test("times are set in tabular figures; other text keeps the font's own", async () => {
    const w = await widget({ storage: { [KEY]: board() } });
    const widths = await w.page.evaluate(async () => {
      await document.fonts.ready;
      const width = (el, text) => {
        el.textContent = text;
        return el.getBoundingClientRect().width;
      };
      const time = document.querySelector(".clock .t");
      const plain = document.body.appendChild(document.createElement("span"));
      return { time: [width(time, "11:11"), width(time, "00:00")], plain: [width(plain, "11:11"), width(plain, "00:00")] };
    });
    assert.equal(widths.time[0], widths.time[1]);
    assert.ok(widths.plain[0] < widths.plain[1] - 10, `proportional elsewhere: ${widths.plain}`);
    await w.close();
  });

  test("a tabular one fills its figure's cell instead of standing in a gap (\"12:29\")", async () => {
    const w = await widget({ storage: { [KEY]: board() } });
    const { page } = w;
    // The stopwatch's figures (400) and the board's times (500), each in a figure's cell.
    await page.evaluate(async () => {
      for (const weight of [400, 500]) {
        await document.fonts.load(`${weight} 40px "DM Sans"`);
        for (const digit of ["0", "1"]) {
          const cell = document.body.appendChild(document.createElement("span"));
          cell.id = `cell-${weight}-${digit}`;
          cell.textContent = digit;
          cell.style.cssText = `position:fixed;left:0;top:${(weight === 400 ? 0 : 120) + (digit === "1" ? 60 : 0)}px;font:${weight} 40px "DM Sans";` +
            "font-variant-numeric:tabular-nums;color:#000;background:#fff;line-height:1;letter-spacing:0;z-index:2147483647";
        }
      }
    });
    // The share of the cell's columns that hold ink.
    const inked = async (selector) => {
      const png = (await page.locator(selector).screenshot()).toString("base64");
      return page.evaluate(async (data) => {
        const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
        const canvas = document.createElement("canvas");
        [canvas.width, canvas.height] = [image.width, image.height];
        const g = canvas.getContext("2d");
        g.drawImage(image, 0, 0);
        const px = g.getImageData(0, 0, image.width, image.height).data;
        let columns = 0;
        for (let x = 0; x < image.width; x++) {
          let ink = false;
          for (let y = 0; y < image.height && !ink; y++) ink = px[(y * image.width + x) * 4] < 128;
          if (ink) columns++;
        }
        return columns / image.width;
      }, png);
    };
    for (const weight of [400, 500]) {
      const [zero, one] = [await inked(`#cell-${weight}-0`), await inked(`#cell-${weight}-1`)];
      // A zero inks about 85 % of its cell; the bare one of the font a third.
      assert.ok(zero > 0.75, `weight ${weight}: the zero inks ${zero.toFixed(2)} of its cell`);
      assert.ok(one > 0.45, `weight ${weight}: the one inks ${one.toFixed(2)} of its cell`);
    }
    await w.close();
  });

  test("rows play their entrance; with reduced motion nothing animates", async () => {
    const w = await widget({ storage: { [KEY]: board() } });
    assert.equal(await w.style(".row", "animation-name"), "rowIn");
    await w.close();
    const still = await widget({ storage: { [KEY]: board() }, reducedMotion: "reduce" });
    assert.equal(await still.style(".row", "animation-name"), "none");
    assert.equal(await still.style(".state", "animation-name"), "none");
    await still.page.evaluate(() => toast("Hello"));
    assert.equal(await still.style("#toast", "transition-duration"), "0s");
    assert.equal(await still.style("#toast", "opacity"), "1");
    await still.close();
  });
});
