#pragma once
// Every text the program shows to its user (Japanese, UTF-8), in one place.

namespace morvi::messages {

inline constexpr const char* kCaption = "Morvi";
inline constexpr const char* kHolidayFileBroken = "休日データが見つからないか、破損しています。";

}  // namespace morvi::messages
