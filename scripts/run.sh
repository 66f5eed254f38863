#!/usr/bin/env bash
# Installs what is needed, builds Cinefolio and starts it in its catalogue folder,
# ${XDG_DATA_HOME:-~/.local/share}/cinefolio/catalogo: the program keeps its catalogue files
# (Peliculas.dbf, .fpt, .cdx) in its current directory, and they belong there, not in the
# checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCINEFOLIO_TESTS=OFF
cmake --build build/release -j "$(nproc)"
catalogue="${XDG_DATA_HOME:-$HOME/.local/share}/cinefolio/catalogo"
mkdir -p "$catalogue"
cd "$catalogue"
echo "Cinefolio: catalogue folder $catalogue"
exec "$root/build/release/app/cinefolio" "$@"
