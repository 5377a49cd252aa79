#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time on its seed corpus.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 45)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-45}"
bash scripts/deps.sh test
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in fuzz_ini fuzz_holidays fuzz_style_layout fuzz_picture; do
  corpus="fuzz/corpus/${target#fuzz_}"
  work="build/fuzz/corpus-${target#fuzz_}"
  mkdir -p "$work" build/fuzz/artifacts
  echo "== $target for ${seconds}s"
  ./build/fuzz/bin/"$target" "$work" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -max_len=65536 -timeout=10 -artifact_prefix=build/fuzz/artifacts/"$target"- -print_final_stats=1 \
    2>&1 | tail -n 12
done
