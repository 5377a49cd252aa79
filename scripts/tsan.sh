#!/usr/bin/env bash
# Builds the picture tests under ThreadSanitizer (gcc) and runs them: the streamed placement,
# the scans decoded side by side and the resampler's workers, with every case of the JPEG
# matrix. Any race a run meets fails it.
# Usage: scripts/tsan.sh [GTEST_FILTER]   (default: every picture test)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake --preset tsan >/dev/null
cmake --build --preset tsan
home=build/tsan/test-home
mkdir -p "$home"
QT_QPA_PLATFORM=offscreen HOME="$PWD/$home" XDG_RUNTIME_DIR="$PWD/$home/run" \
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
  ./build/tsan/bin/compose_picture_tests --gtest_filter="${1:-*}"
