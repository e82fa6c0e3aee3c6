#!/usr/bin/env bash
# Installs whatever is missing (Debian packages, npm packages) and builds.
# Usage: tools/setup.sh [--for-tests | --for-bench]
set -euo pipefail
cd "$(dirname "$0")/.."

build_packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
  nlohmann-json3-dev libxcb1-dev libxcb-shape0-dev libxcb-xfixes0-dev libfreetype-dev libgtest-dev libgmock-dev librsvg2-bin
  # The layer shell of wlroots desktops: Qt's private headers, the Wayland client and its scanner.
  qt6-base-private-dev libwayland-dev wayland-protocols
  python3 python3-fonttools python3-brotli
)
test_packages=(
  xvfb xauth openbox xcompmgr trayer xdotool xclip wmctrl x11-utils x11-xserver-utils x11-xkb-utils x11-apps
  dbus-daemon python3-gi gir1.2-glib-2.0
  mutter kwin-wayland xwayland
  # sway headless with Qt's own Wayland platform; grim takes its screenshots, and a terminal
  # is a normal window there.
  sway grim qt6-wayland weston
  desktop-file-utils chromium
  dpkg-dev appstream lintian
  clang-14 libclang-rt-14-dev
  imagemagick hsetroot
  # The desktops of the end-to-end matrix.
  xfwm4 xfce4-panel xfconf i3-wm fluxbox mutter kwin-x11
)
# The benchmarks also run the stock desktop clock beside the program.
bench_packages=(gnome-clocks dbus-x11)

wanted=("${build_packages[@]}")
[[ "${1:-}" == "--for-tests" || "${1:-}" == "--for-bench" ]] && wanted+=("${test_packages[@]}")
[[ "${1:-}" == "--for-bench" ]] && wanted+=("${bench_packages[@]}")
command -v node >/dev/null && command -v npm >/dev/null || wanted+=(nodejs npm)

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  as_root=()
  ((EUID == 0)) || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lock file changed since the last install.
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi

# The system's Python, which has the font tools installed above.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build build -j"$(nproc)"
