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
# portrait and fullscreen (cast-*.png). Then the download screens: the demo
# walk-through (offline-demo-*.png: two episodes added in the sheet,
# downloaded from the demo site, shown complete in the manager, played with
# the site stopped and resumed) and the offline player on a phone and a
# tablet, light and dark (offline-player-*.png). The same checks run in the
# test command as ctest's display_checks and downloads_display_checks
# (tests/playback/display-checks.filter, tests/downloads/display-checks.filter).
#
#   scripts/check-video-render.sh [build-dir] [screenshot-dir]
#   YJ_RENDER_FILTER='PlayerPageRenderCheck.DemoDanmaku*' scripts/check-video-render.sh
#   YJ_DOWNLOADS_RENDER_FILTER='OfflineRenderCheck.Demo*' scripts/check-video-render.sh
#   (a filter of "-" leaves that suite out)

set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-tests}"
shots="${2:-$build/screenshots}"
binary="$build/tests/playback/playback_tests"
downloads="$build/tests/downloads/downloads_tests"

for b in "$binary" "$downloads"; do
  if [[ ! -x "$b" ]]; then
    echo "no $b: configure with -DYJ_BUILD_TESTS=ON and build playback_tests and downloads_tests" >&2
    exit 2
  fi
done
mkdir -p "$shots"

export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
export YJ_SCREENSHOT_DIR="$shots"
export YJ_REQUIRE_DISPLAY=1
export ASAN_OPTIONS="detect_leaks=0"
export QT_LOGGING_RULES="qt.qpa.*=false"

status=0
playback_filter="${YJ_RENDER_FILTER:-$(cat "$here/tests/playback/display-checks.filter")}"
if [[ "$playback_filter" != "-" ]]; then
  xvfb-run -a -s "-screen 0 1280x720x24" "$binary" --gtest_filter="$playback_filter" || status=1
fi
downloads_filter="${YJ_DOWNLOADS_RENDER_FILTER:-$(cat "$here/tests/downloads/display-checks.filter")}"
if [[ "$downloads_filter" != "-" ]]; then
  xvfb-run -a -s "-screen 0 1280x1200x24" "$downloads" --gtest_filter="$downloads_filter" || status=1
fi
echo "screenshots in $shots: video-render.png player-demo-*.png player-danmaku-*.png long-*.png cast-*.png lan-page-chromium.png offline-*.png"
exit $status
