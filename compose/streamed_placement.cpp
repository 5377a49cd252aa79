#include "compose/streamed_placement.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "compose/placement.h"
#include "pictures/jpeg_prepare.h"
#include "pictures/jpeg_row_reader.h"
#include "pictures/jpeg_structure.h"
#include "pictures/picture_bmp.h"
#include "pictures/picture_jpeg.h"
#include "threads/usable_cpus.h"

namespace morvi {

namespace {

// Decoders turning a multi-scan file's coefficients into rows: one for a small picture.
unsigned JpegRowMakers(JpegSize decoded, unsigned threads) {
  if (threads == 1 || std::int64_t{decoded.width} * decoded.height < (2 << 20)) return 1;
  return std::max(1u, ThreadBudget(8) / 4);
}

}  // namespace

std::optional<PictureLoadResult> PlaceJpegStreamed(const std::uint8_t* data, std::size_t size,
                                                   std::int32_t decodeWidth,
                                                   std::int32_t decodeHeight, bool keepRatio,
                                                   std::int16_t drawPoint, Board& board,
                                                   unsigned threads) {
  const JpegMarkers markers = ReadJpegMarkers(data, size);
  const JpegStructure structure = ReadJpegStructure(data, size);
  std::vector<std::uint8_t> withEoi;
  if (auto failure = PrepareJpeg(data, size, markers, structure, withEoi)) return failure;
  // Stored upright, mirrored or turned half round: the rows come in the board's order or the
  // reverse, each from the left or from the right.
  const int orientation = markers.orientation;
  if (orientation < 1 || orientation > 4) return std::nullopt;
  const RowOrder order{orientation == 3 || orientation == 4, orientation == 2 || orientation == 3};
  const std::int32_t width = structure.width, height = structure.height;
  if (width < 1 || height < 1 || std::int64_t{width} * height > kMaxPicturePixels)
    return std::nullopt;
  // The scale DecodeJpeg takes, so that the pixels are the same.
  const JpegScale scale =
      JpegDecodeScale(width, height, orientation, decodeWidth, decodeHeight, keepRatio);
  const JpegSize decoded = scale.decoded;
  JpegRowReader reader;
  if (!reader.Open(data, size, scale.denom, structure, threads) || reader.Cmyk() ||
      reader.Width() != decoded.width || reader.Height() != decoded.height)
    return std::nullopt;

  bool started = false;
  // Started at the first band: a multi-scan file is decoded whole here, which is wasted
  // when the placement is not streamed.
  const RowReader read = [&](std::uint8_t* rows, std::ptrdiff_t stride, std::int32_t count) {
    if (!started && !reader.Start()) return false;
    started = true;
    return reader.Read(rows, static_cast<std::size_t>(stride), count);
  };
  // A multi-scan file's rows are made from coefficients held in memory, by two decoders at
  // once: for a 24-megapixel photo that pass takes a core 50 ms. Made as the scans finish
  // the rows, they mostly wait for the last scan, which more decoders cannot hurry: four
  // were no faster than two, and held 6 MB more of rows.
  ParallelRows parallel;
  parallel.readers = reader.Readers(JpegRowMakers(decoded, threads));
  parallel.read = [&reader](unsigned r, std::uint8_t* rows, std::ptrdiff_t stride,
                            std::int32_t first, std::int32_t count) {
    return reader.ReadAt(r, rows, static_cast<std::size_t>(stride), first, count);
  };
  // A decode that stops making progress (which no reasoning about its waits allows) is let go
  // for the whole-picture path, whose one decoder waits for nothing.
  StreamWatch watch;
  watch.progress = [&reader] { return reader.Progress(); };
  watch.cancel = [&reader] { reader.Cancel(); };
  switch (PlacePictureRows(board, width, height, decoded.width, decoded.height, read, keepRatio,
                           drawPoint, threads, order, parallel.readers > 1 ? &parallel : nullptr,
                           &watch)) {
    case StreamResample::NotStreamed:
    case StreamResample::Stalled:
      return std::nullopt;
    case StreamResample::OutOfMemory:
      return PictureFailure(PictureError::OutOfMemory, "JPEG rows");
    case StreamResample::SourceFailed:
      return PictureFailure(reader.error, reader.reason);
    case StreamResample::Done:
      break;
  }
  if (!reader.Finish()) return PictureFailure(reader.error, reader.reason);
  PictureLoadResult result;
  result.picture.Width = width;
  result.picture.Height = height;
  return result;
}

PictureLoadResult LoadPictureOnto(const std::filesystem::path& file, std::int32_t decodeWidth,
                                  std::int32_t decodeHeight, bool keepRatio, std::int16_t drawPoint,
                                  Board& board, std::int32_t width, std::int32_t height,
                                  bool& boardOutOfMemory) {
  boardOutOfMemory = false;
  bool placed = false;
  PictureLoadResult loaded = ReadPictureFile(
      file, [](BmpSource& input) { return DecodeBmp(input); },
      [&](const std::uint8_t* data, std::size_t size) {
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
  loaded.picture.image = Rgb32Image();
  return loaded;
}

}  // namespace morvi
