#include "compose/placement_resample.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

namespace morvi {
namespace {

static_assert(std::endian::native == std::endian::little,
              "Format_RGB32 pixels are read as bytes blue, green, red, reserved");

constexpr std::uint32_t kOpaque = 0xFF000000u;
// Below this many destination pixels a job runs on the calling thread alone.
constexpr std::int64_t kParallelPixels = 512 * 1024;
constexpr unsigned kMaxThreads = 8;

// Destination d covers source [d * r, (d + 1) * r); each source pixel counts by the length
// it shares with that span.
void ShrinkAxis(std::int32_t n, std::int32_t m, ResampleAxis& axis) {
  const double r = static_cast<double>(n) / m;
  auto span = [&](std::int32_t d, double& a0, double& a1, std::int32_t& s0, std::int32_t& s1) {
    a0 = d * r;
    a1 = d + 1 == m ? n : (d + 1) * r;
    s0 = std::clamp(static_cast<std::int32_t>(std::floor(a0)), 0, n - 1);
    s1 = std::clamp(static_cast<std::int32_t>(std::ceil(a1)), s0 + 1, n);
    // A share below one part in a million is rounding noise at an integer boundary.
    if (s1 - s0 > 1 && (s0 + 1) - a0 < 1e-6 * r) ++s0;
    if (s1 - s0 > 1 && a1 - (s1 - 1) < 1e-6 * r) --s1;
  };
  std::int32_t taps = 1;
  for (std::int32_t d = 0; d < m; ++d) {
    double a0, a1;
    std::int32_t s0, s1;
    span(d, a0, a1, s0, s1);
    taps = std::max(taps, s1 - s0);
  }
  axis.taps = taps;
  axis.weights.assign(static_cast<std::size_t>(m) * taps, 0.0f);
  std::vector<double> share(static_cast<std::size_t>(taps));
  for (std::int32_t d = 0; d < m; ++d) {
    double a0, a1;
    std::int32_t s0, s1;
    span(d, a0, a1, s0, s1);
    axis.first[d] = s0;
    axis.count[d] = s1 - s0;
    double sum = 0;
    for (std::int32_t s = s0; s < s1; ++s) {
      const double v = std::max(0.0, std::min(a1, s + 1.0) - std::max(a0, static_cast<double>(s)));
      share[static_cast<std::size_t>(s - s0)] = v;
      sum += v;
    }
    for (std::int32_t s = s0; s < s1; ++s)
      axis.weights[static_cast<std::size_t>(d) * taps + (s - s0)] = static_cast<float>(
          sum > 0 ? share[static_cast<std::size_t>(s - s0)] / sum : 1.0 / (s1 - s0));
  }
}

// Destination centres mapped into the source; the two nearest source pixels share by
// distance, and the edges repeat the outermost pixel.
void EnlargeAxis(std::int32_t n, std::int32_t m, ResampleAxis& axis) {
  axis.taps = 2;
  axis.weights.assign(static_cast<std::size_t>(m) * 2, 0.0f);
  const double scale = static_cast<double>(n) / m;
  for (std::int32_t d = 0; d < m; ++d) {
    const double c = std::clamp((d + 0.5) * scale - 0.5, 0.0, n - 1.0);
    const auto s0 = std::min(static_cast<std::int32_t>(std::floor(c)), n - 1);
    const double f = c - s0;
    axis.first[d] = s0;
    if (s0 + 1 < n && f > 1e-9) {
      axis.count[d] = 2;
      axis.weights[static_cast<std::size_t>(d) * 2] = static_cast<float>(1.0 - f);
      axis.weights[static_cast<std::size_t>(d) * 2 + 1] = static_cast<float>(f);
    } else {
      axis.count[d] = 1;
      axis.weights[static_cast<std::size_t>(d) * 2] = 1.0f;
    }
  }
}

inline std::uint32_t ToByte(float v) {
  const float r = v + 0.5f;
  if (r <= 0.0f) return 0;
  if (r >= 255.0f) return 255;
  return static_cast<std::uint32_t>(r);
}

struct Job {
  const QImage* source = nullptr;
  const ResampleAxis* horizontal = nullptr;
  const ResampleAxis* vertical = nullptr;
  uchar* destination = nullptr;
  qsizetype stride = 0;
  std::int32_t width = 0;
};

// Rows y0..y1-1 of the destination. `column` holds one source row's worth of floats (four
// per pixel): the vertical pass sums source rows into it, then the horizontal pass reads it.
void ResampleRows(const Job& job, std::int32_t y0, std::int32_t y1, float* column) {
  const QImage& src = *job.source;
  const qsizetype srcFloats = static_cast<qsizetype>(src.width()) * 4;
  const ResampleAxis& hx = *job.horizontal;
  const ResampleAxis& vy = *job.vertical;
  for (std::int32_t y = y0; y < y1; ++y) {
    const float* vw = vy.weights.data() + static_cast<std::size_t>(y) * vy.taps;
    for (std::int32_t k = 0; k < vy.count[y]; ++k) {
      const uchar* row = src.constScanLine(vy.first[y] + k);
      const float w = vw[k];
      if (k == 0) {
        for (qsizetype i = 0; i < srcFloats; ++i) column[i] = w * row[i];
      } else {
        for (qsizetype i = 0; i < srcFloats; ++i) column[i] += w * row[i];
      }
    }
    auto* out = reinterpret_cast<std::uint32_t*>(job.destination + y * job.stride);
    for (std::int32_t d = 0; d < job.width; ++d) {
      const float* hw = hx.weights.data() + static_cast<std::size_t>(d) * hx.taps;
      const float* p = column + static_cast<qsizetype>(hx.first[d]) * 4;
      float b = 0, g = 0, r = 0;
      for (std::int32_t k = 0; k < hx.count[d]; ++k, p += 4) {
        b += hw[k] * p[0];
        g += hw[k] * p[1];
        r += hw[k] * p[2];
      }
      out[d] = kOpaque | ToByte(r) << 16 | ToByte(g) << 8 | ToByte(b);
    }
  }
}

}  // namespace

ResampleAxis MakeResampleAxis(std::int32_t sourceSize, std::int32_t destinationSize) {
  ResampleAxis axis;
  if (sourceSize < 1 || destinationSize < 1) return axis;
  axis.first.resize(static_cast<std::size_t>(destinationSize));
  axis.count.resize(static_cast<std::size_t>(destinationSize));
  if (sourceSize > destinationSize) {
    ShrinkAxis(sourceSize, destinationSize, axis);
  } else if (sourceSize < destinationSize) {
    EnlargeAxis(sourceSize, destinationSize, axis);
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

  const ResampleAxis horizontal = MakeResampleAxis(src->width(), width);
  const ResampleAxis vertical = MakeResampleAxis(src->height(), height);
  const Job job{src, &horizontal, &vertical, destination, stride, width};
  const std::size_t columnFloats = static_cast<std::size_t>(src->width()) * 4;

  if (threads == 0) {
    threads = 1;
    if (static_cast<std::int64_t>(width) * height >= kParallelPixels) {
      threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
      threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max(1, height / 64)));
    }
  }
  threads = std::clamp<unsigned>(threads, 1u, static_cast<unsigned>(height));
  std::vector<float> columns;
  try {
    columns.resize(columnFloats * threads);
  } catch (const std::bad_alloc&) {
    threads = 1;
  }
  if (threads == 1) {
    try {
      columns.resize(columnFloats);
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
    float* column = columns.data() + columnFloats * t;
    if (t + 1 == threads) {
      ResampleRows(job, y0, y1, column);
      break;
    }
    try {
      workers.emplace_back(ResampleRows, std::cref(job), y0, y1, column);
    } catch (const std::system_error&) {
      // No thread to spare: the remaining bands run here.
      ResampleRows(job, y0, height, column);
      break;
    }
  }
  for (std::thread& worker : workers) worker.join();
  return true;
}

}  // namespace morvi
