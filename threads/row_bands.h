#pragma once
// Rows of a picture worked on in bands, a thread each.

#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace morvi {

// Cuts rows first..last-1 into `bands` bands of nearly equal height (band t starts at
// first + rows * t / bands) and runs band(t, y0, y1) for each: the last band on the calling
// thread, the others on threads of their own, or on the calling thread as well when no
// thread can be had. Returns once every band has: each band is bounded work, so the joins
// wait for nothing else. `band` must give a row the same result whichever band it lies in.
template <class Band>
void RunRowBands(std::int32_t first, std::int32_t last, unsigned bands, const Band& band) {
  if (bands == 0 || last <= first) return;
  const std::int64_t rows = std::int64_t{last} - first;
  const auto edge = [&](unsigned t) { return static_cast<std::int32_t>(first + rows * t / bands); };
  std::vector<std::thread> workers;
  unsigned t = 0;
  for (; t + 1 < bands; ++t) {
    try {
      workers.emplace_back([&band, t, y0 = edge(t), y1 = edge(t + 1)] { band(t, y0, y1); });
    } catch (const std::system_error&) {
      break;  // no thread to spare: the bands left run here
    }
  }
  for (; t < bands; ++t) band(t, edge(t), edge(t + 1));
  for (std::thread& worker : workers) worker.join();
}

}  // namespace morvi
