#!/usr/bin/env bash
# Screenshots of morvi.exe under Wine as a Japanese Windows (LANG=ja_JP.UTF-8, a fresh Wine
# prefix, the system's UI face drawn in IPAPGothic as the Linux window's is) on Xvfb: the main
# window, then the About and the options dialog opened by their buttons. Not part of CI.
# Usage: scripts/windows-screenshots.sh   (after scripts/test.sh windows; writes
#        build/windows/screenshots/{main-window,about-dialog,options-dialog}.png)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
if ! locale -a | grep -qx 'ja_JP.utf8'; then
  "${sudo[@]}" sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  "${sudo[@]}" locale-gen >/dev/null
fi
out=$PWD/build/windows/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/app"
cp build/windows/bin/morvi.exe data/*.style data/morvi.dat "$work/app/"
cat >"$work/shots.sh" <<SHOTS
set -eu
export WINEPREFIX=$work/prefix WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
wine=/usr/lib/wine/wine64
\$wine wineboot --init
\$wine reg add 'HKCU\\Software\\Wine\\Fonts\\Replacements' /v 'MS UI Gothic' /d IPAPGothic /f >/dev/null
shot() { sleep 2; import -window root -crop "\$2" +repage "$out/\$1.png"; }
\$wine $work/app/morvi.exe &
sleep 3
shot main-window 480x330+0+0
\$wine $PWD/build/windows/bin/window_shots.exe cmdHelp
shot about-dialog 560x380+0+0
\$wine $PWD/build/windows/bin/window_shots.exe cmdSaveOption
shot options-dialog 560x380+0+0
/usr/lib/wine/wineserver -k
SHOTS
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/shots.sh"
echo "$out"
