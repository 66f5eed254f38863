#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Cinefolio needs.
set -euo pipefail

packages=(
    build-essential cmake ninja-build git pkg-config
    libgtest-dev libgmock-dev googletest libbenchmark-dev libsqlite3-dev
    qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev fonts-liberation2
    qt6-translations-l10n
    xvfb xauth
    xdotool openbox
    python3 python3-dbf python3-dbfread
    poppler-utils
    glusterfs-server glusterfs-client iproute2
    qt6-svg-dev file x11-utils
    desktop-file-utils appstream lintian groff man-db bash-completion dpkg-dev fakeroot
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Installing packages needs root or sudo." >&2; exit 1; }
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
