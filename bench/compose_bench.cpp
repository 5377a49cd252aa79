// Composition speed: decode alone, encode alone, and the whole drop (decode, place, calendar,
// encode) for a large photo on boards of three sizes. Medians come from --benchmark_repetitions.
// The photo is named by MORVI_BENCH_PHOTO; bench/run.sh makes one when it is missing.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "compose/board.h"
#include "compose/calendar.h"
#include "compose/placement.h"
#include "holidays/holiday_table.h"
#include "output/image_output.h"
#include "pictures/picture.h"
#include "qt_text/qt_text_renderer.h"

namespace {

using namespace morvi;

struct BoardSizeArg {
  int width, height;
};
constexpr BoardSizeArg kSizes[] = {{1920, 1080}, {3840, 2160}, {7680, 4320}};

std::string Photo() {
  const char* p = std::getenv("MORVI_BENCH_PHOTO");
  return p ? p : "photo24.jpg";
}

std::string DataDir() {
  const char* p = std::getenv("MORVI_BENCH_DATA");
  return p ? p : ".";
}

std::string OutBase() {
  const char* p = std::getenv("MORVI_BENCH_OUT");
  return std::string(p ? p : "/tmp") + "/morvi-bench";
}

const HolidayTable& Holidays() {
  static const HolidayTable table = LoadHolidays(DataDir() + "/morvi.dat").table;
  return table;
}

void Decode(benchmark::State& state) {
  const BoardSizeArg size = kSizes[state.range(0)];
  for (auto _ : state) {
    PictureLoadResult r = LoadPicture(Photo(), size.width, size.height);
    if (r.error != PictureError::None) state.SkipWithError("photo did not load");
    benchmark::DoNotOptimize(r.picture.image.Bits());
  }
}

Board ComposedBoard(const BoardSizeArg& size, bool* fits = nullptr) {
  Board board;
  board.Resize(size.width, size.height);
  PictureLoadResult r = LoadPicture(Photo(), size.width, size.height);
  PlacePicture(board, r.picture, true, 0);
  Style style;
  style.BoardWidth = size.width;
  style.BoardHeight = size.height;
  style.PanelPercent = 60;
  using namespace std::chrono;
  const bool ok = DrawCalendar(board, SystemTextRenderer(), DataDir() + "/basic.style", style,
                               Holidays(), year{2026} / December / 22);
  if (fits) *fits = ok;
  return board;
}

void Encode(benchmark::State& state) {
  const BoardSizeArg size = kSizes[state.range(0)];
  const auto format = static_cast<std::int16_t>(state.range(1));
  const Board board = ComposedBoard(size);
  for (auto _ : state) {
    SaveResult saved = SaveBoardImage(board, size.width, size.height, format, OutBase(), 50, 0);
    if (!saved.ok) state.SkipWithError(saved.reason.c_str());
  }
}

void Compose(benchmark::State& state) {
  const BoardSizeArg size = kSizes[state.range(0)];
  const auto format = static_cast<std::int16_t>(state.range(1));
  for (auto _ : state) {
    Board board = ComposedBoard(size);
    SaveResult saved = SaveBoardImage(board, size.width, size.height, format, OutBase(), 50, 0);
    if (!saved.ok) state.SkipWithError(saved.reason.c_str());
  }
}

void SizeArgs(benchmark::internal::Benchmark* b) {
  for (int s = 0; s < 3; ++s) b->Args({s});
}
void SizeFormatArgs(benchmark::internal::Benchmark* b) {
  for (int s = 0; s < 3; ++s)
    for (int f = 0; f < 3; ++f) b->Args({s, f});
}

BENCHMARK(Decode)->Apply(SizeArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Encode)->Apply(SizeFormatArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Compose)->Apply(SizeFormatArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
