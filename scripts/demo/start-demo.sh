#!/usr/bin/env bash
# Starts the demo site (the operator's services on 127.0.0.1) for a build:
#   start-demo.sh <build-dir>
# It serves scripts/demo/site and every scripts/demo/content/<feature>
# folder (features add their sample content there) on the port that
# settings.ini names (18765, or DEMO_PORT) until it is stopped.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
port="${DEMO_PORT:-18765}"
roots=(--root "$here/site")
for dir in "$here"/content/*/; do
  if [[ -d "$dir" ]]; then roots+=(--root "${dir%/}"); fi
done
exec "$build/bin/yj-demo-site" --port "$port" "${roots[@]}"
