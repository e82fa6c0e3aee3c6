// Wayland desktops started headless, with the program on their XWayland server (on sway: on Qt's
// own Wayland platform): each offers what harness.js's Desktop offers (env, x, stop) so that App
// and window_checks.js work unchanged.
"use strict";
const { spawn, spawnSync, execFileSync } = require("node:child_process");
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

  // A runtime folder of the compositor's own, as a login session gives one.
  makeRuntime(prefix) {
    this.runtime = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
    fs.chmodSync(this.runtime, 0o700);
  }

  // The compositor on a session bus of its own, in a process group that stop() ends.
  launch(argv, env = {}) {
    const child = spawn("dbus-run-session", ["--", ...argv], {
      env: { ...process.env, XDG_RUNTIME_DIR: this.runtime, DISPLAY: "", WAYLAND_DISPLAY: "", ...env },
      stdio: ["ignore", "pipe", "pipe"],
      detached: true,
    });
    this.children.push(child);
    child.stdout.on("data", (chunk) => (this.output += chunk));
    child.stderr.on("data", (chunk) => (this.output += chunk));
  }

  async start() {
    this.makeRuntime("wc-mutter-");
    const { width, height } = this.options;
    this.launch(["mutter", "--wayland", "--headless", "--virtual-monitor", `${width}x${height}`, "--wayland-display", "wayland-wc"]);
    const display = await waitFor("mutter's X11 display", () => /Using public X11 display (:\d+)/.exec(this.output), 20000).catch(async () => {
      await this.stop();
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

  get desktopName() {
    return "GNOME";
  }

  // The program's view of the session: a Wayland session whose X server is XWayland, with no
  // platform chosen. mutter offers no layer shell: the program takes XWayland by itself.
  session() {
    return { XDG_SESSION_TYPE: "wayland", XDG_CURRENT_DESKTOP: this.desktopName, WAYLAND_DISPLAY: this.waylandDisplay, QT_QPA_PLATFORM: undefined };
  }

  env(extra = {}) {
    const env = { ...process.env, DISPLAY: this.display, XAUTHORITY: this.xauthority, ...extra };
    if (!env.XAUTHORITY) delete env.XAUTHORITY;
    return env;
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
    if (this.sessionPid && fs.existsSync(this.sessionPid)) {
      try {
        process.kill(Number(fs.readFileSync(this.sessionPid, "utf8")), "SIGKILL");
      } catch {
        // already gone
      }
    }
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

// KDE's compositor on a virtual screen, with its own session bus and runtime folder. It runs as
// root; XWayland needs no authority file there. The program it starts once XWayland is up
// writes the display's name.
class KdeWayland extends GnomeWayland {
  static available() {
    return installed("kwin_wayland") && installed("Xwayland");
  }

  // KWin offers the layer shell, but on Plasma the program takes XWayland by itself.
  get desktopName() {
    return "KDE";
  }

  async start() {
    this.makeRuntime("wc-kwin-");
    const { width, height } = this.options;
    // Debian gives kwin_wayland a file capability (to raise its priority), which a container
    // may refuse to exec: a copy carries none.
    const kwin = path.join(this.runtime, "kwin_wayland");
    fs.copyFileSync(spawnSync("sh", ["-c", "command -v kwin_wayland"], { encoding: "utf8" }).stdout.trim(), kwin);
    fs.chmodSync(kwin, 0o755);
    const displayFile = path.join(this.runtime, "display");
    // KWin splits an application's command line itself: a script of its own is one word.
    const tellDisplay = path.join(this.runtime, "tell-display");
    // KWin starts it in a session of its own, out of reach of the group kill in stop(): it gives
    // its pid, and lets go of KWin's output pipes, which would otherwise keep the test running.
    const session = path.join(this.runtime, "session.pid");
    fs.writeFileSync(tellDisplay, `#!/bin/sh\necho $$ > ${session}\necho "$DISPLAY" > ${displayFile}\nexec sleep infinity </dev/null >/dev/null 2>&1\n`, { mode: 0o755 });
    this.sessionPid = session;
    // KWin itself draws no window of its own here: Qt's offscreen platform for its own needs.
    this.launch([kwin, "--virtual", "--xwayland", "--width", String(width), "--height", String(height), "--socket", "wayland-wc", tellDisplay],
                { QT_QPA_PLATFORM: "offscreen" });
    this.display = await waitFor("KWin's X11 display", () => fs.existsSync(displayFile) && fs.readFileSync(displayFile, "utf8").trim(), 30000).catch(async () => {
      await this.stop();
      throw new Error(`kwin_wayland did not start:\n${this.output}`);
    });
    this.waylandDisplay = path.join(this.runtime, "wayland-wc");
    this.xauthority = "";
    await waitFor("the X11 window manager", () => this.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).includes("window id"), 20000);
    return this;
  }
}

// The ordinary user that sway runs as: it refuses to run as root. Made once, without a home.
const SWAY_USER = "wc-sway";
function swayUser() {
  if (spawnSync("id", ["-u", SWAY_USER]).status !== 0)
    execFileSync("useradd", ["--system", "--no-create-home", "--shell", "/usr/sbin/nologin", SWAY_USER]);
  const id = (flag) => Number(execFileSync("id", [flag, SWAY_USER], { encoding: "utf8" }).trim());
  return { uid: id("-u"), gid: id("-g") };
}

// sway headless on a virtual output, run as an ordinary user, with a virtual pointer (a
// headless compositor has no input device) and grim for screenshots. The program runs on Qt's
// own Wayland platform, as root like in every other test, on the user's Wayland socket.
class SwayWayland {
  // `width` and `height`: the output's pixels; `scale`: how many of them make a logical one.
  // `outputs`: that many such outputs side by side. `config`: more lines of sway's config.
  constructor({ width = 1600, height = 1000, scale = 1, outputs = 1, config = "" } = {}) {
    this.options = { width, height, scale, outputs, config };
    this.children = [];
    this.output = "";
  }

  // Why it cannot run here, or nothing.
  static missing() {
    if (!installed("sway") || !installed("grim") || !installed("setpriv"))
      return "sway, grim or setpriv is not installed (tools/setup.sh --for-tests)";
    if (process.getuid() !== 0) return "making sway's user needs root";
    if (!process.env.WC_VIRTUAL_POINTER) return "no virtual pointer (WC_VIRTUAL_POINTER, built with wayland-client)";
    return null;
  }

  async start() {
    const { uid, gid } = swayUser();
    const { width, height, scale, outputs } = this.options;
    this.runtime = fs.mkdtempSync(path.join(os.tmpdir(), "wc-sway-"));
    fs.chmodSync(this.runtime, 0o700);
    fs.chownSync(this.runtime, uid, gid);
    const config = path.join(this.runtime, "config");
    // A plain colour no card pixel has, so that the card can be found in a screenshot.
    const outputLines = Array.from({ length: outputs }, (_, i) =>
      `output HEADLESS-${i + 1} resolution ${width}x${height} position ${(i * width) / scale} 0 scale ${scale} bg #ff00ff solid_color\n`);
    fs.writeFileSync(config, `${outputLines.join("")}default_border none\n${this.options.config}`);
    const sway = spawn("setpriv", [`--reuid=${uid}`, `--regid=${gid}`, "--clear-groups", "sway", "-c", config], {
      env: { PATH: process.env.PATH, HOME: this.runtime, XDG_RUNTIME_DIR: this.runtime, WLR_BACKENDS: "headless",
             WLR_HEADLESS_OUTPUTS: String(outputs),
             WLR_LIBINPUT_NO_DEVICES: "1", WLR_RENDERER: "pixman" },
      stdio: ["ignore", "pipe", "pipe"],
      detached: true,
    });
    this.children.push(sway);
    sway.stdout.on("data", (chunk) => (this.output += chunk));
    sway.stderr.on("data", (chunk) => (this.output += chunk));
    const socket = await waitFor("sway's Wayland socket", () => fs.readdirSync(this.runtime).find((name) => /^wayland-\d+$/.test(name)), 20000).catch(async () => {
      await this.stop();
      throw new Error(`sway did not start:\n${this.output}`);
    });
    this.waylandDisplay = path.join(this.runtime, socket);
    // Its IPC socket, which sway names to the programs it starts.
    this.swaySocket = path.join(this.runtime, await waitFor("sway's IPC socket", () => fs.readdirSync(this.runtime).find((name) => /^sway-ipc\..*\.sock$/.test(name)), 20000));
    await this.startPointer();
    return this;
  }

  async startPointer() {
    const pointer = spawn(process.env.WC_VIRTUAL_POINTER, [String(this.options.width * this.options.outputs), String(this.options.height)], {
      env: this.env(), stdio: ["pipe", "pipe", "pipe"],
    });
    this.children.push(pointer);
    this.pointer = pointer;
    let printed = "";
    this.answers = [];
    pointer.stdout.on("data", (chunk) => {
      printed += chunk;
      const lines = printed.split("\n");
      printed = lines.pop();
      for (const line of lines) if (line === "ok" || line === "ready") this.answers.shift()?.();
    });
    pointer.stderr.on("data", (chunk) => (this.output += chunk));
    // It ends when the compositor does.
    this.pointerGone = new Promise((resolve, reject) => {
      pointer.on("exit", (code) => reject(new Error(`the virtual pointer exited with ${code}:\n${this.output}`)));
    });
    this.pointerGone.catch(() => {});
    await Promise.race([new Promise((resolve) => this.answers.push(resolve)), this.pointerGone]);
  }

  // One command of the virtual pointer ("move X Y", "press 272", "release 272").
  point(command) {
    const answered = new Promise((resolve) => {
      this.answers.push(resolve);
      this.pointer.stdin.write(`${command}\n`);
    });
    return Promise.race([answered, this.pointerGone]);
  }

  async click(x, y, button = 272) {
    await this.point(`move ${x} ${y}`);
    await this.point(`press ${button}`);
    await this.point(`release ${button}`);
  }

  // The program's view of the session, with no platform chosen and no X display named: the
  // program finds the layer shell and runs on Qt's own Wayland platform by itself.
  session() {
    return { XDG_SESSION_TYPE: "wayland", WAYLAND_DISPLAY: this.waylandDisplay, QT_QPA_PLATFORM: undefined };
  }

  env(extra = {}) {
    return { ...process.env, DISPLAY: undefined, XDG_RUNTIME_DIR: this.runtime, WAYLAND_DISPLAY: this.waylandDisplay,
             SWAYSOCK: this.swaySocket, ...extra };
  }

  // One of sway's commands ("bar mode invisible"), through its IPC socket.
  command(text) {
    execFileSync("swaymsg", [text], { env: { PATH: process.env.PATH, SWAYSOCK: this.swaySocket }, stdio: "ignore", timeout: 20000 });
  }

  // The whole output as {width, height, pixel(x, y) → [r, g, b]}, from grim.
  screenshot(keep) {
    const file = path.join(this.runtime, "shot.png");
    const env = Object.fromEntries(Object.entries(this.env()).filter(([, value]) => value !== undefined));
    execFileSync("grim", [file], { env });
    if (keep) fs.copyFileSync(file, keep);
    const width = this.options.width * this.options.outputs;
    const { height } = this.options;
    const rgb = execFileSync("convert", [file, "-depth", "8", "rgb:-"], { maxBuffer: width * height * 3 + 1024 });
    return { width, height, pixel: (x, y) => [...rgb.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)] };
  }

  async stop() {
    for (const child of this.children.reverse()) {
      try {
        process.kill(child === this.pointer ? child.pid : -child.pid, "SIGKILL");
      } catch {
        // already gone
      }
    }
    this.children = [];
    await sleep(200);
    fs.rmSync(this.runtime, { recursive: true, force: true });
  }
}

module.exports = { GnomeWayland, KdeWayland, SwayWayland };
