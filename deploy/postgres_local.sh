#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for tests and local deployments.
#
#   postgres_local.sh start DIR PORT   create the cluster in DIR (once), start it on
#                                      127.0.0.1:PORT (unix socket in DIR), create the
#                                      database "updates", print its URI (which names
#                                      the password file: DIR/passfile)
#   postgres_local.sh stop DIR         stop it fast (open connections are ended)
#   postgres_local.sh pid DIR          print the server's process id (empty if stopped)
#   postgres_local.sh bindir           print where the server programs are (exit status 3
#                                      when they are not installed)
#
# A second "start" on the same DIR starts the kept cluster again (data survives a stop),
# with PORT as given then. Every connection, over loopback or the socket, must give the
# password of the "postgres" role (scram-sha-256): a random one made at the cluster's
# creation and kept in DIR/passfile (0600, libpq's password file format), which the
# printed URI names (?passfile=...). DIR must belong to the caller and be writable by
# nobody else (deploy/state_folder.sh); it is kept 0700. Run as root, the server runs
# as the "postgres" system user (PostgreSQL refuses to run as root): DIR is given to
# that user, and DIR's parents that root owns get search permission (o+x) if they lack it.
set -euo pipefail
source "$(dirname "$0")/state_folder.sh"

usage() {
  echo "usage: $0 start DIR PORT | stop DIR | pid DIR | bindir" >&2
  exit 2
}

# initdb and pg_ctl are not on PATH on Debian: take the directory of PATH's initdb (a
# symbolic link followed), else pg_config's, else the newest /usr/lib/postgresql/*/bin.
find_bindir() {
  local dir
  if command -v initdb >/dev/null 2>&1; then
    dir=$(dirname "$(realpath "$(command -v initdb)")")
    if [ -x "$dir/pg_ctl" ] && [ -x "$dir/psql" ]; then
      echo "$dir"
      return
    fi
  fi
  if command -v pg_config >/dev/null 2>&1; then
    dir=$(pg_config --bindir 2>/dev/null || true)
    if [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ] && [ -x "$dir/psql" ]; then
      echo "$dir"
      return
    fi
  fi
  dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  if [ -n "$dir" ] && [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ] && [ -x "$dir/psql" ]; then
    echo "$dir"
    return
  fi
  echo "postgres_local: PostgreSQL server binaries (initdb, pg_ctl) not found; install the 'postgresql' package" >&2
  exit 3
}

# Runs a command as the user that owns the server: "postgres" when we are root.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# Writes TEXT and a line break to FILE, which only the server's owner may read (made
# so before the text is in it).
private_file() {
  as_owner touch -- "$1"
  as_owner chmod 0600 -- "$1"
  printf '%s\n' "$2" | as_owner tee -- "$1" >/dev/null
}

if [ "${1:-}" = bindir ] && [ $# -eq 1 ]; then
  find_bindir
  exit 0
fi
[ $# -ge 2 ] || usage
command=$1
dir=$(realpath -m -- "$2")
data=$dir/data
passfile=$dir/passfile
# Under root the folder is the server's account's after the first start. Only start
# creates it.
if [ "$command" = start ] || [ -e "$dir" ] || [ -L "$dir" ]; then
  extra_owner=
  if [ "$(id -u)" -eq 0 ]; then extra_owner=postgres; fi
  require_private_folder postgres_local "$dir" "$extra_owner"
fi
# The cluster's own tools below connect with the password too.
export PGPASSFILE=$passfile

# A URI's path or query part with every byte but the unreserved ones and / escaped.
uri_escape() {
  local text=$1 out='' c i
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case $c in
      [A-Za-z0-9/._~-]) out+=$c ;;
      *) out+=$(printf '%%%02X' "'$c") ;;
    esac
  done
  printf '%s' "$out"
}

case "$command" in
  start)
    [ $# -eq 3 ] || usage
    port=$3
    [[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || {
      echo "postgres_local: bad port '$port'" >&2
      exit 2
    }
    bindir=$(find_bindir)
    if [ "$(id -u)" -eq 0 ]; then
      id postgres >/dev/null 2>&1 || {
        echo "postgres_local: running as root needs the 'postgres' system user" >&2
        exit 3
      }
      chown postgres: -- "$dir"
      chmod 0700 -- "$dir"
      # The server must pass through DIR's parents (a mktemp -d is closed to others):
      # give those of ours search permission only, never listing.
      parent=$(dirname -- "$dir")
      while [ "$parent" != / ]; do
        if ! runuser -u postgres -- test -x "$parent" && [ -O "$parent" ]; then
          chmod o+x -- "$parent"
        fi
        parent=$(dirname -- "$parent")
      done
      runuser -u postgres -- test -w "$dir" || {
        echo "postgres_local: user 'postgres' cannot reach $dir (a parent directory is closed to it)" >&2
        exit 3
      }
    fi
    if [ ! -f "$data/PG_VERSION" ]; then
      # The superuser's password: 32 random bytes as hex, given to initdb in a file
      # only the owner reads, then kept in the password file (any host, port and
      # database: the port changes from start to start).
      password=$(od -An -tx1 -N32 /dev/urandom | tr -d ' \n')
      private_file "$dir/initdb.password" "$password"
      as_owner "$bindir/initdb" -D "$data" -U postgres -E UTF8 --locale=C.UTF-8 \
        --auth=scram-sha-256 --pwfile="$dir/initdb.password" --no-instructions >"$dir/initdb.log" 2>&1 || {
        rm -f -- "$dir/initdb.password"
        cat "$dir/initdb.log" >&2
        exit 1
      }
      rm -f -- "$dir/initdb.password"
      private_file "$passfile" "*:*:*:postgres:$password"
      # Loopback and the socket only, and the password on both.
      as_owner tee "$data/pg_hba.conf" >/dev/null <<'EOF'
local all all scram-sha-256
host all all 127.0.0.1/32 scram-sha-256
EOF
      echo "include_if_exists 'local.conf'" | as_owner tee -a "$data/postgresql.conf" >/dev/null
    elif [ ! -f "$passfile" ]; then
      echo "postgres_local: $data has no password file $passfile (a cluster made for password-less" \
        "access by an older version of this script): remove $dir and start again" >&2
      exit 1
    fi
    # Written at each start so that a restart may take another port.
    as_owner tee "$data/local.conf" >/dev/null <<EOF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir'
EOF
    as_owner "$bindir/pg_ctl" -D "$data" -l "$dir/postgres.log" -w -t 60 start >/dev/null || {
      tail -n 20 "$dir/postgres.log" >&2 || true
      exit 1
    }
    # Nothing left running when the database cannot be made.
    trap 'as_owner "$bindir/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true' ERR
    psql=("$bindir/psql" -X -q -h "$dir" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1)
    if [ -z "$(as_owner "${psql[@]}" -tAc "SELECT 1 FROM pg_database WHERE datname = 'updates'")" ]; then
      as_owner "${psql[@]}" -c "CREATE DATABASE updates" >/dev/null
    fi
    trap - ERR
    echo "postgresql://postgres@127.0.0.1:$port/updates?passfile=$(uri_escape "$passfile")"
    ;;
  stop)
    [ $# -eq 2 ] || usage
    bindir=$(find_bindir)
    if [ ! -f "$data/postmaster.pid" ]; then
      echo "postgres_local: not running in $dir" >&2
      exit 0
    fi
    as_owner "$bindir/pg_ctl" -D "$data" -m fast -w -t 60 stop >/dev/null
    ;;
  pid)
    [ $# -eq 2 ] || usage
    if [ -f "$data/postmaster.pid" ]; then head -n 1 "$data/postmaster.pid"; fi
    ;;
  *) usage ;;
esac
