#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what the repository's .clang-format makes of it
# (clang-format 14), and names the files. Changes nothing: `clang-format-14 -i FILE` mends one.
# Usage: scripts/check-format.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || exit 0
if ! report="$(clang-format-14 --dry-run --Werror "${files[@]}" 2>&1)"; then
  echo "check-format: not formatted with .clang-format (run clang-format-14 -i on them):" >&2
  grep -o '^[^: ]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
