// The running stopwatch's readout as a person sees it between two paints: the screen's pixels of
// the readout read every 4 ms around each change (pause, resume, lap, reset, the hand-over to the
// program and back, the window shown from hidden, a theme change, the hour's extra digits, a board
// redraw, the board's real minute and a panel opening), in the stopwatch
// window and docked, at scale 1 and 1.5. Each frame is read back into digits against the page's
// own drawing of every digit, and must show a whole readout that never runs ahead of the record,
// never goes back and, once paused, shows the paused time. And, still, the program's digits
// are the page's within 2 levels at each size.
"use strict";
const { describe, test, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawn } = require("node:child_process");
const { useSession, waitFor, sleep, ROOT } = require("./harness");
const { grab, farthest } = require("./live_dot");

const GRABBER = process.env.WC_FRAME_GRABBER || path.join(ROOT, "build", "tests", "frame-grabber");
const WINDOWS = { "pocket.html": "Harvella Stopwatch", "index.html": "Harvella World Clock" };
const HOUR = 3600000;
// A cell is read as the digit whose drawing it matches to within this mean difference per channel.
const MATCH = 6;
const ROUNDS = 3;
const SCREEN_HEIGHT = 1080;

// Frames of a screen rectangle every `intervalMs` for `ms`, each {at, pixels} (BGRX bytes).
function grabFrames(desktop, rect, ms, intervalMs = 4) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "frames-")), "frames");
  const child = spawn(GRABBER, [rect.x, rect.y, rect.width, rect.height, intervalMs, ms, file].map(String),
    { env: desktop.env(), stdio: ["ignore", "ignore", "pipe"] });
  let errors = "";
  child.stderr.on("data", (chunk) => (errors += chunk));
  return new Promise((resolve, reject) => {
    child.on("exit", (code) => {
      if (code !== 0) return reject(new Error(`frame-grabber: ${code} ${errors}`));
      const bytes = fs.readFileSync(file);
      fs.rmSync(path.dirname(file), { recursive: true, force: true });
      const size = 8 + rect.width * rect.height * 4;
      const frames = [];
      for (let o = 0; o + size <= bytes.length; o += size) frames.push({ rect, at: bytes.readDoubleLE(o), pixels: bytes.subarray(o + 8, o + size) });
      resolve(frames);
    });
  });
}

// The readout's box on the screen and, for the whole part and the fraction, each character's
// cell in device pixels from the box's left.
async function measure(app, page, document) {
  const g = app.geometry(WINDOWS[document]);
  const layout = await page.evaluate(`(() => {
    // Client rects leave the card's zoom out (size S and L) in the users' engine.
    const k = devicePixelRatio * rectScaleOf(document.querySelector(".pocket-time"));
    const box = document.querySelector(".pocket-time").getBoundingClientRect();
    const cells = (sel) => {
      const text = document.querySelector(sel).firstChild;
      const range = document.createRange();
      return [...text.data].map((_, i) => {
        range.setStart(text, i);
        range.setEnd(text, i + 1);
        const r = range.getBoundingClientRect();
        return /[0-9]/.test(text.data[i]) ? [Math.round((r.left - box.left) * k), Math.round((r.right - box.left) * k)] : null;
      }).filter(Boolean);
    };
    return { box: [box.left, box.top, box.width, box.height].map((v) => Math.round(v * k)), whole: cells(".pocket-whole"), fraction: cells(".pocket-cs") };
  })()`);
  return {
    rect: { x: g.x + layout.box[0], y: g.y + layout.box[1], width: layout.box[2], height: layout.box[3] },
    cells: [...layout.whole, ...layout.fraction],
    long: layout.whole.length > 4,
  };
}

// The page's own drawing of every digit in every cell, and of no digits at all, with the record
// paused so that the page alone draws.
async function learnDigits(session, app, page, document) {
  const shapes = {};
  for (const long of [false, true]) {
    const set = (digit) => page.evaluate(`(() => {
      const d = ${JSON.stringify(digit)};
      document.querySelector(".pocket-time").classList.toggle("long", ${long});
      document.querySelector(".pocket-whole").firstChild.data = ${long} ? d + d + ":" + d + d + ":" + d + d : d + d + ":" + d + d;
      document.querySelector(".pocket-cs").firstChild.data = "." + d + d;
      for (const run of document.querySelectorAll(".pocket-whole, .pocket-cs")) run.style.color = d === " " ? "transparent" : "";
    })()`);
    await set("0");
    await sleep(200);
    const layout = await measure(app, page, document);
    const drawings = {};
    for (const digit of ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", " "]) {
      await set(digit);
      await sleep(150);
      drawings[digit] = (await grabFrames(session.desktop, layout.rect, 1))[0].pixels;
      assert.equal(layout.rect.x, (await measure(app, page, document)).rect.x, "drawn in place");
    }
    shapes[long ? "long" : "short"] = { ...layout, drawings };
  }
  // Back to what the record says.
  await page.evaluate(`(() => {
    document.querySelector(".pocket-time").classList.remove("long");
    document.querySelector(".pocket-whole").firstChild.data = "00:00";
    document.querySelector(".pocket-cs").firstChild.data = ".00";
    for (const run of document.querySelectorAll(".pocket-whole, .pocket-cs")) run.style.color = "";
  })()`);
  await waitFor("the page's digits back on the screen", async () =>
    readFrame((await grabFrames(session.desktop, shapes.short.rect, 1))[0], shapes.short) === "00:00.00", 5000);
  return shapes;
}

// The mean difference per channel between a drawing and the part of a frame where it would
// stand, over the columns of one cell.
function meanDifference(frame, drawing, shape, [left, right]) {
  const { width, height } = shape.rect;
  const dx = shape.rect.x - frame.rect.x, dy = shape.rect.y - frame.rect.y;
  let sum = 0, n = 0;
  for (let y = Math.max(0, -dy); y < Math.min(height, frame.rect.height - dy); y++) {
    for (let x = left; x < right; x++) {
      const i = (y * width + x) * 4, j = ((y + dy) * frame.rect.width + x + dx) * 4;
      for (let c = 0; c < 3; c++) sum += Math.abs(frame.pixels[j + c] - drawing[i + c]);
      n += 3;
    }
  }
  return sum / n;
}

// A frame's readout read as text ("01:02.34"), with "?" for a cell that is no single digit (two
// drawn over each other, half a change) and " " for a cell without one. The page may set a
// re-laid readout a pixel higher or lower than the drawing learnt.
function readFrame(frame, shape) {
  let text = "";
  for (const dy of [0, -1, 1]) {
    text = readFrameAt(frame, { ...shape, rect: { ...shape.rect, y: shape.rect.y + dy } });
    if (millisecondsOf(text) !== null) break;
  }
  return text;
}

function readFrameAt(frame, shape) {
  const digits = shape.cells.map((cell) => {
    let best = "?", least = MATCH;
    for (const [digit, drawing] of Object.entries(shape.drawings)) {
      const d = meanDifference(frame, drawing, shape, cell);
      if (d < least) [best, least] = [digit, d];
    }
    return best;
  }).join("");
  return shape.long ? `${digits.slice(0, 2)}:${digits.slice(2, 4)}:${digits.slice(4, 6)}.${digits.slice(6)}`
    : `${digits.slice(0, 2)}:${digits.slice(2, 4)}.${digits.slice(4)}`;
}

// A shape moved to another place on the screen.
function at(shape, x, y) {
  return { ...shape, rect: { ...shape.rect, x, y } };
}

// The rectangle that holds both shapes.
function bothOf(shapes) {
  const { x, y } = shapes.short.rect;
  return { x, y, width: Math.max(shapes.short.rect.width, shapes.long.rect.width), height: Math.max(shapes.short.rect.height, shapes.long.rect.height) };
}

function millisecondsOf(text) {
  if (!/^[\d:.]+$/.test(text)) return null;
  const [whole, cs] = text.split(".");
  const parts = whole.split(":").map(Number);
  const seconds = parts.reduce((sum, part) => sum * 60 + part, 0);
  return seconds * 1000 + Number(cs) * 10;
}

function elapsedAt(record, at) {
  return record.base + (record.running ? Math.max(0, at - record.since) : 0);
}

// The highest time a correct readout may show at `at` around a change from record `before` to
// `after`: a pause stops it at the paused time, a reset at the time it cleared.
function limitAt(before, after, at) {
  if (after.running) return before.running ? elapsedAt(after, at) : Math.max(before.base, elapsedAt(after, at));
  if (before.running) return Math.min(elapsedAt(before, at), after.base);
  return Math.max(before.base, after.base);
}

// The frame's readout in the short or the long shape.
function readEither(frame, shapes) {
  const text = [shapes.short, shapes.long].map((shape) => readFrame(frame, shape)).find((t) => millisecondsOf(t) !== null);
  return { text, seen: `${readFrame(frame, shapes.short)}/${readFrame(frame, shapes.long)}` };
}

// The mean colour of the column of a frame `x` pixels right of its left edge.
function columnColour(frame, x) {
  const sum = [0, 0, 0];
  for (let y = 0; y < frame.rect.height; y++)
    for (let c = 0; c < 3; c++) sum[c] += frame.pixels[(y * frame.rect.width + x) * 4 + 2 - c];
  return sum.map((v) => v / frame.rect.height);
}

// A frame's readout in whichever theme's drawing it matches, and only where the card beside
// the readout (a column `besideX` right of the frame's left edge) wears the same theme: a
// readout left in the old theme on a card in the new one is a box of another colour.
function readInTheme(frame, looks, besideX) {
  const colour = columnColour(frame, besideX);
  const distance = (theme) => looks[theme].beside.reduce((sum, v, c) => sum + Math.abs(v - colour[c]), 0);
  const card = Object.keys(looks).sort((a, b) => distance(a) - distance(b))[0];
  for (const [theme, look] of Object.entries(looks)) {
    const { text } = readEither(frame, look.shapes);
    if (text) return theme === card ? { text } : { text: null, seen: `${text} in ${theme} on a ${card} card` };
  }
  return { text: null, seen: `?? on a ${card} card` };
}

// Every frame shows a whole readout, in one of the shapes the page draws, that never runs ahead
// of the records, never goes back (but for a reset, once, to zero) and, once paused, ends on the
// paused time.
// `read(frame)`: the frame's readout as text, or null with what was seen instead. `slack`: how
// far it may step back (a hand-back to the page's digits, ticked a frame before they show).
function checkFrames(frames, shapes, before, after, what, read = (frame) => readEither(frame, shapes), slack = 0) {
  let last = -1;
  const seen = [];
  const where = (at) => `at +${Math.round(at - frames[0].at)} ms: ${seen.slice(-6).join(" | ")}`;
  for (const frame of frames) {
    const at = frame.at;
    const { text, seen: instead } = read(frame);
    seen.push(text || instead);
    assert.ok(text, `${what}: a frame without one whole readout ${where(at)}`);
    const shown = millisecondsOf(text);
    const limit = limitAt(before, after, at);
    assert.ok(shown <= limit + 10, `${what}: ${text} is ahead of the record (${limit} ms) ${where(at)}`);
    const reset = !after.running && after.base === 0 && shown === 0;
    assert.ok(shown >= last - slack || reset, `${what}: went back ${where(at)}`);
    last = shown;
  }
  if (!after.running) assert.equal(last, Math.floor(after.base / 10) * 10, `${what}: ends on the paused time: ${seen.slice(-4).join(" | ")}`);
}

for (const dpi of [96, 144]) {
  describe(`the readout frame by frame at scale ${dpi / 96}`, () => {
    const session = useSession({ dpi, tray: false, height: SCREEN_HEIGHT });
    let pages = [];
    afterEach(async () => {
      for (const page of pages) await page.close().catch(() => {});
      pages = [];
    });

    test("the program's digits are the page's within 2 levels at sizes S, M and L, opaque or not", async () => {
      // Started in the page's future, a running record shows its banked time: the same digits
      // for the program and for the page.
      fs.mkdirSync(session.user.dataFolder, { recursive: true });
      fs.writeFileSync(path.join(session.user.dataFolder, "stopwatch.json"),
        JSON.stringify({ base: 1171450, since: Date.now() + HOUR, running: true, enabled: true, mode: "docked", theme: "forest", laps: [] }));
      const app = await session.launch({ devtools: true });
      await waitFor("the widget", () => app.visible(WINDOWS["index.html"]), 15000);
      const page = await app.page("index.html");
      pages.push(page);
      const drawnByShell = () => page.evaluate(`document.querySelector(".pocket-time").dataset.drawnBy === "shell"`);
      const differences = {};
      // Zoom 0.9 and 1.14 put the digits off whole pixels and the font between sizes.
      // Below full opacity the page draws the card and then the whole at its opacity.
      for (const [size, opacity] of [["s", 1], ["m", 1], ["l", 1], ["s", 0.4], ["m", 0.7]]) {
        const look = opacity === 1 ? size : `${size} at ${opacity}`;
        await page.evaluate(`document.getElementById("card").setAttribute("data-size", ${JSON.stringify(size)});
          document.getElementById("card").style.opacity = "${opacity}"`);
        await sleep(500);
        await waitFor(`the digits drawn by the program at ${look}`, drawnByShell, 10000);
        await sleep(300);
        const { rect } = await measure(app, page, "index.html");
        const byProgram = grab(session.desktop, rect);
        // A new attribute on the card hands them back once the page has drawn them.
        await page.evaluate(`document.getElementById("card").setAttribute("data-probe", ${JSON.stringify(look)})`);
        await waitFor("the page drawing its digits", async () => !(await drawnByShell()), 5000);
        await sleep(200);
        differences[look] = farthest(byProgram, grab(session.desktop, rect));
      }
      const within = Object.fromEntries(Object.entries(differences).map(([look, difference]) => [look, Math.min(difference, 2)]));
      assert.deepEqual(differences, within,
        `the largest difference of a channel between the program's digits and the page's, by size and opacity: ${JSON.stringify(differences)}`);
    });

    for (const [document, mode] of [["pocket.html", "detached"], ["index.html", "docked"]]) {
      test(`${mode}: pause, resume, lap, reset, the hand-over and back, shown from hidden, a theme change, the hour${mode === "docked" ? ", the board's redraw and minute, a panel opening" : ""}`, async () => {
        const file = path.join(session.user.dataFolder, "stopwatch.json");
        fs.mkdirSync(session.user.dataFolder, { recursive: true });
        fs.writeFileSync(file, JSON.stringify({ base: 0, since: 0, running: false, enabled: true, mode, theme: "forest", laps: [] }));
        const app = await session.launch({ devtools: true });
        await waitFor("the window", () => app.visible(WINDOWS[document]), 15000);
        const page = await app.page(document);
        pages.push(page);
        await waitFor("the stopwatch drawn", () => page.evaluate(`!document.querySelector("section.pocket").hidden && document.fonts.status === "loaded"`));
        // Without transitions a theme changes in one frame, and every frame can be read.
        await page.client.Emulation.setEmulatedMedia({ features: [{ name: "prefers-reduced-motion", value: "reduce" }] });
        const setTheme = (theme) => page.evaluate(mode === "docked" ? `S.theme = ${JSON.stringify(theme)}; applyLook();`
          : `window.__desk_shell.invoke("pocket_action", { action: "theme", value: ${JSON.stringify(theme)} })`);
        const looks = {};
        for (const theme of ["paper", "forest"]) {
          await setTheme(theme);
          await sleep(300);
          const shapes = await learnDigits(session, app, page, document);
          const rect = { ...bothOf(shapes), width: bothOf(shapes).width + 4 };
          looks[theme] = { shapes, beside: columnColour((await grabFrames(session.desktop, rect, 1))[0], rect.width - 1) };
        }
        const shapes = looks.forest.shapes;
        const act = (action) => page.evaluate(`window.__desk_shell.invoke("pocket_action", { action: ${JSON.stringify(action)}, value: null })`);
        const record = () => act("get");
        const drawnByShell = () => page.evaluate(`document.querySelector(".pocket-time").dataset.drawnBy === "shell"`);
        const click = (selector) => page.evaluate(`document.querySelector(${JSON.stringify(selector)}).click()`);

        // Frames from 100 ms before `change` to `ms` after it.
        async function around(change, ms, what) {
          const before = await record();
          const frames = grabFrames(session.desktop, bothOf(shapes), ms + 100);
          await sleep(100);
          await change();
          const grabbed = await frames;
          checkFrames(grabbed, shapes, before, await record(), what);
        }

        for (let round = 1; round <= ROUNDS; round++) {
          // Started by the page, then handed to the program once the page is still.
          await around(() => click(".pocket-start"), 900, `round ${round}, start and hand-over`);
          await waitFor("the digits drawn by the program", drawnByShell, 5000);
          await around(() => click(".pocket-lap"), 500, `round ${round}, lap`);
          await waitFor("the digits drawn by the program", drawnByShell, 5000);
          await around(() => click(".pocket-start"), 400, `round ${round}, pause`);
          await around(() => click(".pocket-start"), 900, `round ${round}, resume and hand-over`);
          await waitFor("the digits drawn by the program", drawnByShell, 5000);
          if (mode === "docked") {
            await around(() => page.evaluate("refresh()"), 500, `round ${round}, the board's redraw`);
            await waitFor("the digits drawn by the program", drawnByShell, 5000);
          }
          await around(() => click(".pocket-start"), 400, `round ${round}, pause before reset`);
          await around(() => click(".pocket-reset"), 400, `round ${round}, reset`);
        }

        // Shown again from hidden while running: from the first frame the window is back on
        // the screen, one whole readout that never runs ahead and never goes back.
        await around(() => click(".pocket-start"), 900, "start before the hide");
        await waitFor("the digits drawn by the program", drawnByShell, 5000);
        for (let round = 1; round <= ROUNDS; round++) {
          assert.deepEqual(await app.launchAgain(["--toggle"]), { code: 0, signal: null });
          await waitFor("the window hidden", () => !app.visible(WINDOWS[document]), 5000);
          // Long enough for the page to take the digits back from a window out of sight.
          await sleep(800);
          const before = await record();
          const frames = grabFrames(session.desktop, bothOf(shapes), 3000);
          await sleep(100);
          assert.deepEqual(await app.launchAgain(["--toggle"]), { code: 0, signal: null });
          const grabbed = await frames;
          const away = grabbed[0].pixels;
          const shown = grabbed.filter((frame) => !frame.pixels.equals(away));
          assert.ok(shown.length > grabbed.length / 4, `round ${round}: the window back within the frames grabbed (${shown.length} of ${grabbed.length})`);
          checkFrames(shown, shapes, before, await record(), `round ${round}, shown from hidden`);
          await waitFor("the digits drawn by the program", drawnByShell, 5000);
        }
        // A theme change: the card and the readout turn together, never a box in the old theme
        // on a card in the new one, and the time runs on.
        const wide = { ...bothOf(shapes), width: bothOf(shapes).width + 4 };
        for (let round = 1; round <= ROUNDS; round++) {
          for (const theme of ["paper", "forest"]) {
            const before = await record();
            const frames = grabFrames(session.desktop, wide, 1000);
            await sleep(100);
            await setTheme(theme);
            const grabbed = await frames;
            // The program holds the time the page's digits show from the moment it hears of
            // them; a repaint of its own between the page's writing and that moment may have
            // shown the next hundredth.
            checkFrames(grabbed, shapes, before, await record(), `round ${round}, the theme turned ${theme}`,
              (frame) => readInTheme(frame, looks, wide.width - 1), 10);
            await waitFor("the digits drawn by the program", drawnByShell, 5000);
          }
        }
        if (mode === "docked") {
          // The board's own tick 50 ms after the whole minute, on the real clock: the program
          // has no other, and the page's rows are rewritten then.
          const rowTime = () => page.evaluate(`document.querySelector(".clock .t").textContent`);
          const earlier = await rowTime();
          await sleep((60000 - (Date.now() % 60000) - 400 + 60000) % 60000);
          await around(async () => {}, 1200, "the board's minute");
          assert.notEqual(await rowTime(), earlier, "the board turned to the next minute within the frames grabbed");
          await waitFor("the digits drawn by the program", drawnByShell, 5000);
        }
        await around(() => click(".pocket-start"), 400, "pause after the hide");
        await around(() => click(".pocket-reset"), 400, "reset after the hide");

        if (mode === "docked") {
          // A panel opening moves the readout down: no frame shows it at both places, and once
          // gone from the old place it never shows there again.
          await around(() => click(".pocket-start"), 900, "start before the panel");
          const from = shapes.short.rect;
          await page.evaluate(`openPanel("settings")`);
          await sleep(300);
          const to = (await measure(app, page, document)).rect;
          await page.evaluate(`openPanel(null)`);
          await waitFor("the digits drawn by the program", drawnByShell, 5000);
          const dy = to.y - from.y;
          assert.ok(dy > from.height && to.x === from.x, `the panel moves the readout down: ${JSON.stringify([from, to])}`);
          for (let round = 1; round <= ROUNDS; round++) {
            const moving = grabFrames(session.desktop, { ...from, height: Math.min(dy + from.height, SCREEN_HEIGHT - from.y) }, 500);
            await sleep(100);
            await page.evaluate(`openPanel("settings")`);
            const grabbed = await moving;
            const below = at(shapes.short, from.x, to.y);
            // The window grows after the card, so for a moment neither place may show it.
            let left = false;
            for (const frame of grabbed) {
              const shown = [shapes.short, below].map((shape) => millisecondsOf(readFrame(frame, shape)) !== null);
              assert.ok(!(shown[0] && shown[1]), `round ${round}: two readouts at +${Math.round(frame.at - grabbed[0].at)} ms`);
              if (!shown[0]) left = true;
              assert.ok(!(left && shown[0]), `round ${round}: a readout back at the old place at +${Math.round(frame.at - grabbed[0].at)} ms`);
            }
            if (to.y + to.height <= SCREEN_HEIGHT)
              assert.ok(millisecondsOf(readFrame(grabbed[grabbed.length - 1], below)) !== null, "the readout below the panel");
            await page.evaluate(`openPanel(null)`);
            await waitFor("the digits drawn by the program", drawnByShell, 5000);
          }
        }

        // The hour: a record some seconds short of it, as if started long ago.
        await app.stop();
        fs.writeFileSync(file, JSON.stringify({ base: HOUR - 9000, since: Date.now(), running: true, enabled: true, mode, theme: "forest", laps: [] }));
        const again = await session.launch({ devtools: true });
        await waitFor("the window", () => again.visible(WINDOWS[document]), 15000);
        const later = await again.page(document);
        pages.push(later);
        await waitFor("the stopwatch drawn", () => later.evaluate(`!document.querySelector("section.pocket").hidden && document.fonts.status === "loaded"`));
        const { rect } = await measure(again, later, document);
        const moved = { short: at(shapes.short, rect.x, rect.y), long: at(shapes.long, rect.x, rect.y) };
        const saved = JSON.parse(fs.readFileSync(file, "utf8"));
        const untilHour = saved.since + HOUR - saved.base - Date.now();
        assert.ok(untilHour > 700, `started ${untilHour} ms before the hour`);
        await sleep(untilHour - 600);
        const frames = await grabFrames(session.desktop, bothOf(moved), 1200);
        checkFrames(frames, moved, saved, saved, "the hour");
        assert.equal(readFrame(frames[frames.length - 1], moved.long).slice(0, 8), "01:00:00", "the hours shown");
      });
    }
  });
}
