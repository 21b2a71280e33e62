#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it.
# Without a display it runs under Xvfb. Extra arguments go to Quillo
# (e.g. --settings FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
# Let ccache reuse objects between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYJ_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" --parallel "$(nproc)"

if [[ $# -eq 0 && -f scripts/demo/settings.ini ]]; then
  # No settings given: run against the local demo site, so the application
  # shows its work on a machine without internet access.
  set -- --settings scripts/demo/settings.ini
fi
if [[ -x scripts/demo/start-demo.sh ]]; then
  bash scripts/demo/start-demo.sh "$BUILD_DIR" &
  DEMO_PID=$!
  trap 'kill $DEMO_PID 2>/dev/null || true' EXIT
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  export LIBGL_ALWAYS_SOFTWARE=1
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$BUILD_DIR/bin/Quillo" "$@"
fi
exec "$BUILD_DIR/bin/Quillo" "$@"
