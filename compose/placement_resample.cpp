#include "compose/placement_resample.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <numbers>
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
constexpr unsigned kMaxThreads = 8;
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

// Rows y0..y1-1 of the destination. `column` holds one source row of pixels: the vertical
// pass sums the destination row's source rows into it (as plain floats, which compilers
// vectorise well from bytes), the horizontal pass reads it a pixel at a time.
void ResampleRows(const Job& job, std::int32_t y0, std::int32_t y1, Pixel4* column) {
  const QImage& src = *job.source;
  const qsizetype channels = static_cast<qsizetype>(src.width()) * 4;
  float* flat = reinterpret_cast<float*>(column);
  const ResampleAxis& hx = *job.horizontal;
  const ResampleAxis& vy = *job.vertical;
  for (std::int32_t y = y0; y < y1; ++y) {
    const float* vw = vy.weights.data() + static_cast<std::size_t>(y) * vy.taps;
    for (std::int32_t k = 0; k < vy.count[y]; ++k) {
      const uchar* row = src.constScanLine(vy.first[y] + k);
      const float w = vw[k];
      if (k == 0) {
        for (qsizetype i = 0; i < channels; ++i) flat[i] = w * row[i];
      } else {
        for (qsizetype i = 0; i < channels; ++i) flat[i] += w * row[i];
      }
    }
    auto* out = reinterpret_cast<std::uint32_t*>(job.destination + y * job.stride);
    const float* hw = hx.weights.data();
    for (std::int32_t d = 0; d < job.width; ++d, hw += hx.taps) {
      const float* p = flat + static_cast<qsizetype>(hx.first[d]) * 4;
      Pixel4 sum = {0, 0, 0, 0};
      switch (job.fixedTaps ? hx.taps : 0) {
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
          for (std::int32_t k = 0, n = job.fixedTaps ? hx.taps : hx.count[d]; k < n; ++k, p += 4) {
            Pixel4 v;
            std::memcpy(&v, p, sizeof v);
            sum += hw[k] * v;
          }
      }
      out[d] = ToPixel(sum);
    }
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
    const float* vw = vy.weights.data() + static_cast<std::size_t>(y) * vy.taps;
    for (std::int32_t k = 0; k < vy.count[y]; ++k) {
      const std::int32_t s = vy.first[y] + k;
      const auto slot = static_cast<std::size_t>(s % vy.taps);
      Pixel4* across = ring + slot * width;
      rows[static_cast<std::size_t>(k)] = across;
      if (held[slot] == s) continue;
      held[slot] = s;
      const uchar* row = src.constScanLine(s);
      const float* hw = hx.weights.data();
      if (converted) {
        float* flat = reinterpret_cast<float*>(converted);
        const qsizetype channels = static_cast<qsizetype>(src.width()) * 4;
        for (qsizetype i = 0; i < channels; ++i) flat[i] = row[i];
        for (std::size_t d = 0; d < width; ++d, hw += hx.taps) {
          const Pixel4* p = converted + hx.first[d];
          Pixel4 sum = {0, 0, 0, 0};
          for (std::int32_t t = 0, n = job.fixedTaps ? hx.taps : hx.count[d]; t < n; ++t)
            sum += hw[t] * p[t];
          across[d] = sum;
        }
        continue;
      }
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
    auto* out = reinterpret_cast<std::uint32_t*>(job.destination + y * job.stride);
    for (std::size_t d = 0; d < width; ++d) {
      Pixel4 sum = {0, 0, 0, 0};
      for (std::int32_t k = 0; k < vy.count[y]; ++k)
        sum += vw[k] * rows[static_cast<std::size_t>(k)][d];
      out[d] = ToPixel(sum);
    }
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

// A barrier whose waiters sleep: std::barrier's spin while the reader decodes the next band
// cost a third more CPU time on a progressive photo, taken from the other programs.
class Gate {
 public:
  explicit Gate(std::ptrdiff_t count) : expected_(count) {}
  void ArriveAndWait() {
    std::unique_lock lock(mutex_);
    const std::uint64_t phase = phase_;
    if (++arrived_ == expected_) {
      Open();
      return;
    }
    opened_.wait(lock, [&] { return phase_ != phase; });
  }
  // Leaves for good, arriving at this phase.
  void ArriveAndDrop() {
    std::unique_lock lock(mutex_);
    --expected_;
    if (arrived_ >= expected_) Open();
  }

 private:
  void Open() {
    arrived_ = 0;
    ++phase_;
    opened_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable opened_;
  std::ptrdiff_t expected_;
  std::ptrdiff_t arrived_ = 0;
  std::uint64_t phase_ = 0;
};

// One source row resampled across into `out`, by the same sums as ResampleRowsAcrossFirst.
void AcrossRow(const ResampleAxis& hx, bool fixedTaps, const uchar* row, std::int32_t sourceWidth,
               std::int32_t width, Pixel4* converted, Pixel4* out) {
  float* flat = reinterpret_cast<float*>(converted);
  const qsizetype channels = static_cast<qsizetype>(sourceWidth) * 4;
  for (qsizetype i = 0; i < channels; ++i) flat[i] = row[i];
  const float* hw = hx.weights.data();
  for (std::int32_t d = 0; d < width; ++d, hw += hx.taps) {
    const Pixel4* p = converted + hx.first[d];
    Pixel4 sum = {0, 0, 0, 0};
    for (std::int32_t t = 0, n = fixedTaps ? hx.taps : hx.count[d]; t < n; ++t) sum += hw[t] * p[t];
    out[d] = sum;
  }
}

// One destination row summed down from the rows resampled across, as in
// ResampleRowsAcrossFirst. Its sizes by value: the pixels written could otherwise alias them.
void DownRow(const float* vw, std::int32_t taps, Pixel4* const* rows, std::size_t width,
             std::uint32_t* out) {
  for (std::size_t d = 0; d < width; ++d) {
    Pixel4 sum = {0, 0, 0, 0};
    for (std::int32_t j = 0; j < taps; ++j) sum += vw[j] * rows[j][d];
    out[d] = ToPixel(sum);
  }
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
                                  std::int32_t width, std::int32_t height, unsigned threads) {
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
  if (!AcrossFirstIsCheaper(horizontal, vertical, sourceWidth, sourceHeight, width))
    return StreamResample::NotStreamed;
  // A destination row is written once its last source row has arrived; the rows it reads
  // must then still be in the ring, which holds on when windows only move forwards.
  for (std::int32_t y = 1; y < height; ++y)
    if (vertical.first[y] < vertical.first[y - 1] ||
        vertical.first[y] + vertical.count[y] < vertical.first[y - 1] + vertical.count[y - 1])
      return StreamResample::NotStreamed;

  threads = ChooseThreads(width, height, threads);
  // Bands of source rows: read by the calling thread into one buffer while the workers
  // resample the other. The ring keeps the band's rows across plus the kernel's reach back.
  const std::int32_t band = std::min<std::int32_t>(sourceHeight, std::max(16u, 8 * threads));
  const auto ringRows = static_cast<std::size_t>(vertical.taps + band);
  const qsizetype rowBytes = static_cast<qsizetype>(sourceWidth) * 4;
  std::vector<uchar> buffers;
  std::vector<Pixel4> ring, converted;
  try {
    buffers.resize(static_cast<std::size_t>(rowBytes) * band * 2);
    ring.resize(ringRows * width);
    converted.resize(static_cast<std::size_t>(sourceWidth) * threads);
  } catch (const std::bad_alloc&) {
    return StreamResample::OutOfMemory;
  }
  const std::int32_t bands = (sourceHeight + band - 1) / band;
  auto rowsOf = [&](std::int32_t k) { return std::min(band, sourceHeight - k * band); };
  auto bufferOf = [&](std::int32_t k) {
    return buffers.data() + static_cast<std::size_t>(rowBytes) * band * (k % 2);
  };
  if (!read(bufferOf(0), rowBytes, rowsOf(0))) return StreamResample::SourceFailed;

  // Destination rows y0..y1-1 complete with band k (the last band completes the rest).
  std::vector<std::int32_t> done(static_cast<std::size_t>(bands) + 1, 0);
  for (std::int32_t k = 0, y = 0; k < bands; ++k) {
    const std::int32_t end = k + 1 == bands ? sourceHeight : (k + 1) * band;
    while (y < height && (k + 1 == bands || vertical.first[y] + vertical.count[y] <= end)) ++y;
    done[static_cast<std::size_t>(k) + 1] = y;
  }

  // The last band the workers do. The reader lowers it only to the band being worked on, before
  // it arrives at that band's end, so every worker reads the same verdict there, however late
  // it wakes: a flag set for a later band could stop one worker a band before the others.
  std::atomic<std::int32_t> lastBand = bands - 1;
  Gate across(static_cast<std::ptrdiff_t>(threads));
  Gate bandDone(static_cast<std::ptrdiff_t>(threads) + 1);
  auto work = [&](unsigned t) {
    Pixel4* floats = converted.data() + static_cast<std::size_t>(sourceWidth) * t;
    std::vector<Pixel4*> rows(static_cast<std::size_t>(vertical.taps));
    for (std::int32_t k = 0; k < bands; ++k) {
      const uchar* bits = bufferOf(k);
      const std::int32_t count = rowsOf(k);
      for (auto i = static_cast<std::int32_t>(t); i < count;
           i += static_cast<std::int32_t>(threads)) {
        const std::int32_t s = k * band + i;
        AcrossRow(horizontal, fixedTaps, bits + rowBytes * i, sourceWidth, width, floats,
                  ring.data() + static_cast<std::size_t>(s) % ringRows * width);
      }
      across.ArriveAndWait();
      const std::int32_t y0 = done[static_cast<std::size_t>(k)];
      const std::int32_t y1 = done[static_cast<std::size_t>(k) + 1];
      for (std::int32_t y = y0 + static_cast<std::int32_t>(t); y < y1;
           y += static_cast<std::int32_t>(threads)) {
        const float* vw = vertical.weights.data() + static_cast<std::size_t>(y) * vertical.taps;
        for (std::int32_t j = 0; j < vertical.count[y]; ++j)
          rows[static_cast<std::size_t>(j)] =
              ring.data() + static_cast<std::size_t>(vertical.first[y] + j) % ringRows * width;
        DownRow(vw, vertical.count[y], rows.data(), static_cast<std::size_t>(width),
                reinterpret_cast<std::uint32_t*>(destination + y * stride));
      }
      bandDone.ArriveAndWait();
      if (k >= lastBand.load()) return;
    }
  };

  std::vector<std::thread> workers;
  try {
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work, t);
  } catch (const std::system_error&) {
    // The workers started are let go after the first band; the rest never come.
    lastBand = 0;
    for (auto t = workers.size(); t < threads; ++t) {
      across.ArriveAndDrop();
      bandDone.ArriveAndDrop();
    }
    bandDone.ArriveAndWait();
    for (std::thread& worker : workers) worker.join();
    return StreamResample::OutOfMemory;
  }
  bool ok = true;
  for (std::int32_t k = 0; k < bands; ++k) {
    if (ok && k + 1 < bands && !read(bufferOf(k + 1), rowBytes, rowsOf(k + 1))) {
      ok = false;
      lastBand = k;
    }
    bandDone.ArriveAndWait();
    if (!ok) break;
  }
  for (std::thread& worker : workers) worker.join();
  return ok ? StreamResample::Done : StreamResample::SourceFailed;
}

}  // namespace morvi
