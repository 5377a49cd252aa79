#!/usr/bin/env bash
# A drop on the real morvi.exe under Wine as a Japanese Windows (LANG=ja_JP.UTF-8) on Xvfb:
# the program in a folder named in Japanese beside its data, a picture named in Japanese dropped
# on its drop area (a WM_DROPFILES that drop_hook.dll posts inside morvi.exe, since one from
# another process carries no names), the saved picture waited for in Documents, a screenshot of the window and its message box, and the picture checked
# against the Linux build's same drop: its size, and not one pixel different outside the
# calendar's texts. tests/windows/oracle/compare.sh runs it (about 20 s).
# Usage: scripts/windows-drop.sh   (after scripts/test.sh windows; writes
#        build/windows/screenshots/after-drop.png and keeps the pictures in build/windows/drop)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
if ! locale -a | grep -qx 'ja_JP.utf8'; then
  "${sudo[@]}" sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  "${sudo[@]}" locale-gen >/dev/null
fi
[ -f build/dev/CMakeCache.txt ] || cmake --preset dev >/dev/null
cmake --build --preset dev --target picture_oracle morvi-cli >/dev/null
oracle=$root/build/dev/bin/picture_oracle
win=$root/build/windows/bin
wine=/usr/lib/wine/wine64
shots=$root/build/windows/screenshots
keep=$root/build/windows/drop
rm -rf "$keep"
mkdir -p "$shots" "$keep"
work=$(mktemp -d)
trap 'WINEPREFIX=$work/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

# Its own Windows, whose Documents (linked by Wine to HOME) lies in the temporary folder.
export WINEPREFIX=$work/prefix WINEDEBUG=-all HOME=$work/home
mkdir -p "$HOME"
app=$work/カレンダー
mkdir -p "$app" "$work/写真"
cp "$win/morvi.exe" data/*.style data/morvi.dat "$app/"
# The window's choices pinned: basic.style (the first listed), keep the ratio, top-left, a
# panel of 30 %, BMP, no wallpaper, no preview.
printf '[Setting]\r\nRateHold=1\r\nFill=0\r\nPanelAuto=0\r\nTransparent=70\r\nPictureType=0\r\nSetWallPaper=0\r\n' \
  >"$app/Morvi.ini"
picture=$work/写真/海の写真.bmp
"$oracle" pattern "$picture" 1280 720

sed -n "/<<'FACES'/,/^FACES/{//!p}" scripts/test.sh >"$work/faces"
cat >"$work/drop.sh" <<DROP
set -eu
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
$wine wineboot --init
# The IPA faces for the Windows faces the styles name, as the tests' prefix has them.
while IFS=, read -r face ipa; do
  $wine reg add 'HKCU\\Software\\Wine\\Fonts\\Replacements' /v "\$face" /d "\$ipa" /f >/dev/null
done <"$work/faces"
date +%Y-%m >"$work/month"
$wine "$app/morvi.exe" &
dropped=\$($wine winepath -w "$picture")
# Dropped once its window is up (a minute's deadline detects only a hang).
for _ in \$(seq 200); do
  $wine "$win/window_shots.exe" drop "\$dropped" && break
  sleep 0.3
done
# The picture is renamed into place whole, then the message box says so.
for _ in \$(seq 600); do
  saved=\$(find -L "$HOME" "$WINEPREFIX/drive_c/users" -name morvi.bmp -print -quit 2>/dev/null || true)
  [ -n "\$saved" ] && break
  sleep 0.1
done
[ -n "\$saved" ] || { echo "morvi.exe saved no picture within a minute" >&2; exit 1; }
cp "\$saved" "$keep/windows.bmp"
echo "\$saved" >"$work/saved"
sleep 3
import -window root "$shots/after-drop.png"
/usr/lib/wine/wineserver -k
/usr/lib/wine/wineserver -w
DROP
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/drop.sh"
echo "saved as $(cat "$work/saved")"

# The size the window's boxes held: the screen's.
read -r width height < <(od -An -td4 -j18 -N8 "$keep/windows.bmp")
month=$(cat "$work/month")
echo "Windows: ${width}x${height}, $month"
[ "$width" -eq 1024 ] && [ "$height" -eq 768 ] || { echo "not the screen's size" >&2; exit 1; }

export LC_ALL=C.UTF-8
cp "$picture" "$keep/pattern.bmp"
linux_env=(env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
  XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
  XDG_RUNTIME_DIR="$work/home/run" XDG_CURRENT_DESKTOP= DBUS_SESSION_BUS_ADDRESS=disabled:
  QT_QPA_PLATFORM=offscreen)
(cd "$keep" && "${linux_env[@]}" "$root/build/dev/bin/morvi-cli" compose pattern.bmp \
  --style basic.style --size "${width}x$height" --month "$month" --keep-ratio --anchor 0 \
  --panel 30 --format bmp --out linux >/dev/null)
# Each text's ink drawn alone by GDI on the board before the texts, for the comparison.
"$oracle" ground data basic.style "${width}x$height" "$month" 30 "$keep/pattern.bmp" \
  "$keep/ground.raw" "$keep/draws.tsv" keep
cp "$win/gdi_text_metrics.exe" "$keep/"
(cd "$keep" && "$wine" gdi_text_metrics.exe inks ground.raw draws.tsv inks.tsv)
"${linux_env[@]}" "$oracle" compare data basic.style "${width}x$height" "$month" 30 \
  "$keep/pattern.bmp" "$keep/linux.bmp" "$keep/windows.bmp" "$keep/inks.tsv" keep
echo "$shots/after-drop.png"
