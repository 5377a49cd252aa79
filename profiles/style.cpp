#include "profiles/style.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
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

// Where a key's value goes, and how its text becomes that value. A 16-bit number stored in a
// 32-bit field ("From", "To") is read in the 16-bit range and widened.
using Int32Field = std::int32_t& (*)(Style&);
using Int16Field = std::int16_t& (*)(Style&);
using BoolField = bool& (*)(Style&);
using SingleField = float& (*)(Style&);
using TextField = std::string& (*)(Style&);
struct Int16In32Field {
  Int32Field field;
};
using StyleField =
    std::variant<Int32Field, Int16In32Field, Int16Field, BoolField, SingleField, TextField>;

struct StyleKey {
  std::string_view section;
  std::string_view key;
  std::string_view defaultText;
  StyleField field;
};

// The field a key fills: a member of Style, of one of its two fonts, or of the header's font.
template <auto Member>
auto& Of(Style& s) {
  return s.*Member;
}
template <std::size_t F, auto Member>
auto& FontOf(Style& s) {
  return s.Fonts[F].*Member;
}
template <auto Member>
auto& HeaderFontOf(Style& s) {
  return s.HeaderFont.*Member;
}
template <std::size_t D>
std::int32_t& DayColorOf(Style& s) {
  return s.DayColor[D];
}
template <std::size_t D>
std::int32_t& DayBackColorOf(Style& s) {
  return s.DayBackColor[D];
}

// Every key LoadStyle reads, in the order it reads them, with its default text and its field.
// Each key is found by its name, so a key added anywhere changes no other. The original
// program's keys come first in each section; "Today", "HeaderFont", "Header",
// "SpaceHeaderHeight" and "TodayMark" are Morvi's own, which it ignores.
const std::vector<StyleKey>& KeyTable() {
  static const std::vector<StyleKey> keys = {
      {"Color", "Sunday", "224", Int32Field{DayColorOf<0>}},
      {"Color", "Monday", "9474192", Int32Field{DayColorOf<1>}},
      {"Color", "Tuesday", "9474192", Int32Field{DayColorOf<2>}},
      {"Color", "Wednesday", "9474192", Int32Field{DayColorOf<3>}},
      {"Color", "Thursday", "9474192", Int32Field{DayColorOf<4>}},
      {"Color", "Friday", "9474192", Int32Field{DayColorOf<5>}},
      {"Color", "Saturday", "15990784", Int32Field{DayColorOf<6>}},
      {"Color", "SundayBackcolor", "64", Int32Field{DayBackColorOf<0>}},
      {"Color", "MondayBackcolor", "0", Int32Field{DayBackColorOf<1>}},
      {"Color", "TuesdayBackcolor", "0", Int32Field{DayBackColorOf<2>}},
      {"Color", "WednesdayBackcolor", "0", Int32Field{DayBackColorOf<3>}},
      {"Color", "ThursdayBackcolor", "0", Int32Field{DayBackColorOf<4>}},
      {"Color", "FridayBackcolor", "0", Int32Field{DayBackColorOf<5>}},
      {"Color", "SaturdayBackcolor", "4194304", Int32Field{DayBackColorOf<6>}},
      {"Color", "Holiday", "15991008", Int32Field{Of<&Style::HolidayColor>}},
      {"Color", "HolidayBackcolor", "4194368", Int32Field{Of<&Style::HolidayBackColor>}},
      {"Color", "Scopeout", "16048352", Int32Field{Of<&Style::ScopeoutColor>}},
      {"Color", "ScopeoutBackcolor", "0", Int32Field{Of<&Style::ScopeoutBackColor>}},
      {"Color", "Title", "0", Int32Field{Of<&Style::TitleColor>}},
      {"Color", "Today", "65535", Int32Field{Of<&Style::TodayColor>}},
      {"DetailFont", "Name", kFontName, TextField{FontOf<0, &FontSpec::Name>}},
      {"DetailFont", "Size", "14", SingleField{FontOf<0, &FontSpec::Size>}},
      {"DetailFont", "Italic", "0", BoolField{FontOf<0, &FontSpec::Italic>}},
      {"DetailFont", "Bold", "1", BoolField{FontOf<0, &FontSpec::Bold>}},
      {"TitleFont", "Name", kFontName, TextField{FontOf<1, &FontSpec::Name>}},
      {"TitleFont", "Size", "16", SingleField{FontOf<1, &FontSpec::Size>}},
      {"TitleFont", "Italic", "1", BoolField{FontOf<1, &FontSpec::Italic>}},
      {"TitleFont", "Bold", "1", BoolField{FontOf<1, &FontSpec::Bold>}},
      {"HeaderFont", "Name", kFontName, TextField{HeaderFontOf<&FontSpec::Name>}},
      {"HeaderFont", "Size", "12", SingleField{HeaderFontOf<&FontSpec::Size>}},
      {"HeaderFont", "Italic", "0", BoolField{HeaderFontOf<&FontSpec::Italic>}},
      {"HeaderFont", "Bold", "1", BoolField{HeaderFontOf<&FontSpec::Bold>}},
      {"Span", "From", "-1", Int16In32Field{Of<&Style::SpanFrom>}},
      {"Span", "To", "1", Int16In32Field{Of<&Style::SpanTo>}},
      {"Layout", "Direction", "1", BoolField{Of<&Style::Direction>}},
      {"Layout", "SpaceMonthHeight", "14", Int32Field{Of<&Style::SpaceMonthHeight>}},
      {"Layout", "SpaceMonthWidth", "14", Int32Field{Of<&Style::SpaceMonthWidth>}},
      {"Layout", "SpaceDayHeight", "4", Int32Field{Of<&Style::SpaceDayHeight>}},
      {"Layout", "SpaceDayWidth", "4", Int32Field{Of<&Style::SpaceDayWidth>}},
      {"Layout", "SpaceTitleHeight", "24", Int32Field{Of<&Style::SpaceTitleHeight>}},
      {"Layout", "StartLeft", "-1", Int32Field{Of<&Style::StartLeft>}},
      {"Layout", "StartTop", "-1", Int32Field{Of<&Style::StartTop>}},
      {"Layout", "BackColor", "0", Int32Field{Of<&Style::BackColor>}},
      {"Layout", "Decoration", "1", Int16Field{Of<&Style::Decoration>}},
      {"Layout", "SpaceWidth", "8", Int32Field{Of<&Style::SpaceWidth>}},
      {"Layout", "SpaceHeight", "8", Int32Field{Of<&Style::SpaceHeight>}},
      {"Layout", "Header", "0", BoolField{Of<&Style::Header>}},
      {"Layout", "SpaceHeaderHeight", "4", Int32Field{Of<&Style::SpaceHeaderHeight>}},
      {"Layout", "TodayMark", "0", Int16Field{Of<&Style::TodayMark>}},
  };
  return keys;
}

// The table as the profile reader's query: one entry per section, in the order of first use.
// `where[i]` is the place of key i's value in the answer.
struct KeyQuery {
  std::vector<ProfileSectionKeys> sections;
  std::vector<std::pair<std::size_t, std::size_t>> where;
};

const KeyQuery& Query() {
  static const KeyQuery query = [] {
    KeyQuery q;
    for (const StyleKey& k : KeyTable()) {
      auto it = std::find_if(q.sections.begin(), q.sections.end(),
                             [&](const ProfileSectionKeys& s) { return s.section == k.section; });
      if (it == q.sections.end()) it = q.sections.insert(q.sections.end(), {k.section, {}});
      q.where.emplace_back(static_cast<std::size_t>(it - q.sections.begin()), it->keys.size());
      it->keys.push_back({k.key, k.defaultText});
    }
    return q;
  }();
  return query;
}

// Sets one field from its key's text; the default text decides what a bad number gives.
void Apply(const StyleKey& key, const std::string& text, Style& style) {
  const std::string defaultText(key.defaultText);
  const double fallback = ParseNumber(defaultText).value_or(0);
  std::visit(
      [&](auto field) {
        using F = decltype(field);
        if constexpr (std::is_same_v<F, Int32Field>) {
          field(style) = ToInt32(text, static_cast<std::int32_t>(fallback));
        } else if constexpr (std::is_same_v<F, Int16In32Field>) {
          field.field(style) = ToInt16(text, static_cast<std::int16_t>(fallback));
        } else if constexpr (std::is_same_v<F, Int16Field>) {
          field(style) = ToInt16(text, static_cast<std::int16_t>(fallback));
        } else if constexpr (std::is_same_v<F, BoolField>) {
          field(style) = ToBool(text, fallback != 0);
        } else if constexpr (std::is_same_v<F, SingleField>) {
          field(style) = ToSingle(text, static_cast<float>(fallback));
        } else {
          field(style) = text;
        }
      },
      key.field);
}

}  // namespace

std::vector<StyleKeyName> StyleKeyNames() {
  std::vector<StyleKeyName> names;
  for (const StyleKey& k : KeyTable())
    names.push_back({std::string(k.section), std::string(k.key), std::string(k.defaultText),
                     !std::holds_alternative<TextField>(k.field)});
  return names;
}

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
  style.Day = static_cast<std::int32_t>(static_cast<unsigned>(today.day()));
  const KeyQuery& query = Query();
  const std::vector<std::vector<std::string>> v =
      ProfileDocument::Load(path).ReadSections(query.sections);
  const std::vector<StyleKey>& keys = KeyTable();
  for (std::size_t i = 0; i < keys.size(); ++i)
    Apply(keys[i], v[query.where[i].first][query.where[i].second], style);
  // BoardWidth, BoardHeight and PanelPercent belong to the drop and the window.
}

}  // namespace morvi
