#!/usr/bin/env bash
# The danmaku benchmarks: the feed pass, and the overlay with 200 moving
# comments on a 1280 x 720 window under Xvfb with Mesa's software OpenGL
# (llvmpipe), the scene graph on OpenGL, pixel ratio 1.
#
#   scripts/bench-danmaku.sh [build-dir]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-bench}"
[[ $# -gt 0 ]] && shift
binary="$build/bench/playback/danmaku_bench"
if [[ ! -x "$binary" ]]; then
  echo "no $binary: configure with -DYJ_BUILD_BENCH=ON (Release) and build danmaku_bench" >&2
  exit 2
fi

export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
export QSG_RHI_BACKEND=opengl
export QT_SCALE_FACTOR=1
export QT_ENABLE_HIGHDPI_SCALING=0
export ASAN_OPTIONS="detect_leaks=0"
export QT_LOGGING_RULES="qt.qpa.*=false"

xvfb-run -a -s "-screen 0 1280x720x24" "$binary" "$@"
