#!/usr/bin/env bash
# Start-up benchmark: builds the Release configuration with the benchmarks, then measures,
# under the pinned Xvfb and in one run, the time from exec to the first mapped window of a
# bare Motif main window with a menu bar and of "quorvane -nosplash" opening a one-row
# notebook, 5 runs each taken in turn after one unmeasured run of each (so that neither pays
# alone for a cold file cache or the server's first font loads). Prints both medians and their
# ratio; fails when the program takes more than 3 times the bare window's median. Then opens
# notebooks of 2,000 and 20,000 rows from the command line and measures exec to the window
# showing its first rows, the program's own time from its open call to those rows, and its
# resident memory then; fails above 200 ms, 80 ms or 20 MB for 2,000 rows, or when the open
# call of 20,000 rows takes more than 7 times that of 2,000 (growth linear in the rows above
# the fixed cost of a window gives about 6). The 2,000-row notebook with every fourth row a
# three-line rich comment (a fraction, a root, a 2 x 2 matrix and a script) is held to the
# same limits. The 2,000-row notebook with 20 graphs of y = x^2 (one every 100 rows, the first
# on the first screen) must show its rows, the graphs as placeholders, within 100 ms of the
# open call; the graphs follow from the idle queue, one at a time, each after the rows. Last,
# the window of 2,000 rows is left alone: once settled it may take at most 10 ms of processor
# time in 10 s (the caret's blinks), median of 3 runs.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
limit=3
drawn_limit_ms=200
open_limit_ms=80
resident_limit_mb=20
graphs_open_limit_ms=100
large_limit_ratio=7
idle_runs=3
idle_limit_ms=10

# The three-line rich comment as the program saves it.
rich_comment=$(cat <<'COMMENT'
]|Expr|[#b @`b___})9# b"," *^: ;bP8&c0!*First <2^a(#b,K1}} <b R|
  |(#x,K1}_} then the matrix <c!=Q^["" ^a^b^c^d}} and at last the|
  | script $^x^i^2}& b!( b"0 b#8 b$@ b%H b&P WW}]|[
COMMENT
)

# A graph row of y = x^2 over -3...3 as the program saves it, declarations and all.
graph_row=$(cat <<'GRAPH'
~G1 1 160 352
0 1 5 4 10
(-3...3):(0...9):(t=0...~
 1):(1/4):(4)~L1 0 ? (x,x^2):(x=-3...3)~p0
0 ~gc-1 3 ? 0 -32768 -32768 -32768
32767 -32768 -32768 -32768
65535 -32768 -32768 -32768
~X1 8405120 (x,0):(x=-3...3):(x)~p0
0 ~gc-1 3 ? 0 -32768 -32768 -32768
32767 -32768 -32768 -32768
65535 -32768 -32768 -32768
~X1 8405120 (0,y):(y=0...9):(y)~p0
0 ~gc-1 3 ? 0 -32768 -32768 -32768
32767 -32768 -32768 -32768
65535 -32768 -32768 -32768
~V?v0 (x)~p0
0 ~V?v0 (y)~p0
0 ~t~p1
0
GRAPH
)

# A notebook of N statements; with "rich", every fourth row is the rich comment; with
# "graphs", every hundredth row, the first one included, is the graph.
big_notebook() {
    local file=$1 rows=$2 kind=${3:-plain}
    {
        printf '~v356 200\n~w40 40 600 700 0 0 0 0 '
        for i in $(seq "$rows"); do
            if [ "$kind" = rich ] && [ $((i % 4)) -eq 0 ]; then
                printf '~Q\n%s~p0\n0 ' "$rich_comment"
            elif [ "$kind" = graphs ] && [ $((i % 100)) -eq 1 ]; then
                printf '%s\n0 ' "$graph_row"
            else
                printf '~A(x+%d=%d*y)~p0\n0 ' "$i" "$i"
            fi
        done
        printf '~e\n'
    } >"$file"
}

# Opens a notebook of $1 rows; prints the medians and leaves the open call's median in
# open_median.
measure_open() {
    local rows=$1 kind=${2:-plain} file t m
    file=$(mktemp --suffix=.pld)
    big_notebook "$file" "$rows" "$kind"
    local times=() memory=() inside=() log
    log=$(mktemp)
    graphs_in_order=1
    first_graphs=()
    for _ in $(seq "$runs"); do
        read -r t m < <(QV_OPEN_TIMING=1 build/bench/startup_first_map --drawn \
            build/quorvane -nosplash "$file" 2>"$log")
        times+=("$t")
        memory+=("$m")
        inside+=("$(sed -n 's/^open to drawn: \([0-9.]*\) ms$/\1/p' "$log" | head -1)")
        first_graphs+=("$(sed -n 's/^graph drawn: \([0-9.]*\) ms$/\1/p' "$log" | head -1)")
        # Every graph comes after the rows, each later than the one before.
        awk '/^open to drawn:/ { last = $4; seen = 1 }
             /^graph drawn:/ { if (!seen || $3 <= last) bad = 1; last = $3 }
             END { exit bad ? 1 : 0 }' "$log" || graphs_in_order=0
    done
    rm -f "$file" "$log"
    median() { printf '%s\n' "$@" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }
    t=$(median "${times[@]}")
    m=$(median "${memory[@]}")
    open_median=$(median "${inside[@]}")
    local label="$rows rows"
    [ "$kind" = rich ] && label="$rows rows, a fourth of them rich comments"
    [ "$kind" = graphs ] && label="$rows rows, 20 of them graphs"
    echo "quorvane -nosplash ($label), exec to drawn rows: ${times[*]} ms, median $t ms"
    echo "open call to drawn rows, timed inside the program: ${inside[*]} ms, median $open_median ms"
    echo "resident memory then: ${memory[*]} MB, median $m MB"
    drawn_median=$t
    memory_median=$m
    first_graph_median=$(median "${first_graphs[@]}")
}

# The notebook with 20 graphs: its rows and placeholders within the limit of the open call,
# and the first graph drawn after them, in every run.
measure_graphs() {
    measure_open 2000 graphs
    echo "first graph drawn from the idle queue: median $first_graph_median ms after the open call"
    awk -v o="$open_median" -v g="$first_graph_median" -v ol="$graphs_open_limit_ms" \
        -v ordered="$graphs_in_order" 'BEGIN {
        printf "2,000 rows with 20 graphs: open call to rows and placeholders drawn %s ms (limit %d), first graph %s ms, graphs after the rows in every run: %s\n", o, ol, g, ordered ? "yes" : "no"
        exit (o != "" && o <= ol && g != "" && g > o && ordered) ? 0 : 1
    }'
}

measure_opens() {
    local status=0
    measure_open 2000
    local small=$open_median drawn=$drawn_median memory=$memory_median
    measure_open 20000
    local large=$open_median
    awk -v t="$drawn" -v m="$memory" -v o="$small" -v big="$large" -v tl="$drawn_limit_ms" \
        -v ml="$resident_limit_mb" -v ol="$open_limit_ms" -v rl="$large_limit_ratio" 'BEGIN {
        printf "2,000 rows: exec to drawn %s ms (limit %d), open call to drawn %s ms (limit %d), %s MB (limit %d)\n", t, tl, o, ol, m, ml
        ratio = (o != "" && o > 0) ? big / o : 0
        printf "20,000 rows: open call to drawn %s ms, %.2f times the 2,000-row figure %s ms (limit %d)\n", big, ratio, o, rl
        exit (t <= tl && o != "" && o <= ol && m <= ml && big != "" && ratio <= rl) ? 0 : 1
    }' || status=1
    measure_open 2000 rich
    awk -v t="$drawn_median" -v m="$memory_median" -v o="$open_median" -v tl="$drawn_limit_ms" \
        -v ml="$resident_limit_mb" -v ol="$open_limit_ms" 'BEGIN {
        printf "2,000 rows with rich comments: exec to drawn %s ms (limit %d), open call to drawn %s ms (limit %d), %s MB (limit %d)\n", t, tl, o, ol, m, ml
        exit (t <= tl && o != "" && o <= ol && m <= ml) ? 0 : 1
    }' || status=1
    return "$status"
}

# The processor time of an idle window of 2,000 rows over 10 s, after 2 s to settle.
measure_idle() {
    local file cpu=() t m c
    file=$(mktemp --suffix=.pld)
    big_notebook "$file" 2000
    for _ in $(seq "$idle_runs"); do
        read -r t m c < <(build/bench/startup_first_map --drawn --idle \
            build/quorvane -nosplash "$file" 2>/dev/null)
        cpu+=("$c")
    done
    rm -f "$file"
    c=$(printf '%s\n' "${cpu[@]}" | sort -n | sed -n "$(( (idle_runs + 1) / 2 ))p")
    awk -v c="$c" -v all="${cpu[*]}" -v l="$idle_limit_ms" 'BEGIN {
        printf "idle window of 2,000 rows: processor time in 10 s %s ms, median %s ms (limit %d)\n", all, c, l
        exit (c != "" && c >= 0 && c <= l) ? 0 : 1
    }'
}

measure() {
    local bare=() program=() one
    one=$(mktemp --suffix=.pld)
    big_notebook "$one" 1
    build/bench/startup_first_map build/bench/startup_bare_window >/dev/null
    build/bench/startup_first_map build/quorvane -nosplash "$one" >/dev/null
    for _ in $(seq "$runs"); do
        bare+=("$(build/bench/startup_first_map build/bench/startup_bare_window)")
        program+=("$(build/bench/startup_first_map build/quorvane -nosplash "$one")")
    done
    rm -f "$one"
    median() { printf '%s\n' "$@" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }
    local b p
    b=$(median "${bare[@]}")
    p=$(median "${program[@]}")
    echo "bare Motif main window with a menu bar: ${bare[*]} ms, median $b ms"
    echo "quorvane -nosplash (one row):           ${program[*]} ms, median $p ms"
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
    measure_opens || status=1
    measure_graphs || status=1
    measure_idle || status=1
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
