#!/usr/bin/env bash
# Installs the Debian packages that Morvi needs and that are missing. Runs apt-get as root,
# or through sudo. Usage: scripts/deps.sh [build|test]
set -euo pipefail

build_pkgs=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libturbojpeg0-dev libjpeg62-turbo-dev zlib1g-dev
  libisal-dev libxcb1-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  xdg-utils
)
test_pkgs=(
  googletest libgtest-dev libbenchmark-dev
  qt6-base-private-dev  # Qt's window-system interface: the window tests queue input through it
  xvfb xauth x11-utils
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils  # X with several RandR outputs
  libglib2.0-bin gsettings-desktop-schemas cinnamon-desktop-data mate-desktop-common
  dconf-cli dconf-service dconf-gsettings-backend  # GNOME's own settings store
  xfconf libxfconf-0-3 xfdesktop4 dbus-daemon dbus-bin feh sway swaybg grim xwallpaper pcmanfm pcmanfm-qt
  clang-14 libclang-rt-14-dev
  dpkg-dev file desktop-file-utils systemd  # file: CPack's DEB generator needs it
  appstream bash-completion                 # tests/packaging
  mandoc groff-base bsdextrautils           # the manual pages' lint
  fonts-dejavu-core fonts-dejavu-extra      # faces with a real bold and italic
  clang-format-14                           # scripts/check-format.sh
  clang-tidy-14                             # scripts/tidy.sh
)

want=("${build_pkgs[@]}")
if [ "${1:-build}" = "test" ]; then want+=("${test_pkgs[@]}"); fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
