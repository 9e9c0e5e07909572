#!/usr/bin/env bash
# The programs within the machine's limits: counts that are not counts,
# thread counts past the cores, a limited address space, a full disk.
#   limits_test.sh TARVOLA_BENCH TARVOLA_CONVERT SANITIZED(0|1)
set -uo pipefail
bench=$1
convert=$2
sanitized=${3:-0}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
expect() {  # expect STATUS DESCRIPTION COMMAND...
  local want=$1 what=$2
  shift 2
  local status=0
  timeout 60 "$@" > "$dir/out" 2> "$dir/err" || status=$?
  if [ "$status" != "$want" ]; then
    echo "$what: status $status (expected $want): $(head -c 300 "$dir/err")"
    failed=1
  fi
}

# Counts that are not positive whole numbers are usage errors, and write nothing.
for count in -5 abc 0 "" 12x; do
  expect 2 "generate geo '$count'" "$bench" generate geo "$count" "$dir/x.csv"
  [ -e "$dir/x.csv" ] && { echo "generate geo '$count' wrote a file"; failed=1; rm -f "$dir/x.csv"; }
done
expect 2 "generate --zone 61" "$bench" generate utm 10 "$dir/x.csv" --zone 61
# A write error fails with a message.
expect 1 "generate onto a full disk" "$bench" generate geo 100000 /dev/full
grep -q "could not be written" "$dir/err" || { echo "generate onto a full disk: no message"; failed=1; }

"$bench" generate geo 2 "$dir/two.csv"
expect 2 "bench --threads -1" "$bench" convert geo-to-utm "$dir/two.csv" --lead --threads -1
expect 2 "bench --threads x" "$bench" convert geo-to-utm "$dir/two.csv" --lead --threads x
# Never more threads than cores, nor than blocks.
expect 0 "bench --threads 100000, 2 lines" "$bench" convert geo-to-utm "$dir/two.csv" --lead --threads 100000
grep -q ", 1 threads," "$dir/out" || { echo "2 lines on $(cat "$dir/out")"; failed=1; }
"$bench" generate geo 400000 "$dir/many.csv"
expect 0 "bench --threads 4294967295" "$bench" convert geo-to-utm "$dir/many.csv" --lead --threads 4294967295
used=$(sed -n 's/.*, \([0-9]*\) threads,.*/\1/p' "$dir/out")
[ -n "$used" ] && [ "$used" -le "$(nproc)" ] || { echo "$used threads on $(nproc) cores"; failed=1; }
# The older option names still work.
expect 0 "bench --ignore-first-field" "$bench" convert geo-to-utm "$dir/two.csv" --ignore-first-field

# A limited address space: every thread's stack and allocator arena would not
# fit; the run takes fewer of them instead of failing. (The sanitizers reserve
# far more address space than any limit allows.)
if [ "$sanitized" = 0 ]; then
  head -c 10000000 /dev/zero | tr '\0' '\n' | sed 's/^$/1/' > "$dir/ones.csv"
  expect 3 "5M one-character lines in 1 GB of address space" \
    prlimit --as=1000000000 "$convert" to-utm -q -o "$dir/ones_UTM.csv" "$dir/ones.csv"
fi
exit $failed
