/*
 * Checks how RunRowBands splits a range of rows into bands and how ThreadBudget bounds a number of
 * threads. The split test passes a callback that counts the visits to each row and keeps each
 * band's range under its index; after the run it walks the indices to see that each range starts
 * where the one before ended.
 */
#include "threads/row_bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "threads/usable_cpus.h"

namespace morvi {
namespace {

// Rows run from first up to but not including last: {5, 1085, 7} is 1080 rows in 7 bands.
struct BandCase {
  std::int32_t first, last;
  unsigned bands;
};

void PrintTo(const BandCase& c, std::ostream* os) {
  *os << "rows " << c.first << ".." << c.last << " in " << c.bands << " bands";
}

class RowBands : public ::testing::TestWithParam<BandCase> {};

// Every row lies in exactly one band, the bands are in order and each index comes once,
// also where there are more bands than rows.
TEST_P(RowBands, EveryRowIsInExactlyOneBand) {
  const BandCase c = GetParam();
  // Atomic, since bands may run at once and touch these counts outside the mutex. The index is
  // relative to first: row -3 of {-3, 4, 5} counts in element 0.
  std::vector<std::atomic<int>> seen(static_cast<std::size_t>(c.last - c.first));
  std::mutex mutex;
  // An index never called keeps {-1, -1}. In {0, 1, 8} that cannot match at, which is 0 or 1
  // there, so empty bands need their call too.
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges(c.bands, {-1, -1});
  std::set<std::thread::id> threads;
  RunRowBands(c.first, c.last, c.bands, [&](unsigned t, std::int32_t y0, std::int32_t y1) {
    for (std::int32_t y = y0; y < y1; ++y) ++seen[static_cast<std::size_t>(y - c.first)];
    const std::lock_guard lock(mutex);
    ranges[t] = {y0, y1};
    threads.insert(std::this_thread::get_id());
  });
  for (std::size_t y = 0; y < seen.size(); ++y) EXPECT_EQ(seen[y], 1) << "row " << c.first + y;
  std::int32_t at = c.first;
  for (unsigned t = 0; t < c.bands; ++t) {
    EXPECT_EQ(ranges[t].first, at) << "band " << t;
    EXPECT_GE(ranges[t].second, ranges[t].first) << "band " << t;
    at = ranges[t].second;
  }
  EXPECT_EQ(at, c.last);
  EXPECT_LE(threads.size(), c.bands);
}

INSTANTIATE_TEST_SUITE_P(Splits, RowBands,
                         ::testing::Values(BandCase{0, 1, 1}, BandCase{0, 1, 8}, BandCase{0, 7, 3},
                                           BandCase{5, 1085, 1}, BandCase{5, 1085, 2},
                                           BandCase{5, 1085, 7}, BandCase{0, 16384, 8},
                                           BandCase{-3, 4, 5}));

TEST(RowBands, NoRowsOrNoBandsCallNothing) {
  int calls = 0;
  const auto count = [&](unsigned, std::int32_t, std::int32_t) { ++calls; };
  RunRowBands(4, 4, 3, count);
  RunRowBands(9, 4, 3, count);
  RunRowBands(0, 10, 0, count);
  EXPECT_EQ(calls, 0);
}

TEST(ThreadBudget, IsBetweenOneAndTheCap) {
  EXPECT_GE(UsableCpus(), 1u);
  // With a cap of 0 both bounds are 1, so the budget must be exactly 1.
  for (unsigned cap : {0u, 1u, 2u, 8u, 1000u}) {
    const unsigned budget = ThreadBudget(cap);
    EXPECT_GE(budget, 1u) << cap;
    EXPECT_LE(budget, std::max(cap, 1u)) << cap;
    EXPECT_LE(budget, UsableCpus()) << cap;
  }
}

}  // namespace
}  // namespace morvi
