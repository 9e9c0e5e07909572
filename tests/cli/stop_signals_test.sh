#!/usr/bin/env bash
# A run stopped by SIGINT, SIGTERM or SIGHUP ends like a Cancel: no temporary
# file, the earlier output untouched, and the exit status of the signal.
#   stop_signals_test.sh TARVOLA_BENCH [TARVOLA_CONVERT]
set -euo pipefail
bench=$1
convert=${2:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Long enough on one thread (seconds) that the signal lands mid-run.
"$bench" generate geo 4000000 "$dir/pts.csv"
failed=0
runs=("$bench convert geo-to-utm")
[ -n "$convert" ] && runs+=("$convert to-utm")
for run in "${runs[@]}"; do
for sig in INT TERM HUP; do
  echo "earlier output" > "$dir/pts_UTM.csv"
  $run "$dir/pts.csv" --threads 1 2>/dev/null &
  pid=$!
  sleep 0.3
  kill -s "$sig" "$pid"
  status=0
  wait "$pid" || status=$?
  expected=$((128 + $(kill -l "$sig")))
  left=$(ls -A "$dir" | grep -v '^pts\.csv$' | grep -v '^pts_UTM\.csv$' || true)
  if [ "$status" != "$expected" ] || [ "$(cat "$dir/pts_UTM.csv")" != "earlier output" ] || [ -n "$left" ]; then
    echo "$run, SIG$sig: status $status (expected $expected), output: $(head -c 40 "$dir/pts_UTM.csv"), left: $left"
    failed=1
  fi
done
done
exit $failed
