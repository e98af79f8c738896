#!/usr/bin/env bash
# Opens the main window's menu with a click on its button and closes it with Escape, as a user does,
# TRIES times, on an X server without a window manager or compositor. After each close the area
# where the menu was must show on the X server's own screen what it showed before the first opening,
# within 5 s; a stale picture of the menu fails.
#   menu-leaves-no-picture.sh PROGRAM SCENARIO TRIES    (on an X server of its own)
# Exit status: 0 when every close left the area as it was, 1 otherwise, 2 when the program's window
# did not show. On a failure the pictures before and after stay in a folder that it names.
set -uo pipefail

program="$1"
scenario="$2"
tries="$3"
folder="$(mktemp -d)"
"$program" --scenario "$scenario" --home "$folder/home" >"$folder/program.log" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null; wait "$app" 2>/dev/null' EXIT

window=""
for _ in $(seq 200); do
    window="$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -n1)"
    [ -n "$window" ] && break
    sleep 0.05
done
[ -n "$window" ] || { echo "the program's window did not show" >&2; cat "$folder/program.log" >&2; exit 2; }

eval "$(xdotool getwindowgeometry --shell "$window")"
# Below the title bar, where the menu opens, wider and taller than the menu.
area="300x250+$X+$((Y + 27))"

shoot() { import -window root -crop "$area" +repage "$1"; }
# Smoothed edges of a partly redrawn area may differ a little from the window's first drawing.
same() { [ "$(compare -fuzz 10% -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }

# Waits up to 5 s until the area shows (with "same") or no longer shows (with "differs") the picture;
# the last look stays in now.png.
waitUntil() {
    local deadline=$((SECONDS + 5))
    while [ "$SECONDS" -le "$deadline" ]; do
        shoot "$folder/now.png"
        if same "$folder/now.png" "$2"; then [ "$1" = same ] && return 0; else [ "$1" = differs ] && return 0; fi
        sleep 0.1
    done
    return 1
}

# What the area shows once the window has settled: two pictures a moment apart agree.
settle() {
    shoot "$folder/before.png"
    for _ in $(seq 20); do
        sleep 0.3
        shoot "$folder/settled.png"
        same "$folder/settled.png" "$folder/before.png" && return 0
        cp "$folder/settled.png" "$folder/before.png"
    done
    echo "the window did not settle" >&2
    return 1
}

# The pointer rests on the menu button, which looks the same under it.
xdotool mousemove "$((X + 20))" "$((Y + 13))"

for try in $(seq "$tries"); do
    settle || exit 1

    # A click soon after a close may come before the menu has noted that it was closed, and is
    # then not taken: the click is repeated until the menu shows.
    for _ in $(seq 5); do
        xdotool click 1
        waitUntil differs "$folder/before.png" && break
    done
    same "$folder/now.png" "$folder/before.png" && { echo "try $try: the menu did not open" >&2; exit 1; }

    # The menu takes a moment to be drawn whole and to take the key.
    sleep 0.2
    xdotool key Escape
    if ! waitUntil same "$folder/before.png"; then
        cp "$folder/now.png" "$folder/after.png"
        echo "try $try: 5 s after Escape the menu's picture is still on the screen (see $folder)" >&2
        trap - EXIT
        kill "$app" 2>/dev/null
        exit 1
    fi
done

rm -rf "$folder"
echo "the area was redrawn after each of $tries closes"
