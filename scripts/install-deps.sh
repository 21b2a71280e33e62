#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Only packages that are missing are installed; safe to run repeatedly.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-httpserver-dev qt6-websockets-dev qt6-5compat-dev qt6-tools-dev
  qt6-webengine-dev qt6-webengine-dev-tools
  libqt6sql6-sqlite libqt6opengl6-dev libgl-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtquick-dialogs
  qml6-module-qt5compat-graphicaleffects qml6-module-qtwebengine qml6-module-qtquick-shapes
  qml6-module-qt-labs-platform qml6-module-qtcore
  libmpv-dev libmodest-dev libre2-dev uuid-dev libxml2-dev libqrencode-dev zbar-tools
  nlohmann-json3-dev qcoro-qt6-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei fonts-noto-color-emoji fonts-arphic-ukai fonts-arphic-uming fonts-lxgw-wenkai xvfb xauth ffmpeg libgl1-mesa-dri
  chromium gmediarender gstreamer1.0-plugins-base gstreamer1.0-plugins-good iproute2 python3
  clang libclang-rt-14-dev
)
# Debian's nodejs and npm, unless a node with npm is already on the PATH.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(nodejs npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "All packages present."
fi

# The LAN web player's four player files (DPlayer's stylesheet and script,
# hls.js, flv.js), pinned by scripts/lan-player/package-lock.json. The
# application serves them itself; nothing is fetched at run time.
LAN_PLAYER="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lan-player"
if [[ ! -f "$LAN_PLAYER/node_modules/.package-lock.json" ]] \
   || ! cmp -s "$LAN_PLAYER/package-lock.json" "$LAN_PLAYER/node_modules/.lock-installed"; then
  echo "npm ci (scripts/lan-player)"
  (cd "$LAN_PLAYER" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error \
     && cp package-lock.json node_modules/.lock-installed)
else
  echo "LAN player files present."
fi
