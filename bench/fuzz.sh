#!/usr/bin/env bash
# Runs every fuzz target for as long as asked (default 10 minutes each), from
# the corpora seeded with the golden files. Findings land in build-fuzz/.
#
#   bench/fuzz.sh [SECONDS_PER_TARGET]
set -euo pipefail
exec bash "$(dirname "$0")/../tests/fuzz/run.sh" seconds "${1:-600}"
