// sway at whole and fractional scales and with turned outputs, against a real sway on the
// headless backend and grim's capture of what it shows: each output found at its true size and
// place, and covered by its own picture (the very pixels at whole scales; at fractional ones
// within what the compositor's resampling gives, and no frame).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "output/desktop_linux.h"
#include "output/monitor_query.h"
#include "output/process_run.h"
#include "tests/output/desktop/desktop_fixture.h"
#include "tests/output/desktop/headless_sway.h"

namespace morvi {
namespace {

constexpr const char* kSystemPath = "/usr/bin:/bin";

// RGB rows, top first.
struct Rgb {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
  const unsigned char* At(int x, int y) const {
    return &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
  }
};

// Smooth, but different along both axes and from one output to the next, so that a picture
// moved, turned, mirrored or shown on the wrong output is far off.
Rgb Pattern(int width, int height, int seed) {
  Rgb picture{width, height, std::vector<unsigned char>(std::size_t(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &picture.pixels[(std::size_t(y) * width + x) * 3];
      p[0] = static_cast<unsigned char>(40 + 180 * x / width);
      p[1] = static_cast<unsigned char>(30 + 190 * y / height);
      p[2] = static_cast<unsigned char>(128 + 90 * std::sin(x / 41.0 + seed) * std::cos(y / 53.0));
    }
  return picture;
}

void WriteBmp(const std::filesystem::path& file, const Rgb& picture) {
  const int row = (picture.width * 3 + 3) & ~3;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(row) * picture.height;
  std::string bytes(54 + dataSize, '\0');
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, 54 + dataSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(picture.width));
  put32(22, static_cast<std::uint32_t>(picture.height));
  bytes[26] = 1;
  bytes[28] = 24;
  put32(34, dataSize);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char* p = picture.At(x, y);
      char* d = &bytes[54 + std::size_t(picture.height - 1 - y) * row + std::size_t(x) * 3];
      d[0] = static_cast<char>(p[2]);
      d[1] = static_cast<char>(p[1]);
      d[2] = static_cast<char>(p[0]);
    }
  test::WriteFile(file, bytes);
}

// grim's binary PPM ("P6 W H 255" and RGB rows); empty when it is not one.
Rgb ReadPpm(const std::filesystem::path& file) {
  const std::string bytes = test::ReadFile(file);
  std::istringstream in(bytes);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  if (magic != "P6" || width <= 0 || height <= 0 || maxValue != 255) return {};
  const std::size_t start = static_cast<std::size_t>(in.tellg()) + 1;
  const std::size_t size = std::size_t(width) * height * 3;
  if (bytes.size() < start + size) return {};
  Rgb picture{width, height, {}};
  picture.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                        bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
  return picture;
}

// How close the capture is to the picture, the picture sampled (bilinear) where each captured
// pixel's centre falls: PSNR over the capture and the lowest over its four edge strips (a
// frame shows there first), both inside a rim of `rim` px. At a fractional scale grim draws
// the output into a canvas of its logical size times the scale, rounded, so its outermost
// pixels are partly the black around it: that rim is the capture's, not the screen's.
struct Likeness {
  double psnr = 0;
  double edgePsnr = 0;
};

double Psnr(double squaredError, double count) {
  if (squaredError == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * count / squaredError);
}

Likeness Compare(const Rgb& capture, const Rgb& picture, int rim) {
  const double sx = double(picture.width) / capture.width;
  const double sy = double(picture.height) / capture.height;
  constexpr int kStrip = 4;
  double all = 0;
  double edges[4] = {0, 0, 0, 0};
  for (int y = rim; y < capture.height - rim; ++y) {
    const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, picture.height - 1.0);
    const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, picture.height - 1);
    for (int x = rim; x < capture.width - rim; ++x) {
      const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, picture.width - 1.0);
      const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, picture.width - 1);
      double error = 0;
      for (int c = 0; c < 3; ++c) {
        const double top = picture.At(x0, y0)[c] * (x1 - fx + (x0 == x1)) +
                           picture.At(x1, y0)[c] * (fx - x0) * (x0 != x1);
        const double bottom = picture.At(x0, y1)[c] * (x1 - fx + (x0 == x1)) +
                              picture.At(x1, y1)[c] * (fx - x0) * (x0 != x1);
        const double want = y0 == y1 ? top : top * (y1 - fy) + bottom * (fy - y0);
        const double d = capture.At(x, y)[c] - want;
        error += d * d;
      }
      all += error;
      if (x < rim + kStrip) edges[0] += error;
      if (x >= capture.width - rim - kStrip) edges[1] += error;
      if (y < rim + kStrip) edges[2] += error;
      if (y >= capture.height - rim - kStrip) edges[3] += error;
    }
  }
  Likeness likeness;
  const double width = capture.width - 2 * rim, height = capture.height - 2 * rim;
  likeness.psnr = Psnr(all, 3.0 * width * height);
  likeness.edgePsnr = 99;
  for (int e = 0; e < 4; ++e)
    likeness.edgePsnr =
        std::min(likeness.edgePsnr, Psnr(edges[e], 3.0 * kStrip * (e < 2 ? height : width)));
  return likeness;
}

struct OutputSetup {
  int width;  // the mode, before the transform
  int height;
  double scale;
  std::string transform;
};

class SwayScales : public ::testing::Test {
 protected:
  void SetUp() override {
    grim_ = FindTool("grim", kSystemPath);
    if (grim_.empty()) GTEST_SKIP() << "grim is not installed (Debian package grim)";
    sway_ = std::make_unique<test::HeadlessSway>(desk_.root());
    if (!sway_->running()) GTEST_SKIP() << sway_->error();
    env_ = desk_.Env("sway", kSystemPath);
    env_.vars["SWAYSOCK"] = sway_->socket().string();
    std::filesystem::create_directories(desk_.dataFolder());
    sway_->Share(desk_.dataFolder());
  }

  std::string Sway(const std::vector<std::string>& args) const {
    const ProcessRun run = RunTool(FindTool("swaymsg", kSystemPath), args, env_.vars,
                                   std::chrono::milliseconds(10000));
    EXPECT_TRUE(run.Succeeded()) << run.out << run.err;
    return run.out;
  }

  // The outputs HEADLESS-1 ... set up as given (those after them unused: a headless output
  // cannot be disabled) side by side from the origin, each placed where the one before ends in
  // sway's logical coordinates. Returns where they are in physical px: their modes turned, side by
  // side.
  MonitorLayout SetUpOutputs(const std::vector<OutputSetup>& setups) {
    while (outputs_ < setups.size()) {
      Sway({"create_output"});
      ++outputs_;
    }
    for (std::size_t i = 0; i < setups.size(); ++i) {
      const std::string name = "HEADLESS-" + std::to_string(i + 1);
      const OutputSetup& s = setups[i];
      std::ostringstream scale;
      scale << s.scale;
      Sway({"output", name, "enable", "mode",
            std::to_string(s.width) + "x" + std::to_string(s.height), "scale", scale.str(),
            "transform", s.transform});
    }
    std::map<std::string, int> logicalWidth;
    const QJsonDocument list =
        QJsonDocument::fromJson(QByteArray::fromStdString(Sway({"-t", "get_outputs", "-r"})));
    for (const QJsonValue& v : list.array())
      logicalWidth[v.toObject().value("name").toString().toStdString()] =
          v.toObject().value("rect").toObject().value("width").toInt();
    MonitorLayout expected;
    int logicalX = 0, physicalX = 0;
    for (std::size_t i = 0; i < setups.size(); ++i) {
      const std::string name = "HEADLESS-" + std::to_string(i + 1);
      Sway({"output", name, "pos", std::to_string(logicalX), "0"});
      logicalX += logicalWidth[name];
      const bool turned = setups[i].transform.find("90") != std::string::npos ||
                          setups[i].transform.find("270") != std::string::npos;
      const int w = turned ? setups[i].height : setups[i].width;
      const int h = turned ? setups[i].width : setups[i].height;
      expected.push_back({name, physicalX, 0, w, h, setups[i].scale});
      physicalX += w;
    }
    return expected;
  }

  // What grim captures of `output` once it is like `picture` (exact at a whole scale, else
  // PSNR at least 38 dB overall and 30 dB on each edge), or the last capture after 30 s.
  Likeness WaitForCapture(const std::string& output, const Rgb& picture, bool exact,
                          Rgb* captured) const {
    const std::filesystem::path file = desk_.root() / ("capture-" + output + ".ppm");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Likeness likeness;
    do {
      const ProcessRun run = RunTool(grim_, {"-t", "ppm", "-o", output, file.string()},
                                     sway_->WaylandVars(), std::chrono::milliseconds(10000));
      *captured = run.Succeeded() ? ReadPpm(file) : Rgb{};
      if (captured->width > 0) {
        likeness = Compare(*captured, picture, exact ? 0 : 1);
        const bool same = captured->width == picture.width && captured->height == picture.height &&
                          captured->pixels == picture.pixels;
        if (exact ? same : likeness.psnr >= 38 && likeness.edgePsnr >= 30) return likeness;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    return likeness;
  }

  test::FakeDesktop desk_;
  std::unique_ptr<test::HeadlessSway> sway_;
  DesktopEnvironment env_;
  std::filesystem::path grim_;
  std::size_t outputs_ = 1;
};

TEST_F(SwayScales, EveryOutputIsCoveredByItsOwnPictureAtEveryScaleAndTransform) {
  // Outputs are only ever added, so the layouts grow.
  const std::vector<std::vector<OutputSetup>> layouts{
      {{1366, 768, 1.5, "normal"}},  // one output: the picture of the boxes' size alone
      {{1920, 1080, 1.25, "normal"}, {1920, 1080, 2, "normal"}},
      {{1280, 720, 2, "90"}, {1024, 768, 1, "flipped"}},
      {{1280, 720, 1, "normal"}, {1024, 768, 2, "normal"}, {800, 600, 1.5, "90"}},
      {{1280, 720, 1.25, "normal"}, {1024, 768, 1.2, "flipped-180"}, {800, 600, 1.75, "270"}},
  };
  int checked = 0;
  for (std::size_t l = 0; l < layouts.size(); ++l) {
    const std::vector<OutputSetup>& setups = layouts[l];
    SCOPED_TRACE("layout " + std::to_string(l));
    const MonitorLayout expected = SetUpOutputs(setups);
    ASSERT_EQ(DesktopMonitors(env_), expected);

    std::vector<MonitorFile> files;
    std::vector<Rgb> pictures;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      pictures.push_back(Pattern(expected[i].width, expected[i].height, int(l * 4 + i)));
      const std::filesystem::path file =
          desk_.root() / ("picture-" + std::to_string(l) + "-" + std::to_string(i) + ".bmp");
      WriteBmp(file, pictures.back());
      sway_->Share(file);
      files.push_back({expected[i], file});
    }
    const WallpaperResult result = files.size() == 1 ? SetWallpaper(files[0].file.string(), env_)
                                                     : SetMonitorWallpapers(files, "", env_);
    ASSERT_TRUE(result.ok) << result.reason;

    for (std::size_t i = 0; i < expected.size(); ++i) {
      const bool whole = setups[i].scale == std::floor(setups[i].scale);
      Rgb capture;
      const Likeness likeness = WaitForCapture(expected[i].name, pictures[i], whole, &capture);
      SCOPED_TRACE(expected[i].name + " at scale " + std::to_string(setups[i].scale) + " " +
                   setups[i].transform);
      std::printf("%s, scale %g, %s: PSNR %.1f dB, edges %.1f dB\n", expected[i].name.c_str(),
                  setups[i].scale, setups[i].transform.c_str(), likeness.psnr, likeness.edgePsnr);
      EXPECT_GE(likeness.psnr, 38);
      EXPECT_GE(likeness.edgePsnr, 30);
      if (whole) {
        EXPECT_EQ(capture.width, pictures[i].width);
        EXPECT_EQ(capture.height, pictures[i].height);
        EXPECT_TRUE(capture.pixels == pictures[i].pixels);
      }
      ++checked;
    }
  }
  EXPECT_EQ(checked, 11);
}

}  // namespace
}  // namespace morvi
