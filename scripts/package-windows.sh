#!/usr/bin/env bash
# Makes what a Windows user installs, from the Windows build: a portable zip (a folder Morvi\
# with the programs and their data files beside them, as the program has always been handed
# out) and an installer made by makensis (packaging/windows/morvi.nsi). Both are reproducible:
# every time stamp in them is SOURCE_DATE_EPOCH, which, when the caller has not set it, is the
# date of the newest entry of packaging/changelog, as for the Debian package.
# Usage: scripts/package-windows.sh [--bin DIR] [--out DIR]
#   --bin DIR  the built programs (default: build the windows preset, then build/windows/bin)
#   --out DIR  where the zip and the installer go (default build/windows/package)
# Folders given are taken from the current folder. Packs whichever of morvi.exe and
# morvi-cli.exe the build has; prints the two files' paths.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
source=$PWD

fail() {
  echo "package-windows: $*" >&2
  exit 1
}

bin='' out=build/windows/package
while [ $# -gt 0 ]; do
  case $1 in
    --bin) bin=$(cd "$caller" && realpath -m -- "${2:?--bin needs a folder}"); shift 2 ;;
    --out) out=$(cd "$caller" && realpath -m -- "${2:?--out needs a folder}"); shift 2 ;;
    *) fail "unknown argument: $1 (usage: scripts/package-windows.sh [--bin DIR] [--out DIR])" ;;
  esac
done
if [ -z "$bin" ]; then
  bash scripts/windows-deps.sh >/dev/null
  cmake --preset windows >/dev/null
  cmake --build --preset windows
  bin=build/windows/bin
fi
[ -d "$bin" ] || fail "no build folder $bin"
for tool in zip makensis icotool x86_64-w64-mingw32-strip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/windows-deps.sh installs it)"
done

version=$(sed -n 's/^project(morvi VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "no version in CMakeLists.txt"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  trailer=$(grep -m1 '^ -- .*>  ' packaging/changelog) || fail "no entry in packaging/changelog"
  SOURCE_DATE_EPOCH=$(date -u -d "${trailer#*>  }" +%s)
fi
export SOURCE_DATE_EPOCH
name=morvi-$version-windows-x64

mkdir -p "$out"
out=$(realpath "$out")
work=$(mktemp -d "${TMPDIR:-/tmp}/morvi-winpack-XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/Morvi
mkdir "$stage"

# The programs the build has, stripped as the Debian package's are (strip stamps them with
# SOURCE_DATE_EPOCH), then the data files, then the texts for people, CR LF as Notepad has
# always shown them, the README with a UTF-8 mark for Notepads before 2019.
files=()
for exe in morvi.exe morvi-cli.exe; do
  if [ -f "$bin/$exe" ]; then
    x86_64-w64-mingw32-strip -o "$stage/$exe" "$bin/$exe"
    chmod 755 "$stage/$exe"
    files+=("$exe")
  fi
done
[ ${#files[@]} -gt 0 ] || echo "package-windows: $bin has neither morvi.exe nor morvi-cli.exe; packing the data only" >&2
for data in data/*; do
  install -m 644 "$data" "$stage/"
  files+=("$(basename "$data")")
done
{ printf '\357\273\277'; sed 's/$/\r/' packaging/windows/README.txt; } >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
chmod 644 "$stage/README.txt" "$stage/LICENSE.txt"
files+=(README.txt LICENSE.txt)
touch -h -d "@$SOURCE_DATE_EPOCH" "$stage" "$stage"/*

# The zip: names in a fixed order, no extra fields (owners, Unix times), DOS times in UTC.
rm -f "$out/$name.zip"
(cd "$work" && printf 'Morvi/%s\n' "${files[@]}" | LC_ALL=C sort |
  TZ=UTC zip -X -q -D -@ "$out/$name.zip") || fail "zip failed"

# The installer: Morvi's icon, as the program has it, and the files it installs and removes
# listed once, for both.
icotool -c -o "$work/morvi.ico" packaging/icons/morvi-{16,32,48,256}.png
nsh=$work/files.nsh
{
  echo "!define MORVI_VERSION \"$version\""
  echo "!define MORVI_VERSION4 \"$version.0\""
  echo "!define MORVI_LICENSE \"$stage/LICENSE.txt\""
  echo "!define MORVI_ICON \"$work/morvi.ico\""
  [ -f "$stage/morvi.exe" ] && echo '!define MORVI_HAS_GUI'
  [ -f "$stage/morvi-cli.exe" ] && echo '!define MORVI_HAS_CLI'
  echo '!macro MorviInstallFiles'
  printf '  File "%s"\n' "${files[@]/#/$stage/}"
  echo '!macroend'
  echo '!macro MorviRemoveFiles'
  # shellcheck disable=SC2016 # $INSTDIR is the installer's variable
  printf '  Delete "$INSTDIR\\%s"\n' "${files[@]}"
  echo '!macroend'
} >"$nsh"
rm -f "$out/$name-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DMORVI_FILES="$nsh" -DMORVI_OUT="$out/$name-setup.exe" \
  "$source/packaging/windows/morvi.nsi" >"$work/makensis.log" ||
  { cat "$work/makensis.log" >&2; fail "makensis failed"; }
touch -d "@$SOURCE_DATE_EPOCH" "$out/$name.zip" "$out/$name-setup.exe"
echo "$out/$name.zip"
echo "$out/$name-setup.exe"
