#!/usr/bin/env bash
# Builds the release preset, makes the Debian package with CPack and runs morvi-cli from it
# on a small picture with a temporary HOME. As root the package is installed with apt-get
# (so its dependencies resolve) and removed again at the end; otherwise it is unpacked with
# dpkg-deb -x into a temporary folder, where morvi-cli finds its data as an installed
# program does (../share/morvi). Safe to run again.
# Usage: scripts/package-test.sh
#   MORVI_PACKAGE_BUILD_DIR  build folder of the release preset (default build/release)
#   MORVI_PACKAGE_UNPACK=1   unpack instead of installing, even as root
set -euo pipefail
cd "$(dirname "$0")/.."
build="${MORVI_PACKAGE_BUILD_DIR:-build/release}"

fail() {
  echo "package-test: $*" >&2
  exit 1
}

bash scripts/deps.sh test  # dpkg-dev: dpkg-shlibdeps works out the library dependencies
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target morvi morvi-cli
rm -f "$build"/morvi_*.deb
(cd "$build" && env -u SOURCE_DATE_EPOCH cpack -G DEB >/dev/null)
debs=("$build"/morvi_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single package: ${debs[*]}"
deb="$(realpath "${debs[0]}")"
echo "== $(basename "$deb")"

# Reproducible without SOURCE_DATE_EPOCH from outside: the same files packed again later, with
# newer modification times, give the same bytes.
cp "$deb" "$deb.first"
sleep 1
touch "$build"/bin/morvi "$build"/bin/morvi-cli
(cd "$build" && env -u SOURCE_DATE_EPOCH cpack -G DEB >/dev/null)
cmp -s "$deb" "$deb.first" || fail "packing the same files again gave another .deb"
rm -f "$deb.first"

# The control file: the libraries from dpkg-shlibdeps and the fonts the digits are measured in.
depends="$(dpkg-deb -f "$deb" Depends)"
names="$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')"
for want in fonts-ipafont-gothic libqt6gui6 libqt6widgets6 libturbojpeg0 libstdc++6; do
  grep -Fxq "$want" <<<"$names" || fail "Depends lacks $want: $depends"
done
contents="$(dpkg-deb -c "$deb")"
for want in ./usr/bin/morvi ./usr/bin/morvi-cli ./usr/share/morvi/morvi.dat \
  ./usr/share/morvi/basic.style ./usr/share/applications/morvi.desktop \
  ./usr/share/icons/hicolor/scalable/apps/morvi.svg \
  ./usr/share/icons/hicolor/48x48/apps/morvi.png ./usr/share/metainfo/jp.example.morvi.metainfo.xml \
  ./usr/share/man/man1/morvi.1.gz ./usr/share/man/man1/morvi-cli.1.gz \
  ./usr/share/man/ja/man1/morvi.1.gz ./usr/share/man/ja/man1/morvi-cli.1.gz \
  ./usr/share/bash-completion/completions/morvi-cli ./usr/share/doc/morvi/copyright \
  ./usr/share/doc/morvi/changelog.gz; do
  grep -q " $want\$" <<<"$contents" || fail "the package lacks $want"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/morvi-package-XXXXXX")"
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then
    apt-get purge -y -q morvi >/dev/null || echo "package-test: could not remove morvi" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$(id -u)" -eq 0 ] && [ "${MORVI_PACKAGE_UNPACK:-0}" != 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # A package left by an earlier run would keep its old files under the same version.
  if dpkg-query -W -f='${Status}' morvi 2>/dev/null | grep -q "install ok installed"; then
    apt-get purge -y -q morvi >/dev/null
  fi
  installed=1
  apt-get install -y -q --no-install-recommends "$deb" >/dev/null
  prefix=/usr
  echo "== installed with apt-get"
else
  dpkg-deb -x "$deb" "$work/root"
  prefix="$work/root/usr"
  echo "== unpacked into $work/root"
fi
cli="$prefix/bin/morvi-cli"
[ -x "$cli" ] && [ -x "$prefix/bin/morvi" ] || fail "no programs under $prefix/bin"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/morvi.desktop"
fi

# A 4 x 3 px 24-bit BMP, bottom-up.
{
  printf 'BM\x5a\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00'
  printf '\x28\x00\x00\x00\x04\x00\x00\x00\x03\x00\x00\x00\x01\x00\x18\x00'
  printf '\x00\x00\x00\x00\x24\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00'
  for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do printf '\xc0\x60\x20'; done
} >"$work/picture.bmp"

home="$work/home"
mkdir -p "$home"
run() {
  env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
    MORVI_DESKTOP=none XDG_RUNTIME_DIR="$work" "$cli" "$@"
}
chmod 700 "$work"

version="$(dpkg-deb -f "$deb" Version)"
[ "$(run --version)" = "morvi-cli $version" ] || fail "--version is not $version: $(run --version)"
[ "$(zcat "$prefix/share/doc/morvi/changelog.gz" | sed -n '1s/^morvi (\([^)]*\)).*/\1/p')" = "$version" ] ||
  fail "the changelog's newest entry is not $version"

out="$(run compose "$work/picture.bmp" --size 1024x768 --month 2027-04)"
[ "$out" = "$home/Documents/morvi.bmp" ] || fail "compose printed '$out'"
[ "$(head -c 2 "$out")" = BM ] || fail "$out is not a BMP"
size="$(od -An -tu4 -j18 -N8 "$out" | tr -s ' ')"
[ "$size" = " 1024 768" ] || fail "$out is not 1024 x 768 px:$size"
echo "== compose wrote $out"

# The data came from share/morvi; nothing was written beside the program.
run styles | grep -q "^basic.style	" || fail "styles does not list basic.style"
run holidays 2027 | grep -q "^2027-01-01	元日$" || fail "holidays has no 元日"
[ ! -e "$prefix/bin/Morvi.ini" ] || fail "a settings file beside the program"
set +e
refresh="$(run refresh 2>&1)"
code=$?
set -e
[ "$code" = 1 ] && grep -q "$home/.config/morvi/Morvi.ini" <<<"$refresh" ||
  fail "refresh without a record: exit $code: $refresh"
echo "== package test passed"
