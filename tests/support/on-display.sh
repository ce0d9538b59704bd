#!/usr/bin/env bash
# Runs a test program on a private virtual display under a real window manager
# (Xvfb and openbox), where stacking and placement work as on an operator's desktop
# and unlike Qt's offscreen platform. Both are stopped whatever the result.
set -euo pipefail

scratch=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# The server picks a free display number and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" \
    >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.05
done
if [ ! -s "$scratch/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
fi
export DISPLAY=:$(head -n 1 "$scratch/display")

# openbox runs its startup command once it manages the screen.
openbox --sm-disable --startup "touch $scratch/wm-ready" >"$scratch/wm.log" 2>&1 &
wm_pid=$!
for _ in $(seq 1 100); do
    [ -e "$scratch/wm-ready" ] && break
    sleep 0.05
done
if [ ! -e "$scratch/wm-ready" ]; then
    echo "openbox did not start:" >&2
    cat "$scratch/wm.log" >&2
    exit 1
fi

export QT_QPA_PLATFORM=xcb
"$@"
