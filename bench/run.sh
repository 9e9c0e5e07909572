#!/usr/bin/env bash
# Runs the batch benchmark and prints every figure in one go.
#
#   bench/run.sh [--records N] [--memory] [--scratch DIR] [--against COMMIT]
#
# --against builds tarvola-bench of an earlier commit (a git worktree in the
# scratch folder) and times it beside this one, in the same run, on the same
# input: one thread and all cores, both directions, with the instructions
# per record.
# --memory adds the flat-memory check on 10 MB, 1 GB and 10 GB inputs (the
# largest written to the scratch folder and removed afterwards).
set -euo pipefail
cd "$(dirname "$0")/.."
records=1000000
memory=0
against=""
scratch_parent=${TMPDIR:-/tmp}
while [ $# -gt 0 ]; do
  case $1 in
    --records) records=$2; shift 2 ;;
    --memory) memory=1; shift ;;
    --scratch) scratch_parent=$2; shift 2 ;;
    --against) against=$2; shift 2 ;;
    *) echo "unknown option $1"; exit 2 ;;
  esac
done
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target tarvola-bench tarvola-baseline tarvola-convert >/dev/null
bench=build/bench/tarvola-bench
baseline=build/bench/tarvola-baseline
scratch=$(mktemp -d "$scratch_parent/tarvola-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

seconds() { sed -n 's/.* in \([0-9.]*\) s.*/\1/p'; }
# Each timed conversion writes a fresh output: replacing an earlier one makes
# the kernel free that file's cached pages inside the run (15-25 ms for a
# million points), which is not the conversion's own cost.
fresh() { rm -f "$scratch"/*_UTM.csv "$scratch"/*_GEO.csv; }
best_of_3() {  # best time of 3 runs of a tarvola-bench or baseline command
  local best=""
  for _ in 1 2 3; do
    local t
    fresh
    t=$("$@" | seconds)
    if [ -z "$best" ] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  echo "$best"
}

echo "machine: $(nproc) cores"
$bench generate geo "$records" "$scratch/geo.csv"
$bench generate utm "$records" "$scratch/utm.csv"
echo "input: $records records, geo $(du -h "$scratch/geo.csv" | cut -f1), utm $(du -h "$scratch/utm.csv" | cut -f1)"

for dir in geo-to-utm utm-to-geo; do
  if [ $dir = geo-to-utm ]; then in=$scratch/geo.csv; args=(--ignore-first-field); else in=$scratch/utm.csv; args=(--ignore-first-field --zone 33); fi
  base=$($baseline $dir "$in" --zone 33 | seconds)
  one=$(best_of_3 $bench convert $dir "$in" "${args[@]}" --threads 1)
  all=$(best_of_3 $bench convert $dir "$in" "${args[@]}")
  cpt=$( { /usr/bin/time -f %e cp "$in" "$scratch/copy.csv"; } 2>&1 ); rm -f "$scratch/copy.csv"
  echo "$dir:"
  fresh
  $bench convert $dir "$in" "${args[@]}" | sed 's/^/  all cores: /'
  printf '  baseline (arithmetic + number texts, no I/O): %s s\n' "$base"
  printf '  one thread: %s s, %.2fx the baseline\n' "$one" "$(echo "$one / $base" | bc -l)"
  printf '  all cores: %s s, %.1fx one thread, %.1f M records/s; cp of the input: %s s\n' \
    "$all" "$(echo "$one / $all" | bc -l)" "$(echo "$records / $all / 1000000" | bc -l)" "$cpt"
  # The run report's line checks on this clean file, against the same run
  # without them (best of 3 each).
  one_plain=$(best_of_3 $bench convert $dir "$in" "${args[@]}" --threads 1 --no-checks)
  all_plain=$(best_of_3 $bench convert $dir "$in" "${args[@]}" --no-checks)
  one=$(best_of_3 $bench convert $dir "$in" "${args[@]}" --threads 1)
  all=$(best_of_3 $bench convert $dir "$in" "${args[@]}")
  printf '  report checks: one thread %s s (without %s s, %+.1f%%), all cores %s s (without %s s, %+.1f%%)\n' \
    "$one" "$one_plain" "$(echo "($one / $one_plain - 1) * 100" | bc -l)" \
    "$all" "$all_plain" "$(echo "($all / $all_plain - 1) * 100" | bc -l)"
  # --map: the run's points collected, drawn and written as SVG (the
  # coastline read meanwhile), against the same run without.
  one_map=$(best_of_3 $bench convert $dir "$in" "${args[@]}" --threads 1 --map "$scratch/map.svg")
  all_map=$(best_of_3 $bench convert $dir "$in" "${args[@]}" --map "$scratch/map.svg")
  printf '  --map: one thread %s s (without %s s, %+.1f%%; goal +10%%), all cores %s s (without %s s, %+.3f s; goal +0.1 s)\n' \
    "$one_map" "$one" "$(echo "($one_map / $one - 1) * 100" | bc -l)" \
    "$all_map" "$all" "$(echo "$all_map - $all" | bc -l)"
  rm -f "$scratch/map.svg"
  fresh
  $bench convert $dir "$in" "${args[@]}" --report 2>&1 >/dev/null | tail -n 1 | sed 's/^/  /'
  bash bench/peers.sh $dir "$in" "$one" "$all" | sed 's/^/  /' || true
done

# The latency curve: one thread against all cores by input size, and how
# close all cores come to the ideal (the one-thread time over the cores);
# medians of 5 runs, each run timed by tarvola-bench's own clock.
median_of_5() {
  local times=()
  for _ in 1 2 3 4 5; do fresh; times+=("$("$@" | seconds)"); done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}
# An earlier commit beside this one, on the same inputs in the same run.
if [ -n "$against" ]; then
  git worktree add -q --detach "$scratch/against" "$against"
  (cmake -S "$scratch/against" -B "$scratch/against/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
     -DTARVOLA_BUILD_UI=OFF -DTARVOLA_BUILD_TESTS=OFF >/dev/null &&
   cmake --build "$scratch/against/build" --target tarvola-bench >/dev/null)
  old=$scratch/against/build/bench/tarvola-bench
  echo "against $(git rev-parse --short "$against"):"
  for dir in geo-to-utm utm-to-geo; do
    if [ $dir = geo-to-utm ]; then in=$scratch/geo.csv; args=(--ignore-first-field); else in=$scratch/utm.csv; args=(--ignore-first-field --zone 33); fi
    for threads in 1 0; do
      t_old=$(median_of_5 $old convert $dir "$in" "${args[@]}" --threads $threads)
      t_new=$(median_of_5 $bench convert $dir "$in" "${args[@]}" --threads $threads)
      printf '  %s %s: %s s, this tree %s s (%.2fx)\n' "$dir" "$([ $threads = 1 ] && echo 'one thread' || echo 'all cores')" \
        "$t_old" "$t_new" "$(echo "$t_new / $t_old" | bc -l)"
    done
    if command -v valgrind >/dev/null; then
      head -n 100000 "$in" > "$scratch/ir_in.csv"
      irof() {
        valgrind --tool=callgrind --callgrind-out-file="$scratch/cg.out" "$1" convert $dir "$scratch/ir_in.csv" \
          "${args[@]}" --threads 1 -o "$scratch/ir_out.csv" >/dev/null 2>&1
        echo $(( $(sed -n 's/^summary: //p' "$scratch/cg.out") / 100000 ))
        rm -f "$scratch/cg.out" "$scratch/ir_out.csv"
      }
      i_old=$(irof $old)
      i_new=$(irof $bench)
      printf '  %s instructions per record: %s, this tree %s (%.2fx)\n' "$dir" "$i_old" "$i_new" "$(echo "$i_new / $i_old" | bc -l)"
      rm -f "$scratch/ir_in.csv"
    fi
  done
  git worktree remove --force "$scratch/against"
fi

# The default thread count is measured here: no default run may be slower
# than one with fewer threads (one, or half the cores).
echo "map (goals: the coastline read in 50 ms, $records points drawn or written in 0.2 s, one core):"
$bench map "$records" | sed 's/^/  /'

echo "latency (geo-to-utm, $(nproc) cores):"
half=$(( $(nproc) / 2 > 1 ? $(nproc) / 2 : 1 ))
for n in 10000 100000 1000000 10000000; do
  $bench generate geo "$n" "$scratch/curve.csv"
  one=$(median_of_5 $bench convert geo-to-utm "$scratch/curve.csv" --lead --threads 1)
  mid=$(median_of_5 $bench convert geo-to-utm "$scratch/curve.csv" --lead --threads $half)
  all=$(median_of_5 $bench convert geo-to-utm "$scratch/curve.csv" --lead)
  printf '  %9d points: one thread %s s, %s threads %s s, default %s s, %.2fx the ideal\n' "$n" "$one" "$half" \
    "$mid" "$all" "$(echo "$all / ($one / $(nproc))" | bc -l)"
  rm -f "$scratch/curve.csv"
done

# A file format (semicolons, decimal commas, quotes, a header, fields chosen by
# number) against the same points in the original layout.
{ echo "nr;lon;lat;h;code"; sed 's/\./#/g; s/,/;/g; s/#/,/g' "$scratch/geo.csv"; } > "$scratch/semi.csv"
fmt=(--delimiter ';' --decimal-comma --quotes --header --lon 2 --lat 3)
one_orig=$(best_of_3 $bench convert geo-to-utm "$scratch/geo.csv" --lead --threads 1)
one_fmt=$(best_of_3 $bench convert geo-to-utm "$scratch/semi.csv" "${fmt[@]}" --threads 1)
all_orig=$(best_of_3 $bench convert geo-to-utm "$scratch/geo.csv" --lead)
all_fmt=$(best_of_3 $bench convert geo-to-utm "$scratch/semi.csv" "${fmt[@]}")
printf 'file format %s: one thread %s s (original layout %s s, %.2fx), all cores %s s (%s s, %.2fx)\n' \
  "${fmt[*]}" "$one_fmt" "$one_orig" "$(echo "$one_fmt / $one_orig" | bc -l)" \
  "$all_fmt" "$all_orig" "$(echo "$all_fmt / $all_orig" | bc -l)"

# Instructions per record (callgrind: the same count for the same binary and
# input whatever else the machine does), one thread, on the first 100 000
# records: the original layout both ways and the file format above.
if command -v valgrind >/dev/null; then
  ir() {  # ir ARGS...: instructions per record of tarvola-bench convert ARGS
    valgrind --tool=callgrind --callgrind-out-file="$scratch/cg.out" $bench convert "$@" --threads 1 \
      -o "$scratch/ir_out.csv" >/dev/null 2>&1
    echo $(( $(sed -n 's/^summary: //p' "$scratch/cg.out") / 100000 ))
    rm -f "$scratch/cg.out" "$scratch/ir_out.csv"
  }
  head -n 100000 "$scratch/geo.csv" > "$scratch/ir_geo.csv"
  head -n 100000 "$scratch/utm.csv" > "$scratch/ir_utm.csv"
  head -n 100001 "$scratch/semi.csv" > "$scratch/ir_semi.csv"
  { echo "nr;e;n;h;code"; head -n 100000 "$scratch/utm.csv" | sed 's/\./#/g; s/,/;/g; s/#/,/g'; } > "$scratch/ir_semiu.csv"
  geo_ir=$(ir geo-to-utm "$scratch/ir_geo.csv" --lead)
  utm_ir=$(ir utm-to-geo "$scratch/ir_utm.csv" --lead --zone 33)
  fmt_ir=$(ir geo-to-utm "$scratch/ir_semi.csv" "${fmt[@]}")
  fmtu_ir=$(ir utm-to-geo "$scratch/ir_semiu.csv" --delimiter ';' --decimal-comma --quotes --header --easting 2 --northing 3 --zone 33)
  printf 'instructions per record (callgrind, one thread): geo-to-utm %s, utm-to-geo %s; file format to-utm %s (%.2fx), to-geo %s (%.2fx the original layout)\n' \
    "$geo_ir" "$utm_ir" "$fmt_ir" "$(echo "$fmt_ir / $geo_ir" | bc -l)" "$fmtu_ir" "$(echo "$fmtu_ir / $utm_ir" | bc -l)"
  mgrs_ir=$(ir geo-to-utm "$scratch/ir_geo.csv" --lead --mgrs)
  factors_ir=$(ir geo-to-utm "$scratch/ir_geo.csv" --lead --convergence --scale)
  printf 'instructions per record, geo-to-utm --mgrs %s (%.2fx), --convergence --scale %s (%.2fx the plain run)\n' \
    "$mgrs_ir" "$(echo "$mgrs_ir / $geo_ir" | bc -l)" "$factors_ir" "$(echo "$factors_ir / $geo_ir" | bc -l)"
  rm -f "$scratch/ir_geo.csv" "$scratch/ir_utm.csv" "$scratch/ir_semi.csv" "$scratch/ir_semiu.csv"
else
  echo "instructions per record: valgrind not installed"
fi
rm -f "$scratch/semi.csv"

# The command-line twin, by file and through pipes, on the geo input.
convert_cli=build/cli/tarvola-convert
if [ -x $convert_cli ]; then
  file_t=$(best_of_3 sh -c "/usr/bin/time -f %e $convert_cli to-utm --lead -q '$scratch/geo.csv' 2>&1 >/dev/null | tail -n 1 | sed 's/^/x in /; s/\$/ s/'")
  pipe_t=$(best_of_3 sh -c "{ /usr/bin/time -f %e sh -c \"cat '$scratch/geo.csv' | $convert_cli to-utm --lead -q - | cat > '$scratch/pipe_out.csv'\"; } 2>&1 | tail -n 1 | sed 's/^/x in /; s/\$/ s/'")
  printf 'tarvola-convert to-utm: by file %s s, through pipes %s s (%.2fx)\n' "$file_t" "$pipe_t" "$(echo "$pipe_t / $file_t" | bc -l)"
  rm -f "$scratch/pipe_out.csv"
fi

# The durable end of a run: the output synced before its rename, the folder
# after it (the calls as strace counts them, when it is installed).
fresh
if command -v strace >/dev/null; then
  strace -f -c -e trace=fsync,fdatasync,rename,renameat,renameat2,linkat -o "$scratch/strace.txt" \
    $bench convert geo-to-utm "$scratch/geo.csv" --ignore-first-field | sed 's/^/syncs: run with strace: /'
  awk '$NF ~ /^(fsync|fdatasync|rename|renameat|renameat2|linkat)$/ {printf "  %s: %s call(s)\n", $NF, $4}' \
    "$scratch/strace.txt"
else
  echo "syncs: strace not installed (apt-get install strace) to count them"
fi

# A file without any line end: time in proportion to its size up to the line
# limit (16 MiB), then refused at once whatever its size.
echo "no line end (geo-to-utm, one line of digits):"
for mb in 1 4 16 64 512; do
  head -c $((mb * 1000000)) /dev/zero | tr '\0' '7' > "$scratch/noend.csv"
  /usr/bin/time -o "$scratch/time.txt" -f '%e s, peak RSS %M KB' \
    $bench convert geo-to-utm "$scratch/noend.csv" >/dev/null 2>"$scratch/noend.err" || true
  printf '  %s MB: %s %s\n' "$mb" "$(cat "$scratch/time.txt" | tail -n 1)" "$(grep -q 'longer than' "$scratch/noend.err" && echo '(refused: line too long)')"
  rm -f "$scratch/noend.csv" "$scratch/noend_UTM.csv"
done

if [ $memory = 1 ]; then
  echo "memory (geo-to-utm, all cores):"
  for size in 10M 1G 10G; do
    case $size in 10M) n=230000 ;; 1G) n=23500000 ;; 10G) n=235000000 ;; esac
    $bench generate geo $n "$scratch/mem.csv"
    printf '  %s input (%s): ' "$size" "$(du -h "$scratch/mem.csv" | cut -f1)"
    $bench convert geo-to-utm "$scratch/mem.csv" --ignore-first-field
    rm -f "$scratch/mem.csv" "$scratch/mem_UTM.csv"
  done
fi
