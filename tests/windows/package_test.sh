#!/usr/bin/env bash
# The Windows packages made from this build, checked under Wine: the zip holds the programs
# with their data beside them and nothing else, unpacked into a folder with a Japanese name
# they run from it and find their data; the installer installs silently into such a folder,
# an update goes where the first install went and keeps the settings, the uninstaller removes
# what was installed and leaves what the user made; the same build packed again (other
# times, umask and time zone) gives the same bytes.
# Usage: package_test.sh WINE64 BIN_DIR   (WINEPREFIX and LC_ALL come from CTest)
set -euo pipefail
wine=$1
bin=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
: "${WINEPREFIX:?the tests Wine prefix}"

fail() {
  echo "package test: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/morvi-package-test-XXXXXX")
repack=
cleanup() {
  local status=$?
  # A second packing still under way is waited for: it writes into the folder removed here.
  if [ -n "$repack" ]; then wait "$repack" || true; fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

# A Windows path for a folder here: Wine's drive Z: is the root.
windows_path() {
  local path=$1
  printf 'Z:%s' "${path//\//\\}"
}

# The package, and the same build packed again alongside the runs below, from copies with
# fresh modification times, under another umask and time zone.
mapfile -t made < <(bash "$source/scripts/package-windows.sh" --bin "$bin" --out "$work/first")
[ ${#made[@]} -eq 2 ] || fail "package-windows.sh did not name a zip and an installer: ${made[*]}"
zip=${made[0]}
setup=${made[1]}
mkdir "$work/bin-again"
for exe in morvi.exe morvi-cli.exe; do
  if [ -f "$bin/$exe" ]; then cp "$bin/$exe" "$work/bin-again/"; fi
done
(umask 077 && TZ=Asia/Tokyo bash "$source/scripts/package-windows.sh" --bin "$work/bin-again" \
  --out "$work/again" >/dev/null) &
repack=$!

programs=()
for exe in morvi.exe morvi-cli.exe; do
  if [ -f "$bin/$exe" ]; then programs+=("$exe"); fi
done
expected=("${programs[@]}")
for data in "$source"/data/*; do expected+=("$(basename "$data")"); done
expected+=(README.txt LICENSE.txt)
sorted() { printf '%s\n' "$@" | LC_ALL=C sort; }

# The zip: exactly the files, in one folder.
listing=$(unzip -Z1 "$zip" | LC_ALL=C sort)
want=$(sorted "${expected[@]/#/Morvi/}")
[ "$listing" = "$want" ] || fail "the zip holds"$'\n'"$listing"$'\n'"instead of"$'\n'"$want"
unpacked="$work/展開 先"
mkdir "$unpacked"
unzip -q "$zip" -d "$unpacked"
portable=$unpacked/Morvi
for data in "$source"/data/*; do
  cmp -s "$data" "$portable/$(basename "$data")" || fail "$(basename "$data") differs from data/"
done
[ "$(head -c 3 "$portable/README.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
  fail "README.txt lacks its UTF-8 mark"
for text in README.txt LICENSE.txt; do
  if grep -qv $'\r$' "$portable/$text"; then fail "$text has lines without CR LF"; fi
done

# Each program: Windows' own DLLs only (those Wine provides in system32, and API sets, which
# the loader maps: WaitOnAddress's since Windows 8), the subsystem that shows no console
# window for the window and keeps it for the command line.
system32=$(find "$WINEPREFIX/drive_c/windows/system32" -maxdepth 1 -printf "%f\n" | tr '[:upper:]' '[:lower:]')
for exe in "${programs[@]}"; do
  headers=$(x86_64-w64-mingw32-objdump -p "$portable/$exe")
  while read -r dll; do
    dll=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
    [[ $dll == api-ms-win-* ]] && continue  # an API set names no file
    grep -Fxq "$dll" <<<"$system32" || fail "$exe needs $dll, which Windows does not have"
  done < <(sed -n 's/^\tDLL Name: //p' <<<"$headers")
  case $exe in
    morvi.exe) subsystem='(Windows GUI)' ;;
    *) subsystem='(Windows CUI)' ;;
  esac
  grep -q "^Subsystem.*$subsystem" <<<"$headers" || fail "$exe is not a $subsystem program"
done

version=$(sed -n 's/^project(morvi VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
# Run from elsewhere, the command line finds the holiday rules beside itself.
if [ -f "$portable/morvi-cli.exe" ]; then
  holidays=$(cd "$work" && "$wine" "$portable/morvi-cli.exe" holidays 2027) ||
    fail "morvi-cli.exe holidays 2027 failed from the unpacked zip: $holidays"
  grep -q '^2027-01-11' <<<"$holidays" || fail "no Coming of Age Day in: $holidays"
fi

run_value() {
  "$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v 'Morvi refresh' \
    >/dev/null 2>&1
}

# The installer, silently, into a folder of a Japanese name. (Without a blank: Wine quotes an
# argument that has one, and the installer takes /D= only unquoted, as Windows' own shell
# hands it over.)
# Temp left out: the other test programs make and remove their folders there meanwhile.
start_menu=$(find "$WINEPREFIX/drive_c/users" -path '*/Temp' -prune -o \
  -path '*/Start Menu/Programs' -type d -print | head -n1)
[ -n "$start_menu" ] || fail "the Wine prefix has no Start menu"
# The user's own programs folder, where an install without /D= goes.
default_folder=${start_menu%/Roaming/Microsoft/Windows/Start Menu/Programs}/Local/Programs/Morvi
rm -rf "$start_menu/Morvi.lnk" "$default_folder"
installed="$work/インストール先/Morvi"
"$wine" "$setup" /S "/D=$(windows_path "$installed")" || fail "the installer failed"
listing=$(find "$installed" -mindepth 1 -maxdepth 1 -printf "%f\n" | LC_ALL=C sort)
want=$(sorted "${expected[@]}" uninstall.exe)
[ "$listing" = "$want" ] || fail "installed"$'\n'"$listing"$'\n'"instead of"$'\n'"$want"
for data in "$source"/data/*; do
  cmp -s "$data" "$installed/$(basename "$data")" || fail "installed $(basename "$data") differs"
done
if [ -f "$installed/morvi.exe" ]; then
  [ -f "$start_menu/Morvi.lnk" ] || fail "no Start menu shortcut"
fi
if [ -f "$installed/morvi-cli.exe" ]; then
  out=$("$wine" "$installed/morvi-cli.exe" --version | tr -d '\r') ||
    fail "installed morvi-cli.exe --version failed"
  [ "$out" = "morvi-cli $version" ] || fail "installed morvi-cli.exe --version said: $out"
  # Under Wine the daily refresh falls back to the Run key, which the uninstaller must clear.
  "$wine" "$installed/morvi-cli.exe" install-timer >/dev/null || fail "morvi-cli.exe install-timer failed"
  run_value || fail "install-timer left no Run value"
fi

key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Morvi'
uninstall_entry() {
  rm -f "$work/entry.reg"
  "$wine" reg export "$key" "$(windows_path "$work/entry.reg")" /y >/dev/null 2>&1 || return 1
  iconv -f UTF-16 -t UTF-8 "$work/entry.reg" | tr -d '\r'
}
entry=$(uninstall_entry) || fail "no entry under Apps after the install"
folder=$(windows_path "$installed")
folder=${folder//\\/\\\\}
for line in "\"DisplayVersion\"=\"$version\"" "\"InstallLocation\"=\"$folder\"" \
  "\"QuietUninstallString\"=\"\\\"$folder\\\\uninstall.exe\\\" /S\""; do
  grep -Fxq "$line" <<<"$entry" || fail "the entry under Apps lacks $line:"$'\n'"$entry"
done

# What the program and the user put there; an update must go to the same folder and keep it.
mkdir "$installed/wallpaper"
printf '[Setting]\r\nQuality=80\r\n' >"$installed/Morvi.ini"
printf '[StyleInfo]\r\nName=mine\r\n' >"$installed/mine.style"
printf 'BM' >"$installed/wallpaper/morvi-1.bmp"
: >"$installed/.morvi-lock"
printf 'changed' >"$installed/basic.style"
"$wine" "$setup" /S || fail "the installer failed the second time"
cmp -s "$source/data/basic.style" "$installed/basic.style" || fail "the update left basic.style old"
[ "$(cat "$installed/Morvi.ini")" = $'[Setting]\r\nQuality=80\r' ] || fail "the update changed Morvi.ini"
[ ! -e "$default_folder" ] || fail "the update went into $default_folder, not where the first install went"

# The uninstaller copies itself away and returns at once; it is done when it has removed
# itself, its last file. The deadline only catches a hang.
"$wine" "$installed/uninstall.exe" /S || fail "the uninstaller failed to start"
for _ in $(seq 300); do
  [ -e "$installed/uninstall.exe" ] || break
  sleep 0.2
done
[ ! -e "$installed/uninstall.exe" ] || fail "the uninstaller did not finish within 60 s"
listing=$(cd "$installed" && find . -mindepth 1 | LC_ALL=C sort)
want=$(sorted ./Morvi.ini ./mine.style ./wallpaper ./wallpaper/morvi-1.bmp)
[ "$listing" = "$want" ] || fail "after uninstalling"$'\n'"$listing"$'\n'"is left instead of"$'\n'"$want"
[ ! -e "$start_menu/Morvi.lnk" ] || fail "the Start menu shortcut is left"
if entry=$(uninstall_entry); then fail "the entry under Apps is left:"$'\n'"$entry"; fi
if run_value; then fail "the daily refresh is left in the Run key"; fi

wait "$repack" || fail "packing again failed"
repack=
for file in "$zip" "$setup"; do
  cmp -s "$file" "$work/again/$(basename "$file")" || fail "packing again gave another $(basename "$file")"
done
echo "package test: ${programs[*]:-no programs yet} and the data packed, installed and removed"
