// The desktops users run, each started headless from Debian's packages on a private X server:
// the window manager, its compositor if it has one, and its panel or bar with a tray.
"use strict";
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { Desktop, waitFor, sleep } = require("./harness");

// The panel along the top, with its status tray or without one.
const xfcePanel = (tray) => `<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
        ${tray ? '<value type="int" value="3"/>' : ""}
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist"/>
    <property name="plugin-2" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
    </property>
    <property name="plugin-3" type="string" value="systray"/>
  </property>
</channel>
`;

// i3 reads a config without this first line as its old format and shows an error bar.
const i3Config = (tray) => `# i3 config file (v4)
font pango:monospace 9
bar {
  position top
  ${tray ? "" : "tray_output none"}
}
`;

// Each desktop: what it runs, whether it composites, and where its tray is. A desktop made
// with `tray: false` runs the same panel or bar without one.
const KINDS = {
  openbox: { compositor: true, async start(desktop) { await Desktop.prototype.startSession.call(desktop); } },
  xfwm4: {
    compositor: true,
    // Its status tray hosts status-notifier items, which it draws itself.
    drawsTrayIcons: true,
    async start(desktop) {
      desktop.writeConfig("xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml", xfcePanel(desktop.options.tray));
      // The panel keeps its settings in xfconfd, which a private bus does not start by itself.
      desktop.spawnSession("/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd", []);
      desktop.spawnSession("xfwm4", ["--compositor=on", "--sm-client-disable"]);
      await desktop.waitForWindowManager();
      desktop.spawnSession("xfce4-panel", ["--sm-client-disable"]);
      await desktop.waitForStrut();
    },
  },
  i3: {
    compositor: false,
    // Its _NET_CLIENT_LIST_STACKING is the order the windows were focused in.
    stackingByFocus: true,
    async start(desktop) {
      const config = desktop.writeConfig("i3/config", i3Config(desktop.options.tray));
      desktop.spawnSession("i3", ["-c", config]);
      await desktop.waitForWindowManager();
      await desktop.waitForStrut();
    },
  },
  fluxbox: {
    compositor: false,
    async start(desktop) {
      // Its default style sets a wallpaper through a helper that fails here and says so in a
      // window: the helper is one that does nothing.
      const helpers = path.join(desktop.home, "bin");
      fs.mkdirSync(helpers, { recursive: true });
      fs.writeFileSync(path.join(helpers, "fbsetbg"), "#!/bin/sh\nexit 0\n", { mode: 0o755 });
      // Without its folder in the home, fluxbox copies Debian's settings over the file it is
      // given: a desktop without a tray has that folder, and those settings less the tray.
      let settings = "session.screen0.workspaces: 2\n";
      if (!desktop.options.tray) {
        fs.mkdirSync(path.join(desktop.home, ".fluxbox"), { recursive: true });
        settings = fs.readFileSync("/etc/X11/fluxbox/init", "utf8").replace(/, systemtray\b/, "");
      }
      const init = desktop.writeConfig("fluxbox/init", settings);
      desktop.spawnSession("fluxbox", ["-rc", init], { PATH: `${helpers}:${process.env.PATH}` });
      await desktop.waitForWindowManager();
      await desktop.waitForStrut();
    },
  },
  mutter: {
    compositor: true,
    async start(desktop) {
      desktop.spawnSession("mutter", ["--x11", "--replace", "--sm-disable"]);
      await desktop.waitForWindowManager();
      if (!desktop.options.tray) return;
      desktop.startTray();
      await desktop.waitForStrut();
    },
  },
  kwin: {
    compositor: true,
    async start(desktop) {
      desktop.spawnSession("kwin_x11", ["--replace"]);
      await desktop.waitForWindowManager();
      if (!desktop.options.tray) return;
      desktop.startTray();
      await desktop.waitForStrut();
    },
  },
};

class MatrixDesktop extends Desktop {
  constructor(kind, options = {}) {
    super({ tray: true, ...options });
    if (!KINDS[kind]) throw new Error(`unknown desktop ${kind}`);
    this.kind = kind;
    this.compositor = KINDS[kind].compositor;
    this.drawsTrayIcons = Boolean(KINDS[kind].drawsTrayIcons);
    this.stackingByFocus = Boolean(KINDS[kind].stackingByFocus);
    // The desktop's own settings, apart from the test runner's and the program's user.
    this.home = fs.mkdtempSync(path.join(os.tmpdir(), `wc-desktop-${kind}-`));
  }

  async startSession() {
    try {
      await KINDS[this.kind].start(this);
    } catch (error) {
      // What the last program of the session said: a window manager that never came says why.
      error.message += `\n${this.kind}'s last words: ${(this.sessionLog || "").split("\n").slice(-8).join("\n")}`;
      throw error;
    }
  }

  sessionEnv() {
    return this.env({ HOME: this.home, XDG_CONFIG_HOME: path.join(this.home, ".config"), XDG_CACHE_HOME: path.join(this.home, ".cache"),
                      XDG_DATA_HOME: path.join(this.home, ".local", "share"), NO_AT_BRIDGE: "1" });
  }

  spawnSession(command, args, extraEnv = {}) {
    const child = spawn(command, args, { env: { ...this.sessionEnv(), ...extraEnv }, stdio: ["ignore", "ignore", "pipe"] });
    child.stderr.setEncoding("utf8");
    this.sessionLog = "";
    child.stderr.on("data", (d) => (this.sessionLog += d));
    this.children.push(child);
    return child;
  }

  writeConfig(relative, text) {
    const file = path.join(this.home, ".config", relative);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, text);
    return file;
  }

  // A plain wallpaper, as a root pixmap that compositors (xcompmgr, xfwm4's) paint too. mutter
  // and kwin paint their own background over it: the desktop programs that would draw theirs
  // are not run here.
  wallpaper(colour) {
    this.x(["hsetroot", "-solid", colour]);
  }

  // The panel or bar has reserved its edge: in the published work area, or in a dock's strut
  // where the desktop publishes none.
  async waitForStrut() {
    await waitFor(`${this.kind}'s panel or bar`, () => this.workAreaHeight() < this.options.height ||
                  this.docks().some((dock) => dock.strut.some((v) => v > 0)), 15000);
    // A panel's strut reaches the window manager's work area a moment later.
    await sleep(500);
  }

  // Windows of type dock anywhere in the tree below the root, with their place and strut.
  docks() {
    const tree = this.x(["xwininfo", "-root", "-tree"]);
    const docks = [];
    for (const [, id] of tree.matchAll(/^\s+(0x[0-9a-f]+) /gm)) {
      const props = this.x(["xprop", "-id", id, "_NET_WM_WINDOW_TYPE", "_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT"]);
      if (!/_NET_WM_WINDOW_TYPE_DOCK/.test(props)) continue;
      const strut = (/_NET_WM_STRUT_PARTIAL\(CARDINAL\) = ([\d, ]+)/.exec(props) || /_NET_WM_STRUT\(CARDINAL\) = ([\d, ]+)/.exec(props) || [, ""])[1]
        .split(",").filter((v) => v.trim() !== "").map(Number);
      const info = this.x(["xwininfo", "-id", id]);
      if (!/Map State: IsViewable/.test(info)) continue;
      const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
      docks.push({ id, strut, x: num("Absolute upper-left X"), y: num("Absolute upper-left Y"), width: num("Width"), height: num("Height") });
    }
    return docks;
  }

  async stop() {
    await super.stop();
    fs.rmSync(this.home, { recursive: true, force: true });
  }
}

module.exports = { MatrixDesktop, KINDS };
