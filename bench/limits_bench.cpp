// How fast the holiday file's limits are met, which the tests only check for a hang: a file
// of 100000 lines with 20 MiB past them (read up to the 32767th entry, nothing after it), a
// file of 64 MiB, the most that is read, and a table full of the entries that look at their
// neighbours. Before, the tests held these to 1 to 10 s, which two busy cores missed.
// Run: ./build/release/bin/morvi_limits_bench --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "holidays/holiday_rules.h"
#include "holidays/holiday_table.h"

namespace {

using namespace morvi;

// A file in the temporary folder, removed at the end.
class ScratchFile {
 public:
  ScratchFile(const std::string& name, const std::string& bytes, std::uintmax_t size = 0)
      : path_(std::filesystem::temp_directory_path() / name) {
    std::ofstream(path_, std::ios::binary) << bytes;
    if (size) std::filesystem::resize_file(path_, size);  // sparse: zeros after the bytes
  }
  ~ScratchFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string ManyLines(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 1; i <= count; ++i)
    bytes += "FIX," + std::to_string(i % 12 + 1) + ",1,day " + std::to_string(i) + "\r\n";
  return bytes;
}

void BigFile(benchmark::State& state) {
  const ScratchFile file("morvi-bench-big.dat", ManyLines(100000) + std::string(20 << 20, 'x'));
  for (auto _ : state) benchmark::DoNotOptimize(LoadHolidays(file.path()));
}

void FileAtTheSizeLimit(benchmark::State& state) {
  const ScratchFile file("morvi-bench-limit.dat", "FIX,1,1,x\r\n", kMaxHolidayFileBytes);
  for (auto _ : state) benchmark::DoNotOptimize(LoadHolidays(file.path()));
}

// Every day of a month on a table of 32765 FURIKAE and KOKUMIN entries.
void ManyNeighbourEntries(benchmark::State& state) {
  HolidayTable table;
  while (table.Holidays.size() < kMaxHolidayEntries - 2) {
    table.Holidays.push_back({"FURIKAE", 0, 0, "furikae"});
    table.Holidays.push_back({"KOKUMIN", 0, 0, "kokumin"});
  }
  table.Holidays.push_back({"FIX", 5, 3, "constitution"});
  table.Holidays.push_back({"FIX", 5, 5, "children"});
  using namespace std::chrono;
  for (auto _ : state)
    for (unsigned d = 1; d <= 31; ++d) {
      std::string name;
      benchmark::DoNotOptimize(IsHoliday(table, 2027y / May / day{d}, name));
    }
}

}  // namespace

BENCHMARK(BigFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FileAtTheSizeLimit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ManyNeighbourEntries)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
