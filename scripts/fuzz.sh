#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs all four side by side for a
# bounded time on the seed corpora in fuzz/corpus. Fails when any target finds a fault, an
# input that runs past 10 s (-timeout: a hang) among them; its input is kept in
# build/fuzz/artifacts/ and the end of its log is printed.
# Picture seeds: fuzz/corpus/picture (with bmpsuite 2.8's bad, questionable-RLE and small
# good BMPs, files in the public domain, by Jason Summers) and the hostile files that
# make_hostile_pictures writes afresh into build/fuzz/seeds-picture.
# Style seeds: fuzz/corpus/style_layout and fuzz/corpus/ini, and what make_style_seeds writes
# afresh from the key table and data/*.style into build/fuzz/seeds-style_layout and seeds-ini.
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
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
targets=(fuzz_ini fuzz_holidays fuzz_style_layout fuzz_picture)
mkdir -p build/fuzz/artifacts build/fuzz/logs
./build/fuzz/bin/make_hostile_pictures build/fuzz/seeds-picture
./build/fuzz/bin/make_style_seeds data build/fuzz/seeds-style_layout build/fuzz/seeds-ini
pids=()
for target in "${targets[@]}"; do
  name="${target#fuzz_}"
  mkdir -p "build/fuzz/corpus-$name"
  # New inputs go to the work folder; the checked-in seeds are only read.
  seeds=("fuzz/corpus/$name")
  if [ -d "build/fuzz/seeds-$name" ]; then seeds+=("build/fuzz/seeds-$name"); fi
  ./build/fuzz/bin/"$target" "build/fuzz/corpus-$name" "${seeds[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="build/fuzz/artifacts/$target-" -print_final_stats=1 \
    >"build/fuzz/logs/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  log="build/fuzz/logs/$target.log"
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "== $target: ${runs:-?} runs in ${seconds}s, no fault"
  elif grep -q "ALARM: working on the last Unit" "$log"; then
    # -timeout: an input that runs past it is a hang, kept as a timeout- artifact.
    failed=1
    echo "== $target TIMED OUT: an input ran past 10 s (log: $log)"
  else
    failed=1
    echo "== $target FAILED (log: $log)"
    tail -n 60 "$log"
  fi
done
exit "$failed"
