#!/usr/bin/env bash
# Installs what is missing, builds Morvi (release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build
cmake --workflow --preset release
exec ./build/release/bin/morvi "$@"
