#include "output/image_output.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/output/read_back.h"
#include "tests/support/rgb32_test.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;
using test::FolderEntries;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Every pixel differs from its neighbours, so a shifted, flipped or clipped copy shows.
// `noise` adds a pseudo-random part that no encoder can squeeze away.
Board PatternBoard(int width, int height, bool noise = false) {
  Board board;
  board.Image() = Rgb32Image::New(width, height);
  Rgb32Image& pixels = board.Image();
  std::uint32_t seed = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int n = noise ? static_cast<int>((seed >> 16) % 64) : 0;
      test::SetColor(pixels, x, y,
                     test::Rgb((x * 37 + n) % 256, (y * 53 + n) % 256, (x * y + 91) % 256));
    }
  return board;
}

constexpr std::int16_t kFormats[] = {0, 1, 2};  // BMP, JPEG, PNG

std::string Base(const TempDir& dir) { return (dir / "morvi").string(); }

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}
std::uint16_t Le16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// --- Each format, read back ---------------------------------------------------------------

struct FormatCase {
  std::int16_t format;
  const char* extension;
  const char* readerFormat;  // what the content says it is
  bool lossless;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << "format " << c.format; }

class SaveFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(SaveFormatTest, WritesTheTopLeftAreaAndReadsBack) {
  const FormatCase& c = GetParam();
  TempDir dir;
  // 37 px wide: BMP rows need padding; area smaller than the board on both sides.
  const Board board = PatternBoard(40, 24);
  const SaveResult result = SaveBoardImage(board, 37, 19, c.format, Base(dir), 90, 0);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.fileName, Base(dir) + c.extension);
  EXPECT_EQ(FolderEntries(dir.path()),
            std::vector<std::string>{std::string("morvi") + c.extension});

  const std::string bytes = ReadFile(result.fileName);
  EXPECT_EQ(test::FormatOf(bytes), c.readerFormat);
  const Rgb32Image read = test::ReadBack(bytes);
  ASSERT_EQ(test::SizeOf(read), (test::ImageSize{37, 19}));
  long long totalError = 0;
  int worst = 0;
  const Rgb32Image& written = board.Image();
  for (int y = 0; y < read.Height(); ++y)
    for (int x = 0; x < read.Width(); ++x) {
      const std::uint32_t want = test::ColorAt(written, x, y), got = test::ColorAt(read, x, y);
      using test::BlueOf, test::GreenOf, test::RedOf;
      for (int d :
           {RedOf(want) - RedOf(got), GreenOf(want) - GreenOf(got), BlueOf(want) - BlueOf(got)}) {
        totalError += std::abs(d);
        worst = std::max(worst, std::abs(d));
      }
    }
  if (c.lossless) {
    EXPECT_EQ(worst, 0);
  } else {
    EXPECT_LT(static_cast<double>(totalError) / (37 * 19 * 3), 6.0);
    EXPECT_LT(worst, 40);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveFormatTest,
                         testing::Values(FormatCase{0, ".bmp", "bmp", true},
                                         FormatCase{1, ".jpg", "jpeg", false},
                                         FormatCase{2, ".png", "png", true},
                                         FormatCase{7, ".bmp", "bmp", true}),
                         [](const auto& p) { return "Format" + std::to_string(p.param.format); });

// --- Area sizes ----------------------------------------------------------------------------

struct AreaCase {
  int width, height;
  SaveError error;
  test::ImageSize written;
};

TEST(SaveBoardImageArea, ClipsToTheBoardAndRefusesEmptyAreas) {
  const AreaCase cases[] = {
      {12, 9, SaveError::None, test::ImageSize{12, 9}},
      {1, 1, SaveError::None, test::ImageSize{1, 1}},
      {100, 5, SaveError::None, test::ImageSize{12, 5}},
      {5, 100, SaveError::None, test::ImageSize{5, 9}},
      {100000, 100000, SaveError::None, test::ImageSize{12, 9}},
      {0, 5, SaveError::BadSize, test::ImageSize{}},
      {5, 0, SaveError::BadSize, test::ImageSize{}},
      {-1, -1, SaveError::BadSize, test::ImageSize{}},
      {-2147483647 - 1, 9, SaveError::BadSize, test::ImageSize{}},
  };
  const Board board = PatternBoard(12, 9);
  for (const AreaCase& c : cases) {
    for (std::int16_t format : kFormats) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format " +
                   std::to_string(format));
      TempDir dir;
      const SaveResult result = SaveBoardImage(board, c.width, c.height, format, Base(dir), 80, 0);
      EXPECT_EQ(result.error, c.error) << result.reason;
      EXPECT_EQ(result.fileName, Base(dir) + ImageExtension(format));
      if (c.error == SaveError::None) {
        EXPECT_EQ(test::SizeOf(test::ReadBackFile(result.fileName)), c.written);
      } else {
        EXPECT_FALSE(result.reason.empty());
        EXPECT_TRUE(fs::is_empty(dir.path()));
      }
    }
  }
}

TEST(SaveBoardImageArea, AnEmptyBoardIsABadSize) {
  TempDir dir;
  const SaveResult result = SaveBoardImage(Board(), 10, 10, 0, Base(dir), 50, 0);
  EXPECT_EQ(result.error, SaveError::BadSize);
  EXPECT_EQ(result.fileName, Base(dir) + ".bmp");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// --- BMP -----------------------------------------------------------------------------------

TEST(SaveBoardImageBmp, IsUncompressed24BitBottomUpWithAnInfoHeader) {
  TempDir dir;
  const Board board = PatternBoard(5, 3);  // 15 bytes of pixels, one pad byte per row
  const SaveResult result = SaveBoardImage(board, 5, 3, 0, Base(dir), 50, 0);
  ASSERT_TRUE(result.ok) << result.reason;
  const std::string bytes = ReadFile(result.fileName);
  const std::size_t rowBytes = 16;
  ASSERT_EQ(bytes.size(), 54 + rowBytes * 3);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(Le32(bytes, 2), bytes.size());                   // bfSize
  EXPECT_EQ(Le32(bytes, 10), 54u);                           // bfOffBits
  EXPECT_EQ(Le32(bytes, 14), 40u);                           // BITMAPINFOHEADER
  EXPECT_EQ(Le32(bytes, 18), 5u);                            // biWidth
  EXPECT_EQ(static_cast<std::int32_t>(Le32(bytes, 22)), 3);  // biHeight > 0: bottom-up
  EXPECT_EQ(Le16(bytes, 26), 1);                             // biPlanes
  EXPECT_EQ(Le16(bytes, 28), 24);                            // biBitCount
  EXPECT_EQ(Le32(bytes, 30), 0u);                            // BI_RGB
  EXPECT_EQ(Le32(bytes, 46), 0u);                            // biClrUsed: no palette
  // The first stored row is the board's bottom row, blue, green, red per pixel.
  for (int row = 0; row < 3; ++row)
    for (int x = 0; x < 5; ++x) {
      const std::uint32_t want = test::ColorAt(board.Image(), x, 2 - row);
      const std::size_t at = 54 + rowBytes * row + 3 * x;
      EXPECT_EQ(static_cast<unsigned char>(bytes[at]), test::BlueOf(want));
      EXPECT_EQ(static_cast<unsigned char>(bytes[at + 1]), test::GreenOf(want));
      EXPECT_EQ(static_cast<unsigned char>(bytes[at + 2]), test::RedOf(want));
    }
}

TEST(SaveBoardImageBmp, DoesNotDependOnQuality) {
  TempDir dir;
  const Board board = PatternBoard(9, 7);
  const std::string a = (dir / "a").string(), b = (dir / "b").string();
  ASSERT_TRUE(SaveBoardImage(board, 9, 7, 0, a, 10, 0).ok);
  ASSERT_TRUE(SaveBoardImage(board, 9, 7, 0, b, 100, 0).ok);
  EXPECT_EQ(ReadFile(a + ".bmp"), ReadFile(b + ".bmp"));
}

// --- JPEG ----------------------------------------------------------------------------------

TEST(SaveBoardImageJpeg, KeepsFullChromaResolution) {
  TempDir dir;
  const SaveResult result = SaveBoardImage(PatternBoard(33, 17), 33, 17, 1, Base(dir), 90, 0);
  ASSERT_TRUE(result.ok) << result.reason;
  std::string bytes = ReadFile(result.fileName);
  tjhandle handle = tjInitDecompress();
  int width = 0, height = 0, subsampling = -1, colorspace = -1;
  ASSERT_EQ(tjDecompressHeader3(handle, reinterpret_cast<unsigned char*>(bytes.data()),
                                bytes.size(), &width, &height, &subsampling, &colorspace),
            0);
  tjDestroy(handle);
  EXPECT_EQ(width, 33);
  EXPECT_EQ(height, 17);
  EXPECT_EQ(subsampling, TJSAMP_444);
  EXPECT_EQ(colorspace, TJCS_YCbCr);
  EXPECT_NE(bytes.find("\xFF\xC0", 2), std::string::npos);  // baseline frame
}

std::string JpegAt(const Board& board, const TempDir& dir, std::int16_t quality) {
  const std::string base = (dir / ("q" + std::to_string(quality))).string();
  const SaveResult result =
      SaveBoardImage(board, board.Width(), board.Height(), 1, base, quality, 0);
  EXPECT_TRUE(result.ok) << result.reason;
  return ReadFile(result.fileName);
}

TEST(SaveBoardImageJpeg, QualityReachesTheEncoder) {
  TempDir dir;
  const Board board = PatternBoard(64, 48, true);
  const std::size_t low = JpegAt(board, dir, 10).size(), mid = JpegAt(board, dir, 50).size(),
                    high = JpegAt(board, dir, 100).size();
  EXPECT_LT(low, mid);
  EXPECT_LT(mid, high);
  EXPECT_NE(JpegAt(board, dir, 50), JpegAt(board, dir, 51));
}

TEST(SaveBoardImageJpeg, QualityOutsideTheEncodersRangeTakesTheNearerEnd) {
  TempDir dir;
  const Board board = PatternBoard(64, 48, true);
  const std::string lowest = JpegAt(board, dir, 1), highest = JpegAt(board, dir, 100);
  const std::int16_t belowRange[] = {0, -1, -32768}, aboveRange[] = {101, 255, 256, 32767};
  for (std::int16_t q : belowRange) EXPECT_EQ(JpegAt(board, dir, q), lowest) << q;
  for (std::int16_t q : aboveRange) EXPECT_EQ(JpegAt(board, dir, q), highest) << q;
}

TEST(SaveBoardImageJpeg, OptionIsIgnored) {
  TempDir dir;
  const Board board = PatternBoard(16, 16, true);
  ASSERT_TRUE(SaveBoardImage(board, 16, 16, 1, (dir / "a").string(), 50, 0).ok);
  ASSERT_TRUE(SaveBoardImage(board, 16, 16, 1, (dir / "b").string(), 50, -7).ok);
  EXPECT_EQ(ReadFile(dir / "a.jpg"), ReadFile(dir / "b.jpg"));
}

// --- PNG -----------------------------------------------------------------------------------

// FLEVEL of the first IDAT's zlib stream, which tells the effort: 0 fastest, 1 fast,
// 2 default.
int PngZlibLevelClass(const std::string& png) {
  const std::size_t idat = png.find("IDAT");
  if (idat == std::string::npos || idat + 6 > png.size()) return -1;
  return static_cast<unsigned char>(png[idat + 5]) >> 6;
}

TEST(SaveBoardImagePng, IsRgbWithoutAlphaAndAHigherQualityNeverMakesItBigger) {
  const struct {
    std::int16_t quality;
    int levelClass;
  } cases[] = {{-5, 0}, {0, 0},  {10, 0}, {39, 0},  {40, 0},  {50, 0},   {69, 0},
               {70, 1}, {89, 1}, {90, 2}, {100, 2}, {255, 2}, {32767, 2}};
  // Smooth with text-like edges and noise, like a photo with a calendar over it: with a
  // little noise it compresses to less than half; with more, each effort's file is smaller
  // than the one below it, so a mapping that ran the wrong way would show.
  const struct {
    int noiseShift;
    bool halves;
    bool eachEffortSmaller;
  } pictures[] = {{29, true, false}, {26, false, true}};
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.noiseShift);
    Board board;
    board.Image() = Rgb32Image::New(300, 200);
    Rgb32Image& pixels = board.Image();
    std::uint32_t noise = 1;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) {
        noise = noise * 1103515245u + 12345u;
        const int n = static_cast<int>(noise >> picture.noiseShift);
        test::SetColor(pixels, x, y,
                       (x / 3 + y) % 17 == 0 ? test::Rgb(255, 0, 0)
                                             : test::Rgb(x * 255 / 300 + n / 2, y + n, 128));
      }
    const std::size_t raw = 300 * 200 * 3;
    TempDir dir;
    std::size_t previous = raw * 2;
    int previousClass = -1;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.quality);
      const SaveResult result = SaveBoardImage(board, 300, 200, 2, Base(dir), c.quality, 0);
      ASSERT_TRUE(result.ok) << result.reason;
      const std::string png = ReadFile(result.fileName);
      ASSERT_GT(png.size(), 33u);
      EXPECT_EQ(png.substr(12, 4), "IHDR");
      EXPECT_EQ(static_cast<unsigned char>(png[24]), 8);  // bits per channel
      EXPECT_EQ(static_cast<unsigned char>(png[25]), 2);  // colour type RGB
      EXPECT_EQ(PngZlibLevelClass(png), c.levelClass);
      if (picture.halves) {
        EXPECT_LT(png.size(), raw / 2);
      }
      EXPECT_LE(png.size(), previous);
      if (picture.eachEffortSmaller && previousClass >= 0 && c.levelClass != previousClass) {
        EXPECT_LT(png.size(), previous);
      }
      previous = png.size();
      previousClass = c.levelClass;
      const Rgb32Image back = test::ReadBackFile(result.fileName);
      ASSERT_EQ(test::SizeOf(back), (test::ImageSize{300, 200}));
      EXPECT_EQ(back, board.Image());
    }
  }
}

// --- Replacing and failing -----------------------------------------------------------------

TEST(SaveBoardImageReplace, ASecondWriteReplacesTheFirstWhole) {
  for (std::int16_t format : kFormats) {
    SCOPED_TRACE(format);
    TempDir dir;
    const std::string name = Base(dir) + ImageExtension(format);
    WriteFile(name, std::string(200000, 'x'));  // larger than what replaces it
    const Board first = PatternBoard(20, 10), second = PatternBoard(10, 20, true);
    ASSERT_TRUE(SaveBoardImage(first, 20, 10, format, Base(dir), 90, 0).ok);
    EXPECT_EQ(test::SizeOf(test::ReadBackFile(name)), (test::ImageSize{20, 10}));
    const SaveResult result = SaveBoardImage(second, 10, 20, format, Base(dir), 90, 0);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(test::SizeOf(test::ReadBackFile(name)), (test::ImageSize{10, 20}));
    EXPECT_LT(fs::file_size(name), 200000u);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{fs::path(name).filename()});
  }
}

TEST(SaveBoardImageReplace, WritesUnderAJapaneseName) {
  TempDir dir;
  fs::create_directory(dir / "ドキュメント");
  const std::string base = (dir / "ドキュメント" / "カレンダー").string();
  const SaveResult result = SaveBoardImage(PatternBoard(8, 8), 8, 8, 2, base, 50, 0);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.fileName, base + ".png");
  EXPECT_EQ(test::SizeOf(test::ReadBackFile(result.fileName)), (test::ImageSize{8, 8}));
}

TEST(SaveBoardImageFailure, AMissingFolderIsReportedAndNotCreated) {
  TempDir dir;
  const std::string base = (dir / "missing" / "morvi").string();
  const SaveResult result = SaveBoardImage(PatternBoard(8, 8), 8, 8, 0, base, 50, 0);
  EXPECT_EQ(result.error, SaveError::CannotCreate);
  EXPECT_EQ(result.fileName, base + ".bmp");
  EXPECT_NE(result.reason.find(result.fileName), std::string::npos) << result.reason;
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(SaveBoardImageFailure, ATargetThatIsAFolderIsReportedAndKept) {
  for (std::int16_t format : kFormats) {
    SCOPED_TRACE(format);
    TempDir dir;
    const fs::path target = Base(dir) + ImageExtension(format);
    fs::create_directory(target);
    WriteFile(target / "keep.txt", "kept");
    const SaveResult result = SaveBoardImage(PatternBoard(8, 8), 8, 8, format, Base(dir), 50, 0);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.fileName, target.string());
    EXPECT_FALSE(result.reason.empty());
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(ReadFile(target / "keep.txt"), "kept");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{target.filename()});
  }
}

TEST(SaveBoardImageFailure, AReadOnlyFolderKeepsTheOldPicture) {
  TempDir dir;
  const fs::path folder = dir / "pictures";
  fs::create_directory(folder);
  const std::string base = (folder / "morvi").string();
  WriteFile(base + ".bmp", "old picture");
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  if (access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "permissions are not enforced (root)";
  const SaveResult result = SaveBoardImage(PatternBoard(8, 8), 8, 8, 0, base, 50, 0);
  EXPECT_EQ(result.error, SaveError::CannotCreate);
  EXPECT_EQ(result.fileName, base + ".bmp");
  EXPECT_FALSE(result.reason.empty());
  EXPECT_EQ(ReadFile(base + ".bmp"), "old picture");
}

// Whatever stands under the picture's name that is not a regular file stays as it was, in
// every format; a read-only picture is refused. Only a regular file is ever replaced.
TEST(SaveBoardImageFailure, SpecialAndReadOnlyTargetsAreRefusedAndKept) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& target)> make;
    SaveError expected;
    std::function<bool(const fs::path& target)> unchanged;
  };
  const Case cases[] = {
      {"link to /dev/null", [](const fs::path& t) { fs::create_symlink("/dev/null", t); },
       SaveError::NotRegularFile,
       [](const fs::path& t) { return fs::is_symlink(t) && fs::is_character_file("/dev/null"); }},
      {"FIFO", [](const fs::path& t) { ASSERT_EQ(mkfifo(t.c_str(), 0666), 0); },
       SaveError::NotRegularFile, [](const fs::path& t) { return fs::is_fifo(t); }},
      {"read-only picture",
       [](const fs::path& t) {
         WriteFile(t, "old picture");
         fs::permissions(t, fs::perms(0444));
       },
       SaveError::ReadOnly, [](const fs::path& t) { return ReadFile(t) == "old picture"; }},
  };
  for (const Case& c : cases) {
    for (std::int16_t format : kFormats) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(format));
      TempDir dir;
      const fs::path target = Base(dir) + ImageExtension(format);
      c.make(target);
      const SaveResult result = SaveBoardImage(PatternBoard(8, 8), 8, 8, format, Base(dir), 50, 0);
      EXPECT_EQ(result.error, c.expected) << result.reason;
      EXPECT_TRUE(c.unchanged(target));
      EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{target.filename()});
    }
  }
}

TEST(SaveBoardImageReplace, ARewriteKeepsTheOwnerAndMode) {
  TempDir dir;
  const std::string name = Base(dir) + ".bmp";
  WriteFile(name, "old picture");
  ASSERT_EQ(chmod(name.c_str(), 0600), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
  }
  ASSERT_TRUE(SaveBoardImage(PatternBoard(8, 8), 8, 8, 0, Base(dir), 50, 0).ok);
  struct stat st {};
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
  }
  EXPECT_EQ(test::SizeOf(test::ReadBackFile(name)), (test::ImageSize{8, 8}));
}

// Makes every write beyond `bytes` into a regular file fail (EFBIG) while alive.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool active() const { return active_; }

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = SIG_DFL;
  bool active_ = false;
};

TEST(SaveBoardImageFailure, AWriteCutShortKeepsTheOldPictureByteForByte) {
  for (std::int16_t format : kFormats) {
    SCOPED_TRACE(format);
    TempDir dir;
    const std::string name = Base(dir) + ImageExtension(format);
    const std::string old = "old picture " + std::string(1000, '\x7f');
    WriteFile(name, old);
    const Board board = PatternBoard(128, 128, true);  // far over the limit in any format
    SaveResult result;
    {
      FileSizeLimit limit(4096);
      ASSERT_TRUE(limit.active());
      result = SaveBoardImage(board, 128, 128, format, Base(dir), 100, 0);
    }
    EXPECT_EQ(result.error, SaveError::WriteFailed) << result.reason;
    EXPECT_EQ(result.fileName, name);
    EXPECT_NE(result.reason.find(name), std::string::npos) << result.reason;
    EXPECT_NE(result.reason.find(std::strerror(EFBIG)), std::string::npos) << result.reason;
    EXPECT_EQ(ReadFile(name), old);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{fs::path(name).filename()});
  }
}

}  // namespace
}  // namespace morvi
