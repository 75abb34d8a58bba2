#!/usr/bin/env bash
# vlhost.exe as a user starts it: lists the host's entries and both components, runs
# the automatic update check that is due against the real update server (signature
# checked with CryptoAPI, the strong one with CNG), and a stored non-default configuration survives the run
# byte for byte.
set -uo pipefail
# A fifth argument "no-check" leaves the update check out; "check-idle" lets the host
# stay idle for a while after the check before it quits; "stats-check" makes the user a
# consenting one and reads the statistics the check sends through a recording relay in
# front of the server (see tests/win/CMakeLists.txt).
wine_run=$1 bin=$2 server=$3 work=$4 mode=${5:-check}
rm -rf "$work"; mkdir -p "$work/profile/configuration"
winepath_of() { echo "Z:${1//\//\\}"; }

# Both components are outdated; the hidden Send to Device update stays hidden, and the
# Tendwell update would be listed, so the check time does not move.
cat >"$work/catalogue.json" <<'JSON'
{"components":[{"fileName":"vel_upkeep.dll","name":"Tendwell","version":"2"},
{"fileName":"vel_porter.dll","name":"Send to Device","version":"1.2"}]}
JSON
source "$(dirname "$0")/../../scripts/update_server.sh"
"$server" catalogue import --db "$work/catalogue.db" --from "$work/catalogue.json" >/dev/null || exit 1
update_server_start "$server" "$work/server.log" --db "$work/catalogue.db" || exit 1
server_pid=$update_server_pid port=$update_server_port
relay_pid=
trap 'kill $server_pid $relay_pid 2>/dev/null' EXIT
if [ "$mode" = stats-check ]; then
  python3 "$(dirname "$0")/request_relay.py" "$port" "$work/requests.jsonl" >"$work/relay.port" &
  relay_pid=$!
  for _ in $(seq 50); do [ -s "$work/relay.port" ] && break; sleep 0.1; done
  port=$(head -1 "$work/relay.port")
fi

# The update notifier's variables, last defined first: the strong signature pinned (so
# the answer's strong signature must verify), notice off, consent 0 (1 for stats-check),
# hidden {vel_porter.dll: 1.2}, last check time (long ago), interval 48 hours.
# settings-file is built beside the server.
stream="$work/profile/configuration/vel_upkeep.dll.cfg"
consent=0
[ "$mode" = stats-check ] && consent=1
"$(dirname "$server")/settings-file" "$stream" strong_signature_pinned=1 install_notice_off=1 stats_consent=$consent \
  hidden_updates=vel_porter.dll=1.2 last_check_time=116444736000000000 check_interval_hours=48 || exit 1
cp "$stream" "$work/stored.cfg"

check_actions=(--resolve "updates.tendwell.test:80=127.0.0.1:$port" --wait-console "[Autoupdate] ")
expected_check="[Autoupdate] 2 updated component(s) found, 1 hidden."
if [ "$mode" = no-check ]; then
  # The check is due but goes to an address where nothing answers: it fails, and a
  # failed check moves nothing in the stored configuration.
  check_actions=(--resolve "updates.tendwell.test:80=127.0.0.1:1" --wait-console "[Autoupdate] ")
  expected_check=
fi
if [ "$mode" = check-idle ]; then
  # 32-bit Wine under user-mode emulation crashes at exit while a thread-pool worker of
  # Wine's own still runs there (see "Platform notes" in README.md): after a complete
  # answer, WinHTTP keeps the connection for 30 s and a worker expires it, then idles
  # 5 s more. The host waits that out before it quits; everything of ours at exit runs.
  check_actions+=(--wait 50000)
fi
"$wine_run" "$bin/vlhost.exe" --profile "$(winepath_of "$work/profile")" --hidden --stdout \
  --list "${check_actions[@]}" --quit \
  >"$work/out.txt" 2>"$work/err.txt"
code=$?
cat "$work/out.txt"
failures=0
crashed_after_check=
if [ "$code" != 0 ] && [ "$mode" = stats-check ] && grep -qxF -- "$expected_check" <(tr -d '\r' <"$work/out.txt"); then
  # The emulated 32-bit Wine may crash at exit after a complete answer (the emulator's,
  # see "Platform notes" in README.md); that crash is reported here, and what the check
  # did is still asserted below. The check-idle mode shows the exit itself is clean.
  crashed_after_check=1
  echo "NOTE: vlhost.exe ended with exit code $code after the check's line had been printed (crash at exit," \
       "reported here, not counted as this test's failure); its error output:"
  tail -20 "$work/err.txt"
elif [ "$code" != 0 ]; then
  echo "FAIL: exit code $code"; cat "$work/err.txt"; failures=1
fi
for line in "Component: Vellora 1.0.0 (vlhost.exe)" "Component: Shared helper library 1.0.0 (shared.dll)" \
            "Component: Send to Device 1.1.2 [Nov 28 2007 - 10:13:31] (vel_porter.dll)" \
            "Component: Tendwell 1 (vel_upkeep.dll)" "Components loaded: 2" ${expected_check:+"$expected_check"}; do
  grep -qxF -- "$line" <(tr -d '\r' <"$work/out.txt") || { echo "FAIL: missing line: $line"; failures=1; }
done
cmp "$stream" "$work/stored.cfg" || { echo "FAIL: the stored configuration changed"; failures=1; }
if [ -z "$crashed_after_check" ]; then
  [ -s "$work/profile/configuration/vel_porter.dll.cfg" ] || { echo "FAIL: no configuration saved for vel_porter.dll"; failures=1; }
fi
grep -qF "Components loaded: 2" "$work/profile/vlhost.log" || { echo "FAIL: log file lacks the console lines"; failures=1; }
if [ "$mode" = stats-check ]; then
  python3 "$(dirname "$0")/plausible_statistics.py" "$work/requests.jsonl" || failures=1
  # The server writes what it queued when it stops; then its export shows what it kept.
  update_server_stop "$server_pid"
  "$server" statistics export --db "$work/statistics.db" >"$work/stored.jsonl" ||
    { echo "FAIL: the statistics could not be exported"; failures=1; }
  python3 "$(dirname "$0")/stored_statistics.py" "$work/requests.jsonl" "$work/stored.jsonl" || failures=1
fi
exit $failures
