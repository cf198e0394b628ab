#!/usr/bin/env bash
# Launches the program again and again under load and keeps what each launch printed, to
# catch a launch that ends before its first window shows. Not part of CI.
#
#   bench/launch_loop.sh [LAUNCHES] [BURNERS] [PROGRAM] [OPTIONS]
#
# LAUNCHES (40) launches of "PROGRAM OPTIONS notebook.pld" (build-test/quorvane: the
# sanitizers say where a crash happened; OPTIONS "-nosplash", "" shows the splash) on the display in $DISPLAY, or on an Xvfb of its own
# when none is set, while BURNERS (4) processes keep processors busy. Each launch waits up to
# 60 s for its notebook's window, then asks the program to end with SIGTERM. A launch that
# ends before its window shows, or whose window never shows, keeps its standard output and
# error in the folder printed at the end. Prints one line per launch (how long the window took,
# or how the program ended), then the counts; fails when any launch vanished or hung.
set -euo pipefail
cd "$(dirname "$0")/.."

launches="${1:-40}"
burners="${2:-4}"
program="${3:-build-test/quorvane}"
options="${4--nosplash}"
wait_s=60

work=$(mktemp -d /tmp/qv-launch-loop-XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 99); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
            pids+=($!)
            export DISPLAY=":$n"
            break
        fi
    done
    sleep 1
fi

for _ in $(seq 1 "$burners"); do
    (while :; do :; done) &
    pids+=($!)
done

printf '~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n' >"$work/loop.pld"
export HOME="$work"
export ASAN_OPTIONS=detect_leaks=0

shown=0
vanished=0
hung=0
for i in $(seq 1 "$launches"); do
    out="$work/launch-$i.out"
    err="$work/launch-$i.err"
    start=$(date +%s%N)
    # shellcheck disable=SC2086 # the options are words
    "$program" $options "$work/loop.pld" >"$out" 2>"$err" &
    pid=$!
    window=""
    while [ -z "$window" ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            break
        fi
        window=$(xdotool search --onlyvisible --pid "$pid" --name '^loop.pld$' 2>/dev/null |
            head -n 1 || true)
        if [ -z "$window" ]; then
            if [ $(( ($(date +%s%N) - start) / 1000000000 )) -ge "$wait_s" ]; then
                break
            fi
            sleep 0.05
        fi
    done
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    if [ -n "$window" ]; then
        shown=$((shown + 1))
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "launch $i: window after $ms ms"
        rm -f "$out" "$err"
    elif kill -0 "$pid" 2>/dev/null; then
        hung=$((hung + 1))
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "launch $i: no window within ${wait_s} s; output kept in $out, $err"
    else
        status=0
        wait "$pid" || status=$?
        vanished=$((vanished + 1))
        echo "launch $i: ended with status $status after $ms ms before its window showed;" \
            "output kept in $out, $err"
        sed 's/^/    /' "$err" | head -n 40
    fi
done

echo "launches: $launches, windows shown: $shown, vanished: $vanished, no window: $hung" \
    "(under $burners busy processes; kept output in $work)"
[ "$vanished" -eq 0 ] && [ "$hung" -eq 0 ]
