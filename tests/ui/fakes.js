"use strict";
// Fakes shared by the Node tests of the page scripts.
const path = require("node:path");

const UI = path.join(__dirname, "..", "..", "ui");

// Loads a page script afresh, so that module-level caches start empty.
function fresh(name) {
  const file = require.resolve(path.join(UI, name));
  delete require.cache[file];
  return require(file);
}

function fakeStorage(initial) {
  const data = new Map(Object.entries(initial || {}));
  return {
    data,
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => data.set(k, String(v)),
    removeItem: (k) => data.delete(k),
  };
}

// A stand-in for window.__desk_shell: records every command; `answers` maps a command to a
// value, or to a function of the args whose result (or thrown error) becomes the answer.
function fakeShell(answers) {
  const calls = [];
  const listeners = new Map();
  return {
    calls,
    listeners,
    names: () => calls.map((c) => c.command),
    invoke(command, args) {
      calls.push({ command, args });
      const a = answers && answers[command];
      try {
        return Promise.resolve(typeof a === "function" ? a(args) : a === undefined ? null : a);
      } catch (e) {
        return Promise.reject(e);
      }
    },
    listen(name, handler) {
      listeners.set(name, handler);
      return Promise.resolve();
    },
  };
}

function fakeCard() {
  return { style: {} };
}

module.exports = { UI, fresh, fakeStorage, fakeShell, fakeCard };
