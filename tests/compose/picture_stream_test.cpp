#include <gtest/gtest.h>
#include <turbojpeg.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "compose/board.h"
#include "compose/placement.h"
#include "compose/streamed_placement.h"
#include "pictures/jpeg_row_reader.h"
#include "pictures/jpeg_structure.h"
#include "pictures/picture_jpeg.h"
#include "tests/pictures/picture_fixtures.h"
#include "tests/support/rgb32_test.h"
#include "threads/usable_cpus.h"

namespace morvi {
namespace {

using test::ExifTiff;
using test::MakeJpeg;
using test::WithApp1Exif;
using test::WithinDeadline;

// Fine texture and sharp edges, so that any difference in the decode or the sums shows.
Rgb32Image Texture(int w, int h) {
  Rgb32Image image = Rgb32Image::New(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      test::SetColor(
          image, x, y,
          test::Rgb((x * 7 + y * 3) & 255, ((x ^ y) * 5) & 255, (x / 9 + y / 5) % 2 * 200));
  return image;
}

const std::uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// The whole-picture path: decode, then place.
Rgb32Image Whole(const std::string& jpeg, int bw, int bh, bool keep, std::int16_t anchor) {
  const PictureLoadResult r = DecodeJpeg(Bytes(jpeg), jpeg.size(), bw, bh, keep);
  EXPECT_EQ(r.error, PictureError::None) << r.reason;
  Board board;
  EXPECT_TRUE(board.ResizeUnfilled(bw, bh));
  PlacePicture(board, r.picture, keep, anchor);
  return std::move(board.Image());
}

std::optional<PictureLoadResult> Streamed(const std::string& jpeg, Board& board, bool keep,
                                          std::int16_t anchor, unsigned threads) {
  return PlaceJpegStreamed(Bytes(jpeg), jpeg.size(), board.Width(), board.Height(), keep, anchor,
                           board, threads);
}

// Rows first .. first + count - 1 of `source` as they arrive in the given order.
void CopyRows(const Rgb32Image& source, RowOrder order, std::int32_t first, std::uint8_t* rows,
              std::ptrdiff_t stride, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t y = first + i;
    const std::uint32_t* in = source.Row(order.bottomUp ? source.Height() - 1 - y : y);
    auto* out = reinterpret_cast<std::uint32_t*>(rows + stride * i);
    for (int x = 0; x < source.Width(); ++x)
      out[x] = in[order.rightToLeft ? source.Width() - 1 - x : x];
  }
}

// Rows of `source` a band at a time in the given order; the call numbered `failAt` fails,
// and none may follow it.
RowReader RowsOf(const Rgb32Image& source, RowOrder order, int& calls, int failAt = -1) {
  return [&source, order, &calls, failAt, next = 0](std::uint8_t* rows, std::ptrdiff_t stride,
                                                    std::int32_t count) mutable {
    EXPECT_FALSE(failAt >= 0 && calls > failAt) << "read after a failure";
    if (calls++ == failAt) return false;
    CopyRows(source, order, next, rows, stride, count);
    next += count;
    return true;
  };
}

Rgb32Image Board32(test::ImageSize size) { return Rgb32Image::New(size.width, size.height); }

// Sizes that take either order of the passes, bands the ring reuses, and kernels taller than
// a band.
const std::pair<test::ImageSize, test::ImageSize> kStreamSizes[] = {
    {test::ImageSize{701, 389}, test::ImageSize{233, 97}},    // shrunk: across first
    {test::ImageSize{701, 389}, test::ImageSize{1000, 600}},  // enlarged: down first
    {test::ImageSize{701, 389}, test::ImageSize{300, 700}},   // shrunk across, enlarged down
    {test::ImageSize{320, 900}, test::ImageSize{320, 100}},   // shrunk down alone: down first
    {test::ImageSize{90, 1000}, test::ImageSize{20, 7}},      // kernels of hundreds of rows
    {test::ImageSize{3000, 5}, test::ImageSize{64, 40}},      // a wide strip enlarged down
};

TEST(ResampleStreamInto, SamePixelsAsTheWholePictureInEitherOrderOfPassesAndOfRows) {
  for (const auto& [from, to] : kStreamSizes) {
    SCOPED_TRACE(std::to_string(from.width) + "x" + std::to_string(from.height) + " -> " +
                 std::to_string(to.width) + "x" + std::to_string(to.height));
    const Rgb32Image source = Texture(from.width, from.height);
    Rgb32Image whole = Board32(to);
    ASSERT_TRUE(ResampleInto(source.View(), whole.View()));
    for (const RowOrder order : {RowOrder{false, false}, RowOrder{true, false},
                                 RowOrder{false, true}, RowOrder{true, true}})
      for (unsigned threads : {1u, 2u, 5u, 16u}) {
        Rgb32Image out = Board32(to);
        int calls = 0;
        ASSERT_EQ(ResampleStreamInto(from.width, from.height, RowsOf(source, order, calls),
                                     out.View(), threads, order),
                  StreamResample::Done)
            << threads;
        EXPECT_TRUE(out == whole) << threads << " threads, bottom up " << order.bottomUp
                                  << ", right to left " << order.rightToLeft;
      }
  }
}

TEST(ResampleStreamInto, AFailedReadStopsEveryWorkerInEitherOrder) {
  for (const auto& [from, to] : kStreamSizes)
    for (int failAt : {0, 1, 4, 1000})
      for (unsigned threads : {1u, 3u, 16u}) {
        const Rgb32Image source = Texture(from.width, from.height);
        Rgb32Image out = Board32(to);
        int calls = 0;
        const StreamResample r = ResampleStreamInto(
            from.width, from.height, RowsOf(source, {}, calls, failAt), out.View(), threads);
        // A source of fewer bands than `failAt` is read whole.
        EXPECT_EQ(r, calls > failAt ? StreamResample::SourceFailed : StreamResample::Done)
            << from.width << " -> " << to.width << ", failing at " << failAt << ", " << threads
            << " threads";
      }
}

// Rows of `source` by several readers at once, each checked to be called on one thread at a
// time for rows further on; the call numbered `failAt` (counting all readers') fails.
struct RowsAtOnce {
  const Rgb32Image& source;
  RowOrder order;
  int failAt = -1;
  std::atomic<int> calls = 0;
  std::vector<std::atomic<int>> busy = std::vector<std::atomic<int>>(8);
  std::vector<int> next = std::vector<int>(8, 0);
  bool Read(unsigned r, std::uint8_t* rows, std::ptrdiff_t stride, std::int32_t first,
            std::int32_t count) {
    EXPECT_EQ(busy[r].fetch_add(1), 0) << "reader " << r << " on two threads";
    EXPECT_GE(first, next[r]) << "reader " << r << " asked to go back";
    next[r] = first + count;
    const bool ok = calls.fetch_add(1) != failAt;
    if (ok) CopyRows(source, order, first, rows, stride, count);
    busy[r].fetch_sub(1);
    return ok;
  }
};

TEST(ResampleStreamInto, SeveralReadersAtOnceGiveTheSamePixelsAndAFailureStopsThemAll) {
  for (const auto& [from, to] : kStreamSizes) {
    SCOPED_TRACE(std::to_string(from.width) + "x" + std::to_string(from.height) + " -> " +
                 std::to_string(to.width) + "x" + std::to_string(to.height));
    const Rgb32Image source = Texture(from.width, from.height);
    Rgb32Image whole = Board32(to);
    ASSERT_TRUE(ResampleInto(source.View(), whole.View()));
    for (const RowOrder order : {RowOrder{false, false}, RowOrder{true, true}})
      for (unsigned readers : {2u, 3u, 8u})
        for (unsigned threads : {1u, 5u})
          for (int failAt : {-1, 0, 3}) {
            RowsAtOnce rows{source, order, failAt};
            ParallelRows parallel;
            parallel.readers = readers;
            parallel.read = [&rows](unsigned r, std::uint8_t* p, std::ptrdiff_t stride,
                                    std::int32_t first, std::int32_t count) {
              return rows.Read(r, p, stride, first, count);
            };
            int unused = 0;
            Rgb32Image out = Board32(to);
            const StreamResample done =
                ResampleStreamInto(from.width, from.height, RowsOf(Rgb32Image(), order, unused, 0),
                                   out.View(), threads, order, &parallel);
            EXPECT_EQ(unused, 0) << "the one reader was called";
            const bool failed = failAt >= 0 && rows.calls > failAt;
            EXPECT_EQ(done, failed ? StreamResample::SourceFailed : StreamResample::Done)
                << readers << " readers, " << threads << " threads, failing at " << failAt;
            if (!failed) {
              EXPECT_TRUE(out == whole) << readers << " readers, " << threads << " threads";
            }
          }
  }
}

// A source whose third read works for 600 ms, moving every 5 ms, or (not `moving`) waits
// until it is cancelled and fails.
struct SlowSource {
  const Rgb32Image& source;
  bool moving;
  std::atomic<std::uint64_t> progress = 0;
  std::atomic<bool> cancelled = false;
  int calls = 0;
  std::int32_t next = 0;

  bool Read(std::uint8_t* rows, std::ptrdiff_t stride, std::int32_t count) {
    if (calls++ == 2) {
      for (int i = 0; moving ? i < 120 : !cancelled.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (moving) ++progress;
      }
      if (!moving) return false;
    }
    CopyRows(source, {}, next, rows, stride, count);
    next += count;
    return true;
  }
};

// The deadline behind every wait: a source that stops making progress (here one whose read
// waits until it is cancelled) is cancelled, and the placement gives Stalled; one that is
// slow but moves is left alone.
TEST(ResampleStreamInto, ASourceThatStopsMovingIsCancelledAndASlowOneIsNot) {
  const Rgb32Image source = Texture(300, 200);
  Rgb32Image whole = Board32(test::ImageSize{100, 70});
  ASSERT_TRUE(ResampleInto(source.View(), whole.View()));
  for (const bool moving : {false, true})
    for (unsigned threads : {1u, 3u}) {
      SCOPED_TRACE(std::string(moving ? "slow" : "stalled") + ", " + std::to_string(threads));
      SlowSource slow{source, moving};
      StreamWatch watch;
      watch.progress = [&slow] { return slow.progress.load(); };
      watch.cancel = [&slow] { slow.cancelled = true; };
      watch.stall = std::chrono::milliseconds(moving ? 300 : 100);
      Rgb32Image out = Board32(test::ImageSize{100, 70});
      StreamResample done = StreamResample::NotStreamed;
      test::WithinDeadline("a stalled source", [&] {
        done = ResampleStreamInto(
            300, 200,
            [&slow](std::uint8_t* rows, std::ptrdiff_t stride, std::int32_t count) {
              return slow.Read(rows, stride, count);
            },
            out.View(), threads, {}, nullptr, &watch);
      });
      EXPECT_EQ(done, moving ? StreamResample::Done : StreamResample::Stalled);
      EXPECT_EQ(slow.cancelled.load(), !moving);
      EXPECT_TRUE(!moving || out == whole);
    }
}

#if defined(__linux__)
// Threads are counted from the CPUs the process may use (taskset, a cpuset), not from the
// machine's.
TEST(UsableCpus, TheAffinitySetNotTheMachine) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(UsableCpus(), static_cast<unsigned>(CPU_COUNT(&saved)));
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableCpus(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

// Threads of this process now.
std::size_t TaskCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

// Every job's thread count comes from one budget: pinned to one CPU, each gets one thread, and
// a JPEG is read by one decoder with no thread of its own, with the same pixels.
TEST(ThreadBudget, OneCpuOneThreadForEveryJob) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const auto cpus = static_cast<unsigned>(CPU_COUNT(&saved));
  for (const unsigned cap : {1u, 2u, 8u, 16u, 0u})
    EXPECT_EQ(ThreadBudget(cap), std::clamp(cpus, 1u, std::max(cap, 1u))) << cap;
  const std::string files[] = {MakeJpeg(Texture(900, 700), TJSAMP_420, 90, TJFLAG_PROGRESSIVE),
                               MakeJpeg(Texture(900, 700), TJSAMP_420, 90)};
  Rgb32Image unpinned[2];
  for (int i = 0; i < 2; ++i) {
    Board board;
    ASSERT_TRUE(board.ResizeUnfilled(300, 200));
    ASSERT_EQ(Streamed(files[i], board, true, 0, 0)->error, PictureError::None);
    unpinned[i] = std::move(board.Image());
  }
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  for (const unsigned cap : {1u, 2u, 16u}) EXPECT_EQ(ThreadBudget(cap), 1u) << cap;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::size_t before = TaskCount();
    JpegRowReader reader;
    ASSERT_TRUE(reader.Open(Bytes(files[i]), files[i].size(), 1,
                            ReadJpegStructure(Bytes(files[i]), files[i].size())));
    EXPECT_EQ(TaskCount(), before);
    Board board;
    ASSERT_TRUE(board.ResizeUnfilled(300, 200));
    ASSERT_EQ(Streamed(files[i], board, true, 0, 0)->error, PictureError::None);
    EXPECT_TRUE(board.Image() == unpinned[i]);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}
#endif

TEST(ResampleStreamInto, RowsTheKernelReachesBeyondTheRingAreNotStreamed) {
  // 8000 rows to 2: a kernel of all of them, 16 KB each.
  int calls = 0;
  const Rgb32Image none;
  Rgb32Image out = Board32(test::ImageSize{4000, 2});
  EXPECT_EQ(ResampleStreamInto(4000, 8000, RowsOf(none, {}, calls), out.View(), 2),
            StreamResample::NotStreamed);
  EXPECT_EQ(calls, 0);
}

TEST(PlaceJpegStreamed, SamePixelsAsTheWholePictureForAnyThreadCount) {
  struct Case {
    int w, h, sampling, flags;
    int bw, bh;
    bool keep;
    std::int16_t anchor;
    int orientation;
  };
  const Case cases[] = {
      {1200, 800, TJSAMP_420, 0, 640, 480, true, 0, 1},   // 1/2 decode
      {1200, 800, TJSAMP_444, 0, 640, 480, false, 0, 1},  // stretched
      {1000, 700, TJSAMP_422, TJFLAG_PROGRESSIVE, 900, 300, true, 3, 1},
      {1000, 700, TJSAMP_440, 0, 301, 777, true, 1, 2},                   // mirrored
      {1000, 700, TJSAMP_420, TJFLAG_PROGRESSIVE, 640, 480, true, 2, 3},  // turned half round
      {700, 300, TJSAMP_444, 0, 500, 400, false, 3, 4},                   // upside down
      {997, 613, TJSAMP_411, 0, 610, 600, false, 2, 1},                   // tall shrink
      {800, 200, TJSAMP_420, TJFLAG_PROGRESSIVE, 700, 800, false, 0, 1},  // down x4
      {512, 512, TJSAMP_GRAY, 0, 200, 100, true, 2, 1},
      // Summed down first: enlarged, and shrunk downwards alone.
      {640, 360, TJSAMP_420, 0, 1280, 720, true, 0, 1},
      {300, 200, TJSAMP_420, TJFLAG_PROGRESSIVE, 700, 500, false, 1, 2},
      {300, 200, TJSAMP_420, 0, 900, 600, true, 0, 3},
      {400, 300, TJSAMP_422, 0, 1000, 800, false, 2, 4},
      {500, 900, TJSAMP_444, 0, 500, 120, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " -> " + std::to_string(c.bw) +
                 "x" + std::to_string(c.bh));
    std::string jpeg = MakeJpeg(Texture(c.w, c.h), c.sampling, 90, c.flags);
    if (c.orientation != 1)
      jpeg = WithApp1Exif(
          jpeg, ExifTiff({{0x0112, 3, 1, static_cast<std::uint32_t>(c.orientation)}}, false));
    const Rgb32Image whole = Whole(jpeg, c.bw, c.bh, c.keep, c.anchor);
    for (unsigned threads : {1u, 2u, 3u, 8u, 16u}) {
      Board board;
      ASSERT_TRUE(board.ResizeUnfilled(c.bw, c.bh));
      const auto r = Streamed(jpeg, board, c.keep, c.anchor, threads);
      ASSERT_TRUE(r.has_value()) << threads;
      ASSERT_EQ(r->error, PictureError::None) << r->reason;
      EXPECT_EQ(r->picture.Width, c.w);
      EXPECT_TRUE(r->picture.image.IsNull());
      EXPECT_TRUE(board.Image() == whole) << threads << " threads";
    }
  }
}

// A baseline file's scan is decoded into a ring of a few rows of blocks; at a reduced DCT
// size a band of rows reaches more rows of blocks than the ring holds, which once hung.
TEST(PlaceJpegStreamed, BaselineFilesShrunkFarNeitherHangNorDiffer) {
  struct Case {
    int w, h, sampling;
    int bw, bh;
    bool keep;
  };
  const Case cases[] = {
      {800, 600, TJSAMP_444, 24, 32, true},    // 1/8 decode, a row of blocks per row
      {800, 600, TJSAMP_422, 24, 32, true},    // the mobile preset's shrink
      {800, 600, TJSAMP_444, 16, 12, false},   // 1/50
      {1024, 768, TJSAMP_420, 32, 24, true},   // 1/32
      {1088, 816, TJSAMP_444, 64, 48, true},   // 1/17: a 1/4 decode
      {1088, 816, TJSAMP_420, 64, 48, false},  // 1/17
      {64, 16384, TJSAMP_GRAY, 640, 480, true}, {600, 400, TJSAMP_GRAY, 32, 24, true},
      {640, 480, TJSAMP_440, 20, 15, true},     {640, 480, TJSAMP_411, 20, 15, false},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + " sampling " +
                             std::to_string(c.sampling) + " -> " + std::to_string(c.bw) + "x" +
                             std::to_string(c.bh);
    SCOPED_TRACE(name);
    const std::string jpeg = MakeJpeg(Texture(c.w, c.h), c.sampling, 90);
    const Rgb32Image whole = Whole(jpeg, c.bw, c.bh, c.keep, 0);
    for (unsigned threads : {1u, 2u, 3u, 8u})
      WithinDeadline(name, [&] {
        Board board;
        ASSERT_TRUE(board.ResizeUnfilled(c.bw, c.bh));
        const auto r = Streamed(jpeg, board, c.keep, 0, threads);
        ASSERT_TRUE(r.has_value()) << threads;
        ASSERT_EQ(r->error, PictureError::None) << r->reason;
        EXPECT_TRUE(board.Image() == whole) << threads << " threads";
      });
  }
}

TEST(PlaceJpegStreamed, PicturesOnTheirSideTakeTheWholePicturePath) {
  const std::string jpeg = MakeJpeg(Texture(400, 300), TJSAMP_420);
  Board board;
  ASSERT_TRUE(board.ResizeUnfilled(200, 100));
  for (std::uint32_t o : {5u, 6u, 7u, 8u})
    EXPECT_FALSE(
        Streamed(WithApp1Exif(jpeg, ExifTiff({{0x0112, 3, 1, o}}, true)), board, true, 0, 2))
        << o;
}

TEST(PlaceJpegStreamed, CutFilesAreRefusedAndAMissingEoiIsNot) {
  // Shrunk (resampled across first) and enlarged (summed down first).
  for (const auto& [picture, boardSize] :
       {std::pair{test::ImageSize{600, 400}, test::ImageSize{300, 200}},
        std::pair{test::ImageSize{300, 200}, test::ImageSize{640, 400}}})
    for (int flags : {0, TJFLAG_PROGRESSIVE}) {
      SCOPED_TRACE(std::to_string(picture.width) + " " + std::to_string(flags));
      const std::string whole =
          MakeJpeg(Texture(picture.width, picture.height), TJSAMP_420, 90, flags);
      Board board;
      ASSERT_TRUE(board.ResizeUnfilled(boardSize.width, boardSize.height));
      for (std::size_t keep : {whole.size() * 6 / 10, whole.size() - 40, std::size_t{200}}) {
        const auto r = Streamed(whole.substr(0, keep), board, true, 0, 3);
        ASSERT_TRUE(r.has_value()) << keep;
        EXPECT_EQ(r->error, PictureError::Corrupt) << keep << " of " << whole.size();
      }
      const Rgb32Image full = Whole(whole, boardSize.width, boardSize.height, true, 0);
      const auto r = Streamed(whole.substr(0, whole.size() - 2), board, true, 0, 3);
      ASSERT_TRUE(r.has_value());
      ASSERT_EQ(r->error, PictureError::None) << r->reason;
      EXPECT_TRUE(board.Image() == full);
    }
}

// Bytes between segments are skipped harmlessly, as libjpeg does (before the first scan too);
// within a scan they are data lost, on either path: a restart interval the scan does not keep
// would give a grey picture.
TEST(PlaceJpegStreamed, BytesSkippedWithinAScanAreDamage) {
  const std::string baseline = MakeJpeg(Texture(64, 48), TJSAMP_420, 90);
  const std::string progressive = MakeJpeg(Texture(64, 48), TJSAMP_420, 90, TJFLAG_PROGRESSIVE);
  auto firstScan = [](const std::string& jpeg) { return jpeg.find("\xFF\xDA"); };
  auto afterFirstScan = [](const std::string& jpeg) {
    return jpeg.find("\xFF\xC4", jpeg.find("\xFF\xDA"));
  };
  const struct {
    const char* name;
    std::string clean, jpeg;
    bool refused;
  } cases[] = {
      {"3 bytes before the first scan", baseline,
       std::string(baseline).insert(firstScan(baseline), "\x01\x02\x03"), false},
      {"3 bytes in the header", progressive, std::string(progressive).insert(20, "abc"), false},
      {"3 bytes after the first scan", progressive,
       std::string(progressive).insert(afterFirstScan(progressive), "\x01\x02\x03"), false},
      {"a restart interval the scan does not keep", baseline,
       std::string(baseline).insert(firstScan(baseline),
                                    std::string("\xFF\xDD\x00\x04\x00\x01", 6)),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureLoadResult whole = DecodeJpeg(Bytes(c.jpeg), c.jpeg.size(), 64, 48);
    Board board;
    ASSERT_TRUE(board.ResizeUnfilled(64, 48));
    // A file the streamed path declines goes to the whole-picture path.
    const auto streamed = Streamed(c.jpeg, board, false, 0, 2);
    if (c.refused) {
      EXPECT_EQ(whole.error, PictureError::Corrupt) << whole.reason;
      if (streamed) {
        EXPECT_EQ(streamed->error, PictureError::Corrupt) << streamed->reason;
      }
      continue;
    }
    ASSERT_EQ(whole.error, PictureError::None) << whole.reason;
    EXPECT_TRUE(test::SamePixels(whole.picture.image,
                                 DecodeJpeg(Bytes(c.clean), c.clean.size(), 64, 48).picture.image));
    if (streamed) {
      ASSERT_EQ(streamed->error, PictureError::None) << streamed->reason;
      EXPECT_TRUE(board.Image() == Whole(c.clean, 64, 48, false, 0));
    }
  }
}

TEST(PlaceJpegStreamed, DamagedDataIsRefusedAsTheWholePicturePathRefusesIt) {
  const std::string whole = MakeJpeg(Texture(600, 400), TJSAMP_420, 90);
  for (std::size_t at : {whole.size() / 3, whole.size() / 2, whole.size() * 3 / 4}) {
    std::string scrambled = whole;
    for (std::size_t i = at; i < at + 16; ++i)
      scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5A);
    const PictureLoadResult old = DecodeJpeg(Bytes(scrambled), scrambled.size(), 300, 200, true);
    Board board;
    ASSERT_TRUE(board.ResizeUnfilled(300, 200));
    const auto r = Streamed(scrambled, board, true, 0, 2);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->error, old.error) << at << ": " << r->reason << " / " << old.reason;
    if (old.error == PictureError::None) {
      EXPECT_TRUE(board.Image() == Whole(scrambled, 300, 200, true, 0));
    }
  }
}

}  // namespace
}  // namespace morvi
