#!/usr/bin/env bash
# Installs what is missing, builds the program, gives the logged-in user access to the units
# (the udev rule the build makes), and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh build

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
rule=build/70-zelk-corvane.rules
installed=/etc/udev/rules.d/70-zelk-corvane.rules
if [ -d /etc/udev/rules.d ] && ! cmp -s "$rule" "$installed"; then
    $sudo install -m 644 "$rule" "$installed"
    if command -v udevadm > /dev/null; then
        $sudo udevadm control --reload || true
        $sudo udevadm trigger --subsystem-match=hidraw || true
    fi
fi

# The build writes down where the program is, whatever its build type.
exec "$(cat build/program-path)" "$@"
