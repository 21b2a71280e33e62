#!/usr/bin/env bash
# Looks at the video picture path for real, under Xvfb with Mesa's software
# OpenGL: plays a generated clip through libmpv into a VideoSurface
# (video-render.png, checked for the colour bars), then opens the player page
# "/kan" against the demo site: a sample episode playing with the controls
# (player-demo-playing.png) and the failure view of the demo's failing title
# (player-demo-failed.png).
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
export YJ_REQUIRE_DISPLAY=1
export ASAN_OPTIONS="detect_leaks=0"
export QT_LOGGING_RULES="qt.qpa.*=false"

xvfb-run -a -s "-screen 0 1280x720x24" \
  "$binary" --gtest_filter="${YJ_RENDER_FILTER:-MpvRenderCheck.*:PlayerPageRenderCheck.*}"
echo "screenshots: $shots/video-render.png $shots/player-demo-playing.png $shots/player-demo-failed.png"
