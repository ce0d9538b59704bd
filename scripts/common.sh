# Shared steps of run.sh and test.sh: Debian packages, the build, and a private
# MariaDB server living in a folder of its own. Sourced, not run.

WATER_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Debian keeps the server programs (mariadbd) in /usr/sbin, which is not on an
# ordinary user's PATH.
case ":$PATH:" in
*:/usr/sbin:*) ;;
*) PATH=$PATH:/usr/sbin ;;
esac
WATER_BUILD=${WATER_BUILD:-$WATER_ROOT/build}
WATER_DIST=$WATER_BUILD/dist
WATER_PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev libmariadb-dev mariadb-server \
mariadb-client libsodium-dev libcups2-dev zlib1g-dev libgtest-dev fonts-wqy-microhei \
qt6-translations-l10n poppler-utils xvfb openbox"

say() { printf '==> %s\n' "$*"; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The one line that tells an administrator what to install when the scripts cannot.
packages_hint() {
    echo "Missing Debian packages; an administrator must install them, as root:" \
        "apt-get update && apt-get install --no-install-recommends $*" >&2
}

install_packages() {
    local missing=()
    for package in $WATER_PACKAGES; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        say "Debian packages: all present"
        return
    fi
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
        packages_hint "${missing[@]}"
        return 1
    fi
    say "Installing Debian packages: ${missing[*]}"
    if ! as_root apt-get update -qq \
        || ! as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
            --no-install-recommends "${missing[@]}"; then
        [ "$(id -u)" -eq 0 ] || packages_hint "${missing[@]}"
        return 1
    fi
    case " ${missing[*]} " in
    *" mariadb-server "*) stop_distribution_server ;;
    esac
}

# Debian starts its own server service when it installs mariadb-server. The scripts
# run a private server instead, so the service they installed themselves is stopped
# and kept from starting at boot; one that an administrator installed is left alone.
stop_distribution_server() {
    say "Stopping Debian's own MariaDB service, installed just now, and keeping it from starting at boot"
    if [ -d /run/systemd/system ]; then
        as_root systemctl disable --now mariadb.service >/dev/null 2>&1
    else
        as_root service mariadb stop >/dev/null 2>&1 \
            && as_root update-rc.d mariadb disable >/dev/null 2>&1
    fi || say "Debian's MariaDB service could not be stopped; it does not disturb the private server"
}

build_project() {
    # WATER_TARGETS (optional) builds only the named targets.
    local targets=()
    [ -n "${WATER_TARGETS:-}" ] && targets=(--target $WATER_TARGETS)
    say "Building into $WATER_BUILD"
    if [ ! -f "$WATER_BUILD/build.ninja" ]; then
        cmake -S "$WATER_ROOT" -B "$WATER_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$WATER_BUILD" "${targets[@]}" -- -j"${WATER_JOBS:-$(nproc)}"
}

# --- private server --------------------------------------------------------------
# server_* functions take the server folder as $1. The folder holds my.cnf, data/,
# the socket, the error log and root.cnf (the generated root password, owner-only).

server_client() {
    local dir=$1; shift
    mariadb --defaults-file="$dir/root.cnf" --default-character-set=utf8mb4 "$@"
}

server_running() {
    local dir=$1
    [ -S "$dir/mariadb.sock" ] && mariadb-admin --defaults-file="$dir/root.cnf" ping >/dev/null 2>&1
}

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

server_write_cnf() {
    local dir=$1 port=$2 durable=$3
    local flush=1 pool=256
    [ "$durable" = yes ] || flush=2
    # The server of run.sh holds a city's books (half a million accounts, millions of
    # bills): a quarter of the memory for its pages, within 256 MB and 4 GB. The
    # throw-away servers of the tests keep 256 MB, several of them run at once.
    if [ "$durable" = yes ]; then
        pool=$(awk '/^MemTotal:/ { mb = int($2 / 4096); print (mb < 256 ? 256 : (mb > 4096 ? 4096 : mb)) }' /proc/meminfo)
    fi
    mkdir -p "$dir/tmp"
    cat >"$dir/my.cnf" <<CNF
[mariadbd]
user=$(id -un)
datadir=$dir/data
socket=$dir/mariadb.sock
pid-file=$dir/mariadb.pid
log-error=$dir/mariadb.err
port=$port
bind-address=127.0.0.1
skip-name-resolve
skip-log-bin
lower_case_table_names=1
character-set-server=gbk
collation-server=gbk_chinese_ci
innodb_buffer_pool_size=${pool}M
# Its work files stay in its own folder, out of reach of whatever cleans /tmp.
tmpdir=$dir/tmp
innodb_flush_log_at_trx_commit=$flush
max_connections=300
# Program files travel through the upgrade store as hex literals.
max_allowed_packet=256M
CNF
}

server_port() {
    sed -n 's/^port=//p' "$1/my.cnf"
}

# server_init DIR DURABLE(yes|no): a new data folder with a generated root password.
# A server whose creation fails is taken down again and its data removed (the logs
# stay), so that it is never taken for a ready one and the next try starts afresh.
server_init() {
    local dir=$1 durable=$2
    mkdir -p "$dir"
    chmod 700 "$dir"
    local port
    for _ in $(seq 1 20); do
        port=$((20000 + RANDOM % 20000))
        port_in_use "$port" || break
    done
    server_write_cnf "$dir" "$port" "$durable"
    say "Creating the database server in $dir (port $port)"
    if ! server_create "$dir"; then
        server_stop "$dir"
        rm -rf "$dir/data" "$dir/my.cnf" "$dir/root.cnf"
        return 1
    fi
}

# Every step is checked by hand: set -e does not hold in a function that is called
# as a condition (server_init || …), and it would carry on into client errors.
server_create() {
    local dir=$1
    if ! mariadb-install-db --defaults-file="$dir/my.cnf" --auth-root-authentication-method=normal \
        --skip-test-db >"$dir/install.log" 2>&1; then
        echo "The database server could not be created; its log: $dir/install.log" >&2
        tail -n 20 "$dir/install.log" >&2
        return 1
    fi
    : >"$dir/root.cnf" && chmod 600 "$dir/root.cnf" \
        && printf '[client]\nsocket=%s\nuser=root\n' "$dir/mariadb.sock" >"$dir/root.cnf" \
        || return 1
    server_start "$dir" || return 1
    local root_password
    root_password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
    # Sent on standard input and kept in the owner-only root.cnf: never on a command
    # line, where any user of the machine could read it from the process list.
    printf "ALTER USER root@localhost IDENTIFIED BY '%s';\n" "$root_password" \
        | server_client "$dir" || return 1
    printf 'password=%s\n' "$root_password" >>"$dir/root.cnf" || return 1
    unset root_password
    # Only root on the socket and the system's own login may reach this server.
    server_client "$dir" -N -e "SELECT CONCAT('DROP USER \`', User, '\`@\`', Host, '\`;')
        FROM mysql.user WHERE NOT (User='root' AND Host='localhost')
        AND User NOT IN ('mariadb.sys', 'mysql', 'PUBLIC')" | server_client "$dir"
}

server_start() {
    local dir=$1
    if server_running "$dir"; then
        say "Database server already running ($dir)"
        return 0
    fi
    local attempt pid log_size
    for attempt in 1 2 3 4 5; do
        say "Starting the database server (port $(server_port "$dir"))"
        log_size=$(stat -c %s "$dir/mariadb.err" 2>/dev/null || echo 0)
        # Its own output (a program that cannot be run, an option it refuses) is kept
        # beside its log.
        mariadbd --defaults-file="$dir/my.cnf" >"$dir/mariadbd.out" 2>&1 &
        pid=$!
        # A server recovering a large buffer pool may take a while; one that has
        # stopped is not waited for.
        for _ in $(seq 1 600); do
            if mariadb-admin --defaults-file="$dir/root.cnf" ping >/dev/null 2>&1 \
                || mariadb-admin --socket="$dir/mariadb.sock" -uroot ping >/dev/null 2>&1; then
                return 0
            fi
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            break
        fi
        # Another program took the port in the meantime: move to a free one.
        if tail -c +$((log_size + 1)) "$dir/mariadb.err" 2>/dev/null \
            | grep -q "Address already in use"; then
            local port=$((20000 + RANDOM % 20000))
            sed -i "s/^port=.*/port=$port/" "$dir/my.cnf"
            continue
        fi
        break
    done
    echo "The database server did not start; its log: $dir/mariadb.err" >&2
    [ -f "$dir/mariadb.err" ] && tail -n 20 "$dir/mariadb.err" >&2
    [ -s "$dir/mariadbd.out" ] && tail -n 20 "$dir/mariadbd.out" >&2
    return 1
}

server_stop() {
    local dir=$1
    if server_running "$dir"; then
        say "Stopping the database server ($dir)"
        mariadb-admin --defaults-file="$dir/root.cnf" shutdown >/dev/null 2>&1 || true
    fi
}

# server_bootstrap DIR: the system's own login, the register database and the
# upgrade store, each only when missing. The login's password is kept in
# DIR/system-login (owner-only) and printed on stdout as host, user, password lines.
server_bootstrap() {
    local dir=$1
    local login_file=$dir/system-login
    if [ ! -f "$login_file" ]; then
        local password
        password=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
        (umask 077; printf '%s\n' "$password" >"$login_file")
    fi
    local password
    password=$(cat "$login_file")
    server_client "$dir" <<SQL
CREATE USER IF NOT EXISTS 'waterhub'@'localhost' IDENTIFIED BY '$password';
CREATE USER IF NOT EXISTS 'waterhub'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON \`zls\\_%\`.* TO 'waterhub'@'localhost', 'waterhub'@'127.0.0.1';
GRANT ALL PRIVILEGES ON \`varidaz\\_ar\`.* TO 'waterhub'@'localhost', 'waterhub'@'127.0.0.1';
SQL
    server_client "$dir" <"$WATER_ROOT/scripts/bootstrap.sql"
}

server_system_password() {
    cat "$1/system-login"
}
