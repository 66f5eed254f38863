#!/usr/bin/env bash
# Installs what is needed, builds Cinefolio and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCINEFOLIO_TESTS=OFF
cmake --build build/release -j "$(nproc)"
exec ./build/release/app/cinefolio "$@"
