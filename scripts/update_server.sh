# The update server for shell scripts (bash), sourced: the one way they start it.
#
#   update_server_start SERVER LOG [serve options...]
#     Runs `SERVER serve OPTIONS` in the background, its output appended to LOG, and
#     waits (at most 10 s) until it listens. Options left out get
#     the test defaults: the development keys (the strong one only when neither --key
#     nor --strong-key is given), the public URL http://updates.tendwell.test/au
#     and a free port (--port 0). Sets update_server_pid and update_server_port; fails
#     with the end of LOG on standard error when the server ends or does not listen.
#     UPDATE_SERVER_TIME_LIMIT (seconds), when set, bounds the server's life (for
#     callers that cannot end it themselves); UPDATE_SERVER_OWN_SESSION=1 starts it in a
#     session of its own, so that a terminal's Ctrl-C for the caller does not reach it
#     (a test's server stays in the test's process group, which ends with the test).
#   update_server_stop PID
#     SIGTERM (the server writes what it queued), then waits until it has ended;
#     SIGKILL after 10 s.

update_server_dev_keys="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/server/dev-keys"
update_server_dev_key="$update_server_dev_keys/development-only-update-key-private.pem"
update_server_dev_strong_key="$update_server_dev_keys/development-only-update-key-strong-private.pem"

# Whether PID is a live process (a zombie has ended).
update_server_runs() {
  [ -r "/proc/$1/stat" ] && [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1)" != Z ]
}

update_server_start() {
  local server=$1 log=$2 lines pid port= i
  shift 2
  local options=("$@")
  if [[ " ${options[*]} " != *" --key "* && " ${options[*]} " != *" --strong-key "* ]]; then
    options+=(--strong-key "$update_server_dev_strong_key")
  fi
  [[ " ${options[*]} " == *" --key "* ]] || options+=(--key "$update_server_dev_key")
  [[ " ${options[*]} " == *" --public-url "* ]] || options+=(--public-url http://updates.tendwell.test/au)
  [[ " ${options[*]} " == *" --port "* ]] || options+=(--port 0)
  local wrappers=()
  [ -z "${UPDATE_SERVER_OWN_SESSION:-}" ] || wrappers+=(setsid)
  [ -z "${UPDATE_SERVER_TIME_LIMIT:-}" ] || wrappers+=(timeout "$UPDATE_SERVER_TIME_LIMIT")
  touch "$log"
  lines=$(wc -l <"$log")
  "${wrappers[@]}" "$server" serve "${options[@]}" </dev/null >>"$log" 2>&1 &
  pid=$!
  for ((i = 0; i < 100; i++)); do
    # Only a line written by this start counts (LOG may hold an earlier run's).
    port=$(tail -n +"$((lines + 1))" "$log" | grep '"listening"' | grep -o '127\.0\.0\.1:[0-9]*' | head -1 |
      cut -d: -f2 || true)
    [ -n "$port" ] && break
    update_server_runs "$pid" || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    kill -KILL "$pid" 2>/dev/null || true
    echo "the update server did not start (log: $log):" >&2
    tail -5 "$log" >&2
    return 1
  fi
  update_server_pid=$pid
  update_server_port=$port
}

update_server_stop() {
  local pid=$1 i
  kill -TERM "$pid" 2>/dev/null || return 0
  # A child of this shell is collected here; another process is watched until it ends.
  wait "$pid" 2>/dev/null || true
  for ((i = 0; i < 100; i++)); do
    update_server_runs "$pid" || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}
