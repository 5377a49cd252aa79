// What the calendar asks of its text renderer, recorded by a fake: the layout's fonts, every
// text measured before drawing, and every band given the layout's texts in order. This
// program includes nothing of Qt.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "compose/board.h"
#include "compose/calendar.h"
#include "compose/calendar_scale.h"
#include "compose/text_renderer.h"
#include "holidays/holiday_table.h"
#include "profiles/style.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using namespace std::chrono;

struct FakeFont final : TextFont {
  FakeFont(LogFont l, int i) : log(std::move(l)), id(i) {}
  LogFont log;
  int id;  // the order in which it was made
};

struct DrawCall {
  int font = 0;
  std::int32_t color = 0;
  std::string text;
  PixelRect rect;
  std::uint32_t flags = 0;
  bool operator==(const DrawCall&) const = default;
};

void PrintTo(const DrawCall& d, std::ostream* os) {
  *os << "font " << d.font << " colour " << d.color << " \"" << d.text << "\" (" << d.rect.left
      << ", " << d.rect.top << ", " << d.rect.right << ", " << d.rect.bottom << ") flags "
      << d.flags;
}

struct BandRecord {
  std::int32_t top = 0, bottom = 0;
  std::int32_t width = 0, height = 0;  // of the board it was opened on
  std::vector<DrawCall> draws;
};

class RecordingRenderer final : public TextRenderer {
 public:
  std::unique_ptr<TextFont> MakeFont(const LogFont& logFont) const override {
    made.push_back(logFont);
    return std::make_unique<FakeFont>(logFont, static_cast<int>(made.size()) - 1);
  }
  TextExtent MeasureText(const TextFont& font, std::string_view text) const override {
    measured.push_back({Id(font), 0, std::string(text), {}, 0});
    return {7.0 * static_cast<double>(text.size()), 14};
  }
  std::unique_ptr<TextBand> OpenBand(Rgb32View board, std::int32_t top,
                                     std::int32_t bottom) const override {
    return std::make_unique<Band>(*this, BandRecord{top, bottom, board.width, board.height, {}});
  }

  static int Id(const TextFont& font) { return static_cast<const FakeFont&>(font).id; }

  mutable std::vector<LogFont> made;
  mutable std::vector<DrawCall> measured;  // font and text only
  mutable std::mutex mutex;
  mutable std::vector<BandRecord> bands;  // in the order they were closed

 private:
  // Bands draw on threads of their own: each records alone and hands in its record at the end.
  class Band final : public TextBand {
   public:
    Band(const RecordingRenderer& owner, BandRecord record) : owner_(owner), record_(record) {}
    ~Band() override {
      const std::lock_guard lock(owner_.mutex);
      owner_.bands.push_back(std::move(record_));
    }
    void Draw(const TextFont& font, std::int32_t colorRef, std::string_view text,
              const PixelRect& rect, std::uint32_t flags) override {
      record_.draws.push_back({Id(font), colorRef, std::string(text), rect, flags});
    }

   private:
    const RecordingRenderer& owner_;
    BandRecord record_;
  };
};

struct TextCase {
  const char* name;
  const char* style;  // a shipped style, or the text of one
  std::int32_t width, height;
  double scale;
  unsigned threads;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class CalendarText : public ::testing::TestWithParam<TextCase> {
 protected:
  std::filesystem::path StyleFile() {
    const std::filesystem::path shipped = test::SourceDataDir() / GetParam().style;
    if (std::filesystem::exists(shipped)) return shipped;
    const std::filesystem::path file = dir_.path() / "test.style";
    std::ofstream(file, std::ios::binary) << GetParam().style;
    return file;
  }

  Style StyleFor() const {
    Style style;
    style.BoardWidth = GetParam().width;
    style.BoardHeight = GetParam().height;
    return style;
  }

  test::TempDir dir_;
  HolidayTable holidays_{{{"FIX", 2, 11, "建国記念の日"}}};
  const year_month_day today_ = 2015y / February / 10;
};

TEST_P(CalendarText, AsksForTheLayoutsFontsAndTextsInOrder) {
  const TextCase& c = GetParam();
  const std::filesystem::path file = StyleFile();
  Style expectedStyle = StyleFor();
  LoadStyle(file, expectedStyle, today_);
  const CalendarLayout layout = LayoutCalendar(ScaledStyle(expectedStyle, c.scale), holidays_);
  ASSERT_FALSE(layout.draws.empty());
  std::vector<DrawCall> expected;
  std::int32_t top = c.height, bottom = 0;
  for (const TextDraw& d : layout.draws) {
    expected.push_back({d.font, d.color, d.text, d.rect, d.flags});
    top = std::min(top, d.rect.top);
    bottom = std::max(bottom, d.rect.bottom);
  }
  top = std::max(top, 0);
  bottom = std::min(bottom, c.height);

  const RecordingRenderer renderer;
  Style style = StyleFor();
  const PreparedCalendar calendar(&renderer, file, style, holidays_, today_, c.scale);
  // Fonts made from the layout's LOGFONTs, and every text measured in its font, in order.
  EXPECT_EQ(renderer.made, std::vector<LogFont>(layout.fonts.begin(), layout.fonts.end()));
  ASSERT_EQ(renderer.measured.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(renderer.measured[i].font, expected[i].font) << i;
    EXPECT_EQ(renderer.measured[i].text, expected[i].text) << i;
  }
  EXPECT_TRUE(renderer.bands.empty()) << "nothing is drawn before DrawOn";

  Board board;
  ASSERT_TRUE(board.Resize(c.width, c.height));
  EXPECT_EQ(calendar.DrawOn(board, c.threads), layout.cellsInside);
  ASSERT_FALSE(renderer.bands.empty());
  // The bands tile the texts' rows, top to bottom; each is given every text.
  std::vector<BandRecord> bands = renderer.bands;
  std::sort(bands.begin(), bands.end(),
            [](const BandRecord& a, const BandRecord& b) { return a.top < b.top; });
  EXPECT_LE(bands.size(), std::max(1u, c.threads));
  if (c.threads > 1) {
    EXPECT_GT(bands.size(), 1u);
  }
  EXPECT_EQ(bands.front().top, top);
  EXPECT_EQ(bands.back().bottom, bottom);
  for (std::size_t b = 0; b < bands.size(); ++b) {
    SCOPED_TRACE(b);
    if (b > 0) {
      EXPECT_EQ(bands[b].top, bands[b - 1].bottom);
    }
    EXPECT_LT(bands[b].top, bands[b].bottom);
    EXPECT_EQ(bands[b].width, c.width);
    EXPECT_EQ(bands[b].height, c.height);
    EXPECT_EQ(bands[b].draws, expected);
  }
  // No more measuring while drawing: bands on threads only read the fonts.
  EXPECT_EQ(renderer.measured.size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Styles, CalendarText,
    ::testing::Values(TextCase{"basic_one_band", "basic.style", 1920, 1080, 1, 1},
                      TextCase{"basic_eight_bands", "basic.style", 1920, 1080, 1, 8},
                      TextCase{"weekdays_at_twice", "weekdays.style", 3840, 2160, 2, 3},
                      TextCase{"mobile", "mobile.style", 240, 320, 1, 5},
                      // Centred on a board smaller than the block: texts cross every edge.
                      TextCase{"outline_partly_off",
                               "[Layout]\r\nDecoration=2\r\nStartLeft=-999\r\nStartTop=-999\r\n",
                               300, 90, 1, 4}),
    [](const ::testing::TestParamInfo<TextCase>& row) { return std::string(row.param.name); });

TEST(CalendarTextNone, WithoutARendererNothingIsDrawnAndTheResultIsFalse) {
  Style style;
  style.BoardWidth = 800;
  style.BoardHeight = 600;
  Board board;
  ASSERT_TRUE(board.Resize(800, 600));
  const HolidayTable holidays;
  EXPECT_FALSE(DrawCalendar(board, nullptr, test::SourceDataDir() / "basic.style", style, holidays,
                            2015y / February / 10));
  // The same style with a renderer fits.
  const RecordingRenderer renderer;
  EXPECT_TRUE(DrawCalendar(board, &renderer, test::SourceDataDir() / "basic.style", style, holidays,
                           2015y / February / 10));
  EXPECT_FALSE(renderer.bands.empty());
}

}  // namespace
}  // namespace morvi
