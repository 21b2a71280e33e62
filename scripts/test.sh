#!/usr/bin/env bash
# Installs what is missing, builds every test suite (with AddressSanitizer and
# UndefinedBehaviorSanitizer, plus a ThreadSanitizer build of the Qt-free rule
# parser) and runs them all: the headless suites, and the checks that need a
# display with OpenGL (libmpv frames, the player page against the demo site,
# the real web engine in a build folder of its own) under Xvfb with Mesa's
# software OpenGL.
#
#   scripts/test.sh [--no-display]
#
# --no-display leaves out the display checks, for a machine without Xvfb; it
# says so at the end. Without it they always run, and fail where they cannot.
set -euo pipefail
cd "$(dirname "$0")/.."
# Let ccache reuse objects between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

display=ON
for arg in "$@"; do
  case "$arg" in
    --no-display) display=OFF ;;
    *) echo "unknown option: $arg (scripts/test.sh [--no-display])" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
JOBS=$(nproc)

# -Og: the application code keeps the optimisations that cost little to
# compile (under the sanitizers -O1 nearly doubles the compile time).
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-Og -g" \
      -DYJ_BUILD_TESTS=ON -DYJ_SANITIZE=ON -DYJ_WITH_WEBENGINE=OFF -DYJ_BUILD_BENCH=ON \
      -DYJ_DISPLAY_CHECKS="$display"
cmake --build build-tests --parallel "$JOBS"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DYJ_BUILD_APP=OFF -DYJ_BUILD_TESTS=ON -DYJ_TSAN=ON
cmake --build build-tsan --parallel "$JOBS"

status=0
(cd build-tsan && ctest --output-on-failure -j "$JOBS") || status=1
(cd build-tests && ctest --output-on-failure -j "$JOBS") || status=1
if [[ "$display" == OFF ]]; then
  echo "NOTE: --no-display: the display checks (label 'display') were not built into this run." >&2
fi
exit $status
