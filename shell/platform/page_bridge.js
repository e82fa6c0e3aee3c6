// Injected into every page before its own scripts. Exposes window.__desk_shell with the two
// operations the pages use: invoke(command, args) and listen(event, handler).
"use strict";
var transport = window.qt && window.qt.webChannelTransport;
// The shell takes arguments of up to 1 MiB; a message far past that is refused here, before it
// leaves the page, since the shell's side of the channel would parse all of it first (seconds
// of a frozen program for a few hundred megabytes). The transport's own send is replaced for
// good, so that a script going past this wrapper meets the same limit.
var MAX_ARGUMENT_CHARS = 1 << 20;
var MAX_COMMAND_CHARS = 256;
var MAX_MESSAGE_CHARS = MAX_ARGUMENT_CHARS + MAX_COMMAND_CHARS + 1024;
if (transport) {
  var nativeSend = transport.send.bind(transport);
  Object.defineProperty(transport, "send", {
    value: function (message) {
      if (typeof message === "string" && message.length <= MAX_MESSAGE_CHARS) nativeSend(message);
    },
    writable: false,
    configurable: false,
  });
}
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
    var name = String(command);
    if (name.length > MAX_COMMAND_CHARS) {
      reject(new Error("Unknown command \"" + name.slice(0, 64) + "\u2026\"."));
      return;
    }
    if (text.length > MAX_ARGUMENT_CHARS) {
      reject(new Error("Arguments are too large."));
      return;
    }
    whenConnected(function () {
      var id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      shell.call(id, name, text);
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
