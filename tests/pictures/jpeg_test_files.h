#pragma once
// JPEG files for the row reader's tests and the damaged-file runs of the streamed placement:
// a texture, other progressions of the same coefficients, damage, and the rows the reader
// gives, in turn or by several readers at once.

#include <cstddef>
#include <string>
#include <vector>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include "pictures/jpeg_row_reader.h"
#include "pictures/jpeg_structure.h"
#include "pixels/rgb32_image.h"

namespace morvi::test {

// A picture with detail everywhere, so that every scan carries data.
Rgb32Image Texture(int w, int h);
const unsigned char* Bytes(const std::string& s);
JpegStructure Structure(const std::string& jpeg);

// `jpeg` with 12 bytes from `at` on turned to others.
std::string Scrambled(const std::string& jpeg, std::size_t at);
// The same coefficients stored with another progression; libjpeg checks the script.
std::string WithScans(const std::string& jpeg, const std::vector<jpeg_scan_info>& script);
// 18 scans: more than get a decoder each, so the file is read in two halves.
std::vector<jpeg_scan_info> ManyScans();
// An order of scans unlike libjpeg's own: luma DC alone and refined late, chroma DC
// together, bands of one component refined out of the order they were begun in.
std::vector<jpeg_scan_info> OddScans();

// How the file is read: each scan by its own decoder, or in two halves.
enum class Script { Standard, Odd, Many };
std::string Progressive(const Rgb32Image& image, int sampling, Script script);

// The rows JpegRowReader gives, in bands of 7 (a failure as an error).
struct Rows {
  Rgb32Image image;
  PictureError error = PictureError::None;
};
// `threads` as the consumer's: from 2 on, a one-scan file's scan has a thread of its own.
Rows ReadRows(const std::string& jpeg, int denom, unsigned threads = 8);

// The rows of `readers` readers at once, reader r taking the groups of `group` rows r,
// r + readers, ... (a failure as an error), and how many readers the file allowed.
struct ParallelRows {
  Rows rows;
  unsigned readers = 0;
};
ParallelRows ReadRowsAtOnce(const std::string& jpeg, int denom, unsigned readers, int group);

}  // namespace morvi::test
