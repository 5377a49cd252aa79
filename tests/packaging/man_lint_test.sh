#!/usr/bin/env bash
# The manual pages in both languages, as the two roff formatters a distribution uses see them:
# no message from `mandoc -Tlint` (style included) and no warning from groff -ww, and in the
# Japanese pages no blank between two Japanese characters, which a source line break inside a
# Japanese sentence would put there.
# Usage: man_lint_test.sh MAN_FOLDER   (exit 77: mandoc or groff is not installed)
set -uo pipefail
folder=$1
for tool in mandoc:mandoc groff:groff-base col:bsdextrautils; do
  command -v "${tool%:*}" >/dev/null ||
    { echo "${tool%:*} is not installed (Debian package ${tool#*:})"; exit 77; }
done
export LC_ALL=C.UTF-8
failures=0
pages=("$folder"/*.1 "$folder"/ja/*.1)
for page in "${pages[@]}"; do
  lint=$(mandoc -Tlint "$page" 2>&1)
  [ -z "$lint" ] || { echo "FAIL: mandoc -Tlint $page:"; echo "$lint"; failures=$((failures + 1)); }
  warnings=$(groff -K utf8 -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || { echo "FAIL: groff -ww $page:"; echo "$warnings"; failures=$((failures + 1)); }
done
for page in "$folder"/ja/*.1; do
  for render in "groff -K utf8 -man -Tutf8 -P-cbou" "mandoc -Tutf8"; do
    stray=$($render "$page" 2>/dev/null | col -bx | grep -nP '[^\x00-\x7F] +[^\x00-\x7F]')
    [ -z "$stray" ] || {
      echo "FAIL: $render $page: a blank between Japanese characters:"
      echo "$stray"
      failures=$((failures + 1))
    }
  done
done
[ "$failures" = 0 ] && echo "manual pages: ${#pages[@]} pages lint clean"
exit $((failures > 0))
