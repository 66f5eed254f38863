#!/bin/sh
# Cinefolio started where no display can be had says so on standard error and ends with a
# failure code, instead of crashing: once with no display named at all, once with a display
# that cannot be opened.
program="$1"
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

check() {
    expected="$1"
    shift
    message=$("$@" 2>&1 >/dev/null)
    code=$?
    if [ "$code" -eq 0 ] || [ "$code" -ge 128 ]; then
        echo "exit code $code for: $*"
        exit 1
    fi
    case "$message" in
        *"$expected"*) ;;
        *) echo "no \"$expected\" in: $message"; exit 1 ;;
    esac
}

check "no display" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program"
check "the display cannot be opened" \
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4321 XAUTHORITY=/nonexistent "$program"
echo "ok"
