#!/usr/bin/env bash
# Formats every C++ file of the project with .clang-format, or, with --check, lists the
# files that differ and fails (scripts/test.sh native runs the check).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  report=$(mktemp)
  trap 'rm -f "$report"' EXIT
  if ! clang-format --dry-run --Werror "${files[@]}" 2>"$report"; then
    grep 'error:' "$report" | cut -d: -f1 | sort -u | sed 's/^/format: differs: /'
    echo "format: run scripts/format.sh to fix" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files as .clang-format wants them"
else
  clang-format -i "${files[@]}"
fi
