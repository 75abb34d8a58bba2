#!/usr/bin/env bash
# Benchmark (not a test): what the strong signature costs a server, as checks per
# second with both signatures against the RSA signature alone. Runs check_rate.sh
# ROUNDS times each way, alternating (RSA only first), so that the machine's other
# load falls on both alike, and prints one line per run, then each way's median.
#   server/bench/strong_rate.sh [BUILD_DIR]   (default build/server-bench)
#   ROUNDS=5, and check_rate.sh's settings (COMPONENTS, DURATION, CONNECTIONS, ...)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/server-bench}
rounds=${ROUNDS:-5}
declare -A rates=([0]="" [1]="") cpus=([0]="" [1]="")
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 1; round <= rounds; round++)); do
  for strong in 0 1; do
    out=$(STRONG=$strong server/bench/check_rate.sh "$build")
    rate=$(echo "$out" | awk '/^Requests\/sec/ {printf "%.0f", $2}')
    p50=$(echo "$out" | awk '$1 == "50%" {print $2}')
    p99=$(echo "$out" | awk '$1 == "99%" {print $2}')
    refused=$(echo "$out" | sed -n 's/.*refusals: \([0-9]*\).*/\1/p')
    cpu=$(echo "$out" | sed -n 's/.*, \([0-9]*\) us per check/\1/p')
    [ "${refused:-0}" = 0 ] || { echo "$out" >&2; echo "strong_rate: refusals in the run" >&2; exit 1; }
    rates[$strong]+="$rate "
    cpus[$strong]+="$cpu "
    echo "round $round, $([ $strong = 1 ] && echo "RSA and strong" || echo "RSA only      "): $rate checks/s, median $p50, p99 $p99, server CPU $cpu us/check, load $(cut -d' ' -f1 /proc/loadavg)"
  done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
rsa=$(echo "${rates[0]}" | median) both=$(echo "${rates[1]}" | median)
echo "median: RSA only $rsa, RSA and strong $both checks/s ($(awk -v a="$rsa" -v b="$both" 'BEGIN {printf "%+.1f %%", (b - a) * 100 / a}'))"
echo "server CPU per check, median: RSA only $(echo "${cpus[0]}" | median) us, RSA and strong $(echo "${cpus[1]}" | median) us"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
