#!/usr/bin/env bash
# Hunts memory errors that AddressSanitizer cannot see (a bad write inside
# Qt, libmpv or glibc's heap, or one that a race between our threads makes)
# in a build without sanitizers: the journeys (the long session by default)
# under valgrind memcheck, which sees every write of every library of the
# process, or many times over with glibc's own heap checks on.
#
#   scripts/check-memory.sh [options]
#     --build DIR     a RelWithDebInfo build (default build-rel); configured
#                     (tests and display checks on, no sanitizer) and its
#                     journeys_tests built when needed
#     --filter F      the journeys to run (gtest filter; default
#                     JourneyTest.LongSession*, "*" for the whole tour: each
#                     journey then runs in a process of its own)
#     --mode M        memcheck (default): each journey once under valgrind;
#                     glibc: each journey --runs times with
#                     GLIBC_TUNABLES=glibc.malloc.check=3 MALLOC_PERTURB_=165
#     --runs N        glibc mode: runs of each journey (default 10)
#     --jobs J        runs side by side, each on its own display (default 1)
#     --cores C       each run pinned to C cores (taskset), as on a small CI
#                     machine (default: all)
#
# memcheck runs with --undef-value-errors=no (heap corruption is an invalid
# read, write or free; definedness tracking doubles the time and mostly
# reports Mesa and fontconfig) and --leak-check=no, follows no child process
# (the web engine's processes stay out of it, as do the tools the journey
# starts) and reads tests/support/valgrind.supp. Every finding fails the run
# with its stack in <build>/memory/<mode>/<journey>-<n>.log. The journey's waits are
# stretched (YJ_JOURNEY_TIME_SCALE, default 20 under memcheck); the player
# keeps Mesa's OpenGL (the video picture is drawn with it), with one
# rasteriser thread. valgrind 3.19 stops at the rdtscp instruction of libhwy
# (loaded with libavcodec): the runs load a copy with rdtsc in its place.
# glibc mode flags a run whose log holds one of glibc's heap messages
# ("malloc(): ...", "free(): ...", "malloc_consolidate(): ...", "double free").
#
# Exit status: 0 clean, 1 a finding or a failed journey, 2 usage or setup.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-rel"
filter="JourneyTest.LongSession*"
mode=memcheck
runs=10
jobs=1
cores=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build="$(realpath -m "$2")"; shift 2 ;;
    --filter) filter="$2"; shift 2 ;;
    --mode) mode="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --cores) cores="$2"; shift 2 ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d' >&2; exit 2 ;;
  esac
done
case "$mode" in memcheck|glibc) ;; *) echo "unknown mode $mode (memcheck or glibc)" >&2; exit 2 ;; esac

for tool in xvfb-run cmake ninja; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh" >&2; exit 2; }
done
if [[ "$mode" == memcheck ]] && ! command -v valgrind >/dev/null; then
  echo "valgrind is missing: apt-get install valgrind" >&2
  exit 2
fi

export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYJ_BUILD_TESTS=ON \
        -DYJ_BUILD_BENCH=ON -DYJ_DISPLAY_CHECKS=ON
fi
if grep -q '^YJ_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "$build is a sanitized build: valgrind and glibc's checks need one without AddressSanitizer" >&2
  exit 2
fi
cmake --build "$build" --target journeys_tests
binary="$build/tests/journeys/journeys_tests"

# The journeys the filter names, one process each.
mapfile -t journeys < <("$binary" --gtest_list_tests --gtest_filter="$filter" |
  awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
if [[ ${#journeys[@]} -eq 0 ]]; then
  echo "no journey matches $filter" >&2
  exit 2
fi

out="$build/memory/$mode"
mkdir -p "$out"
: >"$out/summary.txt"

# valgrind 3.19 (Debian 12) does not know rdtscp, which libhwy's start-up
# code runs (libhwy comes with libavcodec, libmpv's): a copy of libhwy with
# rdtsc in its place (the timer it calibrates has no use here) goes first
# on the library path of the memcheck runs.
preload_dir="$out/lib"
if [[ "$mode" == memcheck ]]; then
  hwy="$(ldd "$binary" | awk '/libhwy\.so/ { print $3 }')"
  if [[ -n "$hwy" ]]; then
    mkdir -p "$preload_dir"
    python3 - "$hwy" "$preload_dir/$(basename "$hwy")" <<'PATCH'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
rdtscp, rdtsc_nop = b'\x0f\x01\xf9', b'\x0f\x31\x90'
count = data.count(rdtscp)
open(sys.argv[2], 'wb').write(bytes(data).replace(rdtscp, rdtsc_nop))
print(f"check-memory: libhwy with {count} rdtscp replaced for valgrind")
PATCH
  fi
fi
export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 YJ_REQUIRE_DISPLAY=1
export YJ_SCREENSHOT_DIR="$out/screenshots"
export QT_LOGGING_RULES="qt.qpa.*=false"
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --disable-gpu"

# run_one NAME N: one run of one journey; its log in $out.
run_one() {
  local name="$1" n="$2"
  local log="$out/${name//\//_}-$n.log"
  local home
  home="$(mktemp -d)"
  local pin=()
  if [[ "$cores" -gt 0 ]]; then
    local first=$(( (n * cores) % $(nproc) ))
    pin=(taskset -c "$(seq -s, "$first" $((first + cores - 1)))")
  fi
  local cmd=("$binary" --gtest_filter="$name")
  local status=0
  if [[ "$mode" == memcheck ]]; then
    HOME="$home" YJ_JOURNEY_TIME_SCALE="${YJ_JOURNEY_TIME_SCALE:-20}" \
      LD_LIBRARY_PATH="$preload_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
      "${pin[@]}" xvfb-run -a -s "-screen 0 1280x900x24" \
      valgrind --tool=memcheck --error-exitcode=99 --trace-children=no --undef-value-errors=no \
               --leak-check=no --num-callers=40 --smc-check=all-non-file --fair-sched=yes \
               --suppressions="$here/tests/support/valgrind.supp" --gen-suppressions=all \
               --log-file="$log.valgrind" \
               "${cmd[@]}" >"$log" 2>&1 || status=$?
    cat "$log.valgrind" >>"$log"
    rm -f "$log.valgrind"
  else
    HOME="$home" GLIBC_TUNABLES=glibc.malloc.check=3 MALLOC_PERTURB_=165 \
      "${pin[@]}" xvfb-run -a -s "-screen 0 1280x900x24" "${cmd[@]}" >"$log" 2>&1 || status=$?
  fi
  rm -rf "$home"
  local verdict=clean
  if [[ $status -eq 99 ]]; then
    verdict="FINDING (valgrind)"
  elif grep -qE "malloc\(\)|free\(\)|malloc_consolidate|corrupted|double free" "$log"; then
    verdict="FINDING (glibc)"
  elif [[ $status -ne 0 ]]; then
    verdict="FAILED (exit $status)"
  fi
  echo "$verdict $name run $n: $log" | tee -a "$out/summary.txt"
  [[ "$verdict" == clean ]]
}

tasks=()
for name in "${journeys[@]}"; do
  count=1
  [[ "$mode" == glibc ]] && count="$runs"
  for ((n = 1; n <= count; ++n)); do tasks+=("$name $n"); done
done
echo "check-memory: ${#tasks[@]} runs ($mode, $jobs side by side) of: ${journeys[*]}"

status=0
running=0
for task in "${tasks[@]}"; do
  # shellcheck disable=SC2086
  run_one $task &
  running=$((running + 1))
  if [[ $running -ge $jobs ]]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [[ $running -gt 0 ]]; do
  wait -n || status=1
  running=$((running - 1))
done
clean=$(grep -c '^clean ' "$out/summary.txt" || true)
echo "check-memory: logs in $out"
echo "check-memory: $clean passed, $(( ${#tasks[@]} - clean )) failed"
exit $status
