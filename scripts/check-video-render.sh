#!/usr/bin/env bash
# Looks at the video picture path for real: plays a generated clip through
# libmpv into a VideoSurface under Xvfb with Mesa's software OpenGL, grabs the
# window to video-render.png and checks that it shows the colour bars.
#
#   scripts/check-video-render.sh [build-dir] [screenshot-dir]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-tests}"
shots="${2:-$build/screenshots}"
binary="$build/tests/playback/playback_tests"

if [[ ! -x "$binary" ]]; then
  echo "no $binary: configure with -DYJ_BUILD_TESTS=ON and build playback_tests" >&2
  exit 2
fi
mkdir -p "$shots"

export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
export YJ_SCREENSHOT_DIR="$shots"
export ASAN_OPTIONS="detect_leaks=0"
export QT_LOGGING_RULES="qt.qpa.*=false"

xvfb-run -a -s "-screen 0 1280x720x24" \
  "$binary" --gtest_filter='MpvRenderCheck.*'
echo "screenshot: $shots/video-render.png"
