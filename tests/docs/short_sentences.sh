#!/usr/bin/env bash
# Fails on any sentence of more than MAX words in the prose of a Markdown file (code blocks,
# tables and headings left out), naming its first words, so that a note stays easy to read.
# Usage: short_sentences.sh FILE [MAX]   (MAX defaults to 40)
set -uo pipefail
file=$1
max=${2:-40}
awk -v max="$max" '
  /^```/ { code = !code; next }
  code || /^[|#]/ || /^ *$/ { flush(); next }
  /^ *([-*]|[0-9]+\.) / { flush() }
  { text = text " " $0 }
  END { flush(); exit bad }
  function flush(   n, i, words, count, sentence) {
    gsub(/e\.g\.|i\.e\.|etc\.|vs\./, "_", text)
    n = split(text, words, /[ \t]+/)
    count = 0; sentence = ""
    for (i = 1; i <= n; i++) {
      if (words[i] == "") continue
      count++
      if (count <= 8) sentence = sentence " " words[i]
      if (words[i] ~ /[.?!]["`)*]*$/) {  # a closing quote, code span, bracket or bold after
        if (count > max) { printf "%d words:%s ...\n", count, sentence; bad = 1 }
        count = 0; sentence = ""
      }
    }
    if (count > max) { printf "%d words:%s ...\n", count, sentence; bad = 1 }
    text = ""
  }
' "$file"
