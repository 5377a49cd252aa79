#pragma once
// JPEG decoding through libjpeg's own API. JpegRowReader streams every JPEG a band of rows at a
// time: a baseline file's scan decoded on a thread of its own into a ring of rows of blocks, a
// progressive file's scans each on a thread of its own into shared coefficients (or in two
// halves), the rows made by several readers at once. DecodeJpegFull decodes a whole file, for
// the chroma samplings libturbojpeg cannot name (Y 3x1, 4x1, 1x3 and other factor sets) and
// for files whose first warning may be a formality. Both keep the libturbojpeg path's rules:
// reduced by DCT scaling, any lost picture data is damage. Only jpeg_row_reader.cpp sees
// libjpeg's internal header.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "pictures/jpeg_structure.h"
#include "pictures/picture.h"
#include "pixels/rgb32_image.h"

namespace morvi {

struct JpegFullDecode {
  Rgb32Image image;  // B, G, R, 0xFF, or 4 bytes C, M, Y, K per pixel when `cmyk`
  bool cmyk = false;
  PictureError error = PictureError::None;
  std::string reason;
};

// Decodes a whole JPEG held in memory at 1/denom of its size (denom 1, 2, 4 or 8).
JpegFullDecode DecodeJpegFull(const unsigned char* data, std::size_t size, int denom);

// The same decode a band of rows at a time, so that the whole picture need never be held.
// Open reads the header (and starts a progressive file's scans, each on a thread of its
// own); Start begins the rows (for a multi-scan file read by one decoder or in two halves,
// after every scan); Read delivers the next rows in order, each once the scans are done with
// it; Finish reads to the end of the file. Each false leaves the failure in `error` and
// `reason`; a failed reader reads no further.
class JpegRowReader {
 public:
  JpegRowReader();
  ~JpegRowReader();
  JpegRowReader(const JpegRowReader&) = delete;
  JpegRowReader& operator=(const JpegRowReader&) = delete;

  // `structure` is ReadJpegStructure's of the file's first bytes (a file given an EOI it
  // lacked may be two bytes longer). `threads`: those the rows' consumer has besides the
  // reading one (0: as many as the process may use), which decide whether a one-scan file's
  // scan gets a thread of its own.
  bool Open(const unsigned char* data, std::size_t size, int denom, const JpegStructure& structure,
            unsigned threads = 0);
  bool Cmyk() const;
  int Width() const;  // of the decoded rows, once opened
  int Height() const;
  bool Start();
  bool Read(unsigned char* rows, std::size_t stride, int count);  // rows of B, G, R, 0xFF
  bool Finish();

  // A multi-scan file's coefficients are held in memory, so several decoders can turn them
  // into rows at once. After Open: how many readers, up to `wanted`, ReadAt may serve (1 for
  // a file decoded row by row). Reader r (0 .. readers - 1) is called on one thread at a
  // time, each time for rows further on than its last; the first call of any reader starts
  // the decode, which the others wait for, and each waits for its rows' scans. Not mixed
  // with Start and Read.
  unsigned Readers(unsigned wanted);
  bool ReadAt(unsigned reader, unsigned char* rows, std::size_t stride, int first, int count);

  // After Open, from any thread: how much work the decoders have done, which grows while any
  // of them works; and an end to every wait of theirs, after which the reads fail.
  std::uint64_t Progress() const;
  void Cancel();

  PictureError error = PictureError::None;
  std::string reason;

 private:
  struct State;
  struct Helper;
  bool Fail();
  bool StartOnce();
  std::unique_ptr<State> state_;
};

// Whether a libjpeg warning leaves the picture whole (extraneous bytes, an unknown JFIF
// revision, ...) rather than telling of lost picture data.
bool JpegWarningIsFormality(const char* message);

}  // namespace morvi
