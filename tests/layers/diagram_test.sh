#!/usr/bin/env bash
# The layer table of docs/ARCHITECTURE.md is the build's: every library of the program's
# folders is in it, in its folder, linking exactly the libraries CMake links, all of lower
# layers. The table's columns are found by the words of its header line.
# Usage: diagram_test.sh ARCHITECTURE.md LINKS   (LINKS: "library folder link..." a line)
set -uo pipefail
doc=$1
links=$2

table=$(awk '/^```/ { if (inside) exit; inside = 0 } inside { print } /^layer +library +folder +links$/ { inside = 1; print }' "$doc")
[ -n "$table" ] || { echo "FAIL: no table headed 'layer library folder links' in $doc"; exit 1; }
header=$(head -n1 <<<"$table")
col() { local prefix=${header%%"$1"*}; echo $((${#prefix} + 1)); }
lib_col=$(col library) folder_col=$(col folder) links_col=$(col links)

# Each library as "layer|library|folder|link ...", continuation lines joined to their library.
documented=$(tail -n +3 <<<"$table" | awk -v l="$lib_col" -v f="$folder_col" -v k="$links_col" '
  function trim(s) { gsub(/^ +| +$/, "", s); return s }
  {
    layer = trim(substr($0, 1, l - 1)); library = trim(substr($0, l, f - l))
    folder = trim(substr($0, f, k - f)); more = trim(substr($0, k))
    if (layer != "") current = layer
    if (library != "") { if (row != "") print row; row = current "|" library "|" folder "|" }
    if (more != "") row = row " " more
  }
  END { if (row != "") print row }')

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
layer_of() { awk -F'|' -v t="$1" '$2 == t { print $1 }' <<<"$documented"; }

while read -r library folder built; do
  row=$(awk -F'|' -v t="$library" '$2 == t' <<<"$documented")
  if [ -z "$row" ]; then fail "$library ($folder/) is not in the table"; continue; fi
  IFS='|' read -r layer _ doc_folder doc_links <<<"$row"
  [ "${doc_folder%%/*}" = "$folder" ] || fail "$library is in $folder/, the table says $doc_folder"
  want=$(tr ' ' '\n' <<<"$built" | sed '/^$/d' | sort | tr '\n' ' ')
  have=$(tr ' ' '\n' <<<"$doc_links" | sed '/^$/d' | sort | tr '\n' ' ')
  [ "$want" = "$have" ] || fail "$library links: CMake [${want% }], the table [${have% }]"
  for link in $built; do
    below=$(layer_of "$link")
    if [ -n "$below" ] && [ "$below" -ge "$layer" ]; then
      fail "$library (layer $layer) links $link of layer $below, not a lower one"
    fi
  done
done <"$links"
while IFS='|' read -r _ library _; do
  grep -q "^$library " "$links" || fail "the table lists $library, which the build does not make"
done <<<"$documented"
[ "$failures" -eq 0 ] && echo "layer table: $(wc -l <"$links") libraries as built"
exit $((failures > 0))
