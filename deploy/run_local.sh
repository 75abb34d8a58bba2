#!/usr/bin/env bash
# The reference deployment on this machine, on loopback ports: PostgreSQL, N
# update-server nodes that share it, and HAProxy in front of them (deploy/README.md).
# Every process it starts is recorded in DIR (PID, port, log); `stop` ends exactly those.
#
#   deploy/run_local.sh start  [--nodes N] [--dir DIR] [--build BUILD] [--key PRIVATE.pem]
#                              [--strong-key STRONG-PRIVATE.pem] [--catalogue FILE] [--public-url URL]
#                              [--store postgresql|sqlite]
#                              [--operators "ADDRESS ..."] [--check-rate N]
#                              [--statistics-rate N] [--statistics-burst N]
#   deploy/run_local.sh status [--dir DIR]        what runs, and /health of each part
#   deploy/run_local.sh stop   [--dir DIR]
#   deploy/run_local.sh start-node K [--dir DIR]  node K again, on its port (after a stop or a kill)
#
# Defaults: 2 nodes, DIR build/deploy, BUILD build/native, the development keys (RSA
# and strong) in server/dev-keys, scripts/demo/catalogue.json. Every node signs with
# both keys. --store sqlite gives each node SQLite
# files of its own instead of the shared PostgreSQL (no shared catalogue or statistics:
# for comparison only). `start` prints the balancer's URL and the nodes' ports; they
# are also in DIR/balancer.port and DIR/node-K.port.
#
# Per-client limits (deploy/README.md): the balancer answers /metrics and /health only
# to --operators (addresses or networks; default "127.0.0.1 ::1", others get 403) and
# takes at most --check-rate checks a minute from one client address (default 600,
# 429 beyond); each node keeps at most --statistics-burst records at once and
# --statistics-rate a minute per client address (update-server's defaults), told the
# client's address by the balancer (X-Forwarded-For, trusted from 127.0.0.1 only).
#
# DIR must belong to the caller and be writable by nobody else (deploy/state_folder.sh);
# `start` creates it 0700. No file is read from a folder that fails the check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/update_server.sh"
source "$root/deploy/state_folder.sh"
# Nodes in sessions of their own: a terminal's Ctrl-C for this script does not reach them.
UPDATE_SERVER_OWN_SESSION=1

die() {
  echo "run_local: $*" >&2
  exit 1
}

command=${1:-}
[ $# -gt 0 ] && shift
node_arg=
if [ "$command" = start-node ]; then
  node_arg=${1:-}
  [[ "$node_arg" =~ ^[0-9]+$ ]] || die "start-node needs a node number"
  shift
fi
nodes=2 dir=$root/build/deploy build=$root/build/native store=postgresql
key=$root/server/dev-keys/development-only-update-key-private.pem
strong_key=$root/server/dev-keys/development-only-update-key-strong-private.pem
catalogue=$root/scripts/demo/catalogue.json
public_url=http://updates.tendwell.test/au
operators="127.0.0.1 ::1" check_rate=600 statistics_rate='' statistics_burst=''
# What the balancer (and status) asks each node: 200 "ready" or 503 with the reason.
health=/health
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || die "$1 needs a value"
  case $1 in
    --nodes) nodes=$2 ;;
    --dir) dir=$2 ;;
    --build) build=$2 ;;
    --key) key=$2 ;;
    --strong-key) strong_key=$2 ;;
    --catalogue) catalogue=$2 ;;
    --public-url) public_url=$2 ;;
    --store) store=$2 ;;
    --operators) operators=$2 ;;
    --check-rate) check_rate=$2 ;;
    --statistics-rate) statistics_rate=$2 ;;
    --statistics-burst) statistics_burst=$2 ;;
    *) die "unknown option $1" ;;
  esac
  shift 2
done
# The folder itself is checked, wherever a symbolic link to it sits. Only start
# creates it; the others find a deployment in it or none.
dir=$(realpath -m -- "$dir")
if [ "$command" = start ] || [ -e "$dir" ]; then
  require_private_folder run_local "$dir"
else
  die "no deployment in $dir"
fi

# The settings of a started deployment, which the other commands read back.
settings=$dir/settings

# A port that is free on loopback now (the kernel's choice).
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The HTTP status of GET URL, or 000 when nothing answers within 2 s.
http_status() {
  curl -s -o /dev/null -m 2 -w '%{http_code}' "$1" || true
}

# Waits until GET URL answers 200 (at most SECONDS); fails otherwise.
wait_ready() {
  local url=$1 seconds=$2 i
  for ((i = 0; i < seconds * 10; i++)); do
    [ "$(http_status "$url")" = 200 ] && return 0
    sleep 0.1
  done
  return 1
}

# Whether PID runs the program NAME (a PID from an old file may belong to another
# program by now: never signal that one).
runs() {
  local pid=$1 name=$2
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "$name"
}

# Sends SIGTERM to PID if it runs NAME, waits up to 10 s for it to end, then SIGKILL.
end_process() {
  local pid=$1 name=$2 i
  runs "$pid" "$name" || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for ((i = 0; i < 100; i++)); do
    runs "$pid" "$name" || return 0
    sleep 0.1
  done
  echo "run_local: $name $pid did not stop within 10 s: SIGKILL" >&2
  kill -KILL "$pid" 2>/dev/null || true
}

# The store URI of node K: the shared PostgreSQL database, or the node's own file.
node_db() {
  if [ "$store" = postgresql ]; then echo "$db_uri"; else echo "$dir/node-$1.db"; fi
}

# Starts node K on PORT (0: a free one, then recorded) and waits until it listens.
start_node() {
  local k=$1 log=$dir/node-$1.log
  # The balancer reaches the nodes from 127.0.0.1 and names the client in X-Forwarded-For.
  local args=(--db "$(node_db "$k")" --key "$key" --strong-key "$strong_key" --public-url "$public_url"
    --listen 127.0.0.1 --port "$2"
    --trusted-proxy 127.0.0.1)
  [ -z "$statistics_rate" ] || args+=(--statistics-rate "$statistics_rate")
  [ -z "$statistics_burst" ] || args+=(--statistics-burst "$statistics_burst")
  [ "$store" = sqlite ] && args+=(--stats-db "$dir/node-$k-statistics.db")
  update_server_start "$server" "$log" "${args[@]}" || die "node $k did not start (log: $log)"
  echo "$update_server_pid" >"$dir/node-$k.pid"
  echo "$update_server_port" >"$dir/node-$k.port"
}

write_haproxy_config() {
  local servers= k
  for ((k = 1; k <= nodes; k++)); do
    servers+="    server node$k 127.0.0.1:$(cat "$dir/node-$k.port") check"$'\n'
    servers+="    server node$k-spare 127.0.0.1:$(cat "$dir/node-$k.port") backup"$'\n'
  done
  LISTEN=127.0.0.1:$balancer_port SERVERS=${servers%$'\n'} OPERATORS=$operators CHECK_RATE=$check_rate \
    python3 - "$root/deploy/haproxy.cfg.in" >"$dir/haproxy.cfg" <<'EOF'
import os, sys
text = open(sys.argv[1]).read()
for name in ("LISTEN", "SERVERS", "OPERATORS", "CHECK_RATE"):
    text = text.replace("@" + name + "@", os.environ[name])
sys.stdout.write(text)
EOF
}

save_settings() {
  declare -p nodes build key strong_key catalogue public_url store pg_port db_uri balancer_port operators check_rate \
    statistics_rate statistics_burst >"$settings"
}

start_all() {
  [ ! -e "$settings" ] || die "$dir holds a deployment already (run_local.sh stop --dir $dir first)"
  [[ "$nodes" =~ ^[1-9][0-9]*$ ]] || die "--nodes needs a positive number"
  [[ "$check_rate" =~ ^[1-9][0-9]*$ ]] || die "--check-rate needs a positive number"
  [[ "$operators" =~ ^[0-9A-Fa-f.:/\ ]+$ ]] || die "--operators needs addresses or networks (e.g. \"127.0.0.1 10.0.0.0/8\")"
  [ -r "$key" ] || die "no key $key"
  [ -r "$strong_key" ] || die "no strong key $strong_key"
  [ -r "$catalogue" ] || die "no catalogue $catalogue"
  command -v haproxy >/dev/null || die "haproxy is not installed (scripts/setup.sh installs it)"
  key=$(realpath "$key") strong_key=$(realpath "$strong_key") catalogue=$(realpath "$catalogue")
  db_uri= pg_port=
  if [ "$store" = postgresql ]; then
    [ -x "$root/deploy/postgres_local.sh" ] || die "deploy/postgres_local.sh is missing: use --store sqlite"
    pg_port=$(free_port)
  elif [ "$store" != sqlite ]; then
    die "--store needs postgresql or sqlite"
  fi
  balancer_port=$(free_port)
  save_settings
  # A start that fails half-way ends what it started.
  trap 'stop_all' EXIT

  if [ "$store" = postgresql ]; then
    # Its URI names the password file in its folder.
    db_uri=$("$root/deploy/postgres_local.sh" start "$dir/postgres" "$pg_port" 2>"$dir/postgres.out") ||
      { cat "$dir/postgres.out" >&2; die "PostgreSQL did not start"; }
    save_settings
    "$server" db migrate --db "$db_uri" >>"$dir/commands.log" 2>&1 || die "db migrate failed (see $dir/commands.log)"
    "$server" catalogue import --db "$db_uri" --from "$catalogue" 2>>"$dir/commands.log" ||
      die "catalogue import failed (see $dir/commands.log)"
  else
    for ((k = 1; k <= nodes; k++)); do
      "$server" catalogue import --db "$(node_db "$k")" --from "$catalogue" 2>>"$dir/commands.log" ||
        die "catalogue import failed (see $dir/commands.log)"
    done
  fi
  for ((k = 1; k <= nodes; k++)); do start_node "$k" 0; done
  write_haproxy_config
  haproxy -c -q -f "$dir/haproxy.cfg" >>"$dir/haproxy.log" 2>&1 || die "haproxy refuses $dir/haproxy.cfg (see $dir/haproxy.log)"
  setsid haproxy -f "$dir/haproxy.cfg" </dev/null >>"$dir/haproxy.log" 2>&1 &
  echo $! >"$dir/haproxy.pid"
  echo "$balancer_port" >"$dir/balancer.port"
  wait_ready "http://127.0.0.1:$balancer_port$health" 30 ||
    die "the balancer does not answer $health with 200 within 30 s (see $dir/haproxy.log)"
  echo "balancer: http://127.0.0.1:$balancer_port/au"
  for ((k = 1; k <= nodes; k++)); do echo "node $k: http://127.0.0.1:$(cat "$dir/node-$k.port")/au"; done
  [ -z "$db_uri" ] || echo "store: $db_uri"
  trap - EXIT
}

status_all() {
  local k pid port ok=0 code
  for ((k = 1; k <= nodes; k++)); do
    pid=$(cat "$dir/node-$k.pid" 2>/dev/null || true) port=$(cat "$dir/node-$k.port" 2>/dev/null || true)
    if runs "$pid" update-server; then
      code=$(http_status "http://127.0.0.1:$port$health")
      echo "node $k: pid $pid, port $port, $health $code"
      [ "$code" = 200 ] || ok=1
    else
      echo "node $k: not running (port $port)"
      ok=1
    fi
  done
  pid=$(cat "$dir/haproxy.pid" 2>/dev/null || true)
  if runs "$pid" haproxy; then
    code=$(http_status "http://127.0.0.1:$balancer_port$health")
    echo "balancer: pid $pid, port $balancer_port, $health $code"
    [ "$code" = 200 ] || ok=1
  else
    echo "balancer: not running"
    ok=1
  fi
  if [ -n "$db_uri" ]; then
    if pg_isready -q -d "$db_uri"; then echo "store: $db_uri accepts connections"; else
      echo "store: $db_uri does not answer"
      ok=1
    fi
  fi
  return $ok
}

stop_all() {
  local k
  for ((k = 1; k <= nodes; k++)); do
    end_process "$(cat "$dir/node-$k.pid" 2>/dev/null || true)" update-server
    rm -f "$dir/node-$k.pid"
  done
  end_process "$(cat "$dir/haproxy.pid" 2>/dev/null || true)" haproxy
  rm -f "$dir/haproxy.pid"
  if [ "$store" = postgresql ] && [ -d "$dir/postgres" ]; then
    "$root/deploy/postgres_local.sh" stop "$dir/postgres" >>"$dir/postgres.out" 2>&1 || true
  fi
  rm -f "$settings"
}

case $command in
  start)
    server=$build/bin/update-server
    [ -x "$server" ] || die "build $build first (update-server)"
    start_all
    ;;
  status | stop | start-node)
    [ -r "$settings" ] || die "no deployment in $dir"
    # shellcheck source=/dev/null
    source "$settings"
    server=$build/bin/update-server
    case $command in
      status) status_all ;;
      stop) stop_all ;;
      start-node)
        [ "$node_arg" -ge 1 ] && [ "$node_arg" -le "$nodes" ] || die "no node $node_arg"
        ! runs "$(cat "$dir/node-$node_arg.pid" 2>/dev/null || true)" update-server || die "node $node_arg runs already"
        start_node "$node_arg" "$(cat "$dir/node-$node_arg.port")"
        ;;
    esac
    ;;
  *) die "usage: run_local.sh start|status|stop|start-node K [--nodes N] [--dir DIR] (see the script's head)" ;;
esac
