#!/usr/bin/env bash
# Sets up what is missing, builds all three targets and runs their tests:
#   native  portable code with sanitizers, the update server, fuzz targets (corpus replay
#           and a short run), clang-tidy
#   win64   the full Windows test set under wine64
#   win32   the shipped 32-bit build: binary checks and a smoke suite under emulated Wine
# Warnings are errors in these builds (a developer's own build keeps them as warnings).
# Usage: scripts/test.sh [quick] [preset ...]   (default: native win64 win32)
#   quick   only the tests labelled "quick": the native unit tests, the fuzz replays and
#           the Windows tests that need no server and no window (README: "The two commands")
set -euo pipefail
cd "$(dirname "$0")/.."

lane=()
if [ "${1:-}" = quick ]; then
  lane=(-L quick)
  shift
fi

scripts/setup.sh
source scripts/display.sh
start_display

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(native win64 win32)
# The Windows tests' Wine prefix takes minutes to create once: made meanwhile, while the
# first builds run (tools/wine-prefix takes a lock; the Windows tests' first step waits).
prefix_log=build/wineprefix.log
prefix_maker=
if [[ " ${presets[*]} " == *" win"* ]]; then
  mkdir -p build
  tools/wine-prefix "$(pwd)/build/wineprefix" >"$prefix_log" 2>&1 &
  prefix_maker=$!
fi

# clang-tidy (what the native build's "tidy" test runs) needs minutes of processor time
# and no timing: here it runs in the background at the lowest priority, on what the
# builds and the Windows tests leave idle, and its outcome is shown at the end.
tidy_log=build/tidy.log
tidy_runner=

status=0
for preset in "${presets[@]}"; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
  cmake --build --preset "$preset"
  echo "=== $preset: test"
  start=$(date +%s)
  if [ "$preset" = native ] && [ ${#lane[@]} -eq 0 ]; then
    VL_TIDY_BUILD=build/native nice -n 19 scripts/tidy.sh >"$tidy_log" 2>&1 &
    tidy_runner=$!
    ctest --preset "$preset" -j2 --timeout 1200 -LE tidy || status=1
  else
    ctest --preset "$preset" -j2 --timeout 1200 "${lane[@]}" || status=1
  fi
  echo "=== $preset: tests took $(( $(date +%s) - start )) s"
done
if [ -n "$tidy_runner" ]; then
  start=$(date +%s)
  if wait "$tidy_runner"; then
    echo "=== native: tidy passed (waited $(( $(date +%s) - start )) s for it at the end)"
  else
    echo "=== native: tidy failed:"; cat "$tidy_log"; status=1
  fi
fi
[ -z "$prefix_maker" ] || wait "$prefix_maker" || { echo "=== the Wine prefix could not be made:"; cat "$prefix_log"; status=1; }
exit $status
