#!/bin/bash
# The core's jobs include only the jobs below them, the core nothing of the
# faces, and the Python module and the bench nothing of the command line:
# an include that points up the tree fails here before it knots the layers.
set -u
root=$1
fail=0
declare -A below=(
  [model]="model"
  [read]="model read"
  [point]="model read point"
  [detect]="model read point detect"
  [run]="model read point run"
  [report]="model read point run report"
  [options]="model read point detect run options"
)
for job in "${!below[@]}"; do
  while IFS=: read -r file _ inc; do
    target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$inc")
    case $target in
      geodesy/* | textformat/* | coast/*) continue ;;
      convert/*/*) up=${target#convert/}; up=${up%%/*} ;;
      *) echo "$file includes $target, outside the core"; fail=1; continue ;;
    esac
    if [[ " ${below[$job]} " != *" $up "* ]]; then
      echo "$file ($job) includes $target ($up), not below it"
      fail=1
    fi
  done < <(grep -Hn '#include "' "$root"/convert/"$job"/*.h "$root"/convert/"$job"/*.cpp)
done
if grep -Hn '#include "cli/' "$root"/python/*.cpp "$root"/bench/*.cpp "$root"/bench/*.h 2>/dev/null; then
  echo "the Python module or the bench includes the command line's code"
  fail=1
fi
exit $fail
