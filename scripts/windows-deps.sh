#!/usr/bin/env bash
# Installs the Windows cross toolchain, Wine and the packaging tools (makensis, zip) from
# Debian's packages, and builds what the Windows build needs and Debian ships only as source
# (GoogleTest) into build/windows-deps.
# Nothing is downloaded from anywhere but Debian's archive.
# Usage: scripts/windows-deps.sh   (prints the prefix it filled)
set -euo pipefail
cd "$(dirname "$0")/.."
# icoutils makes morvi.exe's icon; Xvfb, ImageMagick's import and the Japanese locale serve
# scripts/windows-screenshots.sh.
pkgs=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 googletest cmake ninja-build nsis zip unzip
  icoutils xvfb xauth imagemagick locales)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

prefix=$PWD/build/windows-deps
stamp=$prefix/.googletest-$(dpkg-query -W -f='${Version}' googletest)
if [ ! -f "$stamp" ]; then
  rm -rf "$prefix" build/windows-deps-work
  cmake -S /usr/src/googletest -B build/windows-deps-work/googletest -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build build/windows-deps-work/googletest >/dev/null
  cmake --install build/windows-deps-work/googletest >/dev/null
  touch "$stamp"
fi
echo "$prefix"
