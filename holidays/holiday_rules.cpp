#include "holidays/holiday_rules.h"

#include <optional>
#include <string_view>

namespace morvi {
namespace {

using namespace std::chrono;

enum class Kind { Fix, Happy, Happy3, Shunbun, Shubun, Kokumin5, Kokumin9, Furikae, Kokumin, None };

Kind KindOf(std::string_view word) {
  if (word == "FIX") return Kind::Fix;
  if (word == "HAPPY") return Kind::Happy;
  if (word == "HAPPY3") return Kind::Happy3;
  if (word == "SHUNBUN") return Kind::Shunbun;
  if (word == "SHUBUN") return Kind::Shubun;
  if (word == "KOKUMIN5") return Kind::Kokumin5;
  if (word == "KOKUMIN9") return Kind::Kokumin9;
  if (word == kFurikaeKind) return Kind::Furikae;
  if (word == kKokuminKind) return Kind::Kokumin;
  return Kind::None;
}

// The kinds whose own days are the national holidays of the law; the substitute and the
// citizens' holiday of FURIKAE and KOKUMIN are counted from these alone.
bool IsLawKind(Kind kind) {
  return kind == Kind::Fix || kind == Kind::Happy || kind == Kind::Happy3 ||
         kind == Kind::Shunbun || kind == Kind::Shubun;
}

bool CanGiveSubstitute(Kind kind) {
  return kind == Kind::Fix || kind == Kind::Shunbun || kind == Kind::Shubun;
}

// The entry's holiday day in that month of that year, 0 when it has none there.
std::int32_t HolidayDay(Kind kind, const HolidayEntry& entry, std::int32_t year,
                        std::int32_t month) {
  switch (kind) {
    case Kind::Fix:
      return entry.Day;
    case Kind::Happy:
      return SecondMonday(year, month);
    case Kind::Happy3:
      return ThirdMonday(year, month);
    case Kind::Shunbun:
      return VernalEquinoxDay(year);
    case Kind::Shubun:
      return AutumnalEquinoxDay(year);
    case Kind::Kokumin5:
      return 4;
    case Kind::Kokumin9:
      return ThirdMonday(year, month) == 21 ? 22 : 0;
    default:
      return 0;
  }
}

// Gregorian weekdays repeat every 400 years, so any year maps onto one that std::chrono holds.
year ChronoYear(std::int32_t y) {
  int r = y % 400;
  if (r < 0) r += 400;
  return year{2000 + r};
}

std::int32_t NthMonday(std::int32_t y, std::int32_t m, unsigned n) {
  if (m < 1 || m > 12) return 0;
  const year_month_day date{sys_days{ChronoYear(y) / month{static_cast<unsigned>(m)} / Monday[n]}};
  return static_cast<std::int32_t>(static_cast<unsigned>(date.day()));
}

std::int32_t EquinoxDay(std::int32_t y, double perYear, double offset) {
  if (y < 1900 || y > 2099) return 0;
  // Evaluated left to right in double precision, then cut toward zero.
  return static_cast<std::int32_t>(perYear * y - (y / 4) + offset);
}

// True when `date` is the own day of a FIX, HAPPY, HAPPY3, SHUNBUN or SHUBUN entry that
// holds in its year.
bool IsLawHoliday(const HolidayTable& table, sys_days date) {
  const year_month_day ymd{date};
  if (!ymd.ok()) return false;
  const std::int32_t y = static_cast<int>(ymd.year());
  const auto m = static_cast<std::int32_t>(static_cast<unsigned>(ymd.month()));
  const auto d = static_cast<std::int32_t>(static_cast<unsigned>(ymd.day()));
  for (const HolidayEntry& entry : table.Holidays) {
    if (entry.Month != m || !entry.HoldsIn(y)) continue;
    const Kind kind = KindOf(entry.Kind);
    if (IsLawKind(kind) && HolidayDay(kind, entry, y, m) == d) return true;
  }
  return false;
}

// Whether FIX, SHUNBUN and SHUBUN entries give their Monday substitute in `year`: always in a
// table without FURIKAE entries; otherwise only in the years of its FURIKAE entries, which
// say when the substitute holiday was law (from 1973 in Japan). The entry of a broken line,
// which holds in no year, says nothing.
bool SubstitutesIn(const HolidayTable& table, std::int32_t year) {
  bool anyFurikae = false;
  for (const HolidayEntry& entry : table.Holidays) {
    if (KindOf(entry.Kind) != Kind::Furikae || entry.FirstYear > entry.LastYear) continue;
    if (entry.HoldsIn(year)) return true;
    anyFurikae = true;
  }
  return !anyFurikae;
}

// What FURIKAE and KOKUMIN ask about the days around one date, each found at most once per
// IsHoliday call however many such entries the table holds.
class LawNeighbourhood {
 public:
  LawNeighbourhood(const HolidayTable& table, sys_days date) : table_(table), date_(date) {}

  // Not a law holiday itself, and right after an unbroken run of law holidays that holds a
  // Sunday. Any 7 days hold a Sunday, so the look-back stops after 7 days.
  bool Substitute() {
    if (!substitute_) {
      substitute_ = false;
      if (!IsToday()) {
        for (int back = 1; back <= 7; ++back) {
          const sys_days day = date_ - days{back};
          if (!IsLawHoliday(table_, day)) break;
          if (weekday{day} == Sunday) {
            substitute_ = true;
            break;
          }
        }
      }
    }
    return *substitute_;
  }

  // Not a law holiday itself, between two law holidays.
  bool Citizens() {
    if (!citizens_)
      citizens_ = !IsToday() && IsLawHoliday(table_, date_ - days{1}) &&
                  IsLawHoliday(table_, date_ + days{1});
    return *citizens_;
  }

 private:
  bool IsToday() {
    if (!today_) today_ = IsLawHoliday(table_, date_);
    return *today_;
  }

  const HolidayTable& table_;
  sys_days date_;
  std::optional<bool> today_;
  std::optional<bool> substitute_;
  std::optional<bool> citizens_;
};

}  // namespace

bool IsHoliday(const HolidayTable& table, year_month_day date, std::string& name) {
  // Not a calendar date (std::chrono keeps every valid year within 16 bits).
  if (!date.ok()) return false;
  const auto y = static_cast<std::int16_t>(static_cast<int>(date.year()));
  const auto m = static_cast<std::int16_t>(static_cast<unsigned>(date.month()));
  const auto d = static_cast<std::int16_t>(static_cast<unsigned>(date.day()));
  const sys_days day{date};
  const bool monday = weekday{day} == Monday;
  LawNeighbourhood around(table, day);

  std::optional<bool> substitutes;
  for (const HolidayEntry& entry : table.Holidays) {
    if (!entry.HoldsIn(y)) continue;
    const Kind kind = KindOf(entry.Kind);
    if (kind == Kind::Furikae || kind == Kind::Kokumin) {
      if (kind == Kind::Furikae ? around.Substitute() : around.Citizens()) {
        name = entry.Name;
        return true;
      }
      continue;
    }
    if (kind == Kind::None || entry.Month != m) continue;
    const std::int32_t b = HolidayDay(kind, entry, y, m);
    if (b == d) {
      name = entry.Name;
      return true;
    }
    // The holiday lies on the Sunday before, in the same month and year: never for a day of
    // 0 or less (no equinox that year, or a FIX entry whose day is not in any month).
    if (CanGiveSubstitute(kind) && monday && b >= 1 && d - 1 == b) {
      if (!substitutes) substitutes = SubstitutesIn(table, y);
      if (*substitutes) {
        name = kSubstituteHolidayName;
        return true;
      }
    }
  }
  return false;
}

std::int32_t SecondMonday(std::int32_t year, std::int32_t month) {
  return NthMonday(year, month, 2);
}

std::int32_t ThirdMonday(std::int32_t year, std::int32_t month) {
  return NthMonday(year, month, 3);
}

std::int32_t VernalEquinoxDay(std::int32_t year) { return EquinoxDay(year, 0.24242, 35.84); }

std::int32_t AutumnalEquinoxDay(std::int32_t year) { return EquinoxDay(year, 0.24204, 39.01); }

}  // namespace morvi
