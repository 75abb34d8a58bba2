#!/usr/bin/env bash
# Fuzzes one target for longer than the test run does, starting from its corpus, and
# adds to tests/fuzz/corpus/TARGET the inputs that reach code the corpus did not
# (libFuzzer's merge: the corpus grows by what is new, nothing in it is dropped). An
# input that finds a fault is kept in the corpus as well, so that every test run
# replays it: the run fails until the fault is fixed. Needs the native build.
# Usage: scripts/fuzz.sh TARGET MINUTES   (targets: the *_fuzz.cpp files in tests/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: scripts/fuzz.sh TARGET MINUTES" >&2; exit 2; }
target=$1 minutes=$2
[ -f "tests/fuzz/$target.cpp" ] || { echo "fuzz: no such target: tests/fuzz/$target.cpp" >&2; exit 2; }
corpus=tests/fuzz/corpus/$target
work=build/fuzz/$target
mkdir -p "$corpus" "$work/found"
rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*  # an earlier run's, kept already

cmake --preset native >/dev/null
cmake --build --preset native --target "$target"
program=build/native/bin/$target

status=0
"$program" -max_total_time=$((minutes * 60)) -rss_limit_mb=2048 -artifact_prefix="$work/" \
  "$work/found" "$corpus" || status=$?
for fault in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
  [ -e "$fault" ] || continue
  cp "$fault" "$corpus/fault-$(basename "$fault")"
  echo "fuzz: a fault: $fault, kept as $corpus/fault-$(basename "$fault")"
done
before=$(ls "$corpus" | wc -l)
"$program" -merge=1 -rss_limit_mb=2048 "$corpus" "$work/found" >"$work/merge.log" 2>&1
echo "fuzz: $target: $(( $(ls "$corpus" | wc -l) - before )) new inputs in $corpus"
exit $status
