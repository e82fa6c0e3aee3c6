// Wayland desktops started headless, with the program on their XWayland server: each offers what
// harness.js's Desktop offers (env, x, stop) so that App and window_checks.js work unchanged.
"use strict";
const { spawn, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { waitFor, sleep } = require("./harness");

function installed(command) {
  return spawnSync("sh", ["-c", `command -v ${command}`]).status === 0;
}

// GNOME's compositor on a virtual monitor, with its own session bus and runtime folder; it runs
// as root. XWayland starts with it; X clients need the authority file it writes.
class GnomeWayland {
  constructor({ width = 1600, height = 1000 } = {}) {
    this.options = { width, height };
    this.children = [];
    this.output = "";
  }

  static available() {
    return installed("mutter") && installed("Xwayland");
  }

  async start() {
    this.runtime = fs.mkdtempSync(path.join(os.tmpdir(), "wc-mutter-"));
    fs.chmodSync(this.runtime, 0o700);
    const { width, height } = this.options;
    const mutter = spawn("dbus-run-session", ["--", "mutter", "--wayland", "--headless", "--virtual-monitor", `${width}x${height}`, "--wayland-display", "wayland-wc"], {
      env: { ...process.env, XDG_RUNTIME_DIR: this.runtime, DISPLAY: "", WAYLAND_DISPLAY: "" },
      stdio: ["ignore", "pipe", "pipe"],
      detached: true,
    });
    this.children.push(mutter);
    mutter.stdout.on("data", (chunk) => (this.output += chunk));
    mutter.stderr.on("data", (chunk) => (this.output += chunk));
    const display = await waitFor("mutter's X11 display", () => /Using public X11 display (:\d+)/.exec(this.output), 20000).catch(() => {
      throw new Error(`mutter did not start:\n${this.output}`);
    });
    this.display = display[1];
    this.waylandDisplay = path.join(this.runtime, "wayland-wc");
    this.xauthority = await waitFor("XWayland's authority file", () => {
      const files = fs.readdirSync(this.runtime).filter((name) => name.startsWith(".mutter-Xwaylandauth"));
      return files.length ? path.join(this.runtime, files.sort().pop()) : null;
    });
    await waitFor("the X11 window manager", () => this.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).includes("window id"), 20000);
    return this;
  }

  // The program's view of the session: a Wayland session whose X server is XWayland.
  session() {
    return { XDG_SESSION_TYPE: "wayland", WAYLAND_DISPLAY: this.waylandDisplay };
  }

  env(extra = {}) {
    return { ...process.env, DISPLAY: this.display, XAUTHORITY: this.xauthority, ...extra };
  }

  x(argv) {
    const result = spawnSync(argv[0], argv.slice(1), { env: this.env(), encoding: "utf8", timeout: 20000 });
    return result.status === 0 ? result.stdout : "";
  }

  // The work area the desktop publishes, in physical pixels: [x, y, width, height].
  workArea() {
    const area = this.x(["xprop", "-root", "_NET_WORKAREA"]).match(/=\s*(-?\d+), (-?\d+), (\d+), (\d+)/);
    return area ? area.slice(1).map(Number) : null;
  }

  async stop() {
    for (const child of this.children.reverse()) {
      try {
        process.kill(-child.pid, "SIGKILL");
      } catch {
        // already gone
      }
    }
    this.children = [];
    await sleep(200);
    fs.rmSync(this.runtime, { recursive: true, force: true });
  }
}

module.exports = { GnomeWayland };
