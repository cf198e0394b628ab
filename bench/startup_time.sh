#!/usr/bin/env bash
# Start-up benchmark: builds the Release configuration with the benchmarks, then measures,
# under the pinned Xvfb and in one run, the time from exec to the first mapped window of a
# bare Motif main window with a menu bar and of "quorvane -nosplash", 5 runs each taken in
# turn after one unmeasured run of each (so that neither pays alone for a cold file cache or
# the server's first font loads). Prints both medians and their ratio; fails when the program
# takes more than 3 times the bare window's median.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
limit=3

measure() {
    local bare=() program=()
    build/bench/startup_first_map build/bench/startup_bare_window >/dev/null
    build/bench/startup_first_map build/quorvane -nosplash >/dev/null
    for _ in $(seq "$runs"); do
        bare+=("$(build/bench/startup_first_map build/bench/startup_bare_window)")
        program+=("$(build/bench/startup_first_map build/quorvane -nosplash)")
    done
    median() { printf '%s\n' "$@" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }
    local b p
    b=$(median "${bare[@]}")
    p=$(median "${program[@]}")
    echo "bare Motif main window with a menu bar: ${bare[*]} ms, median $b ms"
    echo "quorvane -nosplash:                     ${program[*]} ms, median $p ms"
    awk -v b="$b" -v p="$p" -v limit="$limit" 'BEGIN {
        ratio = p / b
        printf "ratio %.2f (limit %d)\n", ratio, limit
        exit ratio <= limit ? 0 : 1
    }'
}

# Under the X server: the measuring itself.
if [ "${1:-}" = "--measure" ]; then
    measure
    exit
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=ON >/dev/null
cmake --build build -j3 --target quorvane startup_bare_window startup_first_map >/dev/null
# The timer exits 2 when it cannot reach the display: another server started at the same
# moment can take the display number xvfb-run chose. Then the run is tried again.
for attempt in 1 2 3; do
    status=0
    xvfb-run -a -s "-dpi 96 -screen 0 1280x1024x24" "$0" --measure || status=$?
    [ "$status" -ne 2 ] && exit "$status"
    echo "startup_time: no display on attempt $attempt" >&2
done
exit 2
