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

namespace morvi {
namespace {

static_assert(std::endian::native == std::endian::little,
              "Format_RGB32 pixels are read as bytes blue, green, red, reserved");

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
  const QImage* source = nullptr;
  const ResampleAxis* horizontal = nullptr;
  const ResampleAxis* vertical = nullptr;
  uchar* destination = nullptr;
  qsizetype stride = 0;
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

// One destination row summed down first: `rowOf(k)` gives the k-th of its `count` source
// rows, which the vertical pass sums into `flat` (one source row of floats, as plain floats,
// which compilers vectorise well from bytes; the pixels put back in order for rows that came
// right to left); the horizontal pass reads it a pixel at a time. Its sizes by value: the
// pixels written could otherwise alias them.
template <class RowOf>
void DownFirstRow(const ResampleAxis& hx, bool fixedTaps, const float* vw, std::int32_t count,
                  RowOf rowOf, qsizetype channels, std::int32_t width, float* flat,
                  std::uint32_t* out, bool rightToLeft = false) {
  for (std::int32_t k = 0; k < count; ++k) {
    const uchar* row = rowOf(k);
    const float w = vw[k];
    if (rightToLeft) {
      for (qsizetype i = 0; i < channels; i += 4)
        for (qsizetype c = 0; c < 4; ++c)
          flat[channels - 4 - i + c] =
              k == 0 ? w * row[i + c] : flat[channels - 4 - i + c] + w * row[i + c];
    } else if (k == 0) {
      for (qsizetype i = 0; i < channels; ++i) flat[i] = w * row[i];
    } else {
      for (qsizetype i = 0; i < channels; ++i) flat[i] += w * row[i];
    }
  }
  const float* hw = hx.weights.data();
  for (std::int32_t d = 0; d < width; ++d, hw += hx.taps) {
    const float* p = flat + static_cast<qsizetype>(hx.first[d]) * 4;
    Pixel4 sum = {0, 0, 0, 0};
    switch (fixedTaps ? hx.taps : 0) {
      case 1:
        sum = SumFixed<1>(p, hw);
        break;
      case 2:
        sum = SumFixed<2>(p, hw);
        break;
      case 3:
        sum = SumFixed<3>(p, hw);
        break;
      case 4:
        sum = SumFixed<4>(p, hw);
        break;
      default:
        for (std::int32_t k = 0, n = fixedTaps ? hx.taps : hx.count[d]; k < n; ++k, p += 4) {
          Pixel4 v;
          std::memcpy(&v, p, sizeof v);
          sum += hw[k] * v;
        }
    }
    out[d] = ToPixel(sum);
  }
}

// Rows y0..y1-1 of the destination, summed down first; `column` holds one source row of
// pixels.
void ResampleRows(const Job& job, std::int32_t y0, std::int32_t y1, Pixel4* column) {
  const QImage& src = *job.source;
  const ResampleAxis& vy = *job.vertical;
  for (std::int32_t y = y0; y < y1; ++y) {
    const std::int32_t first = vy.first[y];
    DownFirstRow(
        *job.horizontal, job.fixedTaps, vy.weights.data() + static_cast<std::size_t>(y) * vy.taps,
        vy.count[y], [&](std::int32_t k) { return src.constScanLine(first + k); },
        static_cast<qsizetype>(src.width()) * 4, job.width, reinterpret_cast<float*>(column),
        reinterpret_cast<std::uint32_t*>(job.destination + y * job.stride));
  }
}

// One source row resampled across into `out`, its bytes first turned into floats in
// `converted` (the pixels put back in order for a row that came right to left).
void AcrossRow(const ResampleAxis& hx, bool fixedTaps, const uchar* row, std::int32_t sourceWidth,
               std::int32_t width, Pixel4* converted, Pixel4* out, bool rightToLeft = false) {
  float* flat = reinterpret_cast<float*>(converted);
  const qsizetype channels = static_cast<qsizetype>(sourceWidth) * 4;
  if (rightToLeft) {
    for (qsizetype i = 0; i < channels; i += 4)
      for (qsizetype c = 0; c < 4; ++c) flat[channels - 4 - i + c] = row[i + c];
  } else {
    for (qsizetype i = 0; i < channels; ++i) flat[i] = row[i];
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
  const QImage& src = *job.source;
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
      const uchar* row = src.constScanLine(s);
      if (converted) {
        AcrossRow(hx, job.fixedTaps, row, src.width(), job.width, converted, across);
        continue;
      }
      const float* hw = hx.weights.data();
      for (std::size_t d = 0; d < width; ++d, hw += hx.taps) {
        const uchar* p = row + static_cast<qsizetype>(hx.first[d]) * 4;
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
      threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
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
    done_[static_cast<std::size_t>(k)].notify_one();
  }
  // Waits (a short spin, then asleep) until steps 0..last are done; `known`, the first not
  // yet seen done, saves looking again.
  void Await(std::int32_t last, std::int32_t& known) {
    for (; known <= last; ++known) {
      std::atomic<std::int32_t>& done = done_[static_cast<std::size_t>(known)];
      if (done.load() != 0) continue;
      done.wait(0);
      done.notify_all();
    }
  }
  // Sets every step, so that every wait ends.
  void Release() {
    for (std::size_t k = 0; k < size_; ++k) {
      done_[k] = 1;
      done_[k].notify_all();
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
      threads = std::clamp(std::thread::hardware_concurrency(), 2u, kMaxThreads + 1) - 1;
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

bool ResampleInto(const QImage& source, uchar* destination, qsizetype stride, std::int32_t width,
                  std::int32_t height, unsigned threads) {
  if (source.isNull() || !destination || width < 1 || height < 1) return false;
  // Pictures arrive as Format_RGB32; other formats are converted once (alpha is ignored,
  // as the board has none).
  QImage converted;
  const QImage* src = &source;
  if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32) {
    converted = source.convertToFormat(QImage::Format_RGB32);
    if (converted.isNull()) return false;
    src = &converted;
  }

  if (src->width() == width && src->height() == height) {
    for (std::int32_t y = 0; y < height; ++y) {
      const auto* in = reinterpret_cast<const std::uint32_t*>(src->constScanLine(y));
      auto* out = reinterpret_cast<std::uint32_t*>(destination + y * stride);
      for (std::int32_t x = 0; x < width; ++x) out[x] = in[x] | kOpaque;
    }
    return true;
  }

  ResampleAxis horizontal, vertical;
  bool fixedTaps = false;
  try {
    horizontal = MakeResampleAxis(src->width(), width);
    fixedTaps = horizontal.taps <= src->width();
    if (fixedTaps) horizontal = PadAxis(horizontal, src->width());
    vertical = MakeResampleAxis(src->height(), height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const bool acrossFirst =
      AcrossFirstIsCheaper(horizontal, vertical, src->width(), src->height(), width);
  const bool floatRow =
      acrossFirst && static_cast<std::size_t>(src->width()) * sizeof(Pixel4) <= kMaxFloatRowBytes;
  const Job job{src, &horizontal, &vertical, destination, stride, width, fixedTaps, floatRow};
  // One source row per band, or the ring of rows already resampled across (and a source row
  // of floats).
  const auto columnPixels = acrossFirst
                                ? static_cast<std::size_t>(vertical.taps) * width +
                                      (floatRow ? static_cast<std::size_t>(src->width()) : 0)
                                : static_cast<std::size_t>(src->width());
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

  // Bands of whole rows; every row is computed the same way whichever band it falls in, so
  // the result does not depend on the number of threads.
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    const auto y0 = static_cast<std::int32_t>(static_cast<std::int64_t>(height) * t / threads);
    const auto y1 =
        static_cast<std::int32_t>(static_cast<std::int64_t>(height) * (t + 1) / threads);
    Pixel4* column = columns.data() + columnPixels * t;
    if (t + 1 == threads) {
      rows(job, y0, y1, column);
      break;
    }
    try {
      workers.emplace_back(rows, std::cref(job), y0, y1, column);
    } catch (const std::system_error&) {
      // No thread to spare: the remaining bands run here.
      rows(job, y0, height, column);
      break;
    }
  }
  for (std::thread& worker : workers) worker.join();
  return true;
}

StreamResample ResampleStreamInto(std::int32_t sourceWidth, std::int32_t sourceHeight,
                                  const RowReader& read, uchar* destination, qsizetype stride,
                                  std::int32_t width, std::int32_t height, unsigned threads,
                                  RowOrder order, const ParallelRows* parallel,
                                  const StreamWatch* watch) {
  if (sourceWidth < 1 || sourceHeight < 1 || !destination || width < 1 || height < 1 ||
      (sourceWidth == width && sourceHeight == height) ||
      static_cast<std::size_t>(sourceWidth) * sizeof(Pixel4) > kMaxFloatRowBytes)
    return StreamResample::NotStreamed;
  ResampleAxis horizontal, vertical;
  bool fixedTaps = false;
  try {
    horizontal = MakeResampleAxis(sourceWidth, width);
    fixedTaps = horizontal.taps <= sourceWidth;
    if (fixedTaps) horizontal = PadAxis(horizontal, sourceWidth);
    vertical = MakeResampleAxis(sourceHeight, height);
  } catch (const std::bad_alloc&) {
    return StreamResample::OutOfMemory;
  }
  const bool acrossFirst =
      AcrossFirstIsCheaper(horizontal, vertical, sourceWidth, sourceHeight, width);
  const std::int32_t n = sourceHeight;
  const std::int32_t taps = vertical.taps;
  constexpr std::int32_t band = kStreamBand;
  // Source rows are counted in the order they arrive, destination rows in the order they
  // complete; a row that came right to left is put in order by the worker that takes it,
  // which costs the reader nothing.
  const bool bottomUp = order.bottomUp;
  auto arrival = [&](std::int32_t s) { return bottomUp ? n - 1 - s : s; };
  auto rowAt = [&](std::int32_t i) { return bottomUp ? height - 1 - i : i; };

  // Bands of source rows are read into a ring, row a in slot a % ringRows; summing down first,
  // it holds the kernel's reach back. Across first, rows resampled across go into a ring of
  // `acrossRows`, which keeps the kernel's reach back and some bands beyond. Both leave room
  // for the reader to run ahead of a worker that is slow to wake.
  const std::int32_t bands = (n + band - 1) / band;
  // Several readers take groups of bands in turn, a group's bands one after another, so that
  // each skips ahead once a group; the ring then holds a group for each reader too.
  const unsigned readers =
      parallel && parallel->read ? std::clamp(parallel->readers, 1u, kMaxStreamReaders) : 1;
  const std::int32_t group = readers > 1 ? kReaderGroupBands : 1;
  const std::int32_t ringBands =
      std::min(bands, (acrossFirst ? 8 : (taps - 1 + band - 1) / band + 4) +
                          (readers > 1 ? static_cast<std::int32_t>(readers) * group : 0));
  const std::int32_t ringRows = ringBands * band;
  const std::int32_t acrossRows = acrossFirst ? std::min(n, taps + 4 * band) : 0;
  const qsizetype rowBytes = static_cast<qsizetype>(sourceWidth) * 4;
  if (static_cast<std::size_t>(ringRows) * static_cast<std::size_t>(rowBytes) +
          static_cast<std::size_t>(acrossRows) * static_cast<std::size_t>(width) * sizeof(Pixel4) >
      kMaxStreamRingBytes)
    return StreamResample::NotStreamed;

  threads = ChooseStreamThreads(width, height, threads);
  const auto floatPixels = static_cast<std::size_t>(sourceWidth);
  std::vector<std::int32_t> lowest, highest, sectionOf, units;
  // Written before they are read: left unset, their pages come in as the workers first write
  // them instead of all on the reader before the first band (8 ms at 3840 x 2160).
  std::unique_ptr<uchar[]> ring;
  std::unique_ptr<Pixel4[]> across, floats;
  std::vector<Pixel4*> pointers;
  std::optional<Steps> readDone, acrossDone, downDone;
  try {
    // The first and last arrived rows each destination row needs. A row is written once its
    // last has arrived; the others must then still be in the ring, which holds on while the
    // windows only move forwards.
    lowest.resize(static_cast<std::size_t>(height));
    highest.resize(static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < lowest.size(); ++i) {
      const std::int32_t y = rowAt(static_cast<std::int32_t>(i));
      const std::int32_t a = arrival(vertical.first[y]);
      const std::int32_t b = arrival(vertical.first[y] + vertical.count[y] - 1);
      lowest[i] = std::min(a, b);
      highest[i] = std::max(a, b);
      if (i > 0 && (lowest[i] < lowest[i - 1] || highest[i] < highest[i - 1]))
        return StreamResample::NotStreamed;
    }
    // The work in the order it is taken: for each band, across first, its rows resampled
    // across (row a as a), then the destination rows it completes (row i as ~i), which the
    // band's step of summing down counts.
    std::vector<std::int32_t> acrossLeft(static_cast<std::size_t>(bands)),
        downLeft(static_cast<std::size_t>(bands), 0);
    units.reserve(static_cast<std::size_t>(height) +
                  (acrossFirst ? static_cast<std::size_t>(n) : 0));
    sectionOf.resize(static_cast<std::size_t>(height));
    for (std::int32_t k = 0, i = 0; k < bands; ++k) {
      const std::int32_t end = std::min(n, (k + 1) * band);
      acrossLeft[static_cast<std::size_t>(k)] = acrossFirst ? end - k * band : 0;
      if (acrossFirst)
        for (std::int32_t a = k * band; a < end; ++a) units.push_back(a);
      for (; i < height && highest[static_cast<std::size_t>(i)] < end; ++i) {
        units.push_back(~i);
        sectionOf[static_cast<std::size_t>(i)] = k;
        ++downLeft[static_cast<std::size_t>(k)];
      }
    }
    readDone.emplace(std::vector<std::int32_t>(static_cast<std::size_t>(bands), 1));
    acrossDone.emplace(acrossLeft);
    downDone.emplace(downLeft);
    ring = std::make_unique_for_overwrite<uchar[]>(static_cast<std::size_t>(ringRows) *
                                                   static_cast<std::size_t>(rowBytes));
    across = std::make_unique_for_overwrite<Pixel4[]>(static_cast<std::size_t>(acrossRows) *
                                                      static_cast<std::size_t>(width));
    // Each worker's floats and row pointers; the calling thread works too once all is read.
    floats = std::make_unique_for_overwrite<Pixel4[]>(floatPixels * (threads + 1));
    pointers.resize(static_cast<std::size_t>(taps) * (threads + 1));
  } catch (const std::bad_alloc&) {
    return StreamResample::OutOfMemory;
  }

  std::atomic<std::int32_t> next = 0;  // the next unit to take
  std::atomic<bool> stopped = false;
  std::atomic<std::uint64_t> moved = 0;  // units and bands done, for the watchdog
  // Until the destination rows 0..i-1 (in order of completion) that reach down to arrived row
  // `a` are done: the steps of the bands that complete them.
  auto awaitRowsReaching = [&](std::int32_t a, std::int32_t& known) {
    const auto rows = std::upper_bound(lowest.begin(), lowest.end(), a) - lowest.begin();
    if (rows > 0) downDone->Await(sectionOf[static_cast<std::size_t>(rows) - 1], known);
  };
  auto sourceRow = [&](std::int32_t a) {
    return ring.get() + static_cast<std::size_t>(a % ringRows) * static_cast<std::size_t>(rowBytes);
  };

  auto work = [&](unsigned t) {
    float* flat = reinterpret_cast<float*>(floats.get() + floatPixels * t);
    Pixel4** rows = pointers.data() + static_cast<std::size_t>(taps) * t;
    std::int32_t readKnown = 0, acrossKnown = 0, downKnown = 0;
    for (;;) {
      const std::int32_t at = next.fetch_add(1, std::memory_order_relaxed);
      if (at >= std::ssize(units)) return;
      const std::int32_t unit = units[static_cast<std::size_t>(at)];
      if (unit >= 0) {
        // Its slot in the ring across held a row the destination rows before must be done
        // with.
        readDone->Await(unit / band, readKnown);
        if (unit >= acrossRows) awaitRowsReaching(unit - acrossRows, downKnown);
        if (stopped) return;
        AcrossRow(horizontal, fixedTaps, sourceRow(unit), sourceWidth, width,
                  reinterpret_cast<Pixel4*>(flat),
                  across.get() + static_cast<std::size_t>(unit % acrossRows) * width,
                  order.rightToLeft);
        acrossDone->Count(unit / band);
        moved.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
      const std::int32_t i = ~unit;
      const std::int32_t last = highest[static_cast<std::size_t>(i)] / band;
      if (acrossFirst)
        acrossDone->Await(last, acrossKnown);
      else
        readDone->Await(last, readKnown);
      if (stopped) return;
      const std::int32_t y = rowAt(i);
      const std::int32_t first = vertical.first[y];
      const float* vw = vertical.weights.data() + static_cast<std::size_t>(y) * taps;
      auto* out = reinterpret_cast<std::uint32_t*>(destination + y * stride);
      if (acrossFirst) {
        for (std::int32_t j = 0; j < vertical.count[y]; ++j)
          rows[j] =
              across.get() + static_cast<std::size_t>(arrival(first + j) % acrossRows) * width;
        DownRow(vw, vertical.count[y], rows, static_cast<std::size_t>(width), out);
      } else {
        DownFirstRow(
            horizontal, fixedTaps, vw, vertical.count[y],
            [&](std::int32_t k) { return sourceRow(arrival(first + k)); }, rowBytes, width, flat,
            out, order.rightToLeft);
      }
      downDone->Count(sectionOf[static_cast<std::size_t>(i)]);
      moved.fetch_add(1, std::memory_order_relaxed);
    }
  };

  // Started before the first band, they sleep while a multi-scan file is decoded whole. They
  // are let go rather than joined: a thread's exit costs the reader more than its last band
  // (its stack handed back to the system on every core), so once a worker is done with
  // everything here, only its share of `running` keeps it.
  struct Running {
    std::atomic<unsigned> count = 0;
  };
  std::shared_ptr<Running> running;
  try {
    running = std::make_shared<Running>();
  } catch (const std::bad_alloc&) {
    return StreamResample::OutOfMemory;
  }
  // `job(index)` on a thread let go; false when no thread (or no memory for one) could be had.
  auto launch = [&running](auto& job, unsigned index) {
    ++running->count;
    try {
      std::thread([running, &job, index] {
        job(index);
        if (running->count.fetch_sub(1) == 1) running->count.notify_all();
      }).detach();
    } catch (const std::exception&) {
      --running->count;
      return false;
    }
    return true;
  };
  // Fewer workers give the same pixels; without any the ring would never empty.
  for (unsigned t = 0; t < threads && launch(work, t); ++t) {
  }
  const bool none = running->count == 0;
  // A failed read stops everyone: every wait ends, and each sees `stopped` after its wait.
  auto stop = [&] {
    stopped = true;
    readDone->Release();
    acrossDone->Release();
    downDone->Release();
  };
  // Why each wait ends: units are taken in order, and a unit waits only for bands already
  // read or taken and for units before it; a reader waits only for the units of bands it read
  // a ring's length before. The watchdog is the deadline behind that reasoning: once nothing
  // here or in the source has moved for the stall time, every wait is ended.
  const StreamWatch plain;
  const StreamWatch& w = watch ? *watch : plain;
  Watchdog watchdog;
  if (!none) {
    watchdog.Begin(
        w.stall,
        [&] { return moved.load(std::memory_order_relaxed) + (w.progress ? w.progress() : 0); },
        [&] {
          stop();
          if (w.cancel) w.cancel();
        });
  }
  std::atomic<std::int32_t> nextGroup = 0;
  auto readGroups = [&](unsigned r) {
    std::int32_t acrossKnown = 0, downKnown = 0;
    for (std::int32_t g; !stopped && (g = nextGroup.fetch_add(1)) * group < bands;) {
      for (std::int32_t k = g * group; k < std::min(bands, (g + 1) * group); ++k) {
        if (k >= ringBands) {
          // The band read into this slot before must be done with.
          if (acrossFirst)
            acrossDone->Await(k - ringBands, acrossKnown);
          else
            awaitRowsReaching((k - ringBands + 1) * band - 1, downKnown);
        }
        if (stopped) return;
        const std::int32_t a = k * band;
        const std::int32_t count = std::min(band, n - a);
        if (!(readers > 1 ? parallel->read(r, sourceRow(a), rowBytes, a, count)
                          : read(sourceRow(a), rowBytes, count))) {
          stop();
          return;
        }
        readDone->Set(k);
        moved.fetch_add(1, std::memory_order_relaxed);
      }
    }
  };
  // A reader that cannot be had leaves its groups to the others.
  for (unsigned r = 1; r < readers && !none && launch(readGroups, r); ++r) {
  }
  if (!none) {
    readGroups(0);
    if (!stopped) work(threads);
  }
  // Each worker leaves once the units run out or `stopped` is set.
  for (unsigned left = running->count.load(); left != 0; left = running->count.load())
    running->count.wait(left);
  if (none) return StreamResample::NotStreamed;
  if (watchdog.End()) return StreamResample::Stalled;
  return stopped ? StreamResample::SourceFailed : StreamResample::Done;
}

}  // namespace morvi
