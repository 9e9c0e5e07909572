#!/usr/bin/env bash
# Installs what is missing, builds Tarvola and starts its window (it needs a
# display: a desktop session, or Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOLA_REQUIRE_GOLDEN=OFF
# Everything that is installed (the window, tarvola-convert, the manual pages
# and icons), so that the README's install lines work next.
cmake --build build
exec ./build/ui/tarvola
