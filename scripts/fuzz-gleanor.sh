#!/usr/bin/env bash
# Builds the Gleanor libFuzzer target (clang, ASan + UBSan) and runs it.
#
#   scripts/fuzz-gleanor.sh [SECONDS] [BUILD_DIR]
#
# Input format: "rule NUL page". Starts from tests/gleanor/fuzz_corpus and
# keeps new interesting inputs in BUILD_DIR/corpus (copy the small ones worth
# keeping into tests/gleanor/fuzz_corpus). Crashes land in BUILD_DIR/crashes.
set -euo pipefail

SECONDS_TO_RUN="${1:-120}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${2:-/work/gleanor-fuzz}"

need=()
for p in clang libclang-rt-14-dev libmodest-dev libre2-dev uuid-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if ((${#need[@]})); then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

mkdir -p "$BUILD/obj" "$BUILD/corpus" "$BUILD/crashes"
FLAGS=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined
       -fno-sanitize-recover=undefined
       -I"$ROOT/gleanor/parser" -I"$ROOT/gleanor/export")
objs=()
for src in "$ROOT"/gleanor/parser/*.cpp "$ROOT"/gleanor/export/*.cpp "$ROOT"/tests/gleanor/fuzz_entry.cpp; do
  obj="$BUILD/obj/$(basename "${src%.cpp}").o"
  if [[ ! -f "$obj" || "$src" -nt "$obj" || "$ROOT/gleanor/parser" -nt "$obj" ]]; then
    clang++ "${FLAGS[@]}" -c "$src" -o "$obj"
  fi
  objs+=("$obj")
done
clang++ -fsanitize=fuzzer,address,undefined "${objs[@]}" -o "$BUILD/gleanor_fuzz" \
  -lmodest -lre2 -luuid -lm -lpthread

# myhtml's text merge does one overlapping memcpy (harmless on glibc).
export ASAN_OPTIONS="suppressions=$ROOT/tests/gleanor/asan.supp:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$BUILD/crashes"
# -close_fd_mask=1: the library's one-line failure reports go to stdout.
"$BUILD/gleanor_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 -timeout=20 \
  -rss_limit_mb=4096 -close_fd_mask=1 -print_final_stats=1 \
  -dict="$ROOT/tests/gleanor/fuzz.dict" \
  "$BUILD/corpus" "$ROOT/tests/gleanor/fuzz_corpus"
