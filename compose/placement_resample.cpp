#include "compose/placement_resample.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "threads/atomic_wait.h"
#include "threads/row_bands.h"
#include "threads/usable_cpus.h"

namespace morvi {
namespace {

static_assert(std::endian::native == std::endian::little,
              "pixels are read as bytes blue, green, red, reserved");

constexpr std::uint32_t kOpaque = 0xFF000000u;
// Below this many destination pixels a job runs on the calling thread alone.
constexpr std::int64_t kParallelPixels = 512 * 1024;
constexpr unsigned kMaxThreads = 16;
constexpr std::int64_t kMaxWeights = 16 << 20;  // per axis (64 MB)

// Lanczos3: sinc windowed by the central lobe of a sinc three times wider. Against the
// area average it keeps fine detail that a 1.5x shrink would smear, and it stops patterns
// finer than the destination's pixels from coming back as moire.
double Lanczos3(double x) {
  x = std::abs(x);
  if (x >= 3.0) return 0.0;
  if (x < 1e-9) return 1.0;
  const double px = std::numbers::pi * x;
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Catmull-Rom: the interpolating cubic (it passes through every sample and keeps straight
// ramps straight); sharper than linear interpolation when enlarging, with smaller halos
// than Lanczos.
double CatmullRom(double x) {
  x = std::abs(x);
  if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
  if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
  return 0.0;
}

// Destination pixel d is centred on source position (d + 0.5) * n / m; source pixel s on
// s + 0.5. Shrinking stretches the kernel by the factor (its support grows with it), so
// that it cuts at the destination's Nyquist frequency. Taps beyond the picture are dropped
// and the rest renormalised, so a solid colour stays exact up to the edge.
void KernelAxis(std::int32_t n, std::int32_t m, ResampleAxis& axis) {
  const double scale = static_cast<double>(n) / m;
  const bool shrink = n > m;
  // A kernel as wide as the factor needs 6 n weights in all; for a picture millions of pixels
  // long it is made narrower instead, so that the weights stay within kMaxWeights.
  const double widest = (static_cast<double>(kMaxWeights) / m - 2.0) / 6.0;
  const double stretch = shrink ? std::max(1.0, std::min(scale, widest)) : 1.0;
  const double support = (shrink ? 3.0 : 2.0) * stretch;
  auto window = [&](std::int32_t d, std::int32_t& s0, std::int32_t& s1) {
    const double centre = (d + 0.5) * scale;
    s0 = std::max(0, static_cast<std::int32_t>(std::floor(centre - support - 0.5)) + 1);
    s1 = std::min(n, static_cast<std::int32_t>(std::ceil(centre + support - 0.5)));
    if (s1 <= s0) s1 = std::min(n, s0 + 1);
    if (s1 <= s0) s0 = s1 - 1;
  };
  std::int32_t taps = 1;
  for (std::int32_t d = 0; d < m; ++d) {
    std::int32_t s0, s1;
    window(d, s0, s1);
    taps = std::max(taps, s1 - s0);
  }
  axis.taps = taps;
  axis.weights.assign(static_cast<std::size_t>(m) * taps, 0.0f);
  std::vector<double> w(static_cast<std::size_t>(taps));
  for (std::int32_t d = 0; d < m; ++d) {
    std::int32_t s0, s1;
    window(d, s0, s1);
    const double centre = (d + 0.5) * scale;
    double sum = 0;
    for (std::int32_t s = s0; s < s1; ++s) {
      const double x = (s + 0.5 - centre) / stretch;
      const double v = shrink ? Lanczos3(x) : CatmullRom(x);
      w[static_cast<std::size_t>(s - s0)] = v;
      sum += v;
    }
    axis.first[d] = s0;
    axis.count[d] = s1 - s0;
    for (std::int32_t s = s0; s < s1; ++s)
      axis.weights[static_cast<std::size_t>(d) * taps + (s - s0)] = static_cast<float>(
          sum > 1e-9 ? w[static_cast<std::size_t>(s - s0)] / sum : 1.0 / (s1 - s0));
  }
}

// Four channels of one pixel (blue, green, red, reserved) as floats. GCC's and Clang's
// vector extension compiles to SSE on x86-64 and NEON on ARM.
using Pixel4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

struct Job {
  Rgb32ConstView source;
  const ResampleAxis* horizontal = nullptr;
  const ResampleAxis* vertical = nullptr;
  std::uint8_t* destination = nullptr;
  std::ptrdiff_t stride = 0;
  std::int32_t width = 0;
  bool fixedTaps = false;  // every horizontal entry has exactly `taps` weights (zeros padded)
  bool floatRow = false;   // across first: each source row converted to floats once
};

// Rounds a pixel's four channel sums to bytes. The kernels' negative lobes overshoot at
// sharp edges, so each channel is clamped to 0..255 first; adding 0.5 and truncating then
// rounds to the nearest byte.
inline std::uint32_t ToPixel(Pixel4 sum) {
  const Pixel4 zero = {0, 0, 0, 0};
  const Pixel4 top = {255, 255, 255, 255};
  sum = sum < zero ? zero : sum;
  sum = sum > top ? top : sum;
  const Int4 bytes = __builtin_convertvector(sum + 0.5f, Int4);
  return kOpaque | static_cast<std::uint32_t>(bytes[2]) << 16 |
         static_cast<std::uint32_t>(bytes[1]) << 8 | static_cast<std::uint32_t>(bytes[0]);
}

// The same horizontal weights with every window `taps` long and inside the row, so that
// the inner loop has a fixed length the compiler can unroll.
ResampleAxis PadAxis(const ResampleAxis& axis, std::int32_t sourceSize) {
  ResampleAxis padded;
  padded.taps = axis.taps;
  const std::size_t m = axis.first.size();
  const auto taps = static_cast<std::size_t>(axis.taps);
  padded.first.resize(m);
  padded.count.assign(m, axis.taps);
  padded.weights.assign(m * taps, 0.0f);
  for (std::size_t d = 0; d < m; ++d) {
    const std::int32_t first = std::min(axis.first[d], sourceSize - axis.taps);
    const auto offset = static_cast<std::size_t>(axis.first[d] - first);
    padded.first[d] = first;
    for (std::int32_t k = 0; k < axis.count[d]; ++k)
      padded.weights[d * taps + offset + static_cast<std::size_t>(k)] =
          axis.weights[d * taps + static_cast<std::size_t>(k)];
  }
  return padded;
}

template <int Taps>
inline Pixel4 SumFixed(const float* p, const float* w) {
  Pixel4 sum = {0, 0, 0, 0};
  for (int k = 0; k < Taps; ++k, p += 4) {
    Pixel4 v;
    std::memcpy(&v, p, sizeof v);
    sum += w[k] * v;
  }
  return sum;
}

// Destination pixel d of a row of floats `p` (from its first tap on): a loop of fixed length
// for the usual kernels, which the compiler unrolls.
[[gnu::always_inline]] inline Pixel4 SumAcross(const ResampleAxis& hx, bool fixedTaps,
                                               const float* p, const float* hw, std::int32_t d) {
  switch (fixedTaps ? hx.taps : 0) {
    case 1:
      return SumFixed<1>(p, hw);
    case 2:
      return SumFixed<2>(p, hw);
    case 3:
      return SumFixed<3>(p, hw);
    case 4:
      return SumFixed<4>(p, hw);
    default:
      break;
  }
  Pixel4 sum = {0, 0, 0, 0};
  for (std::int32_t k = 0, n = fixedTaps ? hx.taps : hx.count[d]; k < n; ++k, p += 4) {
    Pixel4 v;
    std::memcpy(&v, p, sizeof v);
    sum += hw[k] * v;
  }
  return sum;
}

// One destination row summed down first: `rowOf(k)` gives the k-th of its `count` source
// rows, which the vertical pass sums into `flat` (one source row of floats, as plain floats,
// which compilers vectorise well from bytes; the pixels put back in order for rows that came
// right to left); the horizontal pass reads it a pixel at a time. Its sizes by value: the
// pixels written could otherwise alias them.
template <class RowOf>
void DownFirstRow(const ResampleAxis& hx, bool fixedTaps, const float* vw, std::int32_t count,
                  RowOf rowOf, std::ptrdiff_t channels, std::int32_t width, float* flat,
                  std::uint32_t* out, bool rightToLeft = false) {
  for (std::int32_t k = 0; k < count; ++k) {
    const std::uint8_t* row = rowOf(k);
    const float w = vw[k];
    if (rightToLeft) {
      for (std::ptrdiff_t i = 0; i < channels; i += 4)
        for (std::ptrdiff_t c = 0; c < 4; ++c)
          flat[channels - 4 - i + c] =
              k == 0 ? w * row[i + c] : flat[channels - 4 - i + c] + w * row[i + c];
    } else if (k == 0) {
      for (std::ptrdiff_t i = 0; i < channels; ++i) flat[i] = w * row[i];
    } else {
      for (std::ptrdiff_t i = 0; i < channels; ++i) flat[i] += w * row[i];
    }
  }
  const float* hw = hx.weights.data();
  for (std::int32_t d = 0; d < width; ++d, hw += hx.taps)
    out[d] = ToPixel(
        SumAcross(hx, fixedTaps, flat + static_cast<std::ptrdiff_t>(hx.first[d]) * 4, hw, d));
}

// Rows y0..y1-1 of the destination, summed down first; `column` holds one source row of
// pixels.
void ResampleRows(const Job& job, std::int32_t y0, std::int32_t y1, Pixel4* column) {
  const Rgb32ConstView& src = job.source;
  const ResampleAxis& vy = *job.vertical;
  for (std::int32_t y = y0; y < y1; ++y) {
    const std::int32_t first = vy.first[y];
    DownFirstRow(
        *job.horizontal, job.fixedTaps, vy.weights.data() + static_cast<std::size_t>(y) * vy.taps,
        vy.count[y], [&](std::int32_t k) { return src.bits + (first + k) * src.stride; },
        static_cast<std::ptrdiff_t>(src.width) * 4, job.width, reinterpret_cast<float*>(column),
        reinterpret_cast<std::uint32_t*>(job.destination + y * job.stride));
  }
}

// One source row resampled across into `out`, its bytes first turned into floats in
// `converted` (the pixels put back in order for a row that came right to left).
void AcrossRow(const ResampleAxis& hx, bool fixedTaps, const std::uint8_t* row,
               std::int32_t sourceWidth, std::int32_t width, Pixel4* converted, Pixel4* out,
               bool rightToLeft = false) {
  float* flat = reinterpret_cast<float*>(converted);
  const std::ptrdiff_t channels = static_cast<std::ptrdiff_t>(sourceWidth) * 4;
  if (rightToLeft) {
    for (std::ptrdiff_t i = 0; i < channels; i += 4)
      for (std::ptrdiff_t c = 0; c < 4; ++c) flat[channels - 4 - i + c] = row[i + c];
  } else {
    for (std::ptrdiff_t i = 0; i < channels; ++i) flat[i] = row[i];
  }
  const float* hw = hx.weights.data();
  for (std::int32_t d = 0; d < width; ++d, hw += hx.taps) {
    const Pixel4* p = converted + hx.first[d];
    Pixel4 sum = {0, 0, 0, 0};
    for (std::int32_t t = 0, n = fixedTaps ? hx.taps : hx.count[d]; t < n; ++t) sum += hw[t] * p[t];
    out[d] = sum;
  }
}

// One destination row summed down from the `taps` rows resampled across. Its sizes by
// value: the pixels written could otherwise alias them.
void DownRow(const float* vw, std::int32_t taps, Pixel4* const* rows, std::size_t width,
             std::uint32_t* out) {
  for (std::size_t d = 0; d < width; ++d) {
    Pixel4 sum = {0, 0, 0, 0};
    for (std::int32_t j = 0; j < taps; ++j) sum += vw[j] * rows[j][d];
    out[d] = ToPixel(sum);
  }
}

// The same rows with the passes the other way round: each source row the band needs is
// turned into floats once and resampled across once, into `ring`, which holds the last
// vertical.taps of them (row s in slot s % taps; a destination row's source rows are
// consecutive, so they never share a slot). Cheaper than summing down first when each byte
// would otherwise be converted for every destination row it reaches, and for pictures far
// wider than the destination that are enlarged downwards (a 2 000 000 x 3 strip on a
// 640 x 480 board), where summing down first would sum whole source rows again for every
// destination row. `ring` is followed by one source row of floats when `job.floatRow`.
void ResampleRowsAcrossFirst(const Job& job, std::int32_t y0, std::int32_t y1, Pixel4* ring) {
  const Rgb32ConstView& src = job.source;
  const ResampleAxis& hx = *job.horizontal;
  const ResampleAxis& vy = *job.vertical;
  const auto width = static_cast<std::size_t>(job.width);
  Pixel4* converted = job.floatRow ? ring + static_cast<std::size_t>(vy.taps) * width : nullptr;
  std::vector<std::int32_t> held(static_cast<std::size_t>(vy.taps), -1);
  std::vector<Pixel4*> rows(static_cast<std::size_t>(vy.taps));
  for (std::int32_t y = y0; y < y1; ++y) {
    for (std::int32_t k = 0; k < vy.count[y]; ++k) {
      const std::int32_t s = vy.first[y] + k;
      const auto slot = static_cast<std::size_t>(s % vy.taps);
      Pixel4* across = ring + slot * width;
      rows[static_cast<std::size_t>(k)] = across;
      if (held[slot] == s) continue;
      held[slot] = s;
      const std::uint8_t* row = src.bits + s * src.stride;
      if (converted) {
        AcrossRow(hx, job.fixedTaps, row, src.width, job.width, converted, across);
        continue;
      }
      const float* hw = hx.weights.data();
      for (std::size_t d = 0; d < width; ++d, hw += hx.taps) {
        const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(hx.first[d]) * 4;
        Pixel4 sum = {0, 0, 0, 0};
        for (std::int32_t t = 0; t < hx.count[d]; ++t, p += 4) {
          const Pixel4 v = {static_cast<float>(p[0]), static_cast<float>(p[1]),
                            static_cast<float>(p[2]), static_cast<float>(p[3])};
          sum += hw[t] * v;
        }
        across[d] = sum;
      }
    }
    DownRow(vy.weights.data() + static_cast<std::size_t>(y) * vy.taps, vy.count[y], rows.data(),
            width, reinterpret_cast<std::uint32_t*>(job.destination + y * job.stride));
  }
}

// Converting a byte to a float costs about as much as one weighted sum. Measured on a
// 24-megapixel photo, across first is the faster order for shrinking it to 1620 x 1080 and
// 3240 x 2160, down first for enlarging it to 6480 x 4320.
constexpr std::int64_t kConversionCost = 1;
// Per band, at most: the ring of rows resampled across, and the row of floats.
constexpr std::size_t kMaxRingBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxFloatRowBytes = std::size_t{16} << 20;

// The rows' order of passes, by the work each does (weighted channel sums and conversions).
bool AcrossFirstIsCheaper(const ResampleAxis& hx, const ResampleAxis& vy, std::int32_t sourceWidth,
                          std::int32_t sourceRows, std::int32_t width) {
  if (static_cast<std::size_t>(vy.taps) * width * sizeof(Pixel4) > kMaxRingBytes) return false;
  std::int64_t down = 0;  // destination rows times their source rows
  for (std::int32_t c : vy.count) down += c;
  const std::int64_t rowsOut = std::ssize(vy.count);
  const std::int64_t downFirst =
      down * sourceWidth * (1 + kConversionCost) + rowsOut * width * hx.taps;
  const bool floats = static_cast<std::size_t>(sourceWidth) * sizeof(Pixel4) <= kMaxFloatRowBytes;
  const std::int64_t acrossFirst =
      std::int64_t{sourceRows} *
          (floats ? sourceWidth * kConversionCost + std::int64_t{width} * hx.taps
                  : std::int64_t{width} * hx.taps * (1 + kConversionCost)) +
      2 * down * width;  // the ring holds floats: four times the bytes to sum down
  return acrossFirst < downFirst;
}

unsigned ChooseThreads(std::int32_t width, std::int32_t height, unsigned threads) {
  if (threads == 0) {
    threads = 1;
    if (static_cast<std::int64_t>(width) * height >= kParallelPixels) {
      threads = ThreadBudget(kMaxThreads);
      threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max(1, height / 64)));
    }
  }
  return std::clamp<unsigned>(threads, 1u, static_cast<unsigned>(height));
}

// Rows of a streamed source read at a time: small, so that the workers start early and the
// last band leaves little to do after the last read.
constexpr std::int32_t kStreamBand = 32;
// At most, for the rings of a streamed placement (source rows and rows resampled across).
constexpr std::size_t kMaxStreamRingBytes = std::size_t{64} << 20;
// Readers of a source that several can read at once, and the bands each reads in a row: a
// reader that skips ahead makes a row of blocks more (16 rows of a 4:2:0 photo).
constexpr unsigned kMaxStreamReaders = 8;
constexpr std::int32_t kReaderGroupBands = 4;

// Steps of a streamed placement, one flag each (a band read, a band's rows resampled across,
// the destination rows a band completes), set once and waited on by those who need it alone.
class Steps {
 public:
  // `left[k]`: what step k waits for; a step with nothing to wait for is done.
  explicit Steps(const std::vector<std::int32_t>& left)
      : left_(std::make_unique<std::atomic<std::int32_t>[]>(left.size())),
        done_(std::make_unique<std::atomic<std::int32_t>[]>(left.size())),
        size_(left.size()) {
    for (std::size_t k = 0; k < size_; ++k) {
      left_[k] = left[k];
      done_[k] = left[k] == 0;
    }
  }
  void Count(std::int32_t k) {
    if (left_[static_cast<std::size_t>(k)].fetch_sub(1) == 1) Set(k);
  }
  // Wakes one waiter, which wakes the others: waking every worker itself cost the setter,
  // mostly the reader, more than half the time of its own decoding.
  void Set(std::int32_t k) {
    done_[static_cast<std::size_t>(k)] = 1;
    AtomicNotifyOne(done_[static_cast<std::size_t>(k)]);
  }
  // Waits (a short spin, then asleep) until steps 0..last are done; `known`, the first not
  // yet seen done, saves looking again.
  void Await(std::int32_t last, std::int32_t& known) {
    for (; known <= last; ++known) {
      std::atomic<std::int32_t>& done = done_[static_cast<std::size_t>(known)];
      if (done.load() != 0) continue;
      AtomicWait(done, 0);
      AtomicNotifyAll(done);
    }
  }
  // Sets every step, so that every wait ends.
  void Release() {
    for (std::size_t k = 0; k < size_; ++k) {
      done_[k] = 1;
      AtomicNotifyAll(done_[k]);
    }
  }

 private:
  std::unique_ptr<std::atomic<std::int32_t>[]> left_;
  std::unique_ptr<std::atomic<std::int32_t>[]> done_;
  std::size_t size_;
};

// On a thread of its own, calls `fire` once `work()` has not changed for `stall`, unless
// ended first. Without a thread to spare it does nothing.
class Watchdog {
 public:
  Watchdog() = default;
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() { End(); }

  template <class Work, class Fire>
  void Begin(std::chrono::milliseconds stall, Work work, Fire fire) {
    try {
      thread_ = std::thread([this, stall, work, fire] {
        std::unique_lock lock(mutex_);
        std::uint64_t last = work();
        auto since = std::chrono::steady_clock::now();
        while (!over_) {
          changed_.wait_for(lock, std::max(stall / 8, std::chrono::milliseconds(1)));
          if (over_) return;
          const std::uint64_t now = work();
          const auto when = std::chrono::steady_clock::now();
          if (now != last) {
            last = now;
            since = when;
          } else if (when - since >= stall) {
            fired_ = true;
            lock.unlock();
            fire();
            return;
          }
        }
      });
    } catch (const std::system_error&) {
    }
  }
  // Whether it fired.
  bool End() {
    {
      const std::lock_guard lock(mutex_);
      over_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool over_ = false;
  bool fired_ = false;  // written by the thread, read after joining it
  std::thread thread_;
};

// The reader takes a core of its own.
unsigned ChooseStreamThreads(std::int32_t width, std::int32_t height, unsigned threads) {
  if (threads == 0) {
    threads = 1;
    if (static_cast<std::int64_t>(width) * height >= kParallelPixels)
      threads = std::max(2u, ThreadBudget(kMaxThreads + 1)) - 1;
  }
  return std::clamp<unsigned>(threads, 1u, static_cast<unsigned>(height));
}

}  // namespace

ResampleAxis MakeResampleAxis(std::int32_t sourceSize, std::int32_t destinationSize) {
  ResampleAxis axis;
  if (sourceSize < 1 || destinationSize < 1) return axis;
  axis.first.resize(static_cast<std::size_t>(destinationSize));
  axis.count.resize(static_cast<std::size_t>(destinationSize));
  if (sourceSize != destinationSize) {
    KernelAxis(sourceSize, destinationSize, axis);
  } else {
    axis.taps = 1;
    axis.weights.assign(static_cast<std::size_t>(destinationSize), 1.0f);
    for (std::int32_t d = 0; d < destinationSize; ++d) {
      axis.first[d] = d;
      axis.count[d] = 1;
    }
  }
  return axis;
}

namespace {

// `source`'s pixels as they are, made opaque.
void CopyOpaque(const Rgb32ConstView& source, const Rgb32View& destination) {
  for (std::int32_t y = 0; y < source.height; ++y) {
    const std::uint32_t* in = source.Row(y);
    std::uint32_t* out = destination.Row(y);
    for (std::int32_t x = 0; x < source.width; ++x) out[x] = in[x] | kOpaque;
  }
}

// Bands of whole rows, one a thread, each with `columnPixels` of its own; every row is
// computed the same way whichever band it falls in, so the result does not depend on the
// number of threads.
void RunBands(void (*rows)(const Job&, std::int32_t, std::int32_t, Pixel4*), const Job& job,
              std::int32_t height, unsigned threads, Pixel4* columns, std::size_t columnPixels) {
  RunRowBands(0, height, threads, [&](unsigned t, std::int32_t y0, std::int32_t y1) {
    rows(job, y0, y1, columns + columnPixels * t);
  });
}

}  // namespace

bool ResampleInto(const Rgb32ConstView& source, const Rgb32View& destination, unsigned threads) {
  if (source.IsNull() || source.width < 1 || source.height < 1 || destination.IsNull())
    return false;
  const std::int32_t width = destination.width;
  const std::int32_t height = destination.height;
  if (width < 1 || height < 1) return false;
  const Rgb32ConstView& src = source;
  if (src.width == width && src.height == height) {
    CopyOpaque(source, destination);
    return true;
  }

  ResampleAxis horizontal, vertical;
  bool fixedTaps = false;
  try {
    horizontal = MakeResampleAxis(src.width, width);
    fixedTaps = horizontal.taps <= src.width;
    if (fixedTaps) horizontal = PadAxis(horizontal, src.width);
    vertical = MakeResampleAxis(src.height, height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const bool acrossFirst = AcrossFirstIsCheaper(horizontal, vertical, src.width, src.height, width);
  const bool floatRow =
      acrossFirst && static_cast<std::size_t>(src.width) * sizeof(Pixel4) <= kMaxFloatRowBytes;
  const Job job{source, &horizontal, &vertical, destination.bits, destination.stride,
                width,  fixedTaps,   floatRow};
  // One source row per band, or the ring of rows already resampled across (and a source row
  // of floats).
  const auto columnPixels = acrossFirst ? static_cast<std::size_t>(vertical.taps) * width +
                                              (floatRow ? static_cast<std::size_t>(src.width) : 0)
                                        : static_cast<std::size_t>(src.width);
  const auto rows = acrossFirst ? ResampleRowsAcrossFirst : ResampleRows;

  threads = ChooseThreads(width, height, threads);
  std::vector<Pixel4> columns;
  try {
    columns.resize(columnPixels * threads);
  } catch (const std::bad_alloc&) {
    threads = 1;
  }
  if (threads == 1) {
    try {
      columns.resize(columnPixels);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  RunBands(rows, job, height, threads, columns.data(), columnPixels);
  return true;
}

namespace {

// One streamed placement: the plan (kernels, rings, the work in the order it is taken), then
// the parts the reader and the workers play.
//
// Bands of source rows are read into a ring, row a in slot a % ringRows_; summing down first,
// it holds the kernel's reach back. Across first, rows resampled across go into a ring of
// `acrossRows_`, which keeps the kernel's reach back and some bands beyond. Both leave room
// for the reader to run ahead of a worker that is slow to wake. Source rows are counted in
// the order they arrive, destination rows in the order they complete; a row that came right
// to left is put in order by the worker that takes it, which costs the reader nothing.
//
// Why each wait ends: units are taken in order, and a unit waits only for bands already read
// or taken and for units before it; a reader waits only for the units of bands it read a
// ring's length before. The watchdog is the deadline behind that reasoning: once nothing here
// or in the source has moved for the stall time, every wait is ended.
class Streamer {
 public:
  Streamer(std::int32_t sourceWidth, std::int32_t sourceHeight, const RowReader& read,
           std::uint8_t* destination, std::ptrdiff_t stride, std::int32_t width,
           std::int32_t height, RowOrder order, const ParallelRows* parallel)
      : sourceWidth_(sourceWidth),
        n_(sourceHeight),
        read_(read),
        destination_(destination),
        stride_(stride),
        width_(width),
        height_(height),
        order_(order),
        parallel_(parallel),
        rowBytes_(static_cast<std::ptrdiff_t>(sourceWidth) * 4) {}
  Streamer(const Streamer&) = delete;
  Streamer& operator=(const Streamer&) = delete;

  // The kernels and the rings' sizes; Done when the placement can be streamed.
  StreamResample Plan() {
    bool fixed = false;
    try {
      horizontal_ = MakeResampleAxis(sourceWidth_, width_);
      fixed = horizontal_.taps <= sourceWidth_;
      if (fixed) horizontal_ = PadAxis(horizontal_, sourceWidth_);
      vertical_ = MakeResampleAxis(n_, height_);
    } catch (const std::bad_alloc&) {
      return StreamResample::OutOfMemory;
    }
    fixedTaps_ = fixed;
    acrossFirst_ = AcrossFirstIsCheaper(horizontal_, vertical_, sourceWidth_, n_, width_);
    taps_ = vertical_.taps;
    bands_ = (n_ + kBand - 1) / kBand;
    // Several readers take groups of bands in turn, a group's bands one after another, so that
    // each skips ahead once a group; the ring then holds a group for each reader too.
    readers_ =
        parallel_ && parallel_->read ? std::clamp(parallel_->readers, 1u, kMaxStreamReaders) : 1;
    group_ = readers_ > 1 ? kReaderGroupBands : 1;
    ringBands_ =
        std::min(bands_, (acrossFirst_ ? 8 : (taps_ - 1 + kBand - 1) / kBand + 4) +
                             (readers_ > 1 ? static_cast<std::int32_t>(readers_) * group_ : 0));
    ringRows_ = ringBands_ * kBand;
    acrossRows_ = acrossFirst_ ? std::min(n_, taps_ + 4 * kBand) : 0;
    if (static_cast<std::size_t>(ringRows_) * static_cast<std::size_t>(rowBytes_) +
            static_cast<std::size_t>(acrossRows_) * static_cast<std::size_t>(width_) *
                sizeof(Pixel4) >
        kMaxStreamRingBytes)
      return StreamResample::NotStreamed;
    return StreamResample::Done;
  }

  // The windows, the list of work and the rings, for `threads` workers and the calling
  // thread; Done when all could be had.
  StreamResample Allocate(unsigned threads) {
    threads_ = threads;
    try {
      if (!Windows()) return StreamResample::NotStreamed;
      ListUnits();
      ring_ = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(ringRows_) *
                                                             static_cast<std::size_t>(rowBytes_));
      across_ = std::make_unique_for_overwrite<Pixel4[]>(static_cast<std::size_t>(acrossRows_) *
                                                         static_cast<std::size_t>(width_));
      floats_ = std::make_unique_for_overwrite<Pixel4[]>(static_cast<std::size_t>(sourceWidth_) *
                                                         (threads + 1));
      pointers_.resize(static_cast<std::size_t>(taps_) * (threads + 1));
    } catch (const std::bad_alloc&) {
      return StreamResample::OutOfMemory;
    }
    return StreamResample::Done;
  }

  StreamResample Run(const StreamWatch* watch);

 private:
  static constexpr std::int32_t kBand = kStreamBand;

  std::int32_t Arrival(std::int32_t s) const { return order_.bottomUp ? n_ - 1 - s : s; }
  std::int32_t RowAt(std::int32_t i) const { return order_.bottomUp ? height_ - 1 - i : i; }
  std::uint8_t* SourceRow(std::int32_t a) const {
    return ring_.get() +
           static_cast<std::size_t>(a % ringRows_) * static_cast<std::size_t>(rowBytes_);
  }

  // The first and last arrived rows each destination row needs. A row is written once its
  // last has arrived; the others must then still be in the ring, which holds on while the
  // windows only move forwards (false when they do not).
  bool Windows() {
    lowest_.resize(static_cast<std::size_t>(height_));
    highest_.resize(static_cast<std::size_t>(height_));
    for (std::size_t i = 0; i < lowest_.size(); ++i) {
      const std::int32_t y = RowAt(static_cast<std::int32_t>(i));
      const std::int32_t a = Arrival(vertical_.first[y]);
      const std::int32_t b = Arrival(vertical_.first[y] + vertical_.count[y] - 1);
      lowest_[i] = std::min(a, b);
      highest_[i] = std::max(a, b);
      if (i > 0 && (lowest_[i] < lowest_[i - 1] || highest_[i] < highest_[i - 1])) return false;
    }
    return true;
  }

  // The work in the order it is taken: for each band, across first, its rows resampled
  // across, then the destination rows it completes, which the band's step of summing down
  // counts.
  void ListUnits() {
    std::vector<std::int32_t> acrossLeft(static_cast<std::size_t>(bands_)),
        downLeft(static_cast<std::size_t>(bands_), 0);
    units_.reserve(static_cast<std::size_t>(height_) +
                   (acrossFirst_ ? static_cast<std::size_t>(n_) : 0));
    sectionOf_.resize(static_cast<std::size_t>(height_));
    for (std::int32_t k = 0, i = 0; k < bands_; ++k) {
      const std::int32_t end = std::min(n_, (k + 1) * kBand);
      acrossLeft[static_cast<std::size_t>(k)] = acrossFirst_ ? end - k * kBand : 0;
      if (acrossFirst_)
        for (std::int32_t a = k * kBand; a < end; ++a) units_.push_back({Unit::Across, a});
      for (; i < height_ && highest_[static_cast<std::size_t>(i)] < end; ++i) {
        units_.push_back({Unit::Down, i});
        sectionOf_[static_cast<std::size_t>(i)] = k;
        ++downLeft[static_cast<std::size_t>(k)];
      }
    }
    readDone_.emplace(std::vector<std::int32_t>(static_cast<std::size_t>(bands_), 1));
    acrossDone_.emplace(acrossLeft);
    downDone_.emplace(downLeft);
  }

  // What one thread has already seen done, so as not to look again.
  struct Known {
    std::int32_t read = 0, across = 0, down = 0;
  };

  // Until the destination rows 0..i-1 (in order of completion) that reach down to arrived row
  // `a` are done: the steps of the bands that complete them.
  void AwaitRowsReaching(std::int32_t a, std::int32_t& known) {
    const auto rows = std::upper_bound(lowest_.begin(), lowest_.end(), a) - lowest_.begin();
    if (rows > 0) downDone_->Await(sectionOf_[static_cast<std::size_t>(rows) - 1], known);
  }

  // Source row `unit` resampled across; false once stopped.
  bool AcrossUnit(std::int32_t unit, float* flat, Known& known) {
    readDone_->Await(unit / kBand, known.read);
    // Its slot in the ring across held a row the destination rows before must be done with.
    if (unit >= acrossRows_) AwaitRowsReaching(unit - acrossRows_, known.down);
    if (stopped_) return false;
    AcrossRow(horizontal_, fixedTaps_, SourceRow(unit), sourceWidth_, width_,
              reinterpret_cast<Pixel4*>(flat),
              across_.get() + static_cast<std::size_t>(unit % acrossRows_) * width_,
              order_.rightToLeft);
    acrossDone_->Count(unit / kBand);
    return true;
  }

  // Destination row `i` (in order of completion) summed down; false once stopped.
  bool DownUnit(std::int32_t i, float* flat, Pixel4** rows, Known& known) {
    const std::int32_t last = highest_[static_cast<std::size_t>(i)] / kBand;
    if (acrossFirst_)
      acrossDone_->Await(last, known.across);
    else
      readDone_->Await(last, known.read);
    if (stopped_) return false;
    const std::int32_t y = RowAt(i);
    const std::int32_t first = vertical_.first[y];
    const float* vw = vertical_.weights.data() + static_cast<std::size_t>(y) * taps_;
    auto* out = reinterpret_cast<std::uint32_t*>(destination_ + y * stride_);
    if (acrossFirst_) {
      for (std::int32_t j = 0; j < vertical_.count[y]; ++j)
        rows[j] =
            across_.get() + static_cast<std::size_t>(Arrival(first + j) % acrossRows_) * width_;
      DownRow(vw, vertical_.count[y], rows, static_cast<std::size_t>(width_), out);
    } else {
      DownFirstRow(
          horizontal_, fixedTaps_, vw, vertical_.count[y],
          [&](std::int32_t k) { return SourceRow(Arrival(first + k)); }, rowBytes_, width_, flat,
          out, order_.rightToLeft);
    }
    downDone_->Count(sectionOf_[static_cast<std::size_t>(i)]);
    return true;
  }

  // Worker t's part: units in the order they come, until none are left or all stop.
  void Work(unsigned t) {
    float* flat =
        reinterpret_cast<float*>(floats_.get() + static_cast<std::size_t>(sourceWidth_) * t);
    Pixel4** rows = pointers_.data() + static_cast<std::size_t>(taps_) * t;
    Known known;
    for (;;) {
      const std::int32_t at = next_.fetch_add(1, std::memory_order_relaxed);
      if (at >= std::ssize(units_)) return;
      const Unit unit = units_[static_cast<std::size_t>(at)];
      if (!(unit.kind == Unit::Across ? AcrossUnit(unit.row, flat, known)
                                      : DownUnit(unit.row, flat, rows, known)))
        return;
      moved_.fetch_add(1, std::memory_order_relaxed);
    }
  }

  // Reader r's part: groups of bands in turn, each band once its slot in the ring is free.
  void ReadGroups(unsigned r) {
    Known known;
    for (std::int32_t g; !stopped_ && (g = nextGroup_.fetch_add(1)) * group_ < bands_;) {
      for (std::int32_t k = g * group_; k < std::min(bands_, (g + 1) * group_); ++k) {
        if (!ReadBand(r, k, known)) return;
      }
    }
  }
  bool ReadBand(unsigned r, std::int32_t k, Known& known) {
    if (k >= ringBands_) {
      // The band read into this slot before must be done with.
      if (acrossFirst_)
        acrossDone_->Await(k - ringBands_, known.across);
      else
        AwaitRowsReaching((k - ringBands_ + 1) * kBand - 1, known.down);
    }
    if (stopped_) return false;
    const std::int32_t a = k * kBand;
    const std::int32_t count = std::min(kBand, n_ - a);
    if (!(readers_ > 1 ? parallel_->read(r, SourceRow(a), rowBytes_, a, count)
                       : read_(SourceRow(a), rowBytes_, count))) {
      Stop();
      return false;
    }
    readDone_->Set(k);
    moved_.fetch_add(1, std::memory_order_relaxed);
    return true;
  }

  // A failed read stops everyone: every wait ends, and each sees `stopped_` after its wait.
  void Stop() {
    stopped_ = true;
    readDone_->Release();
    acrossDone_->Release();
    downDone_->Release();
  }

  const std::int32_t sourceWidth_, n_;
  const RowReader& read_;
  std::uint8_t* const destination_;
  const std::ptrdiff_t stride_;
  const std::int32_t width_, height_;
  const RowOrder order_;
  const ParallelRows* const parallel_;
  const std::ptrdiff_t rowBytes_;

  ResampleAxis horizontal_, vertical_;
  bool fixedTaps_ = false;
  bool acrossFirst_ = false;
  std::int32_t taps_ = 0, bands_ = 0, group_ = 1, ringBands_ = 0, ringRows_ = 0, acrossRows_ = 0;
  unsigned readers_ = 1, threads_ = 1;

  // A unit of work: a source row (as it arrived) resampled across, or a destination row (in
  // order of completion) summed down.
  struct Unit {
    enum Kind : std::uint8_t { Across, Down } kind;
    std::int32_t row;
  };
  std::vector<std::int32_t> lowest_, highest_, sectionOf_;
  std::vector<Unit> units_;
  // Written before they are read: left unset, their pages come in as the workers first write
  // them instead of all on the reader before the first band (8 ms at 3840 x 2160).
  std::unique_ptr<std::uint8_t[]> ring_;
  std::unique_ptr<Pixel4[]> across_, floats_;
  std::vector<Pixel4*> pointers_;  // each worker's, and the calling thread's, last
  std::optional<Steps> readDone_, acrossDone_, downDone_;

  std::atomic<std::int32_t> next_ = 0;  // the next unit to take
  std::atomic<std::int32_t> nextGroup_ = 0;
  std::atomic<bool> stopped_ = false;
  std::atomic<std::uint64_t> moved_ = 0;  // units and bands done, for the watchdog
};

// Workers are started before the first band; they sleep while a multi-scan file is decoded
// whole. They are let go rather than joined: a thread's exit costs the reader more than its
// last band (its stack handed back to the system on every core), so once a worker is done
// with everything here, only its share of `count` keeps it.
class LetGo {
 public:
  // `job()` on a thread let go; false when no thread (or no memory for one) could be had.
  template <class Job>
  bool Launch(Job job) {
    ++running_->count;
    try {
      std::thread([running = running_, job] {
        job();
        if (running->count.fetch_sub(1) == 1) AtomicNotifyAll(running->count);
      }).detach();
    } catch (const std::exception&) {
      --running_->count;
      return false;
    }
    return true;
  }
  unsigned Count() const { return running_->count.load(); }
  // Until every job has returned: each ends once its work runs out or all stop.
  void AwaitAll() {
    for (unsigned left = running_->count.load(); left != 0; left = running_->count.load())
      AtomicWait(running_->count, left);
  }

 private:
  struct Running {
    std::atomic<unsigned> count = 0;
  };
  std::shared_ptr<Running> running_ = std::make_shared<Running>();
};

StreamResample Streamer::Run(const StreamWatch* watch) {
  std::optional<LetGo> workers;
  try {
    workers.emplace();
  } catch (const std::bad_alloc&) {
    return StreamResample::OutOfMemory;
  }
  // Fewer workers give the same pixels; without any the ring would never empty.
  for (unsigned t = 0; t < threads_ && workers->Launch([this, t] { Work(t); }); ++t) {
  }
  if (workers->Count() == 0) return StreamResample::NotStreamed;
  const StreamWatch plain;
  const StreamWatch& w = watch ? *watch : plain;
  Watchdog watchdog;
  watchdog.Begin(
      w.stall,
      [this, &w] {
        return moved_.load(std::memory_order_relaxed) + (w.progress ? w.progress() : 0);
      },
      [this, &w] {
        Stop();
        if (w.cancel) w.cancel();
      });
  // A reader that cannot be had leaves its groups to the others.
  for (unsigned r = 1; r < readers_ && workers->Launch([this, r] { ReadGroups(r); }); ++r) {
  }
  ReadGroups(0);
  if (!stopped_) Work(threads_);
  workers->AwaitAll();
  if (watchdog.End()) return StreamResample::Stalled;
  return stopped_ ? StreamResample::SourceFailed : StreamResample::Done;
}

}  // namespace

StreamResample ResampleStreamInto(std::int32_t sourceWidth, std::int32_t sourceHeight,
                                  const RowReader& read, const Rgb32View& destination,
                                  unsigned threads, RowOrder order, const ParallelRows* parallel,
                                  const StreamWatch* watch) {
  const std::int32_t width = destination.width;
  const std::int32_t height = destination.height;
  if (sourceWidth < 1 || sourceHeight < 1 || destination.IsNull() || width < 1 || height < 1 ||
      (sourceWidth == width && sourceHeight == height) ||
      static_cast<std::size_t>(sourceWidth) * sizeof(Pixel4) > kMaxFloatRowBytes)
    return StreamResample::NotStreamed;
  Streamer streamer(sourceWidth, sourceHeight, read, destination.bits, destination.stride, width,
                    height, order, parallel);
  if (const StreamResample planned = streamer.Plan(); planned != StreamResample::Done)
    return planned;
  if (const StreamResample made = streamer.Allocate(ChooseStreamThreads(width, height, threads));
      made != StreamResample::Done)
    return made;
  return streamer.Run(watch);
}

}  // namespace morvi
