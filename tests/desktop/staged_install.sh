#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR, prefix /usr) and checks that it holds
# exactly the files of installed_files.txt: the programs and what the desktop needs of them,
# and nothing of the tests, benchmarks or review programs.
#
#   staged_install.sh BUILD-FOLDER STAGE-FOLDER
set -uo pipefail
build="$1"
stage="$2"
expected="$(dirname "$0")/installed_files.txt"
# The stage is emptied first: only a folder of that name, never another that was named.
[ "$(basename "$stage")" = stage ] || { echo "the staging folder must be named stage"; exit 1; }
rm -rf "$stage"
if ! DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$stage.log" 2>&1; then
    cat "$stage.log"
    exit 1
fi
actual=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if ! diff -u <(LC_ALL=C sort "$expected") <(echo "$actual"); then
    echo "the staged install differs from the expected files (- expected, + installed)"
    exit 1
fi
for program in cinefolio dbfutil; do
    [ -x "$stage/usr/bin/$program" ] || { echo "usr/bin/$program is not executable"; exit 1; }
done
echo "ok: $(echo "$actual" | wc -l) files"
