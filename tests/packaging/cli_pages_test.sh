#!/usr/bin/env bash
# The pages list what the programs take: the verbs, the options of each verb and the names of
# MORVI_DESKTOP, read from `morvi-cli --help`, `morvi-cli VERB --help` and `morvi --help` (which
# print the programs' own tables), against the manual pages in both languages, the bash
# completion and the changelog. A new verb, option or desktop fails here until its pages follow.
# Usage: cli_pages_test.sh MORVI_CLI MORVI SOURCE_DIR
#   (exit 77: bash-completion is not installed)
set -uo pipefail
cli=$1
gui=$2
source_dir=$3
packaging=$source_dir/packaging
framework=/usr/share/bash-completion/bash_completion
[ -r "$framework" ] || { echo "bash-completion is not installed ($framework)"; exit 77; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# same WHAT GOT WANT: two lists of words, compared as sets.
same() {
  local got want
  got=$(tr ' ' '\n' <<<"$2" | sed '/^$/d' | sort -u | tr '\n' ' ')
  want=$(tr ' ' '\n' <<<"$3" | sed '/^$/d' | sort -u | tr '\n' ' ')
  [ "$got" = "$want" ] || fail "$1: [$got], --help lists [$want]"
}
# The names of a usage text's "Options:" part ("  --name VALUE  help").
options_of() {
  sed -n '/^Options:$/,/^$/p' <<<"$1" | sed -n 's/^  \(--[a-z-]*\).*/\1/p' | tr '\n' ' '
}

# --- What the programs list -----------------------------------------------------------------
usage=$("$cli" --help) || fail "morvi-cli --help exits with $?"
verbs=$(sed -n '/^Verbs:$/,/^$/p' <<<"$usage" | sed -n 's/^  \([a-z][a-z-]*\).*/\1/p' | tr '\n' ' ')
top_options=$(options_of "$usage")
desktops=$(sed -n '/^  MORVI_DESKTOP/{n;p;}' <<<"$usage" | tr -d ',' | xargs)
[ -n "$verbs" ] && [ -n "$top_options" ] && [ -n "$desktops" ] ||
  { echo "FAIL: no verbs, options or desktops in morvi-cli --help:"; echo "$usage"; exit 1; }
declare -A verb_options verb_usage
for verb in $verbs; do
  text=$("$cli" "$verb" --help) || fail "morvi-cli $verb --help exits with $?"
  verb_usage[$verb]=$text
  all=$(options_of "$text")
  [[ " $all " == *" --help "* ]] || fail "morvi-cli $verb --help does not list --help"
  verb_options[$verb]=$(tr ' ' '\n' <<<"$all" | grep -vx -- --help | tr '\n' ' ')
done
gui_options=$("$gui" --help | sed -n 's/^  \(--[a-z][a-z-]*\).*/\1/p' | tr '\n' ' ')
[ -n "$gui_options" ] || fail "morvi --help lists no options"

# --- Manual pages ---------------------------------------------------------------------------
# section PAGE HEADING: the lines of one .SH section (the heading as the page writes it).
section() {
  awk -v h="$2" '/^\.SH/ { on = ($0 == ".SH " h || $0 == ".SH \"" h "\"") ; next } on' "$1"
}
# The first line of every .TP item, its macro and quotes taken off.
tp_heads() {
  awk 'prev == ".TP" { print } { prev = $0 }' | sed 's/^\.[A-Z]* *//; s/"//g'
}
# The --names of the lines read, in roff ("\-\-keep\-ratio").
roff_options() {
  sed 's/\\-/-/g' | grep -o -- '--[a-z][a-z-]*' | tr '\n' ' '
}

check_cli_page() {  # PAGE SYNOPSIS VERBS OPTIONS ENVIRONMENT
  local page=$1 name=${1#"$source_dir"/}
  same "$name: verbs of $2" \
    "$(section "$page" "$2" | sed -n 's/^\.B morvi-cli \([a-z][a-z-]*\).*/\1/p' | tr '\n' ' ')" "$verbs"
  same "$name: verbs of $3" "$(section "$page" "$3" | tp_heads | awk '{ print $1 }' | tr '\n' ' ')" \
    "$verbs"
  # The options: a .SS per verb that has any, and one more for those without a verb.
  local options heading key
  declare -A listed=()
  heading=
  while IFS= read -r line; do
    if [[ $line == .SS* ]]; then
      heading=$(sed 's/^\.SS *//; s/"//g' <<<"$line")
      continue
    fi
    key=$heading
    [ -n "$heading" ] && [[ " $verbs " == *" $heading "* ]] || key=:top
    listed[$key]+="$(roff_options <<<"$line") "
  done < <(section "$page" "$4" | awk '/^\.SS/ { print } prev == ".TP" { print } { prev = $0 }')
  same "$name: options without a verb" "${listed[:top]:-}" "$top_options"
  for verb in $verbs; do
    same "$name: options of $verb" "${listed[$verb]:-}" "${verb_options[$verb]}"
  done
  # MORVI_DESKTOP's names, in bold, up to the next item.
  same "$name: desktops of MORVI_DESKTOP" "$(section "$page" "$5" |
    awk '/^\.TP/ { on = 0 } on { print } /^\.B MORVI_DESKTOP$/ { on = 1 }' |
    grep '^\.BR\? ' | sed 's/^\.BR\? //; s/"[^"]*"//g; s/\\f.//g' | tr -c 'a-z0-9\n' ' ')" \
    "$desktops"
}
check_cli_page "$packaging/man/morvi-cli.1" SYNOPSIS VERBS OPTIONS ENVIRONMENT
check_cli_page "$packaging/man/ja/morvi-cli.1" 書式 動詞 オプション 環境変数
for page in "$packaging/man/morvi.1:OPTIONS" "$packaging/man/ja/morvi.1:オプション"; do
  file=${page%:*}
  same "${file#"$source_dir"/}: options" "$(section "$file" "${page##*:}" | tp_heads | roff_options)" \
    "$gui_options"
done

# --- Bash completion ------------------------------------------------------------------------
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$packaging/completion/morvi-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# offers LINE: the words the completion offers for LINE (the cursor at its end).
offers() {
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$1
  COMP_POINT=${#1}
  COMPREPLY=()
  _morvi_cli morvi-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s ' "${COMPREPLY[@]}"
}
same "completion of morvi-cli" "$(offers "morvi-cli ")" "$verbs $top_options"
for verb in $verbs; do
  want="${verb_options[$verb]} --help"
  # "--" before a picture whose name starts with '-', where the usage shows it.
  grep -q " -- " <<<"${verb_usage[$verb]}" && want+=" --"
  same "completion of morvi-cli $verb --" "$(offers "morvi-cli $verb --")" "$want"
  # An option whose value is one of a few words ("--format bmp|jpg|png") offers them.
  while read -r option words; do
    same "completion of morvi-cli $verb $option" "$(offers "morvi-cli $verb $option ")" \
      "${words//|/ }"
  done < <(sed -n '/^Options:$/,/^$/p' <<<"${verb_usage[$verb]}" |
    sed -n 's/^  \(--[a-z-]*\) \([a-z0-9]*\(|[a-z0-9]*\)\{1,\}\)\( .*\)\?$/\1 \2/p')
done

# --- Changelog ------------------------------------------------------------------------------
for word in $verbs $top_options; do
  grep -qw -- "$word" "$packaging/changelog" || fail "packaging/changelog never names $word"
done
for verb in $verbs; do
  for option in ${verb_options[$verb]}; do
    grep -qw -- "$option" "$packaging/changelog" ||
      fail "packaging/changelog never names $verb $option"
  done
done

[ "$failures" = 0 ] && echo "pages: every verb, option and desktop of --help, and nothing else"
exit $((failures > 0))
