#include "profiles/style.h"

#include <cfloat>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "profiles/ini_file.h"
#include "text/number_text.h"

namespace morvi {
namespace {

// Every numeric key falls back to its default when its text is empty, not a number, or out
// of its field's range: the default is what the key would give if it were missing.

std::int32_t ToInt32(const std::string& text, std::int32_t fallback) {
  const std::optional<double> number = ParseNumber(text);
  return number ? NearestInt32(*number).value_or(fallback) : fallback;
}

std::int16_t ToInt16(const std::string& text, std::int16_t fallback) {
  const std::optional<double> number = ParseNumber(text);
  return number ? NearestInt16(*number).value_or(fallback) : fallback;
}

bool ToBool(const std::string& text, bool fallback) { return ToInt16(text, fallback) != 0; }

float ToSingle(const std::string& text, float fallback) {
  const std::optional<double> number = ParseNumber(text);
  // Outside the single range the value has no single-precision form.
  if (!number || std::fabs(*number) > static_cast<double>(FLT_MAX)) return fallback;
  return static_cast<float>(*number);
}

constexpr const char* kFontName = "ＭＳ ゴシック";  // full-width M S, a plain space, katakana

// Sections and keys in the order they are read, with the default texts.
const std::vector<ProfileSectionKeys>& StyleKeys() {
  static const std::vector<ProfileSectionKeys> keys = {
      {"Color",
       {{"Sunday", "224"},
        {"Monday", "9474192"},
        {"Tuesday", "9474192"},
        {"Wednesday", "9474192"},
        {"Thursday", "9474192"},
        {"Friday", "9474192"},
        {"Saturday", "15990784"},
        {"SundayBackcolor", "64"},
        {"MondayBackcolor", "0"},
        {"TuesdayBackcolor", "0"},
        {"WednesdayBackcolor", "0"},
        {"ThursdayBackcolor", "0"},
        {"FridayBackcolor", "0"},
        {"SaturdayBackcolor", "4194304"},
        {"Holiday", "15991008"},
        {"HolidayBackcolor", "4194368"},
        {"Scopeout", "16048352"},
        {"ScopeoutBackcolor", "0"},
        {"Title", "0"}}},
      {"DetailFont", {{"Name", kFontName}, {"Size", "14"}, {"Italic", "0"}, {"Bold", "1"}}},
      {"TitleFont", {{"Name", kFontName}, {"Size", "16"}, {"Italic", "1"}, {"Bold", "1"}}},
      {"Span", {{"From", "-1"}, {"To", "1"}}},
      {"Layout",
       {{"Direction", "1"},
        {"SpaceMonthHeight", "14"},
        {"SpaceMonthWidth", "14"},
        {"SpaceDayHeight", "4"},
        {"SpaceDayWidth", "4"},
        {"SpaceTitleHeight", "24"},
        {"StartLeft", "-1"},
        {"StartTop", "-1"},
        {"BackColor", "0"},
        {"Decoration", "1"},
        {"SpaceWidth", "8"},
        {"SpaceHeight", "8"}}},
  };
  return keys;
}

// The default of key `k` of section `s`, as its number.
double Default(std::size_t s, std::size_t k) {
  return ParseNumber(StyleKeys()[s].keys[k].defaultValue).value_or(0);
}

}  // namespace

bool ReadStyleInfo(const std::filesystem::path& path, StyleInfo& info) {
  constexpr const char* kMissing = "*ERROR*";
  const std::vector<std::string> v = ProfileDocument::Load(path).ReadKeys(
      "StyleInfo", {{"Name", kMissing}, {"User", kMissing}, {"Info", kMissing}});
  info.Name = v[0];
  info.User = v[1];
  info.Info = v[2];
  if (info.Name == kMissing || info.User == kMissing || info.Info == kMissing) {
    info = StyleInfo{};
    return false;
  }
  return true;
}

void LoadStyle(const std::filesystem::path& path, Style& style, std::chrono::year_month_day today) {
  style.Year = static_cast<int>(today.year());
  style.Month = static_cast<std::int32_t>(static_cast<unsigned>(today.month()));
  const std::vector<std::vector<std::string>> v =
      ProfileDocument::Load(path).ReadSections(StyleKeys());
  auto int32 = [&](std::size_t s, std::size_t k) {
    return ToInt32(v[s][k], static_cast<std::int32_t>(Default(s, k)));
  };
  auto int16 = [&](std::size_t s, std::size_t k) {
    return ToInt16(v[s][k], static_cast<std::int16_t>(Default(s, k)));
  };
  auto boolean = [&](std::size_t s, std::size_t k) { return ToBool(v[s][k], Default(s, k) != 0); };

  enum { kColor, kDetailFont, kTitleFont, kSpan, kLayout };
  for (std::size_t d = 0; d < 7; ++d) {
    style.DayColor[d] = int32(kColor, d);
    style.DayBackColor[d] = int32(kColor, 7 + d);
  }
  style.HolidayColor = int32(kColor, 14);
  style.HolidayBackColor = int32(kColor, 15);
  style.ScopeoutColor = int32(kColor, 16);
  style.ScopeoutBackColor = int32(kColor, 17);
  style.TitleColor = int32(kColor, 18);

  for (std::size_t f = 0; f < 2; ++f) {
    const std::size_t s = kDetailFont + f;
    FontSpec& font = style.Fonts[f];
    font.Name = v[s][0];
    font.Size = ToSingle(v[s][1], static_cast<float>(Default(s, 1)));
    font.Italic = boolean(s, 2);
    font.Bold = boolean(s, 3);
  }

  style.SpanFrom = int16(kSpan, 0);
  style.SpanTo = int16(kSpan, 1);

  style.Direction = boolean(kLayout, 0);
  style.SpaceMonthHeight = int32(kLayout, 1);
  style.SpaceMonthWidth = int32(kLayout, 2);
  style.SpaceDayHeight = int32(kLayout, 3);
  style.SpaceDayWidth = int32(kLayout, 4);
  style.SpaceTitleHeight = int32(kLayout, 5);
  style.StartLeft = int32(kLayout, 6);
  style.StartTop = int32(kLayout, 7);
  style.BackColor = int32(kLayout, 8);
  style.Decoration = int16(kLayout, 9);
  style.SpaceWidth = int32(kLayout, 10);
  style.SpaceHeight = int32(kLayout, 11);
  // BoardWidth, BoardHeight and PanelPercent belong to the drop and the window.
}

}  // namespace morvi
