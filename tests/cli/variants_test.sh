#!/usr/bin/env bash
# The C library picks its sin, cos, tan and pow by the processor; the text
# written must not depend on which. Random points both ways under the
# default variant and the one without FMA and AVX2: the same bytes.
#   variants_test.sh TARVOLA-CONVERT
set -euo pipefail
convert=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
other=glibc.cpu.hwcaps=-AVX2,-FMA
awk 'BEGIN { srand(29); for (i = 1; i <= 300000; i++)
             printf "%d,%.9f,%.9f,%.3f\r\n", i, rand() * 360 - 180, rand() * 164 - 80, rand() * 3000 }' > "$dir/geo.csv"
"$convert" to-utm --lead --hemisphere --quiet -o "$dir/utm.csv" "$dir/geo.csv"
GLIBC_TUNABLES=$other "$convert" to-utm --lead --hemisphere --quiet -o "$dir/utm-other.csv" "$dir/geo.csv"
cmp "$dir/utm.csv" "$dir/utm-other.csv"
for form in decimal dms; do
  "$convert" to-geo --zone-column 1 --hemisphere-column 2 --easting 4 --northing 5 --form $form --quiet \
    -o "$dir/back.csv" "$dir/utm.csv"
  GLIBC_TUNABLES=$other "$convert" to-geo --zone-column 1 --hemisphere-column 2 --easting 4 --northing 5 \
    --form $form --quiet -o "$dir/back-other.csv" "$dir/utm.csv"
  cmp "$dir/back.csv" "$dir/back-other.csv"
done
