#!/usr/bin/env bash
# Builds Cinefolio and prints, through its own printing code, a card whose values fill their
# fields, with a picture and notes, into build/release/print-samples/card.pdf and the list of 44
# cards by title (10-digit numbers, long titles, themes and directors among them) into
# build/release/print-samples/list.pdf, each also as PNG pages beside it (card-1.png, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCINEFOLIO_TESTS=OFF
cmake --build build/release -j "$(nproc)" --target cinefolio-print-samples
out=build/release/print-samples
rm -rf "$out"
./build/release/app/review/cinefolio-print-samples "$out"
for name in card list; do
    pdftoppm -png -r 100 "$out/$name.pdf" "$out/$name"
done
ls "$out"/*.png
