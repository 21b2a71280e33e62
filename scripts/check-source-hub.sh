#!/usr/bin/env bash
# Looks at the source hub for real, under Xvfb with Mesa's software OpenGL
# (the top bar's blur is drawn there, unlike on the offscreen platform): every
# tab empty and filled, the add dialogs, a swipe with its confirmation, the
# details dialog and the publish result, at phone and tablet sizes, light and
# dark.
#
#   scripts/check-source-hub.sh [build-dir] [screenshot-dir]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-tests}"
shots="${2:-$build/screenshots}"
binary="$build/tests/sources/sources_tests"

if [[ ! -x "$binary" ]]; then
  echo "no $binary: configure with -DYJ_BUILD_TESTS=ON and build sources_tests" >&2
  exit 2
fi
mkdir -p "$shots"

export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
export YJ_SCREENSHOT_DIR="$shots"
export ASAN_OPTIONS="detect_leaks=0"
export QT_LOGGING_RULES="qt.qpa.*=false"

xvfb-run -a -s "-screen 0 1280x1280x24" "$binary" --gtest_filter='Looks/SourceHubPageTest.*'
