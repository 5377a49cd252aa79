#include "holidays/holiday_list.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <system_error>

#include "holidays/holiday_rules.h"
#include "text/number_text.h"
#include "text/text_encoding.h"

namespace morvi {
namespace {

using namespace std::chrono;

std::string_view Unquoted(std::string_view field) {
  field = TrimBlanks(field);
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
    field = TrimBlanks(field.substr(1, field.size() - 2));
  return field;
}

// One run of ASCII digits, then the separator (none after the day).
std::optional<int> TakeNumber(std::string_view& text, char separator, std::size_t maxDigits) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > maxDigits) return std::nullopt;
  int value = 0;
  std::from_chars(text.data(), text.data() + digits, value);
  text.remove_prefix(digits);
  if (separator) {
    if (text.empty() || text.front() != separator) return std::nullopt;
    text.remove_prefix(1);
  }
  return value;
}

std::optional<year_month_day> ParseDate(std::string_view text) {
  const char separator = text.find('/') != std::string_view::npos ? '/' : '-';
  const std::optional<int> y = TakeNumber(text, separator, 4);
  const std::optional<int> m = y ? TakeNumber(text, separator, 2) : std::nullopt;
  const std::optional<int> d = m ? TakeNumber(text, '\0', 2) : std::nullopt;
  if (!d || !text.empty() || *y < 1) return std::nullopt;
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*m)},
                            day{static_cast<unsigned>(*d)}};
  if (!date.ok()) return std::nullopt;
  return date;
}

std::optional<ListedHoliday> ParseLine(std::string_view line) {
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::optional<year_month_day> date = ParseDate(Unquoted(line.substr(0, comma)));
  if (!date) return std::nullopt;
  std::string_view name = line.substr(comma + 1);
  name = name.substr(0, name.find(','));
  return ListedHoliday{*date, std::string(Unquoted(name))};
}

// The name without a note in brackets at its end.
std::string_view WithoutNote(std::string_view name) {
  for (const std::string_view open : {std::string_view("（"), std::string_view("(")}) {
    const std::string_view close = open == "(" ? ")" : "）";
    if (name.size() > close.size() && name.substr(name.size() - close.size()) == close) {
      const std::size_t at = name.rfind(open);
      if (at != std::string_view::npos && at > 0) return TrimBlanks(name.substr(0, at));
    }
  }
  return name;
}

}  // namespace

HolidayListResult ParseHolidayList(std::string_view text) {
  HolidayListResult result;
  std::size_t pos = 0;
  std::size_t lineNumber = 0;
  bool seenLine = false;
  while (pos < text.size()) {
    ++lineNumber;
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size()) pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
    if (TrimBlanks(line).empty()) continue;
    const bool first = !seenLine;
    seenLine = true;
    if (std::optional<ListedHoliday> day = ParseLine(line)) {
      result.days.push_back(std::move(*day));
    } else if (!first) {
      result.error = HolidayListError::BadLine;
      result.badLine = lineNumber;
      result.badText = line;
      return result;
    }
  }
  if (result.days.empty()) result.error = HolidayListError::Empty;
  return result;
}

HolidayListResult LoadHolidayList(const std::filesystem::path& file) {
  std::error_code ec;
  std::ifstream in(file, std::ios::binary);
  if (!std::filesystem::is_regular_file(file, ec) || !in) {
    HolidayListResult result;
    result.error = HolidayListError::Open;
    return result;
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    HolidayListResult result;
    result.error = HolidayListError::Open;
    return result;
  }
  return ParseHolidayList(DecodeFileText(bytes).utf8);
}

bool NamesAgree(std::string_view tableName, std::string_view listName) {
  listName = WithoutNote(TrimBlanks(listName));
  return listName == "休日" || TrimBlanks(tableName) == listName;
}

HolidayComparison CompareWithList(const HolidayTable& table,
                                  const std::vector<ListedHoliday>& list) {
  HolidayComparison comparison;
  if (list.empty()) return comparison;
  std::map<sys_days, const std::string*> listed;
  for (const ListedHoliday& day : list) listed.emplace(sys_days{day.date}, &day.name);
  const auto [lowest, highest] = std::minmax_element(
      list.begin(), list.end(), [](const ListedHoliday& a, const ListedHoliday& b) {
        return sys_days{a.date} < sys_days{b.date};
      });
  comparison.firstYear = static_cast<int>(lowest->date.year());
  comparison.lastYear = static_cast<int>(highest->date.year());

  const sys_days last{year{comparison.lastYear} / December / 31};
  for (sys_days d{year{comparison.firstYear} / January / 1}; d <= last; d += days{1}) {
    std::string name;
    const bool holiday = IsHoliday(table, year_month_day{d}, name);
    const auto it = listed.find(d);
    if (it == listed.end()) {
      if (holiday)
        comparison.differences.push_back(
            {year_month_day{d}, HolidayDifferenceKind::Extra, name, {}});
    } else if (!holiday) {
      comparison.differences.push_back(
          {year_month_day{d}, HolidayDifferenceKind::Missing, {}, *it->second});
    } else if (!NamesAgree(name, *it->second)) {
      comparison.differences.push_back(
          {year_month_day{d}, HolidayDifferenceKind::WrongName, name, *it->second});
    }
  }
  return comparison;
}

}  // namespace morvi
