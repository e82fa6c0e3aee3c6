/* desk: the widget page's one way to the native shell and to page storage.
   The shell injects window.__desk_shell = { invoke(command, args), listen(event, handler) }
   before any page script runs. Classic page script: makeDesk and desk become page globals. */

// Dependencies are looked up on every use, so a test (or a late injection) can supply them.
function makeDesk(opts) {
  const SETTINGS_KEY = "hv-world-clock";
  const OS_KEY = "hv-world-clock-os";
  const o = opts || {};
  const shellOf = o.shell || (() => globalThis.__desk_shell);
  const storageOf = o.storage || (() => {
    try {
      return globalThis.localStorage || null;
    } catch (e) {
      return null; // storage refused by the engine: run on in memory
    }
  });
  const cardOf = o.card || (() => (typeof document !== "undefined" ? document.getElementById("card") : null));

  let fitAnswered = false;

  function invoke(command, args) {
    const shell = shellOf();
    if (!shell || typeof shell.invoke !== "function") {
      return Promise.reject(new Error("The native shell is not available."));
    }
    try {
      // argument-less commands still send an object: the shell checks arguments as one
      return Promise.resolve(shell.invoke(command, args === undefined ? {} : args));
    } catch (e) {
      return Promise.reject(e);
    }
  }

  // Commands whose failure the page never reports (the shell has nothing useful to say).
  function quietly(command, args) {
    return invoke(command, args).catch(() => null);
  }

  function readObject(key) {
    const st = storageOf();
    if (!st) return null;
    try {
      const v = JSON.parse(st.getItem(key));
      return v && typeof v === "object" && !Array.isArray(v) ? v : null;
    } catch (e) {
      return null;
    }
  }

  function write(key, value) {
    const st = storageOf();
    if (!st) return;
    try {
      st.setItem(key, JSON.stringify(value));
    } catch (e) {
      // quota or a refused storage: the page goes on with its state in memory
    }
  }

  // The stored value stays as the user chose it; only the card is limited to stay visible.
  function applyOpacity(value) {
    const card = cardOf();
    if (!card || !card.style) return;
    const v = Number(value);
    card.style.opacity = String(Number.isFinite(v) ? Math.min(1, Math.max(0.4, v)) : 1);
  }

  function storedOpacity() {
    const rec = readObject(OS_KEY);
    const v = rec ? rec.opacity : null;
    return typeof v === "number" && Number.isFinite(v) ? v : 1;
  }

  return {
    async load() {
      const answer = await invoke("get_os");
      const os = answer && typeof answer === "object" ? answer : {};
      const opacity = storedOpacity();
      applyOpacity(opacity);
      const merged = Object.assign({}, readObject(SETTINGS_KEY), os);
      merged.opacity = opacity;
      merged.platform = os.platform === "macos" ? "darwin" : os.platform;
      return merged;
    },

    save(data) {
      write(SETTINGS_KEY, data);
    },

    setOS(patch) {
      if (!patch || typeof patch !== "object") return;
      if (patch.opacity !== undefined) {
        const rec = readObject(OS_KEY) || {};
        rec.opacity = patch.opacity;
        write(OS_KEY, rec);
        applyOpacity(patch.opacity);
      }
      const native = {};
      for (const k of ["alwaysOnTop", "openAtLogin"]) {
        if (patch[k] !== undefined) native[k] = !!patch[k];
      }
      if (Object.keys(native).length) quietly("set_os", native);
    },

    hide() {
      return quietly("hide");
    },

    // The window is shown only once it has its size: ready follows the first answered fit.
    // `radius`: the card's corner radius as drawn, for the window's outline.
    fit(width, height, radius) {
      return invoke("fit", { width, height, radius }).then(
        (result) => {
          if (!fitAnswered) {
            fitAnswered = true;
            quietly("ready");
          }
          return result;
        },
        () => null,
      );
    },

    dragStart() {
      return quietly("drag");
    },

    dragEnd() {},

    openSite(path) {
      return quietly("open_site", { path });
    },

    on(channel, handler) {
      const shell = shellOf();
      if (!shell || typeof shell.listen !== "function") return;
      try {
        Promise.resolve(shell.listen(channel, (payload) => handler(payload))).catch(() => {});
      } catch (e) {
        // no events without a shell; the page still works
      }
    },

    // Where the "Live" dot is and whether its ring runs: the shell draws the ring over the page.
    placePulse(place) {
      return quietly("place_pulse", place);
    },

    // {local, zones}: the system's zone database, newer than the web view's.
    systemZones() {
      return invoke("system_zones");
    },

    // The system clipboard, which the page itself may not write to. Rejects on failure.
    copyText(text) {
      return invoke("copy_text", { text });
    },

    // Offset table from the native side, whose zone rules are newer than the web view's.
    // Rejects on failure so that the caller can keep what it had.
    zoneOffsets(zones, from, to) {
      return invoke("zone_offsets", { zones, from, to });
    },
  };
}

const desk = makeDesk();

if (typeof module !== "undefined") module.exports = { desk, makeDesk };
