#include "compose/picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "compose/picture_bmp.h"
#include "compose/picture_jpeg.h"
#include "compose/placement.h"
#include "paths/qt_path.h"
#include "pixels/pixel_memory.h"

namespace morvi {
PictureLoadResult PictureFailure(PictureError error, std::string reason) {
  PictureLoadResult result;
  result.ok = false;
  result.error = error;
  result.reason = std::move(reason);
  return result;
}

// The file's content decides, not its name: "BM" starts a BMP and FF D8 FF a JPEG. Anything
// else, PNG included, is not a picture this program reads.
PictureLoadResult LoadPicture(const std::filesystem::path& file, std::int32_t boardWidth,
                              std::int32_t boardHeight) {
  return LoadPicture(file, boardWidth, boardHeight, false);
}

namespace {

template <typename Bmp, typename Jpeg>
PictureLoadResult ReadPicture(const std::filesystem::path& file, const Bmp& bmp, const Jpeg& jpeg) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (ec || !fs::exists(status)) {
    if (!ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
      return PictureFailure(PictureError::NotFound, {});  // the caller shows the name
    PictureLoadResult failed = PictureFailure(PictureError::Unreadable, ec.message());
    failed.systemError = ec.value();
    return failed;
  }
  if (fs::is_directory(status)) {
    PictureLoadResult failed = PictureFailure(PictureError::Unreadable, "a folder, not a file");
    failed.systemError = EISDIR;
    return failed;
  }
  // Opening a pipe or a device could block or never end.
  if (!fs::is_regular_file(status))
    return PictureFailure(PictureError::Unreadable, "not a regular file");

  // Opened by its bytes: a name that is not UTF-8 (Shift_JIS from a Windows zip) would not
  // survive a round trip through QString.
  QFile input;
  if (std::string why = OpenFileByBytes(input, file, QIODevice::ReadOnly); !why.empty()) {
    PictureLoadResult failed = PictureFailure(PictureError::Unreadable, std::move(why));
    failed.systemError = errno;  // as OpenFileByBytes left it
    return failed;
  }
  const qint64 size = input.size();
  if (size == 0) return PictureFailure(PictureError::Empty, {});

  char magic[3] = {};
  const qint64 got = input.peek(magic, sizeof magic);
  if (got < 0) return PictureFailure(PictureError::Unreadable, input.errorString().toStdString());
  const auto byte = [&](int i) { return static_cast<unsigned char>(magic[i]); };
  if (got >= 2 && magic[0] == 'B' && magic[1] == 'M') return bmp(input);
  if (got < 3 || byte(0) != 0xFF || byte(1) != 0xD8 || byte(2) != 0xFF)
    return PictureFailure(PictureError::NotAPicture, {});

  // JPEG: the whole file in memory for libturbojpeg. Read, not mapped: a mapped file that
  // shrinks while it is decoded would end the program with SIGBUS.
  const FileBytes bytes = NewFileBytes(static_cast<std::size_t>(size));
  if (!bytes) return PictureFailure(PictureError::OutOfMemory, "JPEG file");
  for (qint64 done = 0; done < size;) {
    const qint64 read = input.read(reinterpret_cast<char*>(bytes.get()) + done, size - done);
    if (read <= 0) return PictureFailure(PictureError::Unreadable, "JPEG read failed");
    done += read;
  }
  // A file that grows while it is read is read to the size it had.
  return jpeg(bytes.get(), static_cast<std::size_t>(size));
}

}  // namespace

PictureLoadResult LoadPicture(const std::filesystem::path& file, std::int32_t boardWidth,
                              std::int32_t boardHeight, bool keepRatio) {
  return ReadPicture(
      file, [](QFile& input) { return DecodeBmp(input); },
      [&](const uchar* data, std::size_t size) {
        return DecodeJpeg(data, size, boardWidth, boardHeight, keepRatio);
      });
}

PictureLoadResult LoadPictureOnto(const std::filesystem::path& file, std::int32_t decodeWidth,
                                  std::int32_t decodeHeight, bool keepRatio, std::int16_t drawPoint,
                                  Board& board, std::int32_t width, std::int32_t height,
                                  bool& boardOutOfMemory) {
  boardOutOfMemory = false;
  bool placed = false;
  PictureLoadResult loaded = ReadPicture(
      file, [](QFile& input) { return DecodeBmp(input); },
      [&](const uchar* data, std::size_t size) {
        if (!board.ResizeUnfilled(width, height)) {
          boardOutOfMemory = true;
          return PictureLoadResult{};
        }
        if (auto streamed = PlaceJpegStreamed(data, size, decodeWidth, decodeHeight, keepRatio,
                                              drawPoint, board)) {
          placed = true;
          return std::move(*streamed);
        }
        // The board again after the decode, when the file's bytes are let go, as
        // LoadPicture and PlacePicture would hold them.
        board = Board();
        return DecodeJpeg(data, size, decodeWidth, decodeHeight, keepRatio);
      });
  if (boardOutOfMemory || placed || loaded.error != PictureError::None) return loaded;
  if (!board.ResizeUnfilled(width, height)) {
    boardOutOfMemory = true;
    return loaded;
  }
  PlacePicture(board, loaded.picture, keepRatio, drawPoint);
  loaded.picture.image = QImage();
  return loaded;
}

}  // namespace morvi
