#!/bin/bash
# Stands in for Plasma 5.27's plasma-apply-wallpaperimage (linked under that name): its only
# options are -h and --help (and Qt's own); any other stops it with its message and exit
# status 1 before it changes anything, "--" ends the options, and the first file is the image.
# Each call is recorded as fake_tool.sh records it.
name="${0##*/}"
dir="${MORVI_FAKE_DIR:?MORVI_FAKE_DIR is not set}"
{ printf '%s\0' "$@"; printf '\036'; } >>"$dir/$name.calls"
files=()
ended=0
for arg in "$@"; do
  if [ "$ended" = 0 ] && [ "$arg" = "--" ]; then
    ended=1
  elif [ "$ended" = 0 ] && [ "${arg#-}" != "$arg" ]; then
    option="${arg#-}"
    option="${option#-}"
    printf '%s: Unknown option '\''%s'\''.\n' "$name" "${option%%=*}" >&2
    exit 1
  else
    files+=("$arg")
  fi
done
if [ ! -f "${files[0]}" ]; then
  echo "The file passed to be set as wallpaper does not exist, or we cannot identify it as a wallpaper: ${files[0]}" >&2
  exit 255
fi
echo "Successfully set the wallpaper for all desktops to the image ${files[0]}"
