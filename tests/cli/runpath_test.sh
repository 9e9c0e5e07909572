#!/bin/bash
# Every program and module the build made: no RUNPATH or RPATH entry that is
# empty, which the loader would take for the current folder (a library
# planted there would be loaded).
set -u
build=$1
fail=0
checked=0
while IFS= read -r -d '' f; do
  readelf -h "$f" >/dev/null 2>&1 || continue
  checked=$((checked + 1))
  path=$(readelf -d "$f" 2>/dev/null | sed -nE 's/.*(RPATH|RUNPATH).*\[(.*)\]/\2/p')
  [ -z "$path" ] && continue
  if [[ ":$path:" == *"::"* || "$path" == "" ]]; then
    echo "$f: empty entry in its RUNPATH [$path]"
    fail=1
  fi
done < <(find "$build" \( -path '*/CMakeFiles' -prune \) -o -type f \( -perm -u+x -o -name '*.so' \) -print0)
echo "$checked programs and modules checked"
[ "$checked" -gt 0 ] || fail=1
exit $fail
