#!/usr/bin/env bash
# The bash completion of morvi-cli, run by bash-completion itself: verbs, options, the values
# of the options that take a fixed set, and pictures (BMP, JPEG and folders) for compose.
# Usage: completion_test.sh COMPLETION_FILE   (exit 77: bash-completion is not installed)
set -uo pipefail
completion=$1
framework=/usr/share/bash-completion/bash_completion
[ -r "$framework" ] || { echo "bash-completion is not installed ($framework)"; exit 77; }
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir album
touch -- photo.bmp shot.JPG scan.jpeg notes.txt -dashed.bmp syukujitsu.csv

failures=0
# expect LINE WORD...: completing LINE (the cursor at its end) offers exactly these words.
expect() {
  local line=$1
  shift
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _morvi_cli morvi-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got want
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed 's:/$::' | sort | tr '\n' ' ')
  want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$line' offers [$got], want [$want]"
    failures=$((failures + 1))
  fi
}

expect "morvi-cli " compose monitors refresh holidays styles install-timer uninstall-timer \
  --help --version
expect "morvi-cli re" refresh
expect "morvi-cli --v" --version
expect "morvi-cli compose " album photo.bmp shot.JPG scan.jpeg
expect "morvi-cli compose p" photo.bmp
expect "morvi-cli compose --fo" --format
expect "morvi-cli compose --format " bmp jpg png
expect "morvi-cli compose --anchor " 0 1 2 3
expect "morvi-cli compose photo.bmp --st" --style --stretch
expect "morvi-cli compose --size " 
expect "morvi-cli compose -- -" -dashed.bmp
expect "morvi-cli refresh --" --force --today --help
expect "morvi-cli holidays " 
expect "morvi-cli holidays -" --check --help
expect "morvi-cli compose --mon" --monitors --month
expect "morvi-cli compose --monitors " 
expect "morvi-cli styles -" --help
expect "morvi-cli styles " 
expect "morvi-cli holidays --check " album syukujitsu.csv
expect "morvi-cli holidays 2026 " 

[ "$failures" = 0 ] && echo "completion: all cases offer what they should"
exit $((failures > 0))
