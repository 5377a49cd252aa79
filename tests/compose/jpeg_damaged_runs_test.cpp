// A damaged progressive or baseline JPEG gives one result on every run, whichever of its
// decoders meets the damage first: through the drop's own streamed placement, through several
// readers of its rows at once and through the whole-picture path.

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "compose/board.h"
#include "compose/placement.h"
#include "compose/streamed_placement.h"
#include "pictures/picture_jpeg.h"
#include "tests/pictures/jpeg_test_files.h"
#include "tests/pictures/picture_fixtures.h"
#include "tests/support/rgb32_test.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using test::Bytes;
using test::MakeJpeg;
using test::Progressive;
using test::ReadRowsAtOnce;
using test::Script;
using test::Structure;
using test::Texture;

// What the drop's own path makes of a file on a small board: the refusal, or the pixels.
struct Outcome {
  bool streamed = false;
  PictureError error = PictureError::None;
  std::string reason;
  Rgb32Image board;
  bool operator==(const Outcome&) const = default;
};
Outcome PlacedStreamed(const std::string& jpeg, unsigned threads) {
  Outcome out;
  Board board;
  EXPECT_TRUE(board.ResizeUnfilled(40, 30));
  const auto r = PlaceJpegStreamed(Bytes(jpeg), jpeg.size(), 40, 30, true, 0, board, threads);
  out.streamed = r.has_value();
  if (!r) return out;
  out.error = r->error;
  out.reason = r->reason;
  if (r->error == PictureError::None) out.board = std::move(board.Image());
  return out;
}

// The file cut at several points, a byte turned in each scan, and one in every scan at once
// (so that several decoders meet damage).
std::vector<std::pair<std::string, std::string>> Damaged(const std::string& name,
                                                         const std::string& jpeg) {
  std::vector<std::pair<std::string, std::string>> cases;
  const JpegStructure s = Structure(jpeg);
  const JpegScan& last = s.scanList.back();
  for (const std::size_t keep :
       {jpeg.size() * 3 / 10, jpeg.size() * 7 / 10, (last.begin + last.end) / 2, jpeg.size() - 3})
    cases.emplace_back(name + " cut at " + std::to_string(keep), jpeg.substr(0, keep));
  for (const int third : {1, 2}) {
    std::string everyScan = jpeg;
    for (std::size_t j = 0; j < s.scanList.size(); ++j) {
      const JpegScan& scan = s.scanList[j];
      const std::size_t data = scan.begin + 8 + 2 * static_cast<std::size_t>(scan.components);
      if (scan.end <= data + 4) continue;
      const std::size_t at = data + (scan.end - data) * static_cast<std::size_t>(third) / 3;
      everyScan[at] = static_cast<char>(everyScan[at] ^ 0x24);
      if (third == 1) {
        std::string flipped = jpeg;
        flipped[at] = everyScan[at];
        cases.emplace_back(name + " scan " + std::to_string(j) + " byte " + std::to_string(at),
                           std::move(flipped));
      }
    }
    cases.emplace_back(name + " every scan, " + std::to_string(third) + "/3", everyScan);
  }
  // The second scan cut short near its end, and each later one damaged at its start: they
  // meet their damage first, but a decoder reading the scans in turn meets the cut first.
  if (s.scanList.size() > 2) {
    std::string late = jpeg;
    const std::size_t at = s.scanList[1].end - 6;
    late[at] = '\xFF';
    late[at + 1] = '\xD3';
    for (std::size_t j = 2; j < s.scanList.size(); ++j) {
      const JpegScan& scan = s.scanList[j];
      const std::size_t early = scan.begin + 10 + 2 * static_cast<std::size_t>(scan.components);
      late[early] = static_cast<char>(late[early] ^ 0xFF);
    }
    cases.emplace_back(name + " cut late, then damaged early", late);
  }
  return cases;
}

// Busy threads beside the decodes, so that their threads are scheduled every which way.
class Load {
 public:
  explicit Load(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i)
      threads_.emplace_back([this] {
        for (unsigned x = 1; !stop_.load(std::memory_order_relaxed); x = x * 1103515245u + 12345u)
          if (x % 4096 == 0) std::this_thread::yield();
      });
  }
  ~Load() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;

 private:
  std::atomic<bool> stop_ = false;
  std::vector<std::thread> threads_;
};

// Empty when every run of a damaged `jpeg`, at every thread count, gives the first run's
// result (and the whole-picture path's, where both take it); else how one differs.
std::string HowRunsDiffer(const std::string& jpeg, int runs) {
  const unsigned threadCounts[] = {1, 2, 3, 8};
  std::string differs;
  const Outcome first = PlacedStreamed(jpeg, 1);
  const test::ParallelRows rows = ReadRowsAtOnce(jpeg, 1, 3, 8);
  const PictureLoadResult whole = DecodeJpeg(Bytes(jpeg), jpeg.size(), 40, 30, true);
  if (first.streamed && first.error != PictureError::None && whole.error != PictureError::None &&
      first.error != whole.error)
    differs = "refused for " + first.reason + ", the whole picture for " + whole.reason;
  if (first.streamed && first.error == PictureError::None && whole.error == PictureError::None) {
    Board board;
    if (!board.ResizeUnfilled(40, 30)) std::abort();
    PlacePicture(board, whole.picture, true, 0);
    if (board.Image() != first.board) differs = "not the whole-picture path's pixels";
  }
  for (int run = 0; run < runs && differs.empty(); ++run) {
    for (const unsigned threads : threadCounts)
      if (!(PlacedStreamed(jpeg, threads) == first))
        differs = "run " + std::to_string(run) + ", " + std::to_string(threads) +
                  " threads: not the first run's " + first.reason;
    // Several readers of held coefficients (photos of 2 megapixels or more), every tenth
    // run. Rows made before a failure are whatever each reader had reached.
    if (run % 10 != 0) continue;
    const test::ParallelRows again = ReadRowsAtOnce(jpeg, 1, 3, 8);
    if (again.rows.error != rows.rows.error ||
        (rows.rows.error == PictureError::None &&
         !test::SamePixels(again.rows.image, rows.rows.image)))
      differs = "run " + std::to_string(run) + ": three readers' rows differ";
  }
  return differs;
}

// Runs of each damaged file. Under Wine a run costs about three times as much; there the runs
// prove above all that no wait hangs, while Linux's 50 (and ThreadSanitizer) hunt the rare run
// that differs.
#if defined(_WIN32)
constexpr int kRuns = 12;
#else
constexpr int kRuns = 50;
#endif

// A damaged file gives one result, whichever decoder of its scans meets the damage first and
// whatever the others have done by then: the same picture or the same refusal on every run,
// for any number of threads, and the picture the whole-picture path gives when both take it.
// The committed file is a progressive one whose luma 1-5 scan, damaged, writes coefficients
// of the luma 6-63 scan, which ran beside it (one of two pictures run to run).
TEST(JpegRowReader, ADamagedFileGivesOneResultOnEveryRunAndThreadCount) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {"band overrun", test::ReadFile(test::FixturePath(
                           "fixtures/pictures/damaged_progressive_band_overrun.jpg"))}};
  const struct {
    const char* name;
    std::string jpeg;
  } files[] = {
      {"4:2:0", Progressive(Texture(64, 48), TJSAMP_420, Script::Standard)},
      {"grey", Progressive(Texture(48, 36), TJSAMP_GRAY, Script::Standard)},
      {"4:4:4 odd", Progressive(Texture(48, 40), TJSAMP_444, Script::Odd)},
      {"4:2:2 in two", Progressive(Texture(64, 48), TJSAMP_422, Script::Many)},
      {"baseline ring", MakeJpeg(Texture(40, 300), TJSAMP_420, 85)},
  };
  for (const auto& f : files)
    for (auto& c : Damaged(f.name, f.jpeg)) cases.push_back(std::move(c));
  // The cases run four at a time, beside a busy thread.
  const Load load(1);
  std::atomic<std::size_t> next = 0;
  std::vector<std::string> differs(cases.size());
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < cases.size();) {
        differs[i] = HowRunsDiffer(cases[i].second, kRuns);
      }
    });
  for (std::thread& t : workers) t.join();
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_TRUE(differs[i].empty()) << cases[i].first << ": " << differs[i];
}

}  // namespace
}  // namespace morvi
