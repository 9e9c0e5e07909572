#!/usr/bin/env bash
# Installs what is missing, builds Tarvola and starts its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target tarvola
exec ./build/ui/tarvola
