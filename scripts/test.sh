#!/usr/bin/env bash
# Installs what is needed, builds the test suite twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs both through CTest. Exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for variant in plain sanitize; do
    dir=build/test-$variant
    sanitize=OFF
    [ "$variant" = sanitize ] && sanitize=ON
    echo "== $variant build"
    if cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCINEFOLIO_SANITIZE=$sanitize \
        && cmake --build "$dir" -j "$jobs"; then
        echo "== $variant tests"
        (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=1
    else
        status=1
    fi
done
[ $status -eq 0 ] && echo "== all tests passed" || echo "== FAILURES"
exit $status
