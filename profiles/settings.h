#pragma once
// The five program settings, section "Setting" of "Morvi.ini".

#include <cstdint>
#include <filesystem>

#include "profiles/ini_file.h"

namespace morvi {

struct Settings {
  std::int16_t Quality = 50;      // JPEG/PNG quality, 10..100 from the options dialog
  std::int16_t PictureType = 0;   // 0 BMP, 1 JPEG, 2 PNG (other values act as BMP)
  std::int16_t Transparent = 40;  // start position of the transparency scroll bar
  std::int16_t SetWallPaper = 0;  // 1: make the written picture the wallpaper
  std::int16_t RateHold = 1;      // 1: keep the picture's aspect ratio
  // Morvi's own, which the original program ignores: 1 covers the board with the picture, its
  // ratio kept and the overflow cropped (RateHold then does not matter). Written only once it
  // is 1 or the file has it, so that a file that never had it stays as it was.
  std::int16_t Fill = 0;
  bool fillStored = false;  // the file held "Fill" when it was loaded
  // Morvi's own too: 1 makes each month's panel just strong enough for its texts to read
  // (Transparent is then not used). Written like Fill; a first run without any settings file
  // starts with it, a file written before it existed without.
  std::int16_t PanelAuto = 0;
  bool panelAutoStored = false;
};

Settings LoadSettings(const std::filesystem::path& file);
WriteResult SaveSettings(const std::filesystem::path& file, const Settings& settings);

}  // namespace morvi
