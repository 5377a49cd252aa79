#include "pictures/picture.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "files/read_file.h"
#include "pictures/picture_bmp.h"
#include "pictures/picture_jpeg.h"
#include "pixels/pixel_memory.h"

namespace morvi {
PictureLoadResult PictureFailure(PictureError error, std::string reason) {
  PictureLoadResult result;
  result.ok = false;
  result.error = error;
  result.reason = std::move(reason);
  return result;
}

PictureLoadResult LoadPicture(const std::filesystem::path& file, std::int32_t boardWidth,
                              std::int32_t boardHeight) {
  return LoadPicture(file, boardWidth, boardHeight, false);
}

namespace {

// A BMP read from the open file as it is decoded, to the size the file had when opened.
class FileBmp final : public BmpSource {
 public:
  explicit FileBmp(const ReadOnlyFile& file) : file_(file) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(file_.Size()); }
  bool ReadAt(std::int64_t offset, std::uint8_t* out, std::int64_t count) override {
    if (offset < 0 || count < 0 || offset > Size() || count > Size() - offset) return false;
    int error = 0;
    return file_.ReadAt(static_cast<std::uint64_t>(offset), out, static_cast<std::size_t>(count),
                        error);
  }

 private:
  const ReadOnlyFile& file_;
};

PictureLoadResult SystemFailure(std::string reason, int error) {
  PictureLoadResult failed = PictureFailure(PictureError::Unreadable, std::move(reason));
  failed.systemError = error;
  return failed;
}

}  // namespace

// The file's content decides, not its name: "BM" starts a BMP and FF D8 FF a JPEG. Anything
// else, PNG included, is not a picture this program reads.
PictureLoadResult ReadPictureFile(
    const std::filesystem::path& file, const std::function<PictureLoadResult(BmpSource&)>& bmp,
    const std::function<PictureLoadResult(const std::uint8_t*, std::size_t)>& jpeg) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (ec || !fs::exists(status)) {
    if (!ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
      return PictureFailure(PictureError::NotFound, {});  // the caller shows the name
    return SystemFailure(ec.message(), ec.value());
  }
  if (fs::is_directory(status)) return SystemFailure("a folder, not a file", EISDIR);
  // Opening a pipe or a device could block or never end.
  if (!fs::is_regular_file(status))
    return PictureFailure(PictureError::Unreadable, "not a regular file");

  // Opened by its bytes: a name that is not UTF-8 (Shift_JIS from a Windows zip) is kept as
  // it is.
  ReadOnlyFile input;
  if (const int error = input.Open(file); error != 0)
    return SystemFailure(std::strerror(error), error);
  const std::uint64_t size = input.Size();
  if (size == 0) return PictureFailure(PictureError::Empty, {});

  std::uint8_t magic[3] = {};
  const std::size_t want = size < sizeof magic ? static_cast<std::size_t>(size) : sizeof magic;
  if (int error = 0; !input.ReadAt(0, magic, want, error))
    return SystemFailure(error != 0 ? std::strerror(error) : "the file shrank", error);
  if (want >= 2 && magic[0] == 'B' && magic[1] == 'M') {
    FileBmp source(input);
    return bmp(source);
  }
  if (want < 3 || magic[0] != 0xFF || magic[1] != 0xD8 || magic[2] != 0xFF)
    return PictureFailure(PictureError::NotAPicture, {});

  // JPEG: the whole file in memory for libturbojpeg. Read, not mapped: a mapped file that
  // shrinks while it is decoded would end the program with SIGBUS.
  if (size > SIZE_MAX) return PictureFailure(PictureError::OutOfMemory, "JPEG file");
  const auto bytesWanted = static_cast<std::size_t>(size);
  const FileBytes bytes = NewFileBytes(bytesWanted);
  if (!bytes) return PictureFailure(PictureError::OutOfMemory, "JPEG file");
  if (int error = 0; !input.ReadAt(0, bytes.get(), bytesWanted, error)) {
    PictureLoadResult failed = PictureFailure(PictureError::Unreadable, "JPEG read failed");
    failed.systemError = error;
    return failed;
  }
  // A file that grows while it is read is read to the size it had.
  return jpeg(bytes.get(), bytesWanted);
}

PictureLoadResult LoadPicture(const std::filesystem::path& file, std::int32_t boardWidth,
                              std::int32_t boardHeight, bool keepRatio) {
  return ReadPictureFile(
      file, [](BmpSource& input) { return DecodeBmp(input); },
      [&](const std::uint8_t* data, std::size_t size) {
        return DecodeJpeg(data, size, boardWidth, boardHeight, keepRatio);
      });
}

}  // namespace morvi
