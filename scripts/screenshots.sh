#!/usr/bin/env bash
# Builds Cinefolio and writes PNG pictures of its windows (the main window, each timed message
# window, the close confirmation, the about window, the five search dialogs, the card window in
# its five modes, the deletion warning, the list window filled in each order and the print
# preview of a card) into build/release/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCINEFOLIO_TESTS=OFF
cmake --build build/release -j "$(nproc)" --target cinefolio-screenshots
./build/release/app/review/cinefolio-screenshots build/release/screenshots
