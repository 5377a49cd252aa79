// The bad-input table: every bad file and odd folder a user's machine can hand
// `morvi-cli compose`, run as a process from a program folder of its own. Each row states
// what must come out: the exit code, the reason on stderr, and what was written. A row that
// fails writes nothing anywhere: the previous picture, the settings file and every other
// file stay byte for byte as they were, and no stray file appears.
//
// The program folder, the picture, the style file and the Documents folder carry names with
// blanks, Japanese, both quotes, "$()", backticks and a leading "-": a file named
// `$(touch pwned)` that reached a shell would leave a file "pwned" behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/messages.h"
#include "profiles/style.h"
#include "tests/support/picture_bytes.h"
#include "tests/support/qt_environment.h"
#include "tests/support/test_support.h"
#include "text/text_encoding.h"

namespace morvi::test {
namespace {

namespace fs = std::filesystem;

MORVI_QT_TEST_ENVIRONMENT(QCoreApplication);

// The messages this table looks for: the program's own texts.
constexpr const char* kEmpty = messages::kPictureEmpty;
constexpr const char* kNotAPicture = messages::kPictureNotAPicture;
constexpr const char* kCorrupt = messages::kPictureCorrupt;
constexpr const char* kTooLarge = messages::kPictureTooLarge;
constexpr const char* kTooComplex = messages::kPictureTooComplex;
constexpr const char* kUnreadable = messages::kPictureUnreadable;
constexpr const char* kCalendarOverflows = messages::kCalendarOverflows;
constexpr const char* kHolidaysBroken = messages::kHolidayFileBroken;
constexpr const char* kNoDocuments = messages::kNoDocumentsFolder;
constexpr const char* kSaveFailed = messages::kSaveFailed;
constexpr const char* kBadSize = "--size: each side a whole number from 1 to 16384";

// A name for every place a path goes.
const std::string kOdd = "-odd ドキュメント 'q' \"dq\" $(touch pwned) `touch pwned` ;x";

constexpr int kBoardWidth = 480;
constexpr int kBoardHeight = 640;
constexpr uid_t kNobody = 65534;

std::string Bytes(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return bytes.toStdString();
}

// Detail everywhere, so that a cut JPEG loses entropy-coded data, not padding.
QImage Noise(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  std::uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      row[x] = 0xFF000000u | (seed >> 8);
    }
  }
  return image;
}

QImage Plain(int width, int height, QRgb color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// A BITMAPINFOHEADER BMP of 24 bits that claims width x height and holds no pixels.
std::string BmpHeaderOnly(std::uint32_t width, std::uint32_t height) {
  std::string s(54, '\0');
  s[0] = 'B';
  s[1] = 'M';
  PutLe32At(s, 2, 54);
  PutLe32At(s, 10, 54);
  PutLe32At(s, 14, 40);
  PutLe32At(s, 18, width);
  PutLe32At(s, 22, height);
  PutLe16At(s, 26, 1);
  PutLe16At(s, 28, 24);
  return s;
}

// A real JPEG whose frame header is changed to claim width x height.
std::string JpegClaiming(int width, int height) {
  const std::string jpeg = Bytes(Noise(16, 16), "JPG", 90);
  std::string s = WithJpegFrameSize(jpeg, width, height);
  if (s == jpeg) ADD_FAILURE() << "no frame header";
  return s;
}

// Every numeric key of a style file, by section; `value` gives each key's text.
std::string StyleWithEveryKey(const std::function<std::string(const std::string&)>& value) {
  std::string text = "[StyleInfo]\r\nName=every key\r\nUser=t\r\nInfo=i\r\n";
  std::string section;
  for (const StyleKeyName& k : StyleKeyNames()) {
    if (!k.numeric) continue;
    if (k.section != section) text += "[" + (section = k.section) + "]\r\n";
    text += k.key + "=" + value(k.key) + "\r\n";
  }
  return text;
}

const std::string kStyleInfo = "[StyleInfo]\r\nName=t\r\nUser=t\r\nInfo=t\r\n";
// One month at the bottom-right corner, well inside a 480 x 640 board.
const std::string kSmallStyle = kStyleInfo + "[Span]\r\nFrom=0\r\nTo=0\r\n";
const std::string kSettings =
    "[Setting]\r\nPictureType=0\r\nQuality=80\r\nTransparent=40\r\nSetWallPaper=0\r\n"
    "RateHold=1\r\n";

// What a run is to do and where its picture goes.
struct RunSpec {
  explicit RunSpec(std::vector<std::string> arguments = {}) : args(std::move(arguments)) {}
  std::vector<std::string> args;  // after "compose"
  std::map<std::string, std::string> env;
  fs::path cwd;     // default: the inputs folder
  fs::path output;  // the picture a successful run writes; default Documents/morvi.bmp
  QSize board{kBoardWidth, kBoardHeight};  // the written picture's size
  std::vector<fs::path> mayWrite;          // folders a successful run may also write into
  // FileSizeLimit: under "ulimit -f" of 64 KiB, with SIGXFSZ at its default.
  enum class As { Root, Nobody, FullDisk, FileSizeLimit } as = As::Root;
};

// Every file and folder below the root, with a digest of each file's bytes.
using Snapshot = std::map<fs::path, std::string>;

// One test's own machine: a program folder holding a copy of morvi-cli and the shipped data,
// a home with its Documents folder and the previous picture, and a folder of inputs.
class World {
 public:
  World() {
    root = temp.path();
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    prog = root / kOdd;
    home = root / "home";
    documents = home / "Documents";
    inputs = root / "inputs";
    run = root / "run";
    for (const fs::path& p : {prog, home / ".config", documents, inputs, run})
      fs::create_directories(p);
    fs::permissions(run, fs::perms::owner_all);
    cli = prog / "morvi-cli";
    std::error_code ec;
    fs::create_hard_link(BinDir() / "morvi-cli", cli, ec);  // the build tree's own file system
    if (ec) fs::copy_file(BinDir() / "morvi-cli", cli);
    RestoreData();
    WriteFile(prog / "Morvi.ini", kSettings);
    previous = Bytes(Plain(2, 2, qRgb(1, 2, 3)), "BMP");
    WriteFile(documents / "morvi.bmp", previous);
    WriteFile(inputs / "photo.bmp", Bytes(Plain(40, 30, qRgb(200, 40, 40)), "BMP"));
    WriteFile(inputs / "small.style", kSmallStyle);
  }

  void RestoreData() {
    for (const char* name : {"morvi.dat", "basic.style", "side.style"})
      fs::copy_file(SourceDataDir() / name, prog / name, fs::copy_options::overwrite_existing);
  }

  std::vector<std::string> Args(const fs::path& picture, std::vector<std::string> extra = {},
                                const fs::path& style = {}) const {
    std::vector<std::string> args{picture.string(),
                                  "--size",
                                  std::to_string(kBoardWidth) + "x" + std::to_string(kBoardHeight),
                                  "--style",
                                  (style.empty() ? inputs / "small.style" : style).string(),
                                  "--month",
                                  "2027-04"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  std::vector<std::string> Args() const { return ArgsWith({}); }
  std::vector<std::string> ArgsWith(std::vector<std::string> extra) const {
    return Args(inputs / "photo.bmp", std::move(extra));
  }

  // Changes to this process's environment for a run ("NAME=value" sets, "NAME" unsets).
  std::vector<std::string> Environment(const RunSpec& r) const {
    std::map<std::string, std::optional<std::string>> env = {
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_RUNTIME_DIR", run.string()},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"MORVI_DESKTOP", "none"},
        // Data and cache folders follow HOME.
        {"XDG_DATA_HOME", std::nullopt},
        {"XDG_CACHE_HOME", std::nullopt},
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
    };
    for (const auto& [name, value] : r.env) env[name] = value;
    std::vector<std::string> changes;
    for (const auto& [name, value] : env) changes.push_back(value ? name + "=" + *value : name);
    return changes;
  }

  // morvi-cli VERB ARGS from the program folder, as root, as nobody, or on a full disk.
  ProgramRun Cli(const std::string& verb, const RunSpec& r) const {
    std::vector<std::string> argv;
    if (r.as == RunSpec::As::Nobody) {
      argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody),
              "--regid=" + std::to_string(kNobody), "--clear-groups", "--"};
    } else if (r.as == RunSpec::As::FileSizeLimit) {
      argv = {"/usr/bin/prlimit", "--fsize=65536", "--"};
    } else if (r.as == RunSpec::As::FullDisk) {
      // A private mount namespace with a 64 KiB tmpfs over Documents, holding the previous
      // picture; the script reports what the folder holds afterwards. The paths reach the
      // script as its arguments, never as script text.
      argv = {"/usr/bin/unshare",
              "-m",
              "--propagation",
              "private",
              "/bin/sh",
              "-c",
              "dir=$1 previous=$2 report=$3; shift 3\n"
              "mount -t tmpfs -o size=64k morvi-full \"$dir\" || exit 90\n"
              "cp \"$previous\" \"$dir/morvi.bmp\" || exit 91\n"
              "\"$@\"; rc=$?\n"
              "{ ls -A \"$dir\"; cmp -s \"$previous\" \"$dir/morvi.bmp\" && echo same; } "
              ">\"$report\"\n"
              "exit $rc",
              "sh",
              documents.string(),
              (inputs / "previous.bmp").string(),
              (root / "full-report").string()};
    }
    argv.push_back(cli.string());
    argv.push_back(verb);
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    const fs::path exe = argv.front();
    argv.erase(argv.begin());
    return RunProgram(exe, argv, Environment(r), r.cwd.empty() ? inputs : r.cwd);
  }

  Snapshot Take() const {
    Snapshot s;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const fs::path& p = it->path();
      if (p == run || p == root / "full-report" || p.parent_path() == run) continue;
      if (it->is_symlink()) {
        s[p] = "link " + fs::read_symlink(p).string();
      } else if (it->is_directory()) {
        s[p] = "folder";
      } else if (!it->is_regular_file()) {
        s[p] = "special";  // a FIFO: never opened
      } else {
        const std::string bytes = ReadFile(p);
        s[p] = std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes));
      }
    }
    return s;
  }

  TempDir temp;
  fs::path root, prog, home, documents, inputs, run, cli;
  std::string previous;  // the bytes of Documents/morvi.bmp before the run
};

struct Expected {
  Expected(int exitCode, const char* phrase = nullptr, bool picture = false)
      : code(exitCode), reason(phrase), written(picture) {}
  int code = 0;
  // A phrase that stderr holds: the failure's reason, or a warning of a run that succeeds.
  // Null: no line of morvi-cli's own on stderr.
  const char* reason = nullptr;
  bool written = false;  // the picture (RunSpec::output) is written, at the board's size
};

struct Row {
  const char* name;
  std::function<RunSpec(World&)> prepare;
  Expected expected;
  // Further checks after the common ones (the holiday list, the picture's pixels).
  std::function<void(World&, const RunSpec&)> check;
};

bool RunningAsRoot() { return geteuid() == 0; }

// Why a small tmpfs cannot be mounted in a private mount namespace here, or "" when it can.
// unshare fails with exit code 1, the code the row itself expects, where the root's mount
// propagation cannot be changed (a chroot, many containers), so the set-up is tried first.
std::string FullDiskUnavailable(const fs::path& scratch) {
  if (!RunningAsRoot()) return "a full disk needs root, to mount a small tmpfs";
  if (!fs::exists("/usr/bin/unshare")) return "a full disk needs unshare, to mount a small tmpfs";
  const fs::path dir = scratch / "full-disk-probe";
  fs::create_directory(dir);
  const ProgramRun probe = RunProgram(
      "/usr/bin/unshare", {"-m", "--propagation", "private", "/bin/sh", "-c",
                           "mount -t tmpfs -o size=64k morvi-probe \"$1\"", "sh", dir.string()});
  std::error_code ec;
  fs::remove(dir, ec);
  if (probe.exitCode == 0) return "";
  return "no small tmpfs in a private mount namespace here (exit " +
         std::to_string(probe.exitCode) + "): " + probe.err;
}

// The holidays of 2027 that `morvi-cli holidays` prints from the program folder.
ProgramRun Holidays(const World& w) {
  RunSpec r;
  r.args = {"2027"};
  return w.Cli("holidays", r);
}

// The list for the shipped file, as the check's reference.
std::string ShippedHolidays(World& w) {
  w.RestoreData();
  const ProgramRun shipped = Holidays(w);
  EXPECT_EQ(shipped.exitCode, 0) << shipped.err;
  EXPECT_NE(shipped.out.find("2027-01-01\t元日\n"), std::string::npos) << shipped.out;
  return shipped.out;
}

std::string ShippedHolidayText() { return ReadFile(SourceDataDir() / "morvi.dat"); }
std::string ShippedHolidayUtf8() { return Cp932ToUtf8(ShippedHolidayText()); }

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size())
    text.replace(p, from.size(), to);
  return text;
}

// A row that writes morvi.dat; the run succeeds, with the holiday file's warning when
// `broken`. The holiday list must be the shipped file's, plus `extra` at its end.
Row HolidayRow(const char* name, std::function<std::string()> bytes, bool broken,
               std::string extra = {}) {
  return Row{name,
             [bytes](World& w) {
               WriteFile(w.prog / "morvi.dat", bytes());
               return RunSpec{w.Args()};
             },
             {0, broken ? kHolidaysBroken : nullptr, true},
             [broken, extra](World& w, const RunSpec&) {
               const ProgramRun read = Holidays(w);
               EXPECT_EQ(read.exitCode, broken ? 1 : 0) << read.err;
               EXPECT_EQ(read.out, ShippedHolidays(w) + extra);
             }};
}

// The picture a run with `style` makes, written outside the world's folders.
std::string PictureWithStyle(World& w, const fs::path& style, const fs::path& out) {
  RunSpec r{w.Args(w.inputs / "photo.bmp", {"--out", out.string()}, style)};
  const ProgramRun made = w.Cli("compose", r);
  EXPECT_EQ(made.exitCode, 0) << made.err;
  return ReadFile(out.string() + ".bmp");
}

// A style row: the run succeeds; `sameAs` (a style text) must give the very same picture.
Row StyleRow(const char* name, std::string style, const char* warning,
             std::optional<std::string> sameAs) {
  return Row{name,
             [style](World& w) {
               WriteFile(w.inputs / "row.style", style);
               return RunSpec{w.Args(w.inputs / "photo.bmp", {}, w.inputs / "row.style")};
             },
             {0, warning, true},
             [sameAs](World& w, const RunSpec& r) {
               if (!sameAs) return;
               TempDir other;
               WriteFile(other / "reference.style", *sameAs);
               EXPECT_TRUE(PictureWithStyle(w, other / "reference.style", other / "reference") ==
                           ReadFile(r.output))
                   << "not the reference style's picture";
             }};
}

Row PictureRow(const char* name, const char* file, std::function<std::string()> bytes,
               Expected expected) {
  return Row{name,
             [file, bytes](World& w) {
               WriteFile(w.inputs / file, bytes());
               return RunSpec{w.Args(w.inputs / file)};
             },
             expected,
             {}};
}

Row SizeRow(const char* name, std::string width, bool accepted) {
  return Row{name,
             [width](World& w) {
               RunSpec r{w.ArgsWith({"--size", width + "x" + std::to_string(kBoardHeight)})};
               r.board.setWidth(800);
               return r;
             },
             accepted ? Expected{0, nullptr, true} : Expected{2, kBadSize, false},
             {}};
}

// One of the hostile files that make_hostile_pictures (the fuzzer's seed writer) makes; they
// are written once per test program into a folder of their own.
std::string HostileFile(const char* name) {
  static TempDir folder;
  static const bool written = [] {
    const ProgramRun run = RunProgram(BinDir() / "make_hostile_pictures", {folder.path().string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.exitCode == 0;
  }();
  EXPECT_TRUE(written);
  return ReadFile(folder / name);
}

Row HostileRow(const char* name, const char* file, Expected expected) {
  return PictureRow(
      name, file, [file] { return HostileFile(file); }, expected);
}

std::string Truncated(std::string bytes) {
  bytes.resize(bytes.size() / 2);
  return bytes;
}

// A stand-in for a desktop tool, first on the PATH: it records its arguments, each ended by
// NUL, in fake/<name>.calls.
void FakeTool(World& w, const std::string& name, RunSpec& r) {
  const fs::path bin = w.root / "fake" / "bin";
  fs::create_directories(bin);
  WriteFile(bin / name, "#!/bin/sh\nprintf '%s\\0' \"$@\" >>\"$MORVI_FAKE_DIR/${0##*/}.calls\"\n");
  fs::permissions(bin / name, fs::perms::owner_all);
  r.env["PATH"] = bin.string() + ":/usr/bin:/bin";
  r.env["MORVI_FAKE_DIR"] = (w.root / "fake").string();
  r.mayWrite.push_back(w.root / "fake");
}

// The arguments of the tool's first call; the viewer is started detached, so its record may
// come a moment after morvi-cli has ended.
std::vector<std::string> FakeCall(const World& w, const std::string& name) {
  const fs::path calls = w.root / "fake" / (name + ".calls");
  for (int i = 0; i < 100 && !fs::exists(calls); ++i) usleep(50'000);
  usleep(50'000);
  std::vector<std::string> args;
  const std::string text = ReadFile(calls);
  for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
       start = end + 1)
    args.push_back(text.substr(start, end - start));
  return args;
}

const std::vector<Row> kRows = {
      // Pictures. A picture is judged by its content, not its name.
      PictureRow("EmptyFile", "empty.jpg", [] { return std::string(); }, {1, kEmpty}),
      PictureRow("TextNamedJpg", "text.jpg", [] { return std::string("not a picture\n"); },
                 {1, kNotAPicture}),
      PictureRow("TruncatedJpeg", "cut.jpg",
                 [] { return Truncated(Bytes(Noise(64, 64), "JPG", 90)); }, {1, kCorrupt}),
      PictureRow("TruncatedBmp", "cut.bmp", [] { return Truncated(Bytes(Noise(64, 64), "BMP")); },
                 {1, kCorrupt}),
      PictureRow("BmpClaiming60000x60000", "huge.bmp", [] { return BmpHeaderOnly(60000, 60000); },
                 {1, kTooLarge}),
      PictureRow("JpegClaiming65535x65535", "huge.jpg", [] { return JpegClaiming(65535, 65535); },
                 {1, kTooLarge}),
      PictureRow("PngNamedBmp", "png.bmp", [] { return Bytes(Noise(8, 8), "PNG"); },
                 {1, kNotAPicture}),
      PictureRow("OnePixel", "one.bmp", [] { return Bytes(Plain(1, 1, qRgb(9, 9, 9)), "BMP"); },
                 {0, nullptr, true}),
      PictureRow("Strip20000x100", "strip.jpg", [] { return Bytes(Noise(20000, 100), "JPG", 80); },
                 {0, nullptr, true}),
      // Files that once took minutes or gigabytes, or were drawn from damaged data.
      HostileRow("JpegWith150ScansOf5000x5000", "jpeg_many_scans.jpg", {1, kTooComplex}),
      HostileRow("ProgressiveCmykJpegOf15000x11000Coefficients", "jpeg_huge_coefficients.jpg",
                 {1, kTooComplex}),
      HostileRow("ProgressiveJpegVisiting156MillionBlocks", "jpeg_many_scan_blocks.jpg",
                 {1, kTooComplex}),
      HostileRow("ProgressiveJpegCutBetweenScans", "jpeg_cut_between_scans.jpg", {1, kCorrupt}),
      HostileRow("ProgressiveJpegCutInItsLastScan", "jpeg_cut_in_last_scan.jpg", {1, kCorrupt}),
      HostileRow("JpegWithoutItsEoiMarkerLoads", "jpeg_without_eoi.jpg", {0, nullptr, true}),
      HostileRow("Rle4Of238BytesClaiming14000x14000", "rle4_claims_14000.bmp", {1, kCorrupt}),
      HostileRow("Rle8CutClaiming14000x14000", "rle8_cut_claims_14000.bmp", {1, kCorrupt}),
      HostileRow("Rle8RunPastItsRow", "rle8_run_past_row.bmp", {1, kCorrupt}),
      HostileRow("Rle8LiteralPastItsRow", "rle8_literal_past_row.bmp", {1, kCorrupt}),
      HostileRow("Rle8JumpPastThePicture", "rle8_jump_past_picture.bmp", {1, kCorrupt}),
      HostileRow("Rle8WholeLoads", "rle8_whole.bmp", {0, nullptr, true}),
      Row{"FolderNamedJpg",
          [](World& w) {
            fs::create_directory(w.inputs / "folder.jpg");
            return RunSpec{w.Args(w.inputs / "folder.jpg")};
          },
          {1, kUnreadable},
          {}},
      Row{"PictureWithoutReadPermission",
          [](World& w) {
            // As root, the run drops to nobody, to whom the picture is closed.
            fs::permissions(w.inputs / "photo.bmp", fs::perms::owner_write);
            RunSpec r{w.Args()};
            if (RunningAsRoot()) {
              r.as = RunSpec::As::Nobody;
              EXPECT_EQ(chown(w.run.c_str(), kNobody, kNobody), 0);
            }
            return r;
          },
          {1, kUnreadable},
          {}},
      // A FIFO would block a reader that opened it.
      Row{"FifoNamedJpg",
          [](World& w) {
            EXPECT_EQ(mkfifo((w.inputs / "fifo.jpg").c_str(), 0600), 0);
            return RunSpec{w.Args(w.inputs / "fifo.jpg")};
          },
          {1, kUnreadable},
          {}},

      // Size texts: whole numbers from 1 to 16384, blanks around them allowed.
      SizeRow("SizeEmpty", "", false),
      SizeRow("SizeLetters", "abc", false),
      SizeRow("SizeZero", "0", false),
      SizeRow("SizeNegative", "-5", false),
      SizeRow("SizeExponentTooLarge", "1e9", false),
      SizeRow("SizeFraction", "1024.5", false),
      SizeRow("SizeTooLarge", "99999", false),
      SizeRow("SizeWithBlanks", " 800 ", true),

      // The holiday file in every encoding and line end: the same holidays.
      HolidayRow(
          "HolidaysUtf8WithBom",
          [] { return "\xEF\xBB\xBF" + Replace(ShippedHolidayUtf8(), "\r\n", "\n"); }, false),
      HolidayRow("HolidaysShiftJisCrLf", ShippedHolidayText, false),
      HolidayRow(
          "HolidaysShiftJisLf", [] { return Replace(ShippedHolidayText(), "\r\n", "\n"); }, false),
      HolidayRow("HolidaysUtf8CrLf", ShippedHolidayUtf8, false),
      HolidayRow(
          "HolidaysShiftJisCr", [] { return Replace(ShippedHolidayText(), "\r\n", "\r"); }, false),
      // Past the table's 32767 entries the file is broken; the entries before are kept.
      HolidayRow(
          "Holidays100000Lines",
          [] {
            std::string text = ShippedHolidayText();
            for (int i = 0; i < 100000; ++i) text += "NONE,1,1,filler\r\n";
            return text;
          },
          true),
      // A NUL in a name ends the reading there; the entry keeps the fields before the bad one.
      HolidayRow(
          "HolidaysNulByte",
          [] { return ShippedHolidayText() + std::string("FIX,12,31,\0x\r\n", 14); }, true,
          "2027-12-31\t\n"),
      // Bytes that are no Shift_JIS become U+FFFD; the line still counts.
      HolidayRow(
          "HolidaysInvalidShiftJis",
          [] {
            return ShippedHolidayText() +
                   "FIX,12,31,\x81\xFF\xA0"
                   "end\r\n";
          },
          false, "2027-12-31\t" + Cp932ToUtf8("\x81\xFF\xA0") + "end\n"),

      // Style values: a key that is empty, not a number, or beyond its field's range reads as
      // if it were missing, so all three draw the built-in style.
      StyleRow("StyleEveryKeyEmpty", StyleWithEveryKey([](const std::string&) { return ""; }),
               nullptr, kStyleInfo),
      StyleRow("StyleEveryKeyNotANumber",
               StyleWithEveryKey([](const std::string&) { return "abc"; }), nullptr, kStyleInfo),
      StyleRow("StyleEveryKeyOutOfRange",
               StyleWithEveryKey([](const std::string&) { return "1e300"; }), nullptr, kStyleInfo),
      // In range but absurd: the layout stays bounded, the calendar falls off the board.
      StyleRow("StyleEveryKeyAbsurd", StyleWithEveryKey([](const std::string& key) -> std::string {
                 if (key == "Size") return "3e38";
                 if (key == "From") return "-32768";
                 if (key == "To") return "32767";
                 if (key == "StartLeft" || key == "StartTop") return "-2147483648";
                 return "2147483647";
               }),
               kCalendarOverflows, std::nullopt),
      StyleRow("StyleHugeFontAtTheCorner",
               StyleWithEveryKey([](const std::string& key) -> std::string {
                 if (key == "Size") return "1000000";
                 if (key == "From" || key == "To" || key == "StartLeft" || key == "StartTop")
                   return "0";
                 if (key == "Decoration") return "2";
                 return key.rfind("Space", 0) == 0 ? "0" : "1";
               }),
               kCalendarOverflows, std::nullopt),

      // A 50 MB settings file is read (the limit is 64 MiB): its last key picks PNG.
      Row{"Settings50MB",
          [](World& w) {
            std::string text;
            const std::string line =
                "; padding padding padding padding padding padding padding padding\r\n";
            text.reserve(50'000'000 + 64);
            while (text.size() < 50'000'000) text += line;
            text += "[Setting]\r\nPictureType=2\r\n";
            WriteFile(w.prog / "Morvi.ini", text);
            RunSpec r{w.Args()};
            r.output = w.documents / "morvi.png";
            return r;
          },
          {0, nullptr, true},
          {}},

      // Data files that are folders: as if missing.
      Row{"SettingsFileIsAFolder",
          [](World& w) {
            fs::remove(w.prog / "Morvi.ini");
            fs::create_directory(w.prog / "Morvi.ini");
            return RunSpec{w.Args()};
          },
          {0, nullptr, true},
          {}},
      Row{"HolidayFileIsAFolder",
          [](World& w) {
            fs::remove(w.prog / "morvi.dat");
            fs::create_directory(w.prog / "morvi.dat");
            return RunSpec{w.Args()};
          },
          {0, kHolidaysBroken, true},
          {}},

      // Folders.
      Row{"DocumentsMissingIsCreated",
          [](World& w) {
            fs::remove_all(w.documents);
            return RunSpec{w.Args()};
          },
          {0, nullptr, true},
          {}},
      Row{"DocumentsReadOnly",
          [](World& w) {
            // Root writes anywhere, so as root the run drops to nobody, who then owns the
            // folder and the previous picture; the folder is made read-only.
            RunSpec r{w.Args()};
            if (RunningAsRoot()) {
              r.as = RunSpec::As::Nobody;
              for (const fs::path& p : {w.documents, w.documents / "morvi.bmp", w.run})
                EXPECT_EQ(chown(p.c_str(), kNobody, kNobody), 0);
            }
            fs::permissions(w.documents, fs::perms::owner_read | fs::perms::owner_exec |
                                             fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
            return r;
          },
          {1, kSaveFailed},
          {}},
      Row{"DocumentsDanglingSymlink",
          [](World& w) {
            fs::remove_all(w.documents);
            fs::create_directory_symlink(w.root / "gone", w.documents);
            return RunSpec{w.Args()};
          },
          {1, kNoDocuments},
          {}},
      Row{"DocumentsIsAFile",
          [](World& w) {
            fs::remove_all(w.documents);
            WriteFile(w.documents, "a file where the folder should be");
            return RunSpec{w.Args()};
          },
          {1, kNoDocuments},
          {}},
      Row{"OutputNameIsAFolder",
          [](World& w) {
            fs::remove(w.documents / "morvi.bmp");
            fs::create_directory(w.documents / "morvi.bmp");
            WriteFile(w.documents / "morvi.bmp" / "keep", "keep");
            return RunSpec{w.Args()};
          },
          {1, kSaveFailed},
          {}},
      Row{"FullDisk",
          [](World& w) {
            WriteFile(w.inputs / "previous.bmp", w.previous);
            RunSpec r{w.Args()};
            r.as = RunSpec::As::FullDisk;
            return r;
          },
          {1, kSaveFailed},
          [](World& w, const RunSpec&) {
            // On the full disk: the previous picture alone, unchanged, no temporary file.
            EXPECT_EQ(ReadFile(w.root / "full-report"), "morvi.bmp\nsame\n");
          }},

      Row{"FileSizeLimit",
          [](World& w) {
            RunSpec r{w.Args()};
            r.as = RunSpec::As::FileSizeLimit;
            return r;
          },
          {1, messages::kWriteTooLarge},
          {}},
      // What stands under the picture's name: only a regular file is ever replaced.
      Row{"OutputLinkToDevNull",
          [](World& w) {
            fs::remove(w.documents / "morvi.bmp");
            fs::create_symlink("/dev/null", w.documents / "morvi.bmp");
            return RunSpec{w.Args()};
          },
          {1, messages::kWriteNotRegularFile},
          [](World&, const RunSpec&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
      Row{"OutputLinkToDevNullAsAnotherUser",
          [](World& w) {
            // As root the run drops to nobody, who then owns the folder and the link.
            RunSpec r{w.Args()};
            fs::remove(w.documents / "morvi.bmp");
            fs::create_symlink("/dev/null", w.documents / "morvi.bmp");
            if (RunningAsRoot()) {
              r.as = RunSpec::As::Nobody;
              for (const fs::path& p : {w.documents, w.run})
                EXPECT_EQ(chown(p.c_str(), kNobody, kNobody), 0);
              EXPECT_EQ(lchown((w.documents / "morvi.bmp").c_str(), kNobody, kNobody), 0);
            }
            return r;
          },
          {1, messages::kWriteNotRegularFile},
          [](World&, const RunSpec&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
      Row{"OutputIsAFifo",
          [](World& w) {
            fs::remove(w.documents / "morvi.bmp");
            EXPECT_EQ(mkfifo((w.documents / "morvi.bmp").c_str(), 0666), 0);
            return RunSpec{w.Args()};
          },
          {1, messages::kWriteNotRegularFile},
          {}},
      Row{"OutputReadOnly",
          [](World& w) {
            fs::permissions(w.documents / "morvi.bmp", fs::perms(0444));
            return RunSpec{w.Args()};
          },
          {1, messages::kWriteReadOnly},
          {}},
      Row{"OutputOfAnotherUserKeepsItsOwnerAndMode",
          [](World& w) {
            if (RunningAsRoot()) {
              EXPECT_EQ(chown((w.documents / "morvi.bmp").c_str(), kNobody, kNobody), 0);
            }
            fs::permissions(w.documents / "morvi.bmp", fs::perms(0600));
            return RunSpec{w.Args()};
          },
          {0, nullptr, true},
          [](World& w, const RunSpec&) {
            struct stat st {};
            ASSERT_EQ(stat((w.documents / "morvi.bmp").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            EXPECT_EQ(st.st_uid, RunningAsRoot() ? kNobody : geteuid());
          }},
      Row{"StaleTemporaryFilesOfAKilledRunAreRemoved",
          [](World& w) {
            const fs::path stale = w.documents / ".morvi.bmp.morvi-tmp-0123456789abcdef";
            WriteFile(stale, std::string(100000, 'p'));
            RunSpec r{w.Args()};
            r.mayWrite = {stale};
            return r;
          },
          {0, nullptr, true},
          [](World& w, const RunSpec&) {
            EXPECT_EQ(FolderEntries(w.documents), std::vector<std::string>{"morvi.bmp"});
          }},

      // Odd names in every place a path goes. The program folder has one in every row.
      Row{"OddPictureName",
          [](World& w) {
            fs::copy_file(w.inputs / "photo.bmp", w.inputs / (kOdd + ".bmp"));
            return RunSpec{w.Args(w.inputs / (kOdd + ".bmp"))};
          },
          {0, nullptr, true},
          {}},
      Row{"OddStyleName",
          [](World& w) {
            WriteFile(w.inputs / (kOdd + ".style"),
                      kStyleInfo + "[Layout]\r\nStartLeft=0\r\nStartTop=0\r\nBackColor=65280\r\n");
            return RunSpec{w.Args(w.inputs / "photo.bmp", {}, w.inputs / (kOdd + ".style"))};
          },
          {0, nullptr, true},
          [](World&, const RunSpec& r) {
            // The style was read: its green panel lies at the top-left corner.
            const QImage picture(QString::fromStdString(r.output.string()));
            EXPECT_GT(qGreen(picture.pixel(3, 3)), 150);
            EXPECT_LT(qRed(picture.pixel(3, 3)), 100);
          }},
      Row{"OddDocumentsFolder",
          [](World& w) {
            const fs::path odd = w.root / ("ドキュメント " + kOdd);
            WriteFile(w.home / ".config" / "user-dirs.dirs",
                      "XDG_DOCUMENTS_DIR=\"" + odd.string() + "\"\n");
            RunSpec r{w.Args()};
            r.output = odd / "morvi.bmp";
            return r;
          },
          {0, nullptr, true},
          {}},
      Row{"OddHome",
          [](World& w) {
            const fs::path odd = w.root / kOdd / "home";
            fs::create_directories(odd);
            RunSpec r{w.Args()};
            r.env["HOME"] = odd.string();
            r.env["XDG_CONFIG_HOME"] = (odd / ".config").string();
            r.output = odd / "Documents" / "morvi.bmp";
            return r;
          },
          {0, nullptr, true},
          {}},
      // The wallpaper tool and the viewer get the odd names as one argument each.
      Row{"OddNamesReachTheWallpaperToolAsOneArgument",
          [](World& w) {
            const fs::path odd = w.root / kOdd / "home";
            RunSpec r{w.ArgsWith({"--wallpaper"})};
            FakeTool(w, "feh", r);
            r.env["HOME"] = odd.string();
            r.env["XDG_CONFIG_HOME"] = (odd / ".config").string();
            r.env["MORVI_DESKTOP"] = "x11";
            r.output = odd / "Documents" / "morvi.bmp";
            r.mayWrite.push_back(odd / ".local");
            return r;
          },
          {0, nullptr, true},
          [](World& w, const RunSpec&) {
            const std::vector<std::string> call = FakeCall(w, "feh");
            ASSERT_EQ(call.size(), 3u);
            EXPECT_EQ(call[0], "--bg-center");
            EXPECT_EQ(call[1], "--");
            // The wallpaper's own copy, below the odd home.
            EXPECT_EQ(call[2].rfind((w.root / kOdd / "home" / ".local").string(), 0), 0u)
                << call[2];
            EXPECT_TRUE(fs::is_regular_file(call[2]));
          }},
      Row{"OddNamesReachTheViewerAsOneUrl",
          [](World& w) {
            const fs::path odd = w.root / ("ドキュメント " + kOdd);
            WriteFile(w.home / ".config" / "user-dirs.dirs",
                      "XDG_DOCUMENTS_DIR=\"" + odd.string() + "\"\n");
            RunSpec r{w.ArgsWith({"--preview"})};
            FakeTool(w, "xdg-open", r);
            r.output = odd / "morvi.bmp";
            return r;
          },
          {0, nullptr, true},
          [](World& w, const RunSpec& r) {
            const std::vector<std::string> call = FakeCall(w, "xdg-open");
            ASSERT_EQ(call.size(), 1u);
            const QUrl url(QString::fromStdString(call[0]), QUrl::StrictMode);
            EXPECT_TRUE(url.isLocalFile()) << call[0];
            EXPECT_EQ(url.toLocalFile().toStdString(), r.output.string());
          }},

      // Relative names that start with "-": an option's value is taken as it is; a picture
      // that looks like an option is refused as one; "--" or "./" before it passes it.
      Row{"DashedRelativeStyleAndOutput",
          [](World& w) {
            fs::copy_file(w.inputs / "small.style", w.inputs / "-small.style");
            RunSpec r{{"./photo.bmp", "--size", "480x640", "--style", "-small.style", "--month",
                       "2027-04", "--out", "-out"}};
            r.output = w.inputs / "-out.bmp";
            return r;
          },
          {0, nullptr, true},
          {}},
      // An empty output name is no name, not a hidden ".bmp" in the working folder.
      Row{"EmptyOutputName",
          [](World& w) {
            return RunSpec{w.ArgsWith({"--out", ""})};
          },
          {2, "--out needs a file name"},
          {}},
      // A folder is no name either: "DIR/" would write "DIR/.bmp".
      Row{"FolderAsOutputName",
          [](World& w) {
            return RunSpec{w.ArgsWith({"--out", w.inputs.string() + "/"})};
          },
          {2, "--out needs a file name"},
          {}},
      Row{"DashedPictureIsAnUnknownOption",
          [](World& w) {
            fs::copy_file(w.inputs / "photo.bmp", w.inputs / "-photo.bmp");
            return RunSpec{w.Args("-photo.bmp")};
          },
          {2, "unknown option: -photo.bmp"},
          {}},
      Row{"DashedPictureAfterDoubleDash",
          [](World& w) {
            fs::copy_file(w.inputs / "photo.bmp", w.inputs / "-photo.bmp");
            return RunSpec{{"--size", "480x640", "--style", (w.inputs / "small.style").string(),
                            "--month", "2027-04", "--", "-photo.bmp"}};
          },
          {0, nullptr, true},
          {}},
      Row{"DashedPictureAfterDotSlash",
          [](World& w) {
            fs::copy_file(w.inputs / "photo.bmp", w.inputs / "-photo.bmp");
            return RunSpec{w.Args("./-photo.bmp")};
          },
          {0, nullptr, true},
          {}},
};

const std::vector<Row>& Table() { return kRows; }

class BadInput : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BadInput, StatedOutcomeAndNothingElseWritten) {
  const Row& row = Table()[GetParam()];
  World w;
  RunSpec r = row.prepare(w);
  if (r.output.empty()) r.output = w.documents / "morvi.bmp";
  if (r.as == RunSpec::As::Nobody && !fs::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "as root, a read-only folder needs setpriv to run as nobody";
  if (r.as == RunSpec::As::FileSizeLimit && !fs::exists("/usr/bin/prlimit"))
    GTEST_SKIP() << "no prlimit to set the file-size limit";
  if (r.as == RunSpec::As::FullDisk) {
    if (const std::string why = FullDiskUnavailable(w.inputs); !why.empty()) GTEST_SKIP() << why;
  }

  const Snapshot before = w.Take();
  const std::string settings = ReadFile(w.prog / "Morvi.ini");
  const ProgramRun result = w.Cli("compose", r);
  if (r.as == RunSpec::As::FullDisk && (result.exitCode == 90 || result.exitCode == 91))
    GTEST_SKIP() << "the full disk could not be set up here: " << result.err;
  const Expected& e = row.expected;
  SCOPED_TRACE(result.err);

  EXPECT_EQ(result.exitCode, e.code);
  if (e.reason) {
    EXPECT_NE(result.err.find(e.reason), std::string::npos);
  } else {
    EXPECT_EQ(result.err.find("morvi-cli compose:"), std::string::npos);
  }
  EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos);
  EXPECT_TRUE(ReadFile(w.prog / "Morvi.ini") == settings) << "the settings file changed";

  Snapshot after = w.Take();
  for (const auto& [path, digest] : after)
    EXPECT_NE(path.filename(), "pwned") << "a name reached a shell";
  if (e.written) {
    EXPECT_EQ(result.out, r.output.string() + "\n");
    EXPECT_EQ(QImageReader(QString::fromStdString(r.output.string())).size(), r.board) << r.output;
    // The written picture and the folders made for it are the only change.
    after.erase(r.output);
    for (fs::path p = r.output.parent_path(); p != w.root && !before.count(p); p = p.parent_path())
      after.erase(p);
    Snapshot expected = before;
    expected.erase(r.output);
    for (const fs::path& folder : r.mayWrite) {
      for (Snapshot* s : {&after, &expected})
        std::erase_if(*s, [&](const auto& entry) {
          const std::string p = entry.first.string();
          return p.rfind(folder.string(), 0) == 0;
        });
    }
    EXPECT_TRUE(after == expected) << "files other than the picture changed";
  } else {
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(after == before) << "a failed run changed a file";
    if (fs::is_regular_file(w.documents / "morvi.bmp") && r.as != RunSpec::As::FullDisk) {
      EXPECT_TRUE(ReadFile(w.documents / "morvi.bmp") == w.previous);
    }
  }
  if (row.check) row.check(w, r);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::Range<std::size_t>(0, Table().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& row) {
                           return std::string(Table()[row.param].name);
                         });

}  // namespace
}  // namespace morvi::test
