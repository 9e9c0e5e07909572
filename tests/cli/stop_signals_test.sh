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

# Waiting on a pipe: standard input that sends nothing, and standard output
# whose reader does not read. Each ends within a second of its signal.
if [ -n "$convert" ]; then
  mkfifo "$dir/quiet" "$dir/slow"
  for sig in INT TERM HUP; do
    for wait in input output; do
      # The other end is a sleep that holds the FIFO open and neither writes
      # nor reads.
      if [ $wait = input ]; then
        sleep 8 > "$dir/quiet" &
        other=$!
        "$convert" to-utm - < "$dir/quiet" > /dev/null 2>&1 &
        pid=$!
      else
        sleep 8 < "$dir/slow" &
        other=$!
        "$convert" to-utm -o - --threads 2 "$dir/pts.csv" > "$dir/slow" 2>/dev/null &
        pid=$!
      fi
      sleep 0.5
      start=$(date +%s%N)
      kill -s "$sig" "$pid"
      status=0
      wait "$pid" || status=$?
      took=$(( ($(date +%s%N) - start) / 1000000 ))
      kill "$other" 2>/dev/null
      expected=$((128 + $(kill -l "$sig")))
      if [ "$status" != "$expected" ] || [ "$took" -gt 1000 ]; then
        echo "waiting on $wait, SIG$sig: status $status (expected $expected) after $took ms"
        failed=1
      fi
    done
  done
  wait 2>/dev/null || true

  # On a terminal the progress line shows while the run goes on (it has no
  # line end, so only a flush puts it on the screen).
  cat "$dir/pts.csv" "$dir/pts.csv" > "$dir/twice.csv"
  script -qfec "'$convert' to-utm --threads 1 -o '$dir/twice_UTM.csv' '$dir/twice.csv'" /dev/null > "$dir/tty.txt" &
  pid=$!
  sleep 1.8
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the run for the progress line ended within 1.8 s: give it more points"
    failed=1
  elif ! grep -q 'points/s' "$dir/tty.txt"; then
    echo "no progress on the terminal 1.8 s into the run: $(head -c 80 "$dir/tty.txt" | od -c | head -3)"
    failed=1
  fi
  wait "$pid" || true
fi
exit $failed
