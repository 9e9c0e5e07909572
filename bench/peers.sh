#!/usr/bin/env bash
# Times two general projection programs on the same points as Tarvola, run only
# as black boxes: GeoConvert (geographiclib-tools) and proj (proj-bin). Like
# with like: each peer on one thread against Tarvola on one thread, and each
# peer split over every core (the points cut into one file a core, the peers
# run side by side) against Tarvola on every core.
#
#   bench/peers.sh geo-to-utm|utm-to-geo CSV TARVOLA_ONE_THREAD_S TARVOLA_ALL_CORES_S
#
# CSV is a file from `tarvola-bench generate geo` (or `utm`, zone 33); its
# points are rewritten in the blank-separated form both peers read.
set -euo pipefail
dir=$1
csv=$2
one_s=$3
all_s=$4
for tool in GeoConvert proj; do
  command -v "$tool" >/dev/null || { echo "$tool not installed (apt-get install geographiclib-tools proj-bin)"; exit 1; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cores=$(nproc)
if [ "$dir" = geo-to-utm ]; then
  awk -F, '{ print $2, $3 }' "$csv" > "$scratch/points.txt"
  geoconvert=(GeoConvert -w -u -p 3)
  projcmd=(proj +proj=utm +zone=33 +ellps=WGS84 -f %.3f)
else
  awk -F, '{ print $2, $3 }' "$csv" > "$scratch/points.txt"
  awk -F, '{ print "33n", $2, $3 }' "$csv" > "$scratch/zoned.txt"
  geoconvert=(GeoConvert -w -g -p 7)
  projcmd=(proj -I +proj=utm +zone=33 +ellps=WGS84 -f %.7f)
fi
input_of() { if [ "$1" = GeoConvert ] && [ "$dir" = utm-to-geo ]; then echo zoned; else echo points; fi; }
for name in points zoned; do
  [ -f "$scratch/$name.txt" ] || continue
  split -n "l/$cores" -d -a 3 "$scratch/$name.txt" "$scratch/$name.part."
done

best_time() {  # best wall time of 3 runs of a shell command
  local best=""
  for _ in 1 2 3; do
    local start end t
    start=$(date +%s.%N)
    bash -c "$1"
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  printf '%.3f' "$best"
}

for peer in geoconvert projcmd; do
  declare -n cmd=$peer
  in=$(input_of "${cmd[0]}")
  line=$(printf '%q ' "${cmd[@]}")
  one=$(best_time "$line < '$scratch/$in.txt' > /dev/null")
  all=$(best_time "ls '$scratch'/$in.part.* | xargs -P $cores -I{} sh -c '$line < {} > /dev/null'")
  printf 'peer %s: one thread %s s (%.1fx Tarvola on one thread), %s cores %s s (%.1fx Tarvola on %s cores)\n' \
    "${cmd[*]}" "$one" "$(echo "$one / $one_s" | bc -l)" "$cores" "$all" "$(echo "$all / $all_s" | bc -l)" "$cores"
  unset -n cmd
done
