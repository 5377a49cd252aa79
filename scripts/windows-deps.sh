#!/usr/bin/env bash
# Installs the Windows cross toolchain, Wine and the packaging tools (makensis, zip) from
# Debian's packages, and builds what the Windows build needs and Debian ships only as source
# (GoogleTest, and libjpeg-turbo from Debian's source package) into build/windows-deps.
# Nothing is downloaded from anywhere but Debian's archive.
# Usage: scripts/windows-deps.sh   (prints the prefix it filled)
set -euo pipefail
cd "$(dirname "$0")/.."
# icoutils makes morvi.exe's icon; Xvfb, ImageMagick's import and the Japanese locale serve
# scripts/windows-screenshots.sh; nasm, dpkg-dev and pkg-config build libjpeg-turbo below.
pkgs=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 googletest cmake ninja-build nsis zip unzip
  icoutils xvfb xauth imagemagick locales nasm dpkg-dev pkg-config)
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

# libjpeg-turbo: Debian's source package of the version its Linux packages have, fetched
# through a source list of its own (the machine's apt sources stay as they are), built static
# with its SIMD code. jpegint.h, which the row reader needs and libjpeg-turbo does not
# install, comes from the same source, as Debian's libjpeg62-turbo-dev ships it.
apt_dir=$PWD/build/windows-deps-work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
  >"$apt_dir/parts/debian-src.sources"
apt_src=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/parts"
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User="$(id -un)")
jpeg_version=$(dpkg-query -W -f='${Version}' libjpeg62-turbo-dev 2>/dev/null || true)
jpeg_stamp=$prefix/.libjpeg-turbo-${jpeg_version:-latest}
if [ ! -f "$jpeg_stamp" ]; then
  apt-get "${apt_src[@]}" update -q >/dev/null
  work=build/windows-deps-work/libjpeg-turbo
  rm -rf "$work"
  mkdir -p "$work"
  (cd "$work" && apt-get "${apt_src[@]}" source -q "libjpeg-turbo${jpeg_version:+=$jpeg_version}" >/dev/null)
  src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)
  cmake -S "$src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON \
    -DWITH_JAVA=OFF -Wno-dev >/dev/null
  cmake --build "$work/build" >/dev/null
  cmake --install "$work/build" >/dev/null
  cp "$src/jpegint.h" "$prefix/include/"
  touch "$jpeg_stamp"
fi
echo "$prefix"
