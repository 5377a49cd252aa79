#!/usr/bin/env bash
# Every case of a parameterised test prints as words: for a type without PrintTo GoogleTest
# shows the case's bytes ("4-byte object <09-00 00-00>"), and a failing row cannot be told.
# Usage: parameters_print_test.sh TEST_PROGRAM...
set -uo pipefail
failures=0
for program in "$@"; do
  if ! list=$("$program" --gtest_list_tests); then
    echo "FAIL: $program --gtest_list_tests failed"
    failures=$((failures + 1))
    continue
  fi
  bytes=$(grep -e '-byte object <' <<<"$list")
  if [ -n "$bytes" ]; then
    echo "FAIL: $(basename "$program") has parameters with no PrintTo, $(wc -l <<<"$bytes") cases:"
    head -n3 <<<"$bytes"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "$# test programs: every parameter prints"
exit $((failures > 0))
