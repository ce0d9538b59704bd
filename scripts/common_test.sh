#!/usr/bin/env bash
# The steps of scripts/common.sh that decide what a user reads when something is
# missing or broken, run against stand-ins for the programs they call (apt-get,
# sudo, the server programs), so that nothing is installed or started.
set -uo pipefail

COMMON=$(cd "$(dirname "$0")" && pwd)/common.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect_in TEXT PATTERN WHAT / expect_not_in TEXT PATTERN WHAT
expect_in() { [[ $1 == *"$2"* ]] || fail "$3: no \"$2\" in: $1"; }
expect_not_in() { [[ $1 != *"$2"* ]] || fail "$3: unexpected \"$2\" in: $1"; }

# stand_in DIR NAME BODY: a program NAME in DIR running the bash BODY, which may log
# its call with `log`.
stand_in() {
    printf '#!/bin/bash\nlog() { echo "%s $*" >>"%s/calls"; }\n%s\n' \
        "$2" "$scratch" "$3" >"$1/$2"
    chmod +x "$1/$2"
}

# --- the server programs ---------------------------------------------------------
# An ordinary user's PATH lacks /usr/sbin, where Debian puts mariadbd.
found=$(PATH=/usr/bin:/bin && source "$COMMON" && command -v mariadbd)
[ "$found" = /usr/sbin/mariadbd ] || fail "mariadbd not found on an ordinary user's PATH: \"$found\""

# --- installing the packages -----------------------------------------------------
# Each case: label, uid, missing packages, sudo (none|yes|refuses), the status
# expected, the calls expected in order (as "program args", joined by "|"), and a
# text the error output must hold.
if [ -d /run/systemd/system ]; then
    stop_calls="systemctl disable --now mariadb.service"
else
    stop_calls="service mariadb stop|update-rc.d mariadb disable"
fi
install="apt-get update -qq|apt-get install -y -qq --no-install-recommends"
sudo_install="sudo ${install//|/|sudo }"
sudo_stop="sudo ${stop_calls//|/|sudo }"
hint="an administrator must install them, as root: apt-get update && apt-get install --no-install-recommends"
cases=(
    "all present|0||none|0||"
    "root, a missing compiler|0|g++|none|0|$install g++|"
    "root, the server package installed now|0|g++ mariadb-server|none|0|$install g++ mariadb-server|$stop_calls|"
    "a user without sudo|1000|g++ mariadb-server|none|1||$hint g++ mariadb-server"
    "a user whom sudo refuses|1000|g++|refuses|1|sudo apt-get update -qq|$hint g++"
    "a user with sudo|1000|mariadb-server|yes|0|$sudo_install mariadb-server|$sudo_stop|"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r label uid missing sudo status _ <<<"$entry"
    rest=${entry#"$label|$uid|$missing|$sudo|$status|"}
    expected_calls=${rest%|*}
    expected_error=${rest##*|}
    bin=$scratch/bin-install
    rm -rf "$bin" "$scratch/calls"
    mkdir -p "$bin"
    : >"$scratch/calls"
    # Only these programs are reachable, so a sudo of the machine is not.
    for tool in dirname grep env cat; do ln -s "$(command -v $tool)" "$bin/$tool"; done
    stand_in "$bin" id "[ \"\$1\" = -u ] && echo $uid"
    stand_in "$bin" dpkg-query "for p in $missing; do [ \"\${!#}\" = \"\$p\" ] && exit 1; done
printf 'install ok installed'"
    for program in apt-get systemctl service update-rc.d; do stand_in "$bin" "$program" 'log "$@"'; done
    case $sudo in
    yes) stand_in "$bin" sudo 'echo -n "sudo " >>'"$scratch"'/calls; "$@"' ;;
    refuses) stand_in "$bin" sudo 'log "$@"; echo "tester is not in the sudoers file." >&2; exit 1' ;;
    esac
    error=$(
        exec 2>&1
        PATH=$bin
        set -euo pipefail
        source "$COMMON"
        install_packages >/dev/null
        # The caller goes on only when everything is in place.
        echo "went on"
    )
    actual_status=$?
    [ "$actual_status" -eq "$status" ] || fail "$label: status $actual_status, expected $status"
    calls=$(paste -sd'|' "$scratch/calls")
    [ "$calls" = "$expected_calls" ] || fail "$label: calls \"$calls\", expected \"$expected_calls\""
    if [ -n "$expected_error" ]; then
        expect_in "$error" "$expected_error" "$label"
        expect_not_in "$error" "went on" "$label"
    fi
done

# --- creating the server ---------------------------------------------------------
# The server program cannot be started, or the data folder cannot be made: the
# plain message and the program's own words, a failed status whatever the calling
# context (set -e does not hold in a function called as a condition), no client
# call after it, and nothing left that a later run would take for a server.
bin=$scratch/bin-server
mkdir -p "$bin"
stand_in "$bin" mariadbd 'echo "mariadbd: cannot lock the data folder" >&2; exit 1'
stand_in "$bin" mariadb-admin 'exit 1'
stand_in "$bin" mariadb 'log "$@"; exit 1'
# Each case: label; whether creating the data folder fails; the call; the message;
# the program's own words.
server_cases=(
    "start fails, called as a condition;0;server_init \"\$dir\" no || exit 1;The database server did not start;mariadbd: cannot lock the data folder"
    "start fails, called at the top;0;server_init \"\$dir\" no;The database server did not start;mariadbd: cannot lock the data folder"
    "creation fails;1;server_init \"\$dir\" no;The database server could not be created;install: no space left"
)
for entry in "${server_cases[@]}"; do
    IFS=';' read -r label install_fails call message own_words <<<"$entry"
    if [ "$install_fails" = 1 ]; then
        stand_in "$bin" mariadb-install-db 'echo "install: no space left"; exit 1'
    else
        stand_in "$bin" mariadb-install-db 'cnf=${1#--defaults-file=}; mkdir -p "${cnf%/*}/data"'
    fi
    dir=$scratch/server
    rm -rf "$dir" "$scratch/calls"
    output=$(
        exec 2>&1
        PATH=$bin:$PATH
        set -euo pipefail
        source "$COMMON"
        eval "$call"
        echo "went on"
    )
    expect_in "$output" "$message" "$label"
    expect_in "$output" "$own_words" "$label"
    expect_not_in "$output" "went on" "$label"
    [ ! -s "$scratch/calls" ] || fail "$label: the client was called: $(cat "$scratch/calls")"
    for made in my.cnf root.cnf data; do
        [ ! -e "$dir/$made" ] || fail "$label: $made was left"
    done
done

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "all cases passed"
