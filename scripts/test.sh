#!/usr/bin/env bash
# Installs what is missing, builds every test suite (with AddressSanitizer and
# UndefinedBehaviorSanitizer, plus a ThreadSanitizer build of the Qt-free rule
# parser) and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
# Let ccache reuse objects between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

bash scripts/install-deps.sh
JOBS=$(nproc)

cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DYJ_BUILD_TESTS=ON -DYJ_SANITIZE=ON -DYJ_WITH_WEBENGINE=OFF -DYJ_BUILD_BENCH=ON
cmake --build build-tests --parallel "$JOBS"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DYJ_BUILD_APP=OFF -DYJ_BUILD_TESTS=ON -DYJ_TSAN=ON
cmake --build build-tsan --parallel "$JOBS"

status=0
(cd build-tsan && ctest --output-on-failure -j "$JOBS") || status=1
(cd build-tests && ctest --output-on-failure -j "$JOBS") || status=1
exit $status
