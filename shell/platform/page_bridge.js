// Injected into every page before its own scripts. Exposes window.__desk_shell with the two
// operations the pages use: invoke(command, args) and listen(event, handler).
"use strict";
var transport = window.qt && window.qt.webChannelTransport;
var pending = new Map();
var listeners = new Map();
var nextId = 1;
var shell = null;
var waiting = [];

function whenConnected(fn) {
  if (shell) fn();
  else waiting.push(fn);
}

if (transport) {
  new QWebChannel(transport, function (channel) {
    shell = channel.objects.shell;
    shell.reply.connect(function (id, ok, payload) {
      var entry = pending.get(id);
      if (!entry) return;
      pending.delete(id);
      if (!ok) {
        entry.reject(new Error(payload));
        return;
      }
      try {
        entry.resolve(JSON.parse(payload));
      } catch (e) {
        entry.reject(e);
      }
    });
    shell.event.connect(function (name, payload) {
      var handlers = listeners.get(name);
      if (!handlers) return;
      var value;
      try {
        value = JSON.parse(payload);
      } catch (e) {
        return;
      }
      handlers.slice().forEach(function (handler) {
        try {
          handler(value);
        } catch (e) {
          console.error(e);
        }
      });
    });
    var queued = waiting;
    waiting = [];
    queued.forEach(function (fn) { fn(); });
  });
}

function invoke(command, args) {
  return new Promise(function (resolve, reject) {
    var text;
    try {
      text = JSON.stringify(args === undefined ? {} : args);
    } catch (e) {
      reject(e);
      return;
    }
    whenConnected(function () {
      var id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      shell.call(id, String(command), text);
    });
  });
}

function listen(name, handler) {
  return new Promise(function (resolve) {
    whenConnected(function () {
      var key = String(name);
      if (!listeners.has(key)) listeners.set(key, []);
      listeners.get(key).push(handler);
      resolve();
    });
  });
}

Object.defineProperty(window, "__desk_shell", {
  value: Object.freeze({ invoke: invoke, listen: listen }),
  writable: false,
  configurable: false,
  enumerable: false,
});
