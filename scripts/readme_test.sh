#!/usr/bin/env bash
# The README's command that stops the private database server, taken from the README as
# written and run from a folder laid out like this repository's, against a throw-away
# server made the way run.sh makes var/server/: afterwards no server answers there.
set -uo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"

command=$(awk '/^### Stopping the private database server/ { section = 1; next }
               /^#/ { section = 0 }
               section && /^mariadb-admin .*shutdown/ { print; exit }' "$WATER_ROOT/README.md")
if [ -z "$command" ]; then
    echo "FAIL: the README's \"Stopping the private database server\" gives no command" >&2
    exit 1
fi

scratch=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
folder=$(mktemp -d "$scratch/waterhub-readme-test.XXXXXX")
trap 'server_stop "$folder/var/server" >/dev/null; rm -rf "$folder"' EXIT
server_init "$folder/var/server" no >/dev/null || exit 1
if ! server_running "$folder/var/server"; then
    echo "FAIL: the throw-away server did not start" >&2
    exit 1
fi

(cd "$folder" && eval "$command") || {
    echo "FAIL: \"$command\" failed" >&2
    exit 1
}
if server_running "$folder/var/server"; then
    echo "FAIL: the server still answers after \"$command\"" >&2
    exit 1
fi
echo "ok: $command"
