#!/usr/bin/env bash
# Looks at the video picture path for real, under Xvfb with Mesa's software
# OpenGL: plays a generated clip through libmpv into a VideoSurface
# (video-render.png, checked for the colour bars), then opens the player page
# "/kan" against the demo site: a sample episode playing with the controls
# (player-demo-playing.png) and the failure view of the demo's failing title
# (player-demo-failed.png), the demo's danmaku scrolling over the playing
# episode (player-danmaku-{portrait,landscape}-{2,1}.png: danmaku areas 1/2
# and 1/1), the controls of the long title 长夜长歌 on a simulated phone and
# tablet in both orientations with every side panel, the lock and the parse
# picker (long-*.png); and the casting screens: the device sheet searching,
# with renderers and with none, its help, "投屏到电脑" and the cast overlay in
# portrait and fullscreen (cast-*.png). The same checks run in the test
# command as ctest's display_checks (tests/playback/display-checks.filter).
#
#   scripts/check-video-render.sh [build-dir] [screenshot-dir]
#   YJ_RENDER_FILTER='PlayerPageRenderCheck.DemoDanmaku*' scripts/check-video-render.sh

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
  "$binary" --gtest_filter="${YJ_RENDER_FILTER:-$(cat "$here/tests/playback/display-checks.filter")}"
echo "screenshots in $shots: video-render.png player-demo-*.png player-danmaku-*.png long-*.png cast-*.png lan-page-chromium.png"
