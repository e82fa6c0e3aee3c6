// The Debian package as a user gets it: built with cpack from a configured build, installed,
// started, checked where the desktop looks for it, and removed.
//
// By default the package is unpacked with `dpkg -x` into a throw-away root. With CI=true and
// root rights it is installed on this machine with apt-get instead and purged at the end.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");

const PACKAGE = "harvella-world-clock";
const DEB = `${PACKAGE}_1.2.0_amd64.deb`;
const APP_ID = "com.harvella.worldclock";
const WIDGET = "Harvella World Clock";
const ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512];

const ROOT_DIR = path.resolve(__dirname, "../..");
const BUILD = process.env.WC_BUILD_DIR || path.join(ROOT_DIR, "build");
const ON_SYSTEM = process.env.CI === "true" && process.getuid() === 0;
const work = fs.mkdtempSync(path.join(os.tmpdir(), "wc-install-"));
const root = ON_SYSTEM ? "/" : path.join(work, "root");
const installed = (relative) => path.join(root, relative);
const BINARY = installed("usr/bin/harvella-world-clock");

// The harness reads the binary to run when it is loaded.
process.env.WC_BINARY = BINARY;
const { Desktop, User, App, waitFor } = require("./harness");

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: "utf8", ...options });
  if (result.error) throw result.error;
  return result;
}

function mustRun(command, args, options) {
  const result = run(command, args, options);
  assert.equal(result.status, 0, `${command} ${args.join(" ")}:\n${result.stdout}${result.stderr}`);
  return result.stdout;
}

// `dpkg -c` as {path: "d" | "-" | "l"}, paths relative to the root without "./".
function packageContents(deb) {
  const entries = {};
  for (const line of mustRun("dpkg", ["-c", deb]).split("\n").filter(Boolean)) {
    const match = /^(\S)\S*\s+\S+\s+\d+\s+\S+\s+\S+\s+\.\/(.*?)(?: -> .*)?$/.exec(line);
    assert.ok(match, line);
    const name = match[2].replace(/\/$/, "");
    if (name) entries[name] = match[1];
  }
  return entries;
}

// Every path below `dir`, relative to it, as dpkg -c names them.
function walk(dir, prefix = "") {
  const found = {};
  for (const entry of fs.readdirSync(path.join(dir, prefix), { withFileTypes: true })) {
    const relative = path.join(prefix, entry.name);
    found[relative] = entry.isDirectory() ? "d" : entry.isSymbolicLink() ? "l" : "-";
    if (entry.isDirectory()) Object.assign(found, walk(dir, relative));
  }
  return found;
}

function desktopEntry(file) {
  const keys = {};
  let group = null;
  for (const line of fs.readFileSync(file, "utf8").split("\n")) {
    if (/^\[.*\]$/.test(line)) group = line;
    else if (group === "[Desktop Entry]" && line.includes("=")) keys[line.slice(0, line.indexOf("="))] = line.slice(line.indexOf("=") + 1);
  }
  return keys;
}

// Width and height from a PNG's header chunk.
function pngSize(file) {
  const bytes = fs.readFileSync(file);
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], `${file} is not a PNG`);
  assert.equal(bytes.toString("latin1", 12, 16), "IHDR");
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

let deb;
let contents;
let desktop;

before(async () => {
  const output = path.join(work, "package");
  // -B keeps cpack's staging out of the build folder it packages.
  mustRun("cpack", ["--config", path.join(BUILD, "CPackConfig.cmake"), "-G", "DEB", "-B", output]);
  deb = path.join(output, DEB);
  assert.ok(fs.existsSync(deb), `cpack made no ${DEB}`);
  contents = packageContents(deb);
  if (ON_SYSTEM) {
    mustRun("apt-get", ["install", "-y", "-q", `./${DEB}`], { cwd: output, env: { ...process.env, DEBIAN_FRONTEND: "noninteractive" } });
  } else {
    mustRun("dpkg", ["-x", deb, root]);
  }
  desktop = await new Desktop().start();
});

after(async () => {
  if (desktop) await desktop.stop();
  if (ON_SYSTEM && run("dpkg-query", ["-W", "-f=${db:Status-Status}", PACKAGE]).stdout === "installed") {
    run("apt-get", ["remove", "--purge", "-y", "-q", PACKAGE], { env: { ...process.env, DEBIAN_FRONTEND: "noninteractive" } });
  }
  fs.rmSync(work, { recursive: true, force: true });
});

test("the package carries its name, maker and description, and depends on what runs the program only", () => {
  const field = (name) => mustRun("dpkg-deb", ["-f", deb, name]).trim();
  assert.equal(field("Package"), PACKAGE);
  assert.equal(field("Version"), "1.2.0");
  assert.equal(field("Architecture"), mustRun("dpkg", ["--print-architecture"]).trim());
  assert.equal(field("Maintainer"), "Harvella <support@harvella.com>");
  assert.equal(field("Section"), "utils");
  assert.equal(field("Description").split("\n")[0], "Harvella World Clock — desktop widget for remote teams");

  const depends = field("Depends")
    .split(/[,|]/)
    .map((d) => d.trim().replace(/\s*\(.*\)$/, "").replace(/:any$/, ""));
  // The web engine, its helper process (started by path, invisible to the linker) and the
  // package with the xcb platform plugin.
  for (const needed of ["libqt6webenginecore6", "libqt6webenginecore6-bin", "libqt6webenginewidgets6", "libqt6gui6"]) {
    assert.ok(depends.includes(needed), `Depends lacks ${needed}: ${depends}`);
  }
  // Whatever the set-up script installs to build or test must not follow the program to users,
  // except the helper process, which the build lists only so that a built tree runs.
  const setup = fs.readFileSync(path.join(ROOT_DIR, "tools", "setup.sh"), "utf8");
  const buildAndTest = new Set(
    [...setup.matchAll(/^(?:build|test)_packages=\(([^)]*)\)/gm)].flatMap((m) => m[1].split(/\s+/).filter(Boolean)),
  );
  assert.ok(buildAndTest.has("cmake") && buildAndTest.has("xvfb"), "could not read the package lists of tools/setup.sh");
  for (const dependency of depends) {
    assert.doesNotMatch(dependency, /-dev$|-dbg$|gtest|gmock|googletest/, "build-only dependency");
    assert.ok(dependency === "libqt6webenginecore6-bin" || !buildAndTest.has(dependency), `build or test tool in Depends: ${dependency}`);
  }
});

test("the program, desktop entry, icons and metainfo land where the desktop looks, and validate", () => {
  const files = Object.keys(contents).filter((name) => contents[name] !== "d").sort();
  assert.deepEqual(
    files,
    [
      "usr/bin/harvella-world-clock",
      `usr/share/applications/${APP_ID}.desktop`,
      ...ICON_SIZES.map((size) => `usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png`),
      `usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg`,
      `usr/share/icons/hicolor/symbolic/apps/${APP_ID}-symbolic.svg`,
      `usr/share/metainfo/${APP_ID}.metainfo.xml`,
      `usr/share/doc/${PACKAGE}/copyright`,
      `usr/share/doc/${PACKAGE}/changelog.gz`,
      `usr/share/man/man1/${PACKAGE}.1.gz`,
    ].sort(),
  );
  fs.accessSync(BINARY, fs.constants.X_OK);

  for (const size of ICON_SIZES) {
    assert.deepEqual(pngSize(installed(`usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png`)), [size, size], `${size}px icon`);
  }
  assert.match(fs.readFileSync(installed(`usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg`), "utf8"), /<svg[^>]*viewBox="0 0 64 64"/);
  // Desktops recolour a symbolic icon by replacing fills: a stroke or a gradient would escape it.
  const symbolic = fs.readFileSync(installed(`usr/share/icons/hicolor/symbolic/apps/${APP_ID}-symbolic.svg`), "utf8");
  assert.match(symbolic, /<svg[^>]*width="16" height="16"/);
  assert.doesNotMatch(symbolic, /stroke|Gradient|<image|<text/);

  const entryFile = installed(`usr/share/applications/${APP_ID}.desktop`);
  const validation = run("desktop-file-validate", [entryFile]);
  assert.equal(validation.status, 0, validation.stdout + validation.stderr);
  const entry = desktopEntry(entryFile);
  assert.equal(entry.Name, WIDGET);
  assert.equal(entry.Comment, "Harvella World Clock — desktop widget for remote teams");
  assert.equal(entry.Categories, "Utility;Clock;");
  assert.equal(entry.StartupNotify, "false");
  assert.equal(entry.Terminal, "false");
  // The names the entry uses must resolve to the package's own files.
  assert.equal(entry.Icon, APP_ID);
  const program = entry.Exec.split(" ")[0];
  assert.ok(fs.existsSync(path.isAbsolute(program) ? installed(program) : installed(path.join("usr/bin", program))), entry.Exec);

  const metainfo = installed(`usr/share/metainfo/${APP_ID}.metainfo.xml`);
  const appstream = run("appstreamcli", ["validate", "--no-net", metainfo]);
  assert.equal(appstream.status, 0, appstream.stdout + appstream.stderr);
  const xml = fs.readFileSync(metainfo, "utf8");
  assert.match(xml, new RegExp(`<launchable type="desktop-id">${APP_ID}.desktop</launchable>`));
  assert.match(xml, /<binary>harvella-world-clock<\/binary>/);
  assert.match(xml, /<content_rating type="oars-1.1"\s*\/>/);
  assert.match(xml, /<metadata_license>CC0-1.0<\/metadata_license>/);
  assert.doesNotMatch(xml, /<screenshots?>/);
});

test("lintian finds no error in the package; its copyright, changelog and manual page read as Debian reads them", () => {
  // Every instance of every tag, so that a failure shows each.
  const result = run("lintian", ["--tag-display-limit", "0", "--display-level", ">=warning", deb]);
  const lines = (result.stdout + result.stderr).split("\n").filter(Boolean);
  assert.deepEqual(lines.filter((line) => line.startsWith("E: ")), [], lines.join("\n"));

  // Read from the package itself: an installing system may leave documentation out.
  const unpacked = path.join(work, "docs");
  mustRun("dpkg", ["-x", deb, unpacked]);
  const inPackage = (relative) => path.join(unpacked, relative);
  const copyright = fs.readFileSync(inPackage(`usr/share/doc/${PACKAGE}/copyright`), "utf8");
  assert.match(copyright, /^Format: https:\/\/www\.debian\.org\/doc\/packaging-manuals\/copyright-format\/1\.0\/$/m);
  // Both embedded faces, with their licence's full text.
  assert.match(copyright, /The DM Sans Project Authors/);
  assert.match(copyright, /The Playfair Display Project Authors/);
  assert.match(copyright, /^License: OFL-1\.1\n SIL OPEN FONT LICENSE Version 1\.1/m);
  assert.match(copyright, /^ 5\) The Font Software, modified or unmodified/m);

  const changelog = zlib.gunzipSync(fs.readFileSync(inPackage(`usr/share/doc/${PACKAGE}/changelog.gz`)));
  assert.equal(mustRun("dpkg-parsechangelog", ["-l", "-", "-S", "Version"], { input: changelog }).trim(), "1.2.0");

  const manual = mustRun("man", ["-l", inPackage(`usr/share/man/man1/${PACKAGE}.1.gz`)], { env: { ...process.env, MANWIDTH: "200" } });
  assert.match(manual, /^NAME\n\s+harvella-world-clock - /m);
  for (const word of ["--toggle", "WC_DEBUG", "window.json", "stopwatch.json", "com.harvella.worldclock.desktop"]) {
    assert.ok(manual.includes(word), `the manual page names ${word}`);
  }
});

test("the installed program starts and shows the widget", async () => {
  const user = new User();
  const app = await new App(desktop, user).start();
  try {
    await waitFor("the widget window", () => app.visible(WIDGET), 15000);
    assert.ok(app.running(), app.output);
  } finally {
    await app.stop("SIGKILL");
    user.remove();
  }
});

test("open at login writes a valid autostart entry that runs the installed binary after the panel", async () => {
  const user = new User();
  const app = await new App(desktop, user, { devtools: true }).start();
  try {
    await waitFor("the widget window", () => app.visible(WIDGET), 15000);
    const page = await app.page("index.html");
    try {
      await page.evaluate('window.__desk_shell.invoke("set_os", {openAtLogin: true})');
    } finally {
      await page.close();
    }
    const file = user.file(".config", "autostart", `${APP_ID}.desktop`);
    const validation = run("desktop-file-validate", [file]);
    assert.equal(validation.status, 0, validation.stdout + validation.stderr);
    const entry = desktopEntry(file);
    const exec = entry.Exec.replace(/^"(.*)"$/, "$1");
    assert.ok(path.isAbsolute(exec), entry.Exec);
    assert.equal(exec, fs.realpathSync(BINARY));
    assert.equal(entry["X-KDE-autostart-after"], "panel");
    assert.equal(entry["X-LXQt-Need-Tray"], "true");
    for (const key of ["X-GNOME-Autostart-Delay", "X-MATE-Autostart-Delay"]) {
      assert.ok(Number(entry[key]) > 0, `${key}=${entry[key]}`);
    }
  } finally {
    await app.stop("SIGKILL");
    user.remove();
  }
});

// Runs last: the program has run from the installed files by now.
test("removing the package leaves none of its files behind", () => {
  if (!ON_SYSTEM) {
    // Whatever lies in the root beyond the package's own list, dpkg would leave on removal:
    // the program must not write beside itself.
    assert.deepEqual(walk(root), contents);
    return;
  }
  mustRun("apt-get", ["remove", "--purge", "-y", "-q", PACKAGE], { env: { ...process.env, DEBIAN_FRONTEND: "noninteractive" } });
  assert.notEqual(run("dpkg-query", ["-W", "-f=${db:Status-Status}", PACKAGE]).stdout, "installed");
  for (const [name, type] of Object.entries(contents)) {
    const where = path.join("/", name);
    if (type !== "d") assert.equal(fs.existsSync(where), false, `${where} left behind`);
    // A folder stays when another package owns it or holds files of others (icon caches).
    else if (fs.existsSync(where) && fs.readdirSync(where).length === 0) {
      assert.equal(run("dpkg", ["-S", where]).status, 0, `empty ${where} left behind, owned by no package`);
    }
  }
});
