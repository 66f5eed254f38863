#!/bin/sh
# Cinefolio started in an empty folder that it cannot write to says so and ends with exit code
# 1, leaving the folder empty. Run as an unprivileged user (root may write anywhere but on a
# read-only mount): as the user running the test, or as "nobody" when that is root.
program="$1"
work=$(mktemp -d) || exit 1
trap 'chmod 0755 "$work"; rm -rf "$work"' EXIT
chmod 0555 "$work" || exit 1
cd "$work" || exit 1

as_user=""
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null 2>&1 || { echo "no setpriv to leave root"; exit 77; }
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi

# The program must be reachable by that user.
$as_user test -x "$program" || { echo "the program is out of reach of the test's user"; exit 77; }

$as_user env QT_QPA_PLATFORM=offscreen HOME="$work" timeout 120 "$program" >/dev/null 2>&1
code=$?
if [ "$code" -ne 1 ]; then
    echo "exit code $code, where 1 was expected"
    exit 1
fi
if [ -n "$(ls -A "$work")" ]; then
    echo "the folder is no longer empty: $(ls -A "$work")"
    exit 1
fi
echo "ok"
