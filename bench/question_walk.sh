#!/usr/bin/env bash
# The seeded walk over questions in several notebook windows, with every seed from 1 to 50
# (or the seeds given: "1-50", "3,11,20-25"), each in a program of its own so that no seed
# starts from what another left (windows, the focus, a key held, a timer), on a virtual X
# server of its own. Too long for the tests, which walk three seeds. Builds the test
# configuration if needed, then prints each seed's result and each failing seed's steps (its
# whole output kept in build-test/test-output/question-walk), then the seeds, the steps walked
# and the failures; fails when any seed fails. The X server takes the first free display
# number from QV_WALK_DISPLAY (160 when unset).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/walk_runs.sh

if [ ! -x build-test/tests/display_x11_tests ]; then
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Test >/dev/null
    cmake --build build-test --target display_x11_tests
fi

mapfile -t seeds < <(walk_seed_list "${1:-1-50}")
walk_start_xvfb "${QV_WALK_DISPLAY:-160}"
log=$(mktemp)
trap 'kill "$walk_server" 2>/dev/null || true; rm -f "$log"' EXIT

logs=build-test/test-output/question-walk
mkdir -p "$logs"
failed=()
steps=0
for seed in "${seeds[@]}"; do
    status=0
    (cd build-test && QV_WALK_SEEDS="$seed" DISPLAY=":$walk_display" \
        tests/display_x11_tests --gtest_filter='QuestionWalkX11.*') >"$log" 2>&1 || status=$?
    walked=$(sed -n 's/^question walk: [0-9]* seeds, \([0-9]*\) steps$/\1/p' "$log")
    steps=$((steps + ${walked:-0}))
    if [ "$status" -eq 0 ] && [ -n "$walked" ]; then
        echo "seed $seed: passed, $walked steps"
        continue
    fi
    failed+=("$seed")
    cp "$log" "$logs/seed-$seed.log"
    echo "seed $seed: failed"
    sed -n '/Failure/,/^\[/p' "$log"
    # A walk stopped because a step never ended prints the steps it took.
    sed -n '/^question walk stuck/,/^[^ ]/p' "$log"
    grep -E 'runtime error|ERROR: AddressSanitizer' "$log" || true
done
echo "seeds: ${#seeds[@]}, steps: $steps, failures: ${#failed[@]} (${failed[*]:-none})"
[ "${#failed[@]}" -eq 0 ]
