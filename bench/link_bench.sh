#!/usr/bin/env bash
# Link benchmark: builds the Release configuration with the benchmarks, starts its own Xvfb
# (without authorisation, so that the slow link of build/bench/x_link_bench can reach it) and
# measures, with the X traffic counted in the program itself:
# - a burst of 1,000 keys (a letter and BackSpace in turn) typed into a notebook of 2,000 rows,
#   beside the peer, a Motif scrolled text holding the same rows: per key the requests that
#   waited for a reply, the writes (flushes), the reads and those that found nothing, the waits,
#   directly and then over a link that holds every byte 20 ms each way (three runs each, side by
#   side); fails above 0.1 reply-waiting requests or 1 write a key, or when the burst over the
#   link takes more than 2 times the peer's median;
# - the open of a one-row notebook, beside a bare Motif main window: exec to the last pixel
#   drawn (medians of 5, limit 2 times), the maps of each window and its moves after the map,
#   the bursts of drawing.
set -euo pipefail
cd "$(dirname "$0")/.."

keys=1000
rows=2000
delay_ms=20
type_runs=3
open_runs=5
reply_limit=0.1
write_limit=1
link_limit=2
open_limit=2

# A notebook of N statements, as startup_time.sh makes them.
notebook() {
    local file=$1 n=$2
    {
        printf '~v356 200\n~w40 40 600 700 0 0 0 0 '
        for i in $(seq "$n"); do
            printf '~A(x+%d=%d*y)~p0\n0 ' "$i" "$i"
        done
        printf '~e\n'
    } >"$file"
}

field() { sed -n "s/\(^\|.* \)$1 \([0-9.]*\).*/\2/p" <<<"$2"; }
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

measure() {
    local bench=build/bench/x_link_bench counter=build/bench/libx_traffic_counter.so
    local big one status=0
    big=$(mktemp --suffix=.pld)
    one=$(mktemp --suffix=.pld)
    notebook "$big" "$rows"
    notebook "$one" 1
    home=$(mktemp -d)
    export HOME=$home

    local ours=() theirs=() line
    for link in 0 "$delay_ms"; do
        ours=()
        theirs=()
        for run in $(seq "$type_runs"); do
            line=$("$bench" type --counter "$counter" --delay "$link" --keys "$keys" \
                build/quorvane -nosplash "$big")
            echo "quorvane, run $run: $line"
            ours+=("$(field burst_ms "$line")")
            if [ "$link" = 0 ]; then
                awk -v r="$(field replies "$line")" -v w="$(field writes "$line")" \
                    -v rl="$reply_limit" -v wl="$write_limit" \
                    'BEGIN { exit (r <= rl && w <= wl) ? 0 : 1 }' || status=1
            fi
            line=$("$bench" type --counter "$counter" --delay "$link" --keys "$keys" \
                build/bench/typing_peer "$rows")
            echo "scrolled text, run $run: $line"
            theirs+=("$(field burst_ms "$line")")
        done
        local o t
        o=$(median "${ours[@]}")
        t=$(median "${theirs[@]}")
        awk -v o="$o" -v t="$t" -v d="$link" -v l="$link_limit" 'BEGIN {
            printf "burst of keys over a link of %d ms each way: quorvane %s ms, scrolled text %s ms, ratio %.2f\n", d, o, t, o / t
            exit (d == 0 || o / t <= l) ? 0 : 1
        }' || status=1
    done

    local bare=() program=()
    for run in $(seq "$open_runs"); do
        line=$("$bench" open --counter "$counter" build/bench/startup_bare_window)
        echo "bare window, run $run: $line"
        bare+=("$(field exec_to_last_drawn_ms "$line")")
        line=$("$bench" open --counter "$counter" build/quorvane -nosplash "$one")
        echo "quorvane one row, run $run: $line"
        program+=("$(field exec_to_last_drawn_ms "$line")")
    done
    local b p
    b=$(median "${bare[@]}")
    p=$(median "${program[@]}")
    awk -v b="$b" -v p="$p" -v l="$open_limit" 'BEGIN {
        printf "exec to the last drawn pixel: bare window %s ms, quorvane %s ms, ratio %.2f (limit %d)\n", b, p, p / b, l
        exit p / b <= l ? 0 : 1
    }' || status=1
    rm -rf "$big" "$one" "$home"
    return "$status"
}

if [ "${1:-}" = "--measure" ]; then
    measure
    exit
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=ON >/dev/null
cmake --build build -j3 --target quorvane startup_bare_window x_link_bench typing_peer \
    x_traffic_counter >/dev/null
# A server of its own on a free display, stopped on the way out.
for n in $(seq 400 499); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
done
Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
done
DISPLAY=":$n" "$0" --measure
