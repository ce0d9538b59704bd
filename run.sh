#!/usr/bin/env bash
# Installs what is missing, builds, starts the private database server (creating it
# on the first run) and starts waterhub from the program folder build/dist/.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

SERVER_DIR=$WATER_ROOT/var/server

install_packages
build_project

# Creating the server starts it.
if [ -f "$SERVER_DIR/my.cnf" ]; then
    server_start "$SERVER_DIR"
else
    server_init "$SERVER_DIR" yes
fi
say "Preparing the register database zls_ts_0 and the upgrade store varidaz_ar"
server_bootstrap "$SERVER_DIR"

settings=$WATER_DIST/sjsz/dlinfo.dt
if [ ! -s "$settings" ]; then
    say "Writing the server settings $settings"
    server_system_password "$SERVER_DIR" \
        | "$WATER_BUILD/tools/writesettings" "$settings" "127.0.0.1:$(server_port "$SERVER_DIR")" waterhub
fi

for step in "$WATER_ROOT"/scripts/run.d/*.sh; do
    [ -e "$step" ] && source "$step"
done

# Without a display Qt would stop with an English message of its own.
if [ -x "$WATER_DIST/waterhub" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] \
    && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    say "No display: waterhub is a desktop program and needs a graphical session."
    say "The build and the database server ($SERVER_DIR) are ready. Run ./run.sh again"
    say "from a desktop (X11 or Wayland) or over ssh -X."
    exit 1
fi

if [ -x "$WATER_DIST/waterhub" ]; then
    say "Starting waterhub"
    cd "$WATER_DIST"
    exec ./waterhub
else
    say "The main program waterhub is not built yet; the server is running ($SERVER_DIR)."
fi
