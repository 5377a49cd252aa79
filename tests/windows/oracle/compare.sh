#!/usr/bin/env bash
# The Windows build's pictures and text metrics against the Linux build's, under Wine.
#   1. Metrics: every font and text the calendars of the shipped styles draw, measured by the
#      Linux renderer and by GDI (gdi_text_metrics.exe), side by side within a tolerance.
#   2. Pictures: the same drop (picture, style, board, month, panel) on both: morvi-cli compose
#      on Linux, morvi-cli.exe compose under Wine. Outside the texts' rectangles not one pixel
#      may differ; inside, each text's ink is compared.
#   3. The same for a drop on the real window (scripts/windows-drop.sh).
# Usage: tests/windows/oracle/compare.sh   (after scripts/test.sh windows made build/windows
# and its Wine prefix; it builds the dev tools it needs). KEEP=DIR keeps the pictures there.
set -Eeuo pipefail
cd "$(dirname "$0")/../../.."
root=$PWD
win=$root/build/windows/bin
wine=/usr/lib/wine/wine64
export WINEPREFIX=$root/build/windows/wine-prefix WINEDEBUG=-all LC_ALL=C.UTF-8

[ -f build/dev/CMakeCache.txt ] || cmake --preset dev >/dev/null
cmake --build --preset dev --target picture_oracle morvi-cli >/dev/null
oracle=$root/build/dev/bin/picture_oracle

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'echo "compare.sh: a step failed at line $LINENO" >&2' ERR
work=${KEEP:-$tmp}
mkdir -p "$work" "$tmp/home"
month=2027-05
# The Linux drop never sees the real home folder or a desktop.
linux_env=(env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config"
  XDG_DATA_HOME="$tmp/home/.local/share" XDG_CACHE_HOME="$tmp/home/.cache"
  XDG_RUNTIME_DIR="$tmp/home/run" XDG_CURRENT_DESKTOP= DBUS_SESSION_BUS_ADDRESS=disabled:
  QT_QPA_PLATFORM=offscreen)

failed=0
# A program run under Wine, in the work folder. A run that does not end within the deadline
# (generous: it only detects a hang) fails, and the prefix's processes are ended with it.
on_windows() {
  local rc=0
  (cd "$work" && timeout 120 "$wine" "$@") || rc=$?
  if [ "$rc" -eq 124 ]; then
    echo "FAIL: $* did not end within 120 s" >&2
    /usr/lib/wine/wineserver -k || true
  fi
  return "$rc"
}
echo "== Text metrics: the Linux renderer against GDI (Wine, the IPA faces) =="
styles=()
for s in data/*.style; do styles+=("$(basename "$s")"); done
"${linux_env[@]}" "$oracle" texts data "$month" "$work/texts.tsv" "$work/qt.tsv" "${styles[@]}"
cp "$win/gdi_text_metrics.exe" "$work/"
on_windows gdi_text_metrics.exe measure texts.tsv gdi.tsv
"$oracle" metrics "$work/texts.tsv" "$work/qt.tsv" "$work/gdi.tsv" || failed=1

echo "== Pictures: the same drop on Linux and on Windows =="
# A board-shaped pattern, so that the calendar lies over the picture and its panel.
"$oracle" pattern "$work/pattern.bmp" 1280 720
pictures=("pattern.bmp keep")
# A real photo where the machine has one (not installed for CI). Filled, so that the JPEG is
# decoded whole: under Wine the streamed placement of a JPEG whose ratio is kept stalls (about
# 10 s a run, and one run in four never ends), a fault of its own for its own tests.
photo=/usr/share/backgrounds/mate/nature/Dune.jpg
if [ -f "$photo" ]; then
  cp "$photo" "$work/photo.jpg"
  pictures+=("photo.jpg fill")
fi
mkdir -p "$work/win"
cp "$win/morvi-cli.exe" data/*.style data/morvi.dat "$work/win/"
# Each style with its panel (fixed and automatic) on two boards.
cases=()
for sp in "basic.style 30" "outline.style auto" "weekdays.style auto" "light.style 50"; do
  read -r style panel <<<"$sp"
  for size in 1920x1080 1366x768; do cases+=("$style $size $panel"); done
done
for p in "${pictures[@]}"; do
  read -r picture fit <<<"$p"
  placement=--keep-ratio
  [ "$fit" = keep ] || placement=--fill
  for c in "${cases[@]}"; do
    read -r style size panel <<<"$c"
    name=${picture%.*}-${style%.style}-$size
    options=(--style "$style" --size "$size" --month "$month" "$placement" --anchor 0
      --panel "$panel" --format bmp)
    (cd "$work" && timeout 120 "${linux_env[@]}" "$root/build/dev/bin/morvi-cli" compose \
      "$picture" "${options[@]}" --out "linux-$name" >/dev/null)
    if ! on_windows win/morvi-cli.exe compose "$picture" "${options[@]}" \
      --out "windows-$name" >/dev/null; then
      echo "$picture $style $size panel $panel: FAIL: morvi-cli.exe compose" >&2
      failed=1
      continue
    fi
    # Each text alone, drawn by GDI on the board before the texts, for its ink's box.
    "$oracle" ground data "$style" "$size" "$month" "$panel" "$work/$picture" \
      "$work/ground-$name.raw" "$work/draws-$name.tsv" "$fit"
    on_windows gdi_text_metrics.exe inks "ground-$name.raw" "draws-$name.tsv" "inks-$name.tsv"
    "${linux_env[@]}" "$oracle" compare data "$style" "$size" "$month" "$panel" \
      "$work/$picture" "$work/linux-$name.bmp" "$work/windows-$name.bmp" \
      "$work/inks-$name.tsv" "$fit" || failed=1
  done
done
# The check itself: one pixel changed far from the calendar must fail it.
read -r style size panel <<<"${cases[0]}"
name=pattern-${style%.style}-$size
cp "$work/linux-$name.bmp" "$work/changed.bmp"
offset=$(od -An -tu4 -j10 -N4 "$work/changed.bmp" | tr -d ' ')
byte=$(od -An -tu1 -j"$offset" -N1 "$work/changed.bmp" | tr -d ' ')
printf '%b' "\\$(printf '%03o' $(((byte + 1) % 256)))" |
  dd of="$work/changed.bmp" bs=1 seek="$offset" conv=notrunc status=none
if "${linux_env[@]}" "$oracle" compare data "$style" "$size" "$month" "$panel" \
  "$work/pattern.bmp" "$work/changed.bmp" "$work/linux-$name.bmp" "$work/inks-$name.tsv" keep \
  >"$work/changed.txt"; then
  echo "A pixel changed outside the calendar went unnoticed." >&2
  failed=1
fi
echo "== A drop on the real morvi.exe (Xvfb, a Japanese Windows) against Linux's =="
bash scripts/windows-drop.sh || failed=1
if [ "$failed" -ne 0 ]; then
  echo "The Windows and the Linux builds disagree (see above)." >&2
  exit 1
fi
echo "The Windows and the Linux builds agree."
