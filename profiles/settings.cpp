/*
 * Reads the program settings into 16-bit fields and writes them back. Loading reports no failure:
 * a missing or unusable value takes a default. It also notes whether Fill and PanelAuto were in
 * the file, and SaveSettings uses these flags to decide whether to write the two keys, so they
 * must travel with the values from load to save.
 */
#include "profiles/settings.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/number_text.h"

namespace morvi {
namespace {

constexpr const char* kSection = "Setting";

// A value that is empty, not a number or outside 16 bits takes the key's default: such a
// value was not written by the program, and the default is what a first run would use.
std::int16_t ToInt16(const std::string& text, std::int16_t fallback) {
  const std::optional<double> number = ParseNumber(text);
  if (!number) return fallback;
  return NearestInt16(*number).value_or(fallback);
}

}  // namespace

Settings LoadSettings(const std::filesystem::path& file) {
  const Settings defaults;
  // Results are taken by position, so the order of keys must match v[0] to v[6] below. The last
  // two default to "" so that a missing key can be told from a stored 0.
  const std::vector<std::string> v =
      ProfileDocument::Load(file).ReadKeys(kSection, {{"PictureType", "0"},
                                                      {"Quality", "50"},
                                                      {"Transparent", "40"},
                                                      {"SetWallPaper", "0"},
                                                      {"RateHold", "1"},
                                                      {"Fill", ""},
                                                      {"PanelAuto", ""}});
  Settings settings;
  settings.PictureType = ToInt16(v[0], defaults.PictureType);
  settings.Quality = ToInt16(v[1], defaults.Quality);
  settings.Transparent = ToInt16(v[2], defaults.Transparent);
  settings.SetWallPaper = ToInt16(v[3], defaults.SetWallPaper);
  settings.RateHold = ToInt16(v[4], defaults.RateHold);
  settings.fillStored = !v[5].empty();
  settings.Fill = ToInt16(v[5], defaults.Fill);
  settings.panelAutoStored = !v[6].empty();
  std::error_code ec;
  // exists() also returns false on an error, so ec is checked too: a file that merely cannot be
  // examined does not count as a first run.
  const bool firstRun = !std::filesystem::exists(file, ec) && !ec;
  settings.PanelAuto = ToInt16(v[6], firstRun ? 1 : defaults.PanelAuto);
  return settings;
}

WriteResult SaveSettings(const std::filesystem::path& file, const Settings& settings) {
  std::vector<std::pair<std::string, std::string>> values = {
      {"PictureType", std::to_string(settings.PictureType)},
      {"Quality", std::to_string(settings.Quality)},
      {"Transparent", std::to_string(settings.Transparent)},
      {"SetWallPaper", std::to_string(settings.SetWallPaper)},
      {"RateHold", std::to_string(settings.RateHold)}};
  // A 0 is written where the key was stored, since leaving it out would keep an old 1 in the file.
  if (settings.Fill != 0 || settings.fillStored)
    values.emplace_back("Fill", std::to_string(settings.Fill));
  if (settings.PanelAuto != 0 || settings.panelAutoStored)
    values.emplace_back("PanelAuto", std::to_string(settings.PanelAuto));
  return WriteProfileStrings(kSection, values, file);
}

}  // namespace morvi
