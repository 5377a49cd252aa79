#!/usr/bin/env bash
# The examples of running some tests in the README and in docs/ARCHITECTURE.md find tests:
# every `ctest --preset dev -R '...'` names at least one test, every
# `./build/dev/bin/X --gtest_filter='...'` at least one of X's.
# Usage: doc_commands_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2
docs=("$source_dir/README.md" "$source_dir/docs/ARCHITECTURE.md")
failures=0
found=0
while IFS= read -r pattern; do
  found=$((found + 1))
  count=$(ctest --test-dir "$build_dir" -N -R "$pattern" | sed -n 's/^Total Tests: //p')
  if [ "${count:-0}" -eq 0 ]; then
    echo "FAIL: ctest -R '$pattern' matches no test"
    failures=$((failures + 1))
  fi
done < <(grep -ho "ctest --preset dev -R '[^']*'" "${docs[@]}" | sed "s/.*-R '\(.*\)'/\1/")
while IFS=' ' read -r program filter; do
  found=$((found + 1))
  exe="$build_dir/bin/${program##*/}"
  if [ ! -x "$exe" ] || ! "$exe" --gtest_list_tests --gtest_filter="$filter" | grep -q '^  '; then
    echo "FAIL: $program --gtest_filter='$filter' finds no test"
    failures=$((failures + 1))
  fi
done < <(grep -ho "\./build/dev/bin/[a-z_]* --gtest_filter='[^']*'" "${docs[@]}" |
  sed "s/ --gtest_filter='\(.*\)'/ \1/")
[ "$found" -gt 0 ] || { echo "FAIL: no test commands found in ${docs[*]}"; exit 1; }
exit $((failures > 0))
