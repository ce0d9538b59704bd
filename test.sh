#!/usr/bin/env bash
# Installs what is missing, builds, starts a throw-away database server on a free
# port and runs every test through ctest; the server is stopped whatever the result.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

install_packages
build_project

# A throw-away server lives in memory where it can: every test makes whole
# account sets, and table files on disk would make that several times slower.
scratch=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
SERVER_DIR=$(mktemp -d "$scratch/waterhub-test-server.XXXXXX")
cleanup() {
    server_stop "$SERVER_DIR"
    rm -rf "$SERVER_DIR"
}
trap cleanup EXIT

server_init "$SERVER_DIR" no
server_bootstrap "$SERVER_DIR"

export WATER_TEST_HOST="127.0.0.1:$(server_port "$SERVER_DIR")"
export WATER_TEST_USER=waterhub
WATER_TEST_PASSWORD=$(server_system_password "$SERVER_DIR")
export WATER_TEST_PASSWORD
export QT_QPA_PLATFORM=offscreen

say "Running the tests"
cd "$WATER_BUILD"
ctest --output-on-failure -j"${WATER_JOBS:-$(nproc)}" "$@"
