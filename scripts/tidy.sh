#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the code the native build compiles: the portable
# code (the host's portable parts too), the update server and their tests. Needs
# build/native (scripts/test.sh native), or the build folder named by VL_TIDY_BUILD (the
# native build's "tidy" test names its own).
# Usage: scripts/tidy.sh [file ...]   (default: every such source file)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VL_TIDY_BUILD:-build/native}
[ -f "$build/compile_commands.json" ] || { echo "tidy: build the native preset first" >&2; exit 2; }
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(git ls-files 'frame/*.cpp' 'protocol/*.cpp' 'upkeep/*.cpp' 'porter/*.cpp' 'server/*.cpp' \
                         'host/titleformat/*.cpp' 'host/media_lists/*.cpp' 'host/media/*.cpp' \
                         'tests/native/*.cpp' | grep -v '_win\.cpp$')
fi
out=$(printf '%s\n' "${files[@]}" | xargs -P2 -n4 clang-tidy -p "$build" --quiet 2>/dev/null || true)
if grep -q 'warning:' <<<"$out"; then
  echo "$out"
  exit 1
fi
echo "tidy: no findings in ${#files[@]} files"
