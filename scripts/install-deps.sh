#!/usr/bin/env bash
# Installs what building, running and testing Tarvola needs (Debian, as root).
set -euo pipefail
packages=(cmake g++ ninja-build qt6-base-dev libgtest-dev clang libclang-rt-14-dev bc fonts-dejavu-core)
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${packages[@]}"
