#pragma once
// Writing the board as BMP, JPEG or PNG, whole or not at all.

#include <cstdint>
#include <filesystem>
#include <string>

#include "compose/board.h"
#include "files/atomic_file.h"

namespace morvi {

constexpr std::int32_t kCsidlPersonal = 5;  // the Documents folder

// The folder's path (Documents: the XDG documents folder on Linux, the known folder on
// Windows; created if missing). Empty when it cannot be found or created, and for every
// other folder number.
std::filesystem::path GetSpecialFolderPath(std::int32_t csidl);

// NotRegularFile: the name is a device, FIFO, socket or folder (or a link to one), which is
// never replaced. ReadOnly: the file exists without write permission.
enum class SaveError {
  None,
  CannotCreate,
  NotRegularFile,
  ReadOnly,
  WriteFailed,
  EncodeFailed,
  BadSize
};

struct SaveResult {
  bool ok = true;
  std::filesystem::path fileName;  // full name, extension completed; set even on failure
  SaveError error = SaveError::None;
  std::string reason;                               // technical detail when error != None
  FileWriteError fileError = FileWriteError::None;  // what the file writer said, if it failed
  SystemFailure system = {};                        // the system call that failed, if one did
};

// ".jpg" for 1, ".png" for 2, ".bmp" for any other format.
const char* ImageExtension(std::int16_t format);

// `path` (UTF-8) with the format's extension appended unless its last four characters
// (not bytes), ASCII lower-cased, already equal it; a shorter name is compared whole.
std::string CompleteImageFileName(const std::string& path, std::int16_t format);

// format: 1 ".jpg", 2 ".png", any other ".bmp". The extension is appended unless the last
// four characters of `path`, lower-cased, already equal it. A failed write keeps any
// previous file of that name intact.
//
// Writes the top-left width x height px of the board, clipped to the board; width or
// height < 1 (or an empty board) is BadSize. An existing file is replaced only once the
// new one is complete, and only when it is a regular file (files/atomic_file.h).
// - BMP: uncompressed 24-bit, bottom-up, BITMAPINFOHEADER. Quality is not used.
// - JPEG: baseline, 4:4:4 chroma (no smearing of thin coloured digits), quality byte
//   clamped to 1..100 (0 writes as 1).
// - PNG: 8-bit RGB without alpha; the quality byte picks how hard the deflate works: 0..69
//   ISA-L's fast igzip alone (on Windows, which has no ISA-L, zlib level 4), 70..89 also zlib
//   level 2, 90 and above also zlib level 6, each strip keeping the smallest, so a higher
//   quality never gives a bigger file (times and sizes in the .cpp).
// The quality byte is `quality` clamped to 0..255: a hand-edited value outside that range
// is taken as its nearer end instead of failing. `option` is accepted and ignored.
SaveResult SaveBoardImage(const Board& board, std::int32_t width, std::int32_t height,
                          std::int16_t format, const std::filesystem::path& path,
                          std::int16_t quality, std::int16_t option);

}  // namespace morvi
