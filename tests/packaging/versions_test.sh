#!/usr/bin/env bash
# Every shipped file that names the version names the project's: the changelog's newest
# entry, the AppStream release and the manual pages.
# Usage: versions_test.sh VERSION SOURCE_DIR
set -uo pipefail
version=$1
packaging=$2/packaging
failures=0
check() {  # what found
  if [ "$2" != "$version" ]; then
    echo "FAIL: $1 names version '$2', the project is $version"
    failures=$((failures + 1))
  fi
}
check changelog "$(sed -n '1s/^morvi (\([^)]*\)).*/\1/p' "$packaging/changelog")"
check metainfo "$(grep -o '<release version="[^"]*"' "$packaging/jp.example.morvi.metainfo.xml" |
  head -n 1 | cut -d'"' -f2)"
for page in "$packaging"/man/*.1 "$packaging"/man/ja/*.1; do
  check "${page#"$2"/}" "$(sed -n '1s/.*"Morvi \([^"]*\)".*/\1/p' "$page")"
done
exit $((failures > 0))
