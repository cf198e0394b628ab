#!/usr/bin/env bash
# The seeded Undo walk with the seeds given ("1-20", the default, or "3,11,20-25"), each in a
# program of its own so that no seed starts from what another left, on a virtual X server of
# its own. Too long for the tests, which walk one seed. Builds the test configuration if
# needed, then prints each seed's result and each failing seed's first fault (its whole output
# kept in build-test/test-output/undo-walk) and the count; fails when any seed fails.
# QV_UNDO_WALK_STEPS is passed on. The X server takes the first
# free display number from QV_WALK_DISPLAY (170 when unset).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/walk_runs.sh

if [ ! -x build-test/tests/app_x11_tests ]; then
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Test >/dev/null
    cmake --build build-test --target app_x11_tests
fi

mapfile -t seeds < <(walk_seed_list "${1:-1-20}")
walk_start_xvfb "${QV_WALK_DISPLAY:-170}"
log=$(mktemp)
trap 'kill "$walk_server" 2>/dev/null || true; rm -f "$log"' EXIT

logs=build-test/test-output/undo-walk
mkdir -p "$logs"
failed=()
for seed in "${seeds[@]}"; do
    if (cd build-test && QV_UNDO_WALK_SEED="$seed" DISPLAY=":$walk_display" \
        tests/app_x11_tests --gtest_filter='UndoWalk.*') >"$log" 2>&1; then
        echo "seed $seed: passed"
        continue
    fi
    failed+=("$seed")
    cp "$log" "$logs/seed-$seed.log"
    echo "seed $seed: failed"
    grep -E '^(command|before command) [0-9]+' "$log" || tail -5 "$log"
    grep -E 'runtime error|ERROR: AddressSanitizer' "$log" || true
done
echo "seeds: ${#seeds[@]}, failed: ${#failed[@]} (${failed[*]:-none})"
[ "${#failed[@]}" -eq 0 ]
