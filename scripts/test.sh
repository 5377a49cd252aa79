#!/usr/bin/env bash
# Installs what is missing, builds Morvi with its tests and runs every test.
# Usage: scripts/test.sh [dev|asan|windows]   (default: dev, then windows)
#   windows: the libraries free of Qt cross-built with MinGW-w64, their tests run under Wine,
#            then the Windows build's pictures and text metrics compared with the dev build's.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  bash "$0" dev
  exec bash "$0" windows
fi
preset=$1
if [ "$preset" = windows ]; then
  bash scripts/windows-deps.sh >/dev/null
  cmake --preset windows
  cmake --build --preset windows
  # One Windows for all the tests, made before they start side by side. Its windows need no
  # display: Wine's null driver (the server restarted to take it), whatever DISPLAY says.
  # Wine links the prefix's Documents, Desktop and the rest to $HOME when it makes the
  # prefix: the tests' home, never the real one. A prefix made elsewhere is made again.
  export WINEPREFIX="$PWD/build/windows/wine-prefix" WINEDEBUG=-all LC_ALL=C.UTF-8
  export HOME="$PWD/build/windows/test-home"
  mkdir -p "$HOME"
  for link in "$WINEPREFIX"/drive_c/users/*/Documents; do
    if [ -L "$link" ] && [ "$(readlink "$link")" != "$HOME" ]; then
      /usr/lib/wine/wineserver -k 2>/dev/null || true
      rm -rf "$WINEPREFIX"
    fi
  done
  /usr/lib/wine/wine64 wineboot --init
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
  # The Windows faces the styles name, drawn by GDI in the IPA faces that share their
  # widths, as on Linux.
  while IFS=, read -r face ipa; do
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "$ipa" /f \
      >/dev/null
  done <<'FACES'
ＭＳ ゴシック,IPAGothic
MS Gothic,IPAGothic
ＭＳ Ｐゴシック,IPAPGothic
MS PGothic,IPAPGothic
MS UI Gothic,IPAPGothic
ＭＳ 明朝,IPAMincho
MS Mincho,IPAMincho
ＭＳ Ｐ明朝,IPAPMincho
MS PMincho,IPAPMincho
メイリオ,IPAPGothic
FACES
  /usr/lib/wine/wineserver -w
  ctest --preset windows
  # The same drops on Linux (the dev build's tools, built if missing) and under Wine.
  bash tests/windows/oracle/compare.sh
  exit
fi
bash scripts/deps.sh test
cmake --workflow --preset "$preset"
