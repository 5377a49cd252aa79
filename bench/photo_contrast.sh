#!/usr/bin/env bash
# The automatic panel and fill on real photos: the 20 largest pictures (by bytes) of each of
# Debian's mate-backgrounds, desktop-base and gnome-backgrounds, at 1920x1080 with
# basic.style, the photo filling the board so that the calendar lies on the photo (with its
# ratio kept, a photo of another shape leaves the calendar on a black band). morvi_photos
# (bench/photo_tool.cpp) gives per photo:
#  - the texts below 4.5:1 whose colour could reach it and those whose colour cannot on the
#    black panel, with the automatic panel and with the fixed 60 %, and the mean automatic
#    strength;
#  - the black pixels that placing the photo leaves, with fill at each anchor and with the
#    ratio kept, on a copy whose darkest tone is lifted to 20 % grey.
# desktop-base has no photos: its wallpapers (SVG) and login and boot-menu backgrounds stand
# in. JPEGs are read as they are; PNG, WebP and SVG become BMP through ImageMagick first. The
# packages and ImageMagick are installed here only; the tests never need them.
# Usage: bench/photo_contrast.sh [PER_PACKAGE]   (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
per="${1:-20}"
work=$PWD/build/photo-contrast
mkdir -p "$work"

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
need=()
for p in mate-backgrounds desktop-base gnome-backgrounds imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
[ ${#need[@]} -eq 0 ] || "${sudo[@]}" apt-get install -y -q "${need[@]}" >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target morvi_photos >/dev/null

inputs=()
for package in mate-backgrounds desktop-base gnome-backgrounds; do
  filter='.'
  [ "$package" = desktop-base ] && filter='/(wallpaper|grub|login)/'
  mapfile -t files < <(dpkg -L "$package" | grep -iE '\.(jpe?g|png|webp|svg)$' |
    grep -E -- "$filter" |
    while read -r f; do [ -f "$f" ] && printf '%s\t%s\n' "$(stat -c %s "$f")" "$f"; done |
    sort -rn | head -n "$per" | cut -f2)
  for f in "${files[@]}"; do
    case "${f,,}" in
      *.jpg | *.jpeg) inputs+=("$f") ;;
      *)
        name="${f#/usr/share/}"
        bmp="$work/${name//\//_}.bmp"
        [ -f "$bmp" ] || convert -background black "$f" -alpha off -type TrueColor "BMP3:$bmp"
        inputs+=("$bmp")
        ;;
    esac
  done
done
./build/release/bin/morvi_photos data/basic.style "${inputs[@]}"
