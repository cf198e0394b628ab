#!/usr/bin/env bash
# Plug-in drawing benchmark: builds the Release configuration with the benchmarks, then
# measures under the pinned Xvfb, in one run, the time from the host's 'n' message to the
# embedded demo notebook drawn in the host's window (bench/plugin_first_draw), and as the
# anchor the same notebook opened from the command line, timed inside the program from its
# open call to the drawn rows (the start-up benchmark's measure). 5 runs each, taken in turn
# after one unmeasured run of each. Prints both medians and their ratio; fails when the
# plug-in median is above 100 ms.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
limit_ms=100
demo=tests/fixtures/notebooks/demo.pld

median() { printf '%s\n' "$@" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }

opened() {
    local log
    log=$(mktemp)
    QV_OPEN_TIMING=1 build/bench/startup_first_map --drawn build/quorvane -nosplash "$demo" \
        >/dev/null 2>"$log"
    sed -n 's/^open to drawn: \([0-9.]*\) ms$/\1/p' "$log" | head -1
    rm -f "$log"
}

measure() {
    local embedded=() anchor=() e a
    build/bench/plugin_first_draw build/quorvane "$demo" >/dev/null || true
    opened >/dev/null || true
    for _ in $(seq "$runs"); do
        embedded+=("$(build/bench/plugin_first_draw build/quorvane "$demo")")
        anchor+=("$(opened)")
    done
    e=$(median "${embedded[@]}")
    a=$(median "${anchor[@]}")
    echo "plug-in, 'n' message to the embedded demo.pld drawn: ${embedded[*]} ms, median $e ms"
    echo "command line, open call to demo.pld drawn:          ${anchor[*]} ms, median $a ms"
    awk -v e="$e" -v a="$a" -v limit="$limit_ms" 'BEGIN {
        printf "ratio %.2f; plug-in median %s ms (limit %d ms)\n", (a > 0 ? e / a : 0), e, limit
        exit (e != "" && e <= limit) ? 0 : 1
    }'
}

if [ "${1:-}" = "--measure" ]; then
    measure
    exit $?
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=ON >/dev/null
cmake --build build -j3 --target quorvane startup_first_map plugin_first_draw >/dev/null
# The timers exit 2 when they cannot reach the display: another server started at the same
# moment can take the display number xvfb-run chose. Then the run is tried again.
for attempt in 1 2 3; do
    status=0
    xvfb-run -a -s "-dpi 96 -screen 0 1280x1024x24" "$0" --measure || status=$?
    [ "$status" -ne 2 ] && exit "$status"
    echo "plugin_draw: no display on attempt $attempt" >&2
done
exit 2
