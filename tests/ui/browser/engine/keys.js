// Key names as the tests write them ("Enter", "Control+Shift+N", "Meta+,", "a") turned into the
// DevTools protocol's key events.
"use strict";

const MODIFIERS = { Alt: 1, Control: 2, Meta: 4, Shift: 8 };

const NAMED = {
  Enter: { keyCode: 13, code: "Enter", text: "\r" },
  Escape: { keyCode: 27, code: "Escape" },
  Tab: { keyCode: 9, code: "Tab" },
  Backspace: { keyCode: 8, code: "Backspace" },
  Delete: { keyCode: 46, code: "Delete" },
  ArrowUp: { keyCode: 38, code: "ArrowUp" },
  ArrowDown: { keyCode: 40, code: "ArrowDown" },
  ArrowLeft: { keyCode: 37, code: "ArrowLeft" },
  ArrowRight: { keyCode: 39, code: "ArrowRight" },
  Home: { keyCode: 36, code: "Home" },
  End: { keyCode: 35, code: "End" },
  PageUp: { keyCode: 33, code: "PageUp" },
  PageDown: { keyCode: 34, code: "PageDown" },
  Space: { keyCode: 32, code: "Space", text: " ", key: " " },
  Alt: { keyCode: 18, code: "AltLeft" },
  Control: { keyCode: 17, code: "ControlLeft" },
  Meta: { keyCode: 91, code: "MetaLeft" },
  Shift: { keyCode: 16, code: "ShiftLeft" },
};

const PUNCTUATION = {
  ",": [188, "Comma"], ".": [190, "Period"], "/": [191, "Slash"], ";": [186, "Semicolon"], "'": [222, "Quote"],
  "[": [219, "BracketLeft"], "]": [221, "BracketRight"], "-": [189, "Minus"], "=": [187, "Equal"], " ": [32, "Space"],
};

// One key: its `key`, `code`, Windows key code and the text it types.
function describe(name) {
  if (NAMED[name]) return { key: NAMED[name].key || name, text: "", ...NAMED[name] };
  if (name.length === 1 || [...name].length === 1) {
    const upper = name.toUpperCase();
    if (/^[A-Z]$/.test(upper)) return { key: name, code: `Key${upper}`, keyCode: upper.charCodeAt(0), text: name };
    if (/^[0-9]$/.test(name)) return { key: name, code: `Digit${name}`, keyCode: name.charCodeAt(0), text: name };
    const [keyCode, code] = PUNCTUATION[name] || [0, ""];
    return { key: name, code, keyCode, text: name };
  }
  throw new Error(`Unknown key: ${name}`);
}

// "Control+Shift+N" → modifiers held and the key pressed; a lone "+" is the plus key.
function chord(text) {
  const parts = text === "+" ? ["+"] : text.split(/\+(?!$)/);
  const key = parts.pop();
  for (const m of parts) if (!(m in MODIFIERS)) throw new Error(`Unknown modifier: ${m}`);
  return { modifiers: parts, key: describe(key) };
}

module.exports = { MODIFIERS, describe, chord };
