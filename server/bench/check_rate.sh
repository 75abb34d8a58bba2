#!/usr/bin/env bash
# Benchmark (not a test): update checks per second on loopback. Serves a catalogue of
# COMPONENTS components and posts a check of all of them, prebuilt as the client
# builds it, with wrk for DURATION seconds over CONNECTIONS connections. STATISTICS=1
# adds a statistics object ("s") to the request, as a consenting user's client sends it.
# STRONG=1 (the default) serves with the development strong key, so every answer
# carries both signatures; STRONG=0 signs with the RSA key only.
#   server/bench/check_rate.sh [BUILD_DIR]   (default build/server)
#   COMPONENTS=200 DURATION=10 CONNECTIONS=8 THREADS=2 STATISTICS=0 STRONG=1
# For figures without sanitizer overhead, use a build configured with
#   cmake --preset native -B build/server-bench -DVL_SANITIZE=OFF -DVL_FUZZ=OFF -DCMAKE_BUILD_TYPE=Release
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/server}
components=${COMPONENTS:-200}
duration=${DURATION:-10}
connections=${CONNECTIONS:-8}
threads=${THREADS:-2}
body_kind=body
[ "${STATISTICS:-0}" = 1 ] && body_kind=body+s
server="$build/bin/update-server"
maker="$build/bin/make_update_request"
[ -x "$server" ] && [ -x "$maker" ] || { echo "build $build first (update-server, make_update_request)" >&2; exit 1; }

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$maker" catalogue "$components" "$work/catalogue.json"
"$maker" "$body_kind" "$components" "$work/body.bin"
"$server" catalogue import --db "$work/catalogue.db" --from "$work/catalogue.json" 2>/dev/null
source scripts/update_server.sh
# The keys are named, so that STRONG=0 gets no strong key by default either.
strong=()
[ "${STRONG:-1}" = 0 ] || strong=(--strong-key server/dev-keys/development-only-update-key-strong-private.pem)
update_server_start "$server" "$work/server.log" --db "$work/catalogue.db" \
  --key server/dev-keys/development-only-update-key-private.pem "${strong[@]}"
pid=$update_server_pid port=$update_server_port

echo "request: $components components$([ "$body_kind" = body+s ] && echo " and statistics"), $(stat -c %s "$work/body.bin") bytes posted; signatures: $([ ${#strong[@]} = 0 ] && echo "RSA only" || echo "RSA and strong")"
BODY_FILE="$work/body.bin" wrk -t"$threads" -c"$connections" -d"${duration}s" --latency \
  -s server/bench/post_body.lua "http://127.0.0.1:$port/au"
answers=$(grep -c '"status":200' "$work/server.log" || true)
echo "answers logged: $answers, refusals: $(grep -c '"status":[45]' "$work/server.log" || true)"
# The server's processor time (user and system, all threads) per answered check.
ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat")
awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" -v n="$answers" \
  'BEGIN {printf "server CPU: %.1f s, %.0f us per check\n", t / hz, n ? t / hz / n * 1e6 : 0}' 
