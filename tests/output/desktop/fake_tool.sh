#!/bin/bash
# Stands in for a desktop tool. Linked under the tool's name into a folder on the PATH that a
# test hands to the backends. Each call appends its arguments, each ended by NUL, and then
# a record separator (0x1e) to $MORVI_FAKE_DIR/<name>.calls. Files beside it steer the reply:
# <name>.stdout and <name>.stderr are printed, <name>.exit is the exit status, and
# <name>.hang makes it ignore SIGTERM and hang. Only builtins and absolute paths: the PATH may
# hold nothing else.
name="${0##*/}"
dir="${MORVI_FAKE_DIR:?MORVI_FAKE_DIR is not set}"
{ printf '%s\0' "$@"; printf '\036'; } >>"$dir/$name.calls"
if [ -e "$dir/$name.hang" ]; then
  trap '' TERM
  /bin/sleep 60  # not exec: the process keeps the tool's name, as a hung desktop tool does
  exit 0
fi
[ -e "$dir/$name.stdout" ] && printf '%s\n' "$(<"$dir/$name.stdout")"
[ -e "$dir/$name.stderr" ] && printf '%s\n' "$(<"$dir/$name.stderr")" >&2
status=0
[ -e "$dir/$name.exit" ] && status="$(<"$dir/$name.exit")"
exit "$status"
