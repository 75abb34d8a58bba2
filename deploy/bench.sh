#!/usr/bin/env bash
# Benchmark (not a test): update checks per second and latency of the reference
# deployment, with wrk on loopback, as server/bench/check_rate.sh measures one server.
# For each setup, a check of COMPONENTS components (prebuilt as the client builds it)
# without and with statistics ("s"), posted for DURATION seconds over CONNECTIONS
# connections; prints one Markdown table row per run.
#   deploy/bench.sh [BUILD_DIR]      (default build/server-bench)
#   SETUPS="sqlite-1 postgresql-1 postgresql-2" COMPONENTS=200 DURATION=10 CONNECTIONS=8 THREADS=2
# Setups: sqlite-1 one node on SQLite files, postgresql-1 one node on PostgreSQL (both
# posted to directly), postgresql-2 two nodes on PostgreSQL behind HAProxy (posted to
# the balancer). The nodes sign every answer with both keys (run_local.sh's development
# RSA and strong keys); server/bench/strong_rate.sh measures what the strong one costs.
# Use a build without sanitizers:
#   cmake --preset native -B build/server-bench -DVL_SANITIZE=OFF -DVL_FUZZ=OFF -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/server-bench --target update-server make_update_request
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/server-bench}")
setups=${SETUPS:-sqlite-1 postgresql-1 postgresql-2}
components=${COMPONENTS:-200}
duration=${DURATION:-10}
connections=${CONNECTIONS:-8}
threads=${THREADS:-2}
maker=$build/bin/make_update_request
[ -x "$build/bin/update-server" ] && [ -x "$maker" ] || {
  echo "build $build first (update-server, make_update_request)" >&2
  exit 1
}

work=$(mktemp -d)
started=
cleanup() {
  [ -z "$started" ] || deploy/run_local.sh stop --dir "$work/deploy" || true
  rm -rf "$work"
}
trap cleanup EXIT

"$maker" catalogue "$components" "$work/catalogue.json"
"$maker" body "$components" "$work/body.bin"
"$maker" body+s "$components" "$work/body+s.bin"

# One wrk run against URL with BODY; prints "checks/s | p50 | p99".
measure() {
  local out
  out=$(BODY_FILE=$2 wrk -t"$threads" -c"$connections" -d"${duration}s" --latency -s server/bench/post_body.lua "$1")
  echo "$out" >>"$work/wrk.log"
  if echo "$out" | grep -q 'Non-2xx'; then
    echo "$out" >&2
    echo "bench: some checks were not answered 200" >&2
    exit 1
  fi
  printf '%s | %s | %s' "$(echo "$out" | awk '/^Requests\/sec/ {printf "%.0f", $2}')" \
    "$(echo "$out" | awk '$1 == "50%" {print $2}')" "$(echo "$out" | awk '$1 == "99%" {print $2}')"
}

echo "build: $build; $components components; wrk -t$threads -c$connections -d${duration}s"
echo "| setup | request | checks/s | median | 99th percentile |"
echo "|---|---|---|---|---|"
for setup in $setups; do
  store=${setup%-*} nodes=${setup##*-}
  # wrk posts from one address: without lifting the per-client limits it would measure
  # the balancer's 429 and the nodes dropping records.
  deploy/run_local.sh start --store "$store" --nodes "$nodes" --build "$build" --catalogue "$work/catalogue.json" \
    --dir "$work/deploy" --check-rate 1000000 --statistics-rate 1000000 --statistics-burst 1000000 >/dev/null
  started=1
  if [ "$nodes" = 1 ]; then
    url=http://127.0.0.1:$(cat "$work/deploy/node-1.port")/au
    label="one node, $store"
  else
    url=http://127.0.0.1:$(cat "$work/deploy/balancer.port")/au
    label="$nodes nodes, $store, HAProxy"
  fi
  echo "| $label | without \`s\` | $(measure "$url" "$work/body.bin") |"
  echo "| $label | with \`s\` | $(measure "$url" "$work/body+s.bin") |"
  deploy/run_local.sh stop --dir "$work/deploy"
  started=
done
