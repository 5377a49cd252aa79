#!/usr/bin/env bash
# Runs clang-tidy 14 with the repository's .clang-tidy (functions of at most 80 lines and a
# cognitive complexity of at most 30) on the C++ source files a change touches, with the
# compile commands of the dev build. Fails when any of them breaks a limit.
#
# Usage: scripts/tidy.sh            the files of the last commit (HEAD~1..HEAD), as CI checks
#                                   them on a fresh clone of the commit that landed
#        scripts/tidy.sh BASE       the files changed since the merge base with BASE, in the
#                                   work tree too: `scripts/tidy.sh main` before landing
#        scripts/tidy.sh --all      every source file the dev build compiles
# MORVI_TIDY_BASE=BASE does what the argument does (for CI runs that know their base).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build/dev
tidy=clang-tidy-14
jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6  # a shared machine
command -v "$tidy" >/dev/null || { echo "tidy: $tidy is not installed (Debian package clang-tidy-14)"; exit 1; }

if [ ! -f "$build/compile_commands.json" ]; then
  cmake --preset dev >/dev/null
fi
# Files that include what the build generates (moc, resources) need it made first.
cmake --build --preset dev -j"$jobs" >/dev/null

# Every file the dev build compiles, once; the layer probes are meant not to compile.
mapfile -t compiled < <(sed -n 's/^ *"file": "\(.*\)",\?$/\1/p' "$build/compile_commands.json" |
  grep -v '/tests/layers/' | awk '!seen[$0]++')

base=${1:-${MORVI_TIDY_BASE:-}}
if [ "$base" = "--all" ]; then
  files=("${compiled[@]}")
else
  if [ -n "$base" ]; then
    changed=$(git diff --name-only --diff-filter=d "$(git merge-base "$base" HEAD)" -- '*.cpp')
    what="changed since $base"
  elif git rev-parse -q --verify HEAD~1 >/dev/null; then
    changed=$(git diff --name-only --diff-filter=d HEAD~1 HEAD -- '*.cpp')
    what="of the last commit"
  else
    changed=$(git ls-files -- '*.cpp')
    what="of the only commit"
  fi
  files=()
  for f in $changed; do
    for c in "${compiled[@]}"; do
      if [ "$c" = "$root/$f" ]; then files+=("$c"); fi
    done
  done
  echo "tidy: ${#files[@]} compiled source files $what"
fi
[ ${#files[@]} -gt 0 ] || exit 0

# One file a job; each file's report is printed whole, only when it fails.
printf '%s\0' "${files[@]}" | xargs -0 -n1 -P"$jobs" sh -c '
  if ! out=$("$0" -p "$1" --quiet "$2" 2>&1); then
    printf "%s\n" "$out" | grep -v "warnings\? generated\.$"
    exit 1
  fi' "$tidy" "$build" || { echo "tidy: functions above the limits of .clang-tidy"; exit 1; }
echo "tidy: clean"
