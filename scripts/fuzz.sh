#!/usr/bin/env bash
# Builds the libFuzzer targets of the parsers of outside input (clang,
# AddressSanitizer + UndefinedBehaviorSanitizer, Debian's Qt) and runs them.
#
#   scripts/fuzz.sh [TARGET|all|list] [SECONDS] [JOBS]
#
# TARGET is one of the names that "list" prints (default: all, one after the
# other). Each target runs SECONDS (default 120) on JOBS workers (default 1;
# more use libFuzzer's fork mode). It starts from its committed seeds
# (tests/fuzz/corpus/TARGET) and keeps new interesting inputs in
# build-fuzz/fuzz/TARGET/corpus; copy the small ones worth keeping into the
# seeds, where the test build replays them (FuzzReplay.TARGET). Crashes land
# in build-fuzz/fuzz/TARGET/crashes.
#
# Environment: FUZZ_BUILD (build folder, default build-fuzz), FUZZ_NO_BUILD=1
# (run what is built), FUZZ_NICE
# (niceness, default 19), FUZZ_TIMEOUT (seconds an input may take, default 2),
# FUZZ_KEEP_GOING=1 (fork mode goes on after a crash,
# to collect several), FUZZ_RUNS (stop a target once its workers together have
# run this many inputs, before SECONDS is up), FUZZ_ARGS (more libFuzzer options).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
TARGETS=(gleanor hls cast web cms discover config danmaku booksource template pagerules history)

what="${1:-all}"
seconds="${2:-120}"
jobs="${3:-1}"
build="${FUZZ_BUILD:-$ROOT/build-fuzz}"
nice_level="${FUZZ_NICE:-19}"

if [[ "$what" == list ]]; then
  printf '%s\n' "${TARGETS[@]}"
  exit 0
fi
if [[ "$what" == all ]]; then
  selected=("${TARGETS[@]}")
else
  selected=("$what")
  [[ " ${TARGETS[*]} " == *" $what "* ]] || { echo "unknown target: $what (scripts/fuzz.sh list)" >&2; exit 2; }
fi

# libFuzzer comes with clang's runtime libraries.
need=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if ((${#need[@]})); then
  echo "missing: ${need[*]} (scripts/install-deps.sh installs them)" >&2
  exit 1
fi

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=true
if [[ "${FUZZ_NO_BUILD:-0}" != 1 ]]; then
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
      -DYJ_FUZZ=ON -DYJ_BUILD_TESTS=OFF -DYJ_BUILD_BENCH=OFF -DYJ_WITH_WEBENGINE=OFF \
      -DYJ_DISPLAY_CHECKS=OFF >/dev/null
nice -n "$nice_level" cmake --build "$build" --parallel "${FUZZ_BUILD_JOBS:-3}" \
      --target "${selected[@]/#/fuzz_}"
fi

export ASAN_OPTIONS="detect_leaks=1:suppressions=$ROOT/tests/fuzz/asan.supp"
export LSAN_OPTIONS="suppressions=$ROOT/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

set -m
status=0
for t in "${selected[@]}"; do
  work="$build/fuzz/$t"
  mkdir -p "$work/corpus" "$work/crashes"
  args=(-max_total_time="$seconds" -max_len=65536 -timeout="${FUZZ_TIMEOUT:-2}" -rss_limit_mb=1024 -malloc_limit_mb=1024
        -print_final_stats=1 -artifact_prefix="$work/crashes/")
  [[ -f "$ROOT/tests/fuzz/dict/$t.dict" ]] && args+=(-dict="$ROOT/tests/fuzz/dict/$t.dict")
  if ((jobs > 1)) || [[ "${FUZZ_KEEP_GOING:-0}" == 1 ]]; then
    args+=(-fork="$jobs")
    [[ "${FUZZ_KEEP_GOING:-0}" == 1 ]] && args+=(-ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
  fi
  # shellcheck disable=SC2206
  args+=(${FUZZ_ARGS:-})
  echo "=== $t: ${seconds}s on $jobs worker(s); crashes in $work/crashes" >&2
  # -close_fd_mask=1: the rule parser prints its one-line failure reports.
  # The run is a job of its own (its own process group, see "set -m" above),
  # so that a budget reached stops its workers with it.
  (cd "$work" && exec nice -n "$nice_level" "$build/tests/fuzz/fuzz_$t" "${args[@]}" -close_fd_mask=1 \
      "$work/corpus" "$ROOT/tests/fuzz/corpus/$t") >"$work/last-run.log" 2>&1 &
  pid=$!
  stopped=0
  if [[ -n "${FUZZ_RUNS:-}" ]]; then
    while kill -0 "$pid" 2>/dev/null; do
      sleep 5
      # Nothing counted yet while a slow target loads its corpus.
      n="$(grep -aoE '^#[0-9]+' "$work/last-run.log" | tail -n 1 | tr -d '#' || true)"
      if [[ -n "$n" ]] && ((n >= FUZZ_RUNS)); then
        echo "=== $t: $n executions, budget reached" >&2
        stopped=1
        kill -INT -- "-$pid" 2>/dev/null || true
        break
      fi
    done
  fi
  rc=0
  wait "$pid" || rc=$?
  grep -aE "^(#[0-9]+.*(DONE|pulse)|stat::|INFO: fuzzed|==[0-9]+==ERROR|SUMMARY|artifact_prefix|.*Test unit written)" "$work/last-run.log" | tail -n 40 || true
  grep -aE '^#[0-9]+' "$work/last-run.log" | tail -n 1 || true
  # A run stopped at its budget ends with the interrupt's exit code; what it
  # found is in the crashes folder either way.
  if [[ -n "$(ls -A "$work/crashes")" ]] || { ((rc != 0)) && ((stopped == 0)); }; then status=1; fi
done
exit $status
