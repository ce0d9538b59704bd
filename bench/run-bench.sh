#!/usr/bin/env bash
# Builds and runs the benchmarks against a private server with the durable
# settings of run.sh, on a free loopback port; the server is removed afterwards.
# Arguments name the benchmarks to run (default: all), e.g. run-bench.sh readplan_bench
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

install_packages
BENCHES="${*:-runners_bench readplan_bench billsettle_bench countercash_bench volentry_bench intake_bench queries_bench grid_bench cycle_bench}"
WATER_TARGETS="$BENCHES" build_project

SERVER_DIR=$(mktemp -d /tmp/waterhub-bench-server.XXXXXX)
trap 'server_stop "$SERVER_DIR"; rm -rf "$SERVER_DIR"' EXIT
server_init "$SERVER_DIR" "${WATER_BENCH_DURABLE:-yes}"
server_bootstrap "$SERVER_DIR"

export WATER_TEST_HOST="127.0.0.1:$(server_port "$SERVER_DIR")"
export WATER_TEST_USER=waterhub
WATER_TEST_PASSWORD=$(server_system_password "$SERVER_DIR")
export WATER_TEST_PASSWORD
# Benchmarks that open a module load it from the built program folder.
export WATER_DIST_DIR="$WATER_BUILD/dist"
for bench in $BENCHES; do
    say "Running $bench"
    "$WATER_BUILD/bench/$bench"
done
