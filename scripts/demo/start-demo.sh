#!/usr/bin/env bash
# Starts the demo site (the operator's services and sample video sources on
# 127.0.0.1) for a build:
#   start-demo.sh <build-dir>
# It serves scripts/demo/site, every scripts/demo/content/<feature> folder
# (features add their sample content there) and <build-dir>/demo-media on the
# port that settings.ini names (18765, or DEMO_PORT) until it is stopped.
# The sample clips and covers are generated into <build-dir>/demo-media by
# make-media.sh beside the site (about 10 s the first time, kept between
# runs), so the site answers at once and each clip appears when it is done.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
port="${DEMO_PORT:-18765}"
media="$build/demo-media"
mkdir -p "$media/media"
( bash "$here/make-media.sh" "$media" ||
    echo "start-demo: sample clips are missing; searches work, playback does not" >&2 ) &
roots=(--root "$here/site")
for dir in "$here"/content/*/; do
  if [[ -d "$dir" ]]; then roots+=(--root "${dir%/}"); fi
done
roots+=(--root "$media")
# The demo television for casting (prints the actions it receives); it ends
# with the site, which takes over this process below.
if [[ -x "$build/bin/yj-demo-renderer" ]]; then
  site_pid=$$
  "$build/bin/yj-demo-renderer" --port "${DEMO_RENDERER_PORT:-18767}" &
  renderer=$!
  ( while kill -0 "$site_pid" 2>/dev/null; do sleep 1; done; kill "$renderer" 2>/dev/null ) &
fi
exec "$build/bin/yj-demo-site" --port "$port" "${roots[@]}"
