#pragma once
// Writing the board as BMP, JPEG or PNG, whole or not at all.

#include <cstdint>
#include <string>

#include "compose/board.h"

namespace morvi {

constexpr std::int32_t kCsidlPersonal = 5;  // the Documents folder

// The folder's path (Documents: the XDG documents folder, created if missing).
// Empty when it cannot be found or created.
std::string GetSpecialFolderPath(std::int32_t csidl);

enum class SaveError { None, CannotCreate, WriteFailed, EncodeFailed, BadSize };

struct SaveResult {
  std::string fileName;  // full name, extension completed; set even on failure
  SaveError error = SaveError::None;
  std::string reason;    // technical detail when error != None
  bool ok() const { return error == SaveError::None; }
};

// format: 1 ".jpg", 2 ".png", any other ".bmp". The extension is appended unless the last
// four characters of `path`, lower-cased, already equal it. A failed write keeps any
// previous file of that name intact.
SaveResult SaveBoardImage(const Board& board, std::int32_t width, std::int32_t height,
                          std::int16_t format, const std::string& path, std::int16_t quality,
                          std::int16_t option);

}  // namespace morvi
