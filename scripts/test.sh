#!/usr/bin/env bash
# Installs what is missing, builds Morvi with its tests and runs every test.
# Usage: scripts/test.sh [dev|asan]   (default dev)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
bash scripts/deps.sh test
cmake --workflow --preset "$preset"
