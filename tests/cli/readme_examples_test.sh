#!/usr/bin/env bash
# Every tarvola-convert example of the README and the manual page, run as
# written on small files of the names they use: each must work (status 0, or
# 3 with findings), and the commented results must be what is printed.
#   readme_examples_test.sh TARVOLA_CONVERT SOURCE_DIR
set -uo pipefail
convert=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source=$(cd "$2" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
printf 'pt,lon,lat\r\n1,11.99,50.0\r\n2,12.01,50.0\r\n3,151.2093,-33.8688\r\n' > pts.csv
printf '1,11.99,50.0\r\n' > in.csv
printf 'pt,E,N\r\n1,391779.259,5820072.159\r\n' > grid.csv
printf 'Nr;Name;Lat;Lon\r\n1;Dom;50,941278;6,958281\r\n' > punkte.csv
printf '4453.5141N 06840.2381W 12.5\n' > gps.txt
printf '%% WGS84 UTM 22S\nID X Y Z\nG1 677934.12 7162421.55 905.1\n' > grid.txt
printf '"name","lon","lat"\r\n"P 12, Nord",13.405,52.52\r\n' > names.csv
printf '1,"40.070985, -74.933689"\r\n' > pairs.csv
printf '1,4003.9062,N,10512.5757,W\r\n' > hemi.csv
printf '$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n$GPGGA,123520,4807.040,N,01131.002,E,1,08,0.9,545.4,M,46.9,M,,*42\r\n' > track.nmea
printf 'id,ref\r\n1,33UUU9177920072\r\n' > refs.csv
failed=0
ran=0
run() {  # run LINE: the example as written, with the program's path
  local line=$1 expect=""
  case $line in *"#"*) expect=$(echo "${line#*# }" | sed 's/[[:space:]]*$//') ;; esac
  local cmd=${line%%#*}
  cmd=${cmd/tarvola-convert/\"$convert\"}
  local out status=0
  ran=$((ran + 1))
  out=$(eval "$cmd" 2>"$dir/err") || status=$?
  if [ "$status" != 0 ] && [ "$status" != 3 ]; then
    echo "README example failed (status $status): $line"
    cat "$dir/err"
    failed=1
  elif [[ $expect =~ ^-?[0-9] ]] && [[ $expect != *"..."* ]] && [[ $out != "$expect" ]]; then
    echo "README example printed \"$out\", not \"$expect\": $line"
    failed=1
  fi
}
# The README's examples in their order (the round trip reads what to-utm wrote).
while IFS= read -r line; do
  run "${line#    }"
done < <(grep '^    tarvola-convert ' "$source/README.md")
# The manual page's examples.
while IFS= read -r line; do
  run "$line"
done < <(sed -n '/^\[EXAMPLES\]/,/^\[/p' "$source/packaging/tarvola-convert.h2m" | grep '^tarvola-convert ')
echo "$ran examples run"
[ "$ran" -ge 15 ] || { echo "fewer examples than the README and the manual page hold"; failed=1; }
exit $failed
