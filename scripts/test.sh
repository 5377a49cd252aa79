#!/usr/bin/env bash
# Installs what is missing, builds Morvi with its tests and runs every test.
# Usage: scripts/test.sh [dev|asan|windows]   (default: dev, then windows)
#   windows: the libraries free of Qt cross-built with MinGW-w64, their tests run under Wine.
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
  # One Windows for all the tests, made before they start side by side.
  WINEPREFIX="$PWD/build/windows/wine-prefix" WINEDEBUG=-all LC_ALL=C.UTF-8 \
    /usr/lib/wine/wine64 wineboot --init
  ctest --preset windows
  exit
fi
bash scripts/deps.sh test
cmake --workflow --preset "$preset"
