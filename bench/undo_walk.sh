#!/usr/bin/env bash
# The seeded Undo walk with the seeds given ("1-20", the default, or "3,11,20-25"), each in a
# program of its own so that no seed starts from what another left, on a virtual X server of
# its own. Too long for the tests, which walk one seed. Builds the test configuration if
# needed, then prints each failing seed's first fault (its whole output kept in
# test-output/undo-walk) and the count; fails when any seed fails.
# QV_UNDO_WALK_EVERY_ITEM and QV_UNDO_WALK_STEPS are passed on. The X server takes the first
# free display number from QV_WALK_DISPLAY (170 when unset).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -x build-test/tests/app_x11_tests ]; then
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Test >/dev/null
    cmake --build build-test --target app_x11_tests
fi

seeds=()
IFS=',' read -ra ranges <<<"${1:-1-20}"
for range in "${ranges[@]}"; do
    if [[ "$range" == *-* ]]; then
        for ((s = ${range%-*}; s <= ${range#*-}; s++)); do seeds+=("$s"); done
    else
        seeds+=("$range")
    fi
done

display="${QV_WALK_DISPLAY:-170}"
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
server=$!
log=$(mktemp)
trap 'kill "$server" 2>/dev/null || true; rm -f "$log"' EXIT
for ((try = 0; try < 100; try++)); do
    [ "$(tr -d ' ' 2>/dev/null <"/tmp/.X$display-lock")" = "$server" ] && break
    sleep 0.1
done

# Each failing seed's whole output is kept here.
logs=test-output/undo-walk
mkdir -p "$logs"
failed=()
for seed in "${seeds[@]}"; do
    if (cd build-test && QV_UNDO_WALK_SEED="$seed" DISPLAY=":$display" \
        tests/app_x11_tests --gtest_filter='UndoWalk.*') >"$log" 2>&1; then
        echo "seed $seed: passed"
    else
        failed+=("$seed")
        echo "seed $seed: failed"
        cp "$log" "$logs/seed-$seed.log"
        grep -E '^(command|before command) [0-9]+' "$log" || tail -5 "$log"
    fi
done
echo "seeds: ${#seeds[@]}, failed: ${#failed[@]} (${failed[*]:-none})"
[ "${#failed[@]}" -eq 0 ]
