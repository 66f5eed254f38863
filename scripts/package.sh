#!/usr/bin/env bash
# Builds the Debian package of Cinefolio (cinefolio and dbfutil, the desktop entry, the icon,
# the metadata, the manual pages and the bash completion) into build/package/, with CPack's
# DEB generator over a release build made with Debian's build flags (hardening included).
# Install it with: sudo apt-get install ./build/package/cinefolio_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
out="$(pwd)/build/package"
build=build/package-build
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CFLAGS CXXFLAGS LDFLAGS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCINEFOLIO_TESTS=OFF
cmake --build "$build" -j "${JOBS:-$(nproc)}"
rm -rf "$out"
(cd "$build" && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX="$out")
ls "$out"/cinefolio_*.deb
