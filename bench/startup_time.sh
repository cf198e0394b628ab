#!/usr/bin/env bash
# Start-up benchmark: builds the Release configuration with the benchmarks, then measures,
# under the pinned Xvfb and in one run, the time from exec to the first mapped window of a
# bare Motif main window with a menu bar and of "quorvane -nosplash", 5 runs each taken in
# turn after one unmeasured run of each (so that neither pays alone for a cold file cache or
# the server's first font loads). Prints both medians and their ratio; fails when the program
# takes more than 3 times the bare window's median. Then opens a notebook of 2,000 rows from
# the command line and measures exec to the window showing its first rows, the program's own
# time from its open call to those rows, and its resident memory then; fails above 200 ms,
# 100 ms or 50 MB. The same again with every fourth row a three-line rich comment (a
# fraction, a root, a 2 x 2 matrix and a script).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
limit=3
drawn_limit_ms=200
open_limit_ms=100
resident_limit_mb=50

# The three-line rich comment as the program saves it.
rich_comment=$(cat <<'COMMENT'
]|Expr|[#b @`b___})9# b"," *^: ;bP8&c0!*First <2^a(#b,K1}} <b R|
  |(#x,K1}_} then the matrix <c!=Q^["" ^a^b^c^d}} and at last the|
  | script $^x^i^2}& b!( b"0 b#8 b$@ b%H b&P WW}]|[
COMMENT
)

# A notebook of 2,000 statements; with "rich", every fourth row is the rich comment.
big_notebook() {
    local file=$1 kind=${2:-plain}
    {
        printf '~v356 200\n~w40 40 600 700 0 0 0 0 '
        for i in $(seq 2000); do
            if [ "$kind" = rich ] && [ $((i % 4)) -eq 0 ]; then
                printf '~Q\n%s~p0\n0 ' "$rich_comment"
            else
                printf '~A(x+%d=%d*y)~p0\n0 ' "$i" "$i"
            fi
        done
        printf '~e\n'
    } >"$file"
}

measure_open() {
    local file kind=${1:-plain}
    file=$(mktemp --suffix=.pld)
    big_notebook "$file" "$kind"
    local times=() memory=() inside=() log
    log=$(mktemp)
    for _ in $(seq "$runs"); do
        read -r t m < <(QV_OPEN_TIMING=1 build/bench/startup_first_map --drawn \
            build/quorvane -nosplash "$file" 2>"$log")
        times+=("$t")
        memory+=("$m")
        inside+=("$(sed -n 's/^open to drawn: \([0-9.]*\) ms$/\1/p' "$log" | head -1)")
    done
    rm -f "$file" "$log"
    median() { printf '%s\n' "$@" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }
    local t m o
    t=$(median "${times[@]}")
    m=$(median "${memory[@]}")
    o=$(median "${inside[@]}")
    local label="2,000 rows"
    [ "$kind" = rich ] && label="2,000 rows, 500 of them rich comments"
    echo "quorvane -nosplash ($label), exec to drawn rows: ${times[*]} ms, median $t ms"
    echo "open call to drawn rows, timed inside the program: ${inside[*]} ms, median $o ms"
    echo "resident memory then: ${memory[*]} MB, median $m MB"
    awk -v t="$t" -v m="$m" -v o="$o" -v tl="$drawn_limit_ms" -v ml="$resident_limit_mb" \
        -v ol="$open_limit_ms" 'BEGIN {
        printf "limits %d ms from exec, %d ms from the open call, %d MB\n", tl, ol, ml
        exit (t <= tl && o != "" && o <= ol && m <= ml) ? 0 : 1
    }'
}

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
    status=0
    measure || status=1
    measure_open || status=1
    measure_open rich || status=1
    exit "$status"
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
