#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a
# release build and once under AddressSanitizer and UndefinedBehaviorSanitizer
# (any finding fails the run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOLA_REQUIRE_GOLDEN=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# The C library's other variant of sin, cos, tan and pow (no FMA, no AVX2):
# every written byte the same. The doubles of the arrays may differ in the
# last place, so the Python suite compares texts there, as everywhere.
GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA ctest --test-dir build --output-on-failure -j "$jobs" \
  -R '^(geodesy_tests|textformat_tests|convert_tests|cli_tests|python|readme_examples)$'
# What installing gives: the files, their validators, the Debian package.
bash scripts/check-install.sh build
# The Python package as pip installs it: a fresh virtual environment that sees
# Debian's numpy and Dask, the module built through setup.py, and the Python
# tests again against it, imported from outside the tree.
venv=$(mktemp -d)
/usr/bin/python3 -m venv --system-site-packages "$venv/v"
"$venv/v/bin/pip" install -q --no-build-isolation .
(cd "$venv" && "$venv/v/bin/python" -c "import tarvola, sys; assert '/site-packages/' in tarvola.__file__, tarvola.__file__; print('pip install:', tarvola.__version__)" &&
  TARVOLA_CONVERT="$OLDPWD/build/cli/tarvola-convert" TARVOLA_GOLDEN_DIR="$OLDPWD/tests/golden" \
  "$venv/v/bin/python" -m pytest -q -p no:cacheprovider "$OLDPWD/tests/python")
rm -rf "$venv"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOLA_SANITIZE=ON -DTARVOLA_BUILD_BENCH=ON -DTARVOLA_REQUIRE_GOLDEN=ON \
  -DTARVOLA_BUILD_PYTHON=OFF
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# The fuzz targets, from their golden seeds, with a fixed seed and run count.
bash tests/fuzz/run.sh runs
