#!/usr/bin/env bash
# The test programs of the libraries free of Qt hold no Qt: no Qt library among what the
# loader would load (ldd), no Qt class or function among their symbols (nm -C).
# Usage: no_qt_in_binary.sh PROGRAM...
set -uo pipefail
failures=0
for program in "$@"; do
  libraries=$(ldd "$program" 2>&1 | grep -E 'libQt[0-9]' || true)
  if [ -n "$libraries" ]; then
    echo "FAIL: $program loads Qt:"
    echo "$libraries"
    failures=$((failures + 1))
  fi
  symbols=$(nm -C "$program" | grep -E '\bQ[A-Z][A-Za-z0-9]*::|\bqt_[a-z]|\bQt::' | head -n 5)
  if [ -n "$symbols" ]; then
    echo "FAIL: $program has Qt symbols:"
    echo "$symbols"
    failures=$((failures + 1))
  fi
  count=$(nm -C "$program" | wc -l)
  [ "$count" -gt 0 ] || { echo "FAIL: nm read no symbols of $program"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] && echo "no Qt in $*"
exit "$failures"
