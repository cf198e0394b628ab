#!/usr/bin/env bash
# The seeded walk over questions in several notebook windows, with every seed from 1 to 50
# (or the seeds given: "1-50", "3,11,20-25"), on a virtual X server of its own. Too long for
# the tests, which walk three seeds. Builds the test configuration if needed, then prints the
# walk's seeds and steps and each failing seed's steps; fails when any seed fails. The X server
# takes the first free display number from QV_WALK_DISPLAY (160 when unset).
set -euo pipefail
cd "$(dirname "$0")/.."

seeds="${1:-1-50}"
if [ ! -x build-test/tests/display_x11_tests ]; then
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Test >/dev/null
    cmake --build build-test --target display_x11_tests
fi

display="${QV_WALK_DISPLAY:-160}"
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for ((try = 0; try < 100; try++)); do
    [ "$(tr -d ' ' 2>/dev/null <"/tmp/.X$display-lock")" = "$server" ] && break
    sleep 0.1
done

log=$(mktemp)
status=0
(cd build-test && QV_WALK_SEEDS="$seeds" DISPLAY=":$display" \
    tests/display_x11_tests --gtest_filter='QuestionWalkX11.*') >"$log" 2>&1 || status=$?
grep -E '^question walk:' "$log" || true
failures=$(grep -c '^seed [0-9]*, steps:' "$log" || true)
echo "failures: $failures"
if [ "$status" -ne 0 ]; then
    sed -n '/Failure/,/^\[/p' "$log"
    # A walk stopped because a step never ended prints the steps it took.
    sed -n '/^question walk stuck/,/^[^ ]/p' "$log"
fi
rm -f "$log"
exit "$status"
