#!/usr/bin/env bash
# Times two general projection programs on the same points as Tarvola, run only
# as black boxes: GeoConvert (geographiclib-tools) and proj (proj-bin).
#
#   bench/peers.sh GEO_CSV TARVOLA_SECONDS
#
# GEO_CSV is a file from `tarvola-bench generate geo`; its points are rewritten
# in the blank-separated "longitude latitude" form both peers read.
set -euo pipefail
geo=$1
tarvola_s=$2
for tool in GeoConvert proj; do
  command -v "$tool" >/dev/null || { echo "$tool not installed (apt-get install geographiclib-tools proj-bin)"; exit 1; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
awk -F, '{ print $2, $3 }' "$geo" > "$scratch/points.txt"

best_time() {  # best wall time of 3 runs of "$@" (stdin points, stdout discarded)
  local best=""
  for _ in 1 2 3; do
    local start end t
    start=$(date +%s.%N)
    "$@" < "$scratch/points.txt" > "$scratch/out.txt"
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  printf '%.3f' "$best"
}

g=$(best_time GeoConvert -w -u -p 3)
p=$(best_time proj +proj=utm +zone=33 +ellps=WGS84 -f %.3f)
printf 'peer GeoConvert -w -u -p 3: %s s, %.1fx Tarvola\n' "$g" "$(echo "$g / $tarvola_s" | bc -l)"
printf 'peer proj +proj=utm +zone=33: %s s, %.1fx Tarvola\n' "$p" "$(echo "$p / $tarvola_s" | bc -l)"
