#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one from a corpus
# seeded with the golden files.
#
#   tests/fuzz/run.sh runs [SCALE]  fixed seed and a fixed number of runs per
#                                   target, about 30 s each here (repeatable;
#                                   CI); SCALE multiplies the counts
#   tests/fuzz/run.sh seconds S     S seconds per target
set -euo pipefail
cd "$(dirname "$0")/../.."
mode=${1:-runs}
amount=${2:-1}
# Runs of about 30-40 s each on the 15-core machine (the batch and formats targets write
# files and starts threads for every input, twice, hence its far smaller
# count and its 75 s).
declare -A runs=([numbers]=1500000 [dms]=3000000 [split_record]=8000000 [batch]=35000 [formats]=12000 [coast]=400000)
golden=${TARVOLA_GOLDEN_DIR:-$PWD/tests/golden}
build=build-fuzz
CXX=clang++ cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOLA_FUZZ=ON \
  -DTARVOLA_BUILD_UI=OFF -DTARVOLA_BUILD_TESTS=OFF -DTARVOLA_BUILD_BENCH=OFF >/dev/null
# A target that does not build fails the whole run, with the compiler's words.
if ! cmake --build $build -j "$(nproc)" > $build/build.log 2>&1; then
  grep -E "error|warning" -A3 $build/build.log || tail -n 40 $build/build.log
  echo "fuzz: the targets did not build"
  exit 1
fi

# Seeds: the text cells of the golden tables (as written, quotes and escapes
# included: the fuzzer mutates them anyway) and the golden batch inputs, each
# behind the option bytes its case uses.
corpus=$build/corpus
rm -rf "$corpus"
mkdir -p "$corpus"/{numbers,dms,split_record,batch,formats,coast}
# A coastline's arrays: one bin of 20 degrees, one segment of two points.
printf '\x60\x04\0\0\x01\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\0\0\x02\0\0\0\x01\x01\x02\0\0\0\0\0\x01\0\0\x04\0\0\0\0\0\0\0\0\0\xff\xff\xff\xff' > "$corpus/coast/one-bin"
i=0
tail -n +2 "$golden/text.tsv" | while IFS=$'\t' read -r func text text2 num n sep _; do
  i=$((i + 1))
  cell=${text#\"}; cell=${cell%\"}
  case $func in
    ParseLeadingNumber|ParseLocaleNumber|FormatSignedNumber|FormatLocaleNumber|RoundHalfEven)
      printf '%s' "$cell$num" > "$corpus/numbers/g$i" ;;
    DMStoDEG|DEGtoDMS) printf '%s' "$cell$num" > "$corpus/dms/g$i" ;;
    SplitRecord) printf '\\x0%s%s' "${n:-0}" "$cell" | xargs -0 printf '%b' > "$corpus/split_record/g$i" ;;
  esac
done
tail -n +2 "$golden/batch/MANIFEST.tsv" | while IFS=$'\t' read -r id direction input header lead order dms zone south _; do
  pick=0
  [ "$direction" = geo2utm ] && pick=$((pick | 1))
  [ "$header" = 1 ] && pick=$((pick | 2))
  [ "$lead" = 1 ] && pick=$((pick | 4))
  [ "${order#*=}" = 1 ] && pick=$((pick | 8))
  [ "$dms" = 1 ] && pick=$((pick | 16))
  [ "$south" = 1 ] && pick=$((pick | 32))
  { printf "\\x$(printf %02x $pick)\\x07"; cat "$golden/batch/$input"; } > "$corpus/batch/$id"
done

status=0
passed=0
failed=0
# The format samples, behind option bytes near their own settings.
for f in "$golden"/formats/*.csv "$golden"/formats/*.txt; do
  [ -e "$f" ] || continue
  { printf '\x29\x04\x08\x03'; cat "$f"; } > "$corpus/formats/$(basename "$f")"
  { printf '\x2D\x14\x00\x07'; cat "$f"; } > "$corpus/formats/q-$(basename "$f")"
done

for target in numbers dms split_record batch formats coast; do
  if [ "$mode" = seconds ]; then
    limit=(-max_total_time="$amount")
  else
    limit=(-runs="$(echo "${runs[$target]} * $amount / 1" | bc)" -seed=1)
  fi
  echo "fuzz_$target: ${limit[*]}"
  if ! "$build/tests/fuzz/fuzz_$target" "${limit[@]}" -max_len=4096 -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$build/" \
       "$corpus/$target" > "$build/fuzz_$target.log" 2>&1; then
    status=1
    failed=$((failed + 1))
    tail -n 40 "$build/fuzz_$target.log"
  else
    passed=$((passed + 1))
  fi
  grep -E 'stat::number_of_executed_units|Done|crash-' "$build/fuzz_$target.log" | sed 's/^/  /' || true
done
echo "fuzz: $passed passed, $failed failed"
exit $status
