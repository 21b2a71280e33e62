#!/usr/bin/env bash
# Casting over real multicast, between two network namespaces joined by a
# veth pair (multicast on, a route for 239.0.0.0/8 on each side):
#   - "yjtv-<pid>": Debian's gmediarender with GStreamer's fake sinks, named
#     by this check;
#   - "yjphone-<pid>": a clip served over HTTP, and yj-cast-driver, which
#     discovers the renderer through 239.255.255.250:1900, parses its
#     description and casts the clip.
# Passes when the renderer reports the clip as its CurrentURI (GetMediaInfo)
# and the clip server's log shows the renderer's request. Nothing leaves the
# two namespaces; everything is removed on every exit.
#
#   multicast-check.sh <path of yj-cast-driver>
# Exit 77 (skipped) when not run as root.
set -euo pipefail
driver="${1:?usage: multicast-check.sh <yj-cast-driver>}"

if [[ $EUID -ne 0 ]]; then
  echo "multicast check skipped: it needs root (network namespaces)"
  exit 77
fi
for tool in ip gmediarender python3 ffmpeg; do
  command -v "$tool" >/dev/null || { echo "multicast check: $tool missing (scripts/install-deps.sh)" >&2; exit 1; }
done

tv="yjtv-$$"
phone="yjphone-$$"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  ip netns del "$tv" 2>/dev/null || true
  ip netns del "$phone" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

ip netns add "$tv"
ip netns add "$phone"
ip link add "v$$a" type veth peer name "v$$b"
ip link set "v$$a" netns "$tv"
ip link set "v$$b" netns "$phone"
setup() { # namespace, device, address
  ip -n "$1" link set lo up
  ip -n "$1" addr add "$3/24" dev "$2"
  ip -n "$1" link set "$2" multicast on up
  ip -n "$1" route add 239.0.0.0/8 dev "$2"
}
setup "$tv" "v$$a" 10.77.0.1
setup "$phone" "v$$b" 10.77.0.2

# The clip, served from the phone's side.
mkdir -p "$work/www"
ffmpeg -loglevel error -f lavfi -i testsrc2=size=160x90:rate=10 -t 2 -pix_fmt yuv420p -c:v libx264 -preset ultrafast \
  -movflags +faststart "$work/www/clip.mp4"
ip netns exec "$phone" python3 -m http.server 8099 --bind 10.77.0.2 --directory "$work/www" \
  >"$work/clip-server.log" 2>&1 &
pids+=($!)

name="yj-test-tv-$$"  # ASCII: gmediarender converts it in the C locale
clip="http://10.77.0.2:8099/clip.mp4"
# gmediarender itself sometimes aborts on an internal assertion
# (UPnPLastChangeCollector_finish) when actions arrive close together on a
# busy machine; a run whose renderer died that way is tried once more.
for attempt in 1 2; do
  ip netns exec "$tv" gmediarender -I "v$$a" -f "$name" --gstout-audiosink=fakesink --gstout-videosink=fakesink \
    --logfile "$work/renderer.log" >"$work/renderer.out" 2>&1 &
  renderer=$!
  pids+=($renderer)
  status=0
  ip netns exec "$phone" env QT_QPA_PLATFORM=offscreen "$driver" --name "$name" --cast "$clip" --timeout-ms 30000 \
    | tee "$work/driver.out" || status=$?
  if [[ $attempt -eq 1 ]] && ! kill -0 "$renderer" 2>/dev/null \
     && grep -q "Assertion" "$work/renderer.out"; then
    echo "the renderer aborted on its own assertion; casting once more" >&2
    tail -n 3 "$work/renderer.out" >&2
    continue
  fi
  break
done

# The renderer fetched the clip from the phone's side.
fetched=0
for _ in $(seq 1 50); do
  if grep -q 'GET /clip.mp4' "$work/clip-server.log"; then fetched=1; break; fi
  sleep 0.2
done

if [[ $status -ne 0 ]] || ! grep -qF "CurrentURI: $clip" "$work/driver.out" || [[ $fetched -ne 1 ]]; then
  echo "multicast check FAILED (driver status $status, clip fetched: $fetched)" >&2
  echo "--- clip server" >&2; cat "$work/clip-server.log" >&2 || true
  echo "--- renderer" >&2; tail -n 40 "$work/renderer.out" "$work/renderer.log" >&2 2>/dev/null || true
  exit 1
fi
echo "multicast check passed: the renderer holds $clip and fetched it"
grep 'GET /clip.mp4' "$work/clip-server.log" | head -n 1
