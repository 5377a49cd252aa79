#include "profiles/wallpaper_record.h"

#include <optional>

#include "profiles/last_picture.h"

namespace morvi {

WallpaperRecord LoadWallpaperRecord(const std::filesystem::path& settingsFile,
                                    std::string_view desktop) {
  const ProfileDocument doc = ProfileDocument::Load(settingsFile);
  const std::string name(desktop);
  const std::vector<std::string> values =
      doc.ReadKeys(kWallpaperSection, {{name, ""}, {name + "Session", ""}, {name + "Picture", ""}});
  WallpaperRecord record;
  if (values[0] != "morvi" && values[0] != "user") return record;
  record.known = true;
  record.userChose = values[0] == "user";
  record.session = DecodePathValue(values[1]).value_or("");
  // A hex digest or nothing: anything else was not written by Morvi.
  if (values[2].find_first_not_of("0123456789abcdef") == std::string::npos)
    record.fingerprint = values[2];
  return record;
}

WriteResult SaveWallpaperRecord(const std::filesystem::path& settingsFile, std::string_view desktop,
                                const WallpaperRecord& record) {
  const std::string name(desktop);
  const std::string session = EncodePathValue(record.session);
  // One INI value holds 254 bytes; a session name is a socket path or a display name.
  if (session.size() > 240)
    return {false, "the session name is too long to record", FileWriteError::TooLong};
  return WriteProfileStrings(kWallpaperSection,
                             {{name, record.userChose ? "user" : "morvi"},
                              {name + "Session", session},
                              {name + "Picture", record.fingerprint}},
                             settingsFile);
}

}  // namespace morvi
