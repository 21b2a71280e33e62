#!/usr/bin/env bash
# Compares the Gleanor rule parser with three peers (Go goquery, Python lxml,
# Node cheerio) on the same generated pages and flows, and prints one table of
# median milliseconds per flow:
#   search   a 50-book search page: the book list, then eight fields per book
#   toc      a 3,000-chapter table of contents: the chapter list, then name and
#            address per chapter (Gleanor: 6,000 per-element calls)
#   chapter  a 52 KB chapter page as the novel side reads it: the content text
#            without ads, then the next-page link (Gleanor: two transactions
#            on the same page text)
# Every measurement runs pinned to one CPU (taskset), so that the figures of
# Gleanor and of the peers are comparable on a busy machine.
#
# Usage: scripts/bench-gleanor.sh [--quick]
#   --quick   short measuring times (a smoke run; the figures are rough)
#
# Environment: BUILD_DIR (default build-bench), PEER_MIN_TIME (seconds per flow
# and peer, default 3), GLEANOR_REPETITIONS (default 5), BENCH_CPU (the CPU to
# pin to, default the last one; empty: no pinning).
#
# The peers' Debian packages are installed here when missing; they serve this
# benchmark only and are deliberately not part of scripts/install-deps.sh.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

QUICK=0
for arg in "$@"; do
  case "$arg" in
    --quick) QUICK=1 ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    *) echo "unknown argument: $arg" >&2; exit 2 ;;
  esac
done

BUILD_DIR="${BUILD_DIR:-build-bench}"
PEER_MIN_TIME="${PEER_MIN_TIME:-3}"
PEER_MIN_ITERS=20
GLEANOR_REPETITIONS="${GLEANOR_REPETITIONS:-5}"
GLEANOR_MIN_TIME=""
if ((QUICK)); then
  PEER_MIN_TIME=0.3
  PEER_MIN_ITERS=5
  GLEANOR_REPETITIONS=3
  GLEANOR_MIN_TIME=0.1
fi

PY=/usr/bin/python3
BENCH_CPU="${BENCH_CPU-$(($(nproc) - 1))}"
PIN=()
if [[ -n "$BENCH_CPU" ]] && command -v taskset >/dev/null 2>&1; then
  PIN=(taskset -c "$BENCH_CPU")
fi
CORPUS="$ROOT/$BUILD_DIR/gleanor-corpus"
OUT="$ROOT/$BUILD_DIR/gleanor-results"
NODE_PEER="$ROOT/bench/gleanor/peers/node"

log() { printf '\n== %s\n' "$*"; }

# --- 1. Packages of the peers -------------------------------------------------
log "Checking the peers' packages"
PEER_PACKAGES=(
  golang-go golang-github-puerkitobio-goquery-dev golang-github-andybalholm-cascadia-dev
  golang-golang-x-net-dev python3-lxml python3-cssselect
)
missing=()
for p in "${PEER_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Node may come from another packaging of nodejs; only ask Debian when the commands are absent.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=()
  if ((EUID != 0)); then
    command -v sudo >/dev/null 2>&1 || { echo "need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
    SUDO=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "All present."
fi

# --- 2. Node peer's modules ---------------------------------------------------
log "npm ci (bench/gleanor/peers/node)"
(cd "$NODE_PEER" && npm ci --no-audit --no-fund --loglevel=error)

# --- 3. Corpus ----------------------------------------------------------------
log "Generating the corpus into $BUILD_DIR/gleanor-corpus"
"$PY" bench/gleanor/make_corpus.py "$CORPUS"
rm -rf "$OUT"
mkdir -p "$OUT"

# --- 4. Gleanor's benchmark ---------------------------------------------------
log "Building gleanor_bench (Release, $BUILD_DIR)"
GLEANOR_JSON=""
GLEANOR_NOTE=""
BUILD_LOG="$OUT/gleanor-build.log"
if ! cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DYJ_BUILD_APP=OFF -DYJ_BUILD_BENCH=ON \
       >"$BUILD_LOG" 2>&1; then
  GLEANOR_NOTE="skipped: CMake configuration failed (see $BUILD_DIR/gleanor-results/gleanor-build.log)"
elif ! cmake --build "$BUILD_DIR" --target gleanor_bench >>"$BUILD_LOG" 2>&1; then
  if grep -q "unknown target 'gleanor_bench'" "$BUILD_LOG"; then
    GLEANOR_NOTE="skipped: the build has no gleanor_bench target yet"
  else
    GLEANOR_NOTE="skipped: gleanor_bench did not build (see $BUILD_DIR/gleanor-results/gleanor-build.log)"
  fi
else
  BENCH_BIN="$(find "$BUILD_DIR" -type f -name gleanor_bench -perm -u+x | head -n 1)"
  if [[ -z "$BENCH_BIN" ]]; then
    GLEANOR_NOTE="skipped: gleanor_bench built but its binary was not found under $BUILD_DIR"
  else
    log "Running gleanor_bench${PIN:+ (pinned to CPU $BENCH_CPU)}"
    GLEANOR_JSON="$OUT/gleanor.json"
    bench_args=(--benchmark_format=json --benchmark_out="$GLEANOR_JSON" --benchmark_out_format=json
                --benchmark_repetitions="$GLEANOR_REPETITIONS")
    [[ -n "$GLEANOR_MIN_TIME" ]] && bench_args+=(--benchmark_min_time="$GLEANOR_MIN_TIME")
    # The library logs to standard output; the results are read from the --benchmark_out file.
    if ! GLEANOR_CORPUS="$CORPUS" "${PIN[@]}" "$BENCH_BIN" "${bench_args[@]}" >"$OUT/gleanor-stdout.log" 2>"$OUT/gleanor-stderr.log"; then
      GLEANOR_NOTE="gleanor_bench failed (see $BUILD_DIR/gleanor-results/gleanor-stderr.log)"
      GLEANOR_JSON=""
    fi
  fi
fi
[[ -n "$GLEANOR_NOTE" ]] && echo "Gleanor: $GLEANOR_NOTE"

# --- 5. Peers -----------------------------------------------------------------
log "Building the Go peer"
GO_BIN="$ROOT/$BUILD_DIR/gleanor-peers/gleanor-peer-go"
mkdir -p "$(dirname "$GO_BIN")"
(cd bench/gleanor/peers/go &&
   GOPATH=/usr/share/gocode GO111MODULE=off GOFLAGS='' GOCACHE="$ROOT/$BUILD_DIR/gleanor-peers/go-cache" \
     go build -o "$GO_BIN" main.go)

PEERS_JSONL="$OUT/peers.jsonl"
: >"$PEERS_JSONL"
failed=()
run_peer() {
  local name="$1"; shift
  log "Running peer $name${PIN:+ (pinned to CPU $BENCH_CPU)}"
  if "${PIN[@]}" "$@" >>"$PEERS_JSONL"; then
    return 0
  fi
  echo "PEER $name FAILED (wrong data or crash); its figures are left out" >&2
  failed+=("$name")
}
run_peer go-goquery "$GO_BIN" "$CORPUS" -min-time "$PEER_MIN_TIME" -min-iters "$PEER_MIN_ITERS"
run_peer python-lxml "$PY" bench/gleanor/peers/python/peer.py "$CORPUS" \
  --min-time "$PEER_MIN_TIME" --min-iters "$PEER_MIN_ITERS"
run_peer node-cheerio node "$NODE_PEER/peer.js" "$CORPUS" \
  --min-time "$PEER_MIN_TIME" --min-iters "$PEER_MIN_ITERS"

# --- 6. Table -----------------------------------------------------------------
log "Results"
table_args=(--peers "$PEERS_JSONL")
[[ -n "$GLEANOR_JSON" ]] && table_args+=(--gleanor "$GLEANOR_JSON")
[[ -n "$GLEANOR_NOTE" ]] && table_args+=(--gleanor-note "$GLEANOR_NOTE")
"$PY" -B bench/gleanor/peers/compare_table.py "${table_args[@]}" | tee "$OUT/table.txt"

if ((${#failed[@]})); then
  echo "Failed peers: ${failed[*]}" >&2
  exit 1
fi
