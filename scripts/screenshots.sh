#!/usr/bin/env bash
# Builds Cinefolio and writes PNG pictures of its windows (the main window, each timed message
# window, the close confirmation, the about window, the five search dialogs, the card window in
# its five modes, the file dialog, the deletion warning, the list window filled in each order,
# the card window with a PNG poster and with a picture of 36 megapixels, the print preview of a
# card and the print dialog) into build/release/screenshots/.
# The timed messages include the rebuilt-index message, the read-only warning, the picture
# warnings and the stored message that names another number.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCINEFOLIO_TESTS=OFF
cmake --build build/release -j "$(nproc)" --target cinefolio-screenshots
./build/release/app/review/cinefolio-screenshots build/release/screenshots
