#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb on a free display), so that the pointer it moves and
# the keyboard focus it takes touch only its own windows, while other tests run beside it on other
# displays.
# The exit status is the command's.
set -uo pipefail

folder="$(mktemp -d)"
server=""
command=""
# The server and the command go with the script, also when it is stopped (a time limit, Ctrl+C).
trap '[ -n "$command" ] && kill "$command" 2>/dev/null; [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$folder"' EXIT
trap 'exit 143' TERM INT HUP

# Xvfb picks a free display itself and writes its number to the file once it takes connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" >/dev/null 2>&1 &
server=$!

for _ in $(seq 100); do
    [ -s "$folder/display" ] && break
    kill -0 "$server" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 125; }
    sleep 0.05
done

[ -s "$folder/display" ] || { echo "Xvfb gave no display" >&2; kill "$server"; exit 125; }

# In the background, so that a signal to the script is acted on at once.
DISPLAY=":$(head -n1 "$folder/display")" "$@" &
command=$!
wait "$command"
status=$?
command=""
kill "$server"
wait "$server" 2>/dev/null
server=""
exit "$status"
