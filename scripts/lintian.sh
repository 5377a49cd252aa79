#!/usr/bin/env bash
# Builds the Debian package as scripts/package-test.sh does and checks it with lintian, which
# it installs when missing (a large tool, so CI leaves it out). Fails on errors and warnings;
# the informational tags are printed too.
# Usage: scripts/lintian.sh   (MORVI_PACKAGE_BUILD_DIR as for package-test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${MORVI_PACKAGE_BUILD_DIR:-build/release}"
bash scripts/deps.sh test
if ! command -v lintian >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends lintian
fi
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target morvi morvi-cli
rm -f "$build"/morvi_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
lintian --pedantic --display-info --fail-on error,warning "$build"/morvi_*.deb
echo "lintian: no errors, no warnings"
