#!/usr/bin/env bash
# Builds the picture and text tests under ThreadSanitizer (gcc) and runs them: the scans
# decoded side by side and the row reader (pictures_tests), the streamed placement and the
# resampler's workers, with every case of the JPEG matrix (compose_picture_tests), and the
# calendar's texts drawn in bands on threads (the renderer's and PreparedCalendar's). Any race
# a run meets fails it.
# Usage: scripts/tsan.sh [GTEST_FILTER]   (default: all of those; a filter picks picture tests)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake --preset tsan >/dev/null
cmake --build --preset tsan
home=build/tsan/test-home
mkdir -p "$home"
export QT_QPA_PLATFORM=offscreen HOME="$PWD/$home" XDG_RUNTIME_DIR="$PWD/$home/run" \
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
./build/tsan/bin/pictures_tests --gtest_filter="${1:-*}"
./build/tsan/bin/compose_picture_tests --gtest_filter="${1:-*}"
if [ $# -eq 0 ]; then
  ./build/tsan/bin/qt_text_tests
  ./build/tsan/bin/compose_calendar_tests \
    --gtest_filter='PreparedCalendarBands.*:DrawCalendarTest.PreparedOnAnotherThread*'
fi
