# Shared by the seeded walks' scripts (sourced, not run): the seeds a list names, and a virtual
# X server of the script's own.

# Prints each seed of a list such as "1-50" or "3,11,20-25", one a line.
walk_seed_list() {
    local range ranges s
    IFS=',' read -ra ranges <<<"$1"
    for range in "${ranges[@]}"; do
        if [[ "$range" == *-* ]]; then
            for ((s = ${range%-*}; s <= ${range#*-}; s++)); do echo "$s"; done
        else
            echo "$range"
        fi
    done
}

# Starts Xvfb on the first free display number from $1 and waits until it serves. Sets
# walk_display (the number) and walk_server (its process, which the caller ends).
walk_start_xvfb() {
    walk_display="$1"
    while [ -e "/tmp/.X$walk_display-lock" ] || [ -e "/tmp/.X11-unix/X$walk_display" ]; do
        walk_display=$((walk_display + 1))
    done
    Xvfb ":$walk_display" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
    walk_server=$!
    local try
    for ((try = 0; try < 100; try++)); do
        [ "$(tr -d ' ' 2>/dev/null <"/tmp/.X$walk_display-lock")" = "$walk_server" ] && break
        sleep 0.1
    done
}
