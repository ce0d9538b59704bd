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

# The settings name the server's port. When the port was taken and the server moved to
# another one, settings this script wrote (and nobody changed since) follow it; settings
# saved in the login's dialog are left as they are.
settings=$WATER_DIST/sjsz/dlinfo.dt
written=$SERVER_DIR/settings-written # "<port> <sha256 of the file>" as last written here
port=$(server_port "$SERVER_DIR")
settings_sum() { sha256sum "$settings" | cut -d' ' -f1; }
write_settings=no
if [ ! -s "$settings" ]; then
    say "Writing the server settings $settings"
    write_settings=yes
elif [ -f "$written" ]; then
    read -r written_port written_sum <"$written" || true
    if [ "${written_port:-}" != "$port" ] && [ "${written_sum:-}" = "$(settings_sum)" ]; then
        say "The database server moved to port $port: updating the server settings $settings"
        write_settings=yes
    fi
fi
if [ "$write_settings" = yes ]; then
    server_system_password "$SERVER_DIR" \
        | "$WATER_BUILD/tools/writesettings" "$settings" "127.0.0.1:$port" waterhub
    printf '%s %s\n' "$port" "$(settings_sum)" >"$written"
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
