#!/usr/bin/env bash
# Installs what building, running and testing Tarvola needs and is missing
# (Debian; as root, or through sudo).
set -euo pipefail
packages=(cmake g++ ninja-build qt6-base-dev libgtest-dev libcli11-dev help2man clang bc time fonts-dejavu-core
          fonts-liberation2 desktop-file-utils appstream lintian dpkg-dev file
          pybind11-dev python3-dev python3-numpy python3-pandas python3-dask python3-distributed python3-pytest
          python3-pyproj python3-venv python3-pip python3-setuptools mypy libnetcdf-dev pkgconf gmt-gshhg-low)

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# The fuzzers need the sanitizer runtime of the clang that is installed; on a
# fresh machine clang comes first, so its version is known only afterwards.
missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
clang_major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
runtime=libclang-rt-${clang_major}-dev
if ! installed "$runtime"; then
  [ ${#missing[@]} -gt 0 ] || "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends "$runtime"
fi
