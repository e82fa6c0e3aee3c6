// Copying as text in the real program: Ctrl+C on the card and the stopwatch's copy control put
// their text on the desktop's clipboard, where any other program (here xclip) reads it.
"use strict";
const { test, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { useSession, waitFor } = require("./harness");
const { lapsText } = require("../../ui/pocket.js");

const WIDGET = "Harvella World Clock";

const session = useSession();
let pages = [];

afterEach(async () => {
  for (const page of pages) await page.close().catch(() => {});
  pages = [];
});

async function launch() {
  const app = await session.launch({ devtools: true });
  await waitFor("the widget window", () => app.visible(WIDGET));
  const widget = await app.page("index.html");
  pages.push(widget);
  await waitFor("the board", () => widget.evaluate("document.querySelectorAll('#list .row').length > 0"));
  return { app, widget };
}

function clipboard() {
  return session.desktop.x(["xclip", "-selection", "clipboard", "-o"]);
}

// Clicks an element of the widget with the real pointer, at its centre on the screen.
async function click(app, page, selector) {
  const box = await page.evaluate(`(() => {
    const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: (r.left + r.width / 2) * devicePixelRatio, y: (r.top + r.height / 2) * devicePixelRatio };
  })()`);
  const g = app.geometry(WIDGET);
  session.desktop.x(["xdotool", "mousemove", String(Math.round(g.x + box.x)), String(Math.round(g.y + box.y)), "click", "1"]);
}

test("Ctrl+C on the card puts the board on the clipboard, one line per city", async () => {
  const { app, widget } = await launch();
  // The name button opens the row's details; the click also gives the widget the keyboard.
  await click(app, widget, "#list .row .nm");
  await waitFor("the row to open", () => widget.evaluate("document.querySelector('#list .row').classList.contains('expanded')"));
  // The board as it reads just before and just after the copy: a minute may turn in between.
  const board = () => widget.evaluate("boardText(snapshot(Date.now()))");
  const before = await board();
  session.desktop.x(["xdotool", "key", "ctrl+c"]);
  const text = await waitFor("the board on the clipboard", () => clipboard() || null);
  const after = await board();
  const rows = await widget.evaluate("document.querySelectorAll('#list .row').length");
  assert.ok(text === before || text === after, `${text}\nis neither\n${before}\nnor\n${after}`);
  assert.equal(text.split("\n").length, rows);
  assert.match(text.split("\n")[0], /^[^·]+ · \d{1,2}:\d\d( [AP]M)? · \w{3}, \w{3} \d{1,2} · UTC/);
  assert.equal(await widget.evaluate("document.getElementById('toast').textContent"), `Copied ${rows} cities`);
});

test("the stopwatch's copy control puts the laps on the clipboard; the shell checks what it is given", async () => {
  const { app, widget } = await launch();
  const act = (action) => widget.evaluate(`window.__desk_shell.invoke("pocket_action", ${JSON.stringify({ action, value: null })})`);
  for (const action of ["add", "toggle", "lap", "lap", "lap", "toggle"]) await act(action);
  await waitFor("the laps in the docked panel", () => widget.evaluate("document.querySelector('.pocket-copy') !== null"));
  await click(app, widget, ".pocket-copy");
  const record = JSON.parse(fs.readFileSync(path.join(session.user.dataFolder, "stopwatch.json"), "utf8"));
  const expected = lapsText(record.laps);
  assert.equal(await waitFor("the laps on the clipboard", () => (clipboard() === expected ? expected : null)), expected);
  assert.equal(expected.split("\n")[0], "Lap\tSplit\tTotal");
  assert.equal(await widget.evaluate("document.getElementById('toast').textContent"), "Copied 3 laps");

  const refused = (args) => widget.evaluate(
    `window.__desk_shell.invoke("copy_text", ${JSON.stringify(args)}).then(() => "copied", (e) => String(e && e.message || e))`);
  assert.equal(await refused({ text: "" }), "\"text\" of \"copy_text\" is empty: nothing to copy.");
  assert.equal(await refused({ text: 7 }), "Argument \"text\" of \"copy_text\" must be a string.");
  assert.equal(await refused({ text: "x".repeat(64 * 1024 + 1) }), "\"text\" of \"copy_text\" is longer than 65536 bytes.");
  assert.equal(clipboard(), expected, "a refused copy leaves the clipboard alone");
});
