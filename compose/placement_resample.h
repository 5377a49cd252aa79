#pragma once
// Smooth resampling of a picture straight into a rectangle of the board's pixels.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "pixels/rgb32_image.h"

namespace morvi {

// How one axis maps: destination pixel d takes source pixels first[d] .. first[d]+count[d]-1
// with weights weights[d * taps + k] (summing to 1, some negative). Shrinking filters with
// Lanczos3 stretched by the factor (support 3 x n / m source pixels each side); enlarging
// with the Catmull-Rom cubic over the four nearest.
struct ResampleAxis {
  std::int32_t taps = 0;  // weights per destination pixel (the largest count)
  std::vector<std::int32_t> first;
  std::vector<std::int32_t> count;
  std::vector<float> weights;
};
ResampleAxis MakeResampleAxis(std::int32_t sourceSize, std::int32_t destinationSize);

// Resamples the whole of `source` onto the whole of `destination`, reserved bytes 0xFF
// whatever the source's. Each band of rows needs either one source row of floats (summing down
// first) or the destination rows one kernel tall plus one source row (resampling across first, the
// order chosen where it is cheaper: for most shrinking, and for a picture much wider than the
// destination that is enlarged downwards, whose work then follows the destination's size);
// large jobs are split into bands that run in parallel. False (nothing written) when the
// source or the size is empty or memory is short. `threads` 0 chooses by the size of the job;
// the result is the same for any number.
bool ResampleInto(const Rgb32ConstView& source, const Rgb32View& destination, unsigned threads = 0);

// The same resampling for a source that delivers its rows in order, a band at a time, so
// that the whole source never needs to be held: `read(rows, stride, count)` fills the next
// `count` rows of sourceWidth pixels, bytes as an Rgb32Image's (false: the source failed, and so
// does the resampling), in the order `order` says. The calling thread reads while workers take each
// band's rows as they come, and it reads ahead until a small ring of rows is full. Gives the very
// pixels ResampleInto gives for the whole picture, in either order of passes, for any number of
// threads. NotStreamed (nothing read) for a source row too wide to hold as floats, or where the
// rows the kernel reaches would not fit the ring: the caller then takes the whole-picture path.
// Stalled: neither the source nor the workers moved for the watch's `stall` (nothing usable
// written; the caller takes the whole-picture path).
enum class StreamResample { Done, NotStreamed, SourceFailed, OutOfMemory, Stalled };
using RowReader =
    std::function<bool(std::uint8_t* rows, std::ptrdiff_t stride, std::int32_t count)>;
// How the rows come: from the bottom of the picture up, each from its right end to its left
// (as a picture stored mirrored or turned is decoded).
struct RowOrder {
  bool bottomUp = false;
  bool rightToLeft = false;
};
// A source whose rows several readers can make at once (`read` is then not called):
// `read(r, rows, stride, first, count)` fills rows first .. first + count - 1. Reader r
// (0 .. readers - 1) is called on one thread at a time, each time for rows further on.
struct ParallelRows {
  unsigned readers = 1;
  std::function<bool(unsigned reader, std::uint8_t* rows, std::ptrdiff_t stride, std::int32_t first,
                     std::int32_t count)>
      read;
};
// Every wait of a streamed placement has a reason why what it waits for must come; should
// none of its work and none of the source's (`progress`, which grows while the source works,
// asked from any thread) move for `stall` all the same, the placement stops: every worker's
// wait ends, `cancel` (called from another thread) ends the source's, whose reads then fail,
// and it gives Stalled.
struct StreamWatch {
  std::function<std::uint64_t()> progress;
  std::function<void()> cancel;
  std::chrono::milliseconds stall{10000};
};
StreamResample ResampleStreamInto(std::int32_t sourceWidth, std::int32_t sourceHeight,
                                  const RowReader& read, const Rgb32View& destination,
                                  unsigned threads = 0, RowOrder order = {},
                                  const ParallelRows* parallel = nullptr,
                                  const StreamWatch* watch = nullptr);

}  // namespace morvi
