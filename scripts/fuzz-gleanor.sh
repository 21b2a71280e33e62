#!/usr/bin/env bash
# The rule parser's fuzz target alone (input "rule NUL page"); see
# scripts/fuzz.sh, which builds and runs every parser's target.
#
#   scripts/fuzz-gleanor.sh [SECONDS] [JOBS]
exec "$(dirname "${BASH_SOURCE[0]}")/fuzz.sh" gleanor "${1:-120}" "${2:-1}"
