/*
 * Makes the JPEG files that the tests decode and reads them back through JpegRowReader. A
 * patterned image is encoded, then its coefficients may be stored again under another scan script
 * or some of its bytes damaged. The rows are read by one caller in small steps or by several
 * threads at once, and either way the error comes back beside the image, to be compared with one
 * decoder's result.
 */
#include "tests/pictures/jpeg_test_files.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "tests/pictures/picture_fixtures.h"
#include "tests/support/rgb32_test.h"

namespace morvi::test {

Rgb32Image Texture(int w, int h) {
  Rgb32Image image = Rgb32Image::New(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.Row(y)[x] =
          (test::Rgb((x * 7 + y * 3) & 255, ((x ^ y) * 5) & 255, (x / 9 + y / 5) * 40));
  return image;
}

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

JpegStructure Structure(const std::string& jpeg) {
  return ReadJpegStructure(Bytes(jpeg), jpeg.size());
}

std::string Scrambled(const std::string& jpeg, std::size_t at) {
  std::string scrambled = jpeg;
  // The length stays the same, so offsets taken from the whole file still hold. The caller must
  // leave 12 bytes after `at`. A flipped byte can also become a marker's first byte: 0xA5 ^ 0x5A
  // is 0xFF.
  for (std::size_t i = at; i < at + 12; ++i) scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5A);
  return scrambled;
}

// Moves the quantised coefficients without decoding them to pixels, so a script that sends them
// all loses nothing. The standard error handler exits the process on a fatal error, so the input
// must be a whole JPEG.
std::string WithScans(const std::string& jpeg, const std::vector<jpeg_scan_info>& script) {
  jpeg_decompress_struct in{};
  jpeg_compress_struct out{};
  jpeg_error_mgr inErrors{}, outErrors{};
  in.err = jpeg_std_error(&inErrors);
  jpeg_create_decompress(&in);
  jpeg_mem_src(&in, Bytes(jpeg), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&in, TRUE);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
  out.err = jpeg_std_error(&outErrors);
  jpeg_create_compress(&out);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&out, &bytes, &size);
  jpeg_copy_critical_parameters(&in, &out);
  // Set after the parameters are copied, since that resets the script to none. The encoder keeps
  // the pointer, so `script` must outlive it.
  out.scan_info = script.data();
  out.num_scans = static_cast<int>(script.size());
  jpeg_write_coefficients(&out, coefficients);
  // The coefficients are written here, from arrays that `in` owns, so `in` may be finished only
  // afterwards.
  jpeg_finish_compress(&out);
  jpeg_finish_decompress(&in);
  std::string stored(reinterpret_cast<const char*>(bytes), size);
  // jpeg_mem_dest allocated this buffer with malloc and leaves it to the caller.
  std::free(bytes);
  jpeg_destroy_compress(&out);
  jpeg_destroy_decompress(&in);
  return stored;
}

// 3 DC, 11 luma and 4 chroma scans make 18, more than the 16 decoders the tests allow. Each sends
// its coefficients at full precision, with no refinement.
std::vector<jpeg_scan_info> ManyScans() {
  std::vector<jpeg_scan_info> script;
  for (int c = 0; c < 3; ++c) script.push_back({1, {c}, 0, 0, 0, 0});
  for (const auto& [ss, se] : {std::pair{1, 1},
                               {2, 2},
                               {3, 3},
                               {4, 4},
                               {5, 5},
                               {6, 8},
                               {9, 12},
                               {13, 20},
                               {21, 30},
                               {31, 45},
                               {46, 63}})
    script.push_back({1, {0}, ss, se, 0, 0});
  for (int c = 1; c < 3; ++c) {
    script.push_back({1, {c}, 1, 10, 0, 0});
    script.push_back({1, {c}, 11, 63, 0, 0});
  }
  return script;
}

// Nine scans, with components interleaved in time and luma 6-63 before 1-5. The last two numbers
// are the bit positions: a coefficient of 5 goes out as 2 with 0, 1, and the scan with 1, 0 adds
// its lowest bit.
std::vector<jpeg_scan_info> OddScans() {
  return {{1, {0}, 0, 0, 0, 1},  {2, {1, 2}, 0, 0, 0, 0}, {1, {2}, 1, 63, 0, 0},
          {1, {0}, 6, 63, 0, 1}, {1, {0}, 1, 5, 0, 0},    {1, {0}, 0, 0, 1, 0},
          {1, {1}, 1, 63, 0, 1}, {1, {0}, 6, 63, 1, 0},   {1, {1}, 1, 63, 1, 0}};
}

Rows ReadRows(const std::string& jpeg, int denom, unsigned threads) {
  Rows rows;
  JpegRowReader reader;
  if (reader.Open(Bytes(jpeg), jpeg.size(), denom, Structure(jpeg), threads) && reader.Start()) {
    rows.image = Rgb32Image::New(reader.Width(), reader.Height());
    // Seven rows at a time do not line up with blocks of 8, so reads cross their edges; of 211
    // rows the last read takes 1.
    for (int y = 0; y < reader.Height() && rows.error == PictureError::None; y += 7) {
      if (!reader.Read(reinterpret_cast<std::uint8_t*>(rows.image.Row(y)),
                       static_cast<std::size_t>(rows.image.Stride()),
                       std::min(7, reader.Height() - y)))
        rows.error = reader.error;
    }
    if (rows.error == PictureError::None && !reader.Finish()) rows.error = reader.error;
  } else {
    rows.error = reader.error;
  }
  return rows;
}

ParallelRows ReadRowsAtOnce(const std::string& jpeg, int denom, unsigned readers, int group) {
  ParallelRows out;
  JpegRowReader reader;
  if (!reader.Open(Bytes(jpeg), jpeg.size(), denom, Structure(jpeg), 8)) {
    out.rows.error = reader.error;
    return out;
  }
  // May be fewer than asked for, so the work is shared out by this number.
  out.readers = reader.Readers(readers);
  Rgb32Image& image = out.rows.image;
  image = Rgb32Image::New(reader.Width(), reader.Height());
  image.Fill(0);
  // Rounded up: 211 rows in groups of 32 make 7, the last of 19 rows.
  const int groups = (reader.Height() + group - 1) / group;
  std::vector<std::thread> threads;
  // Not bool, whose packed bits the threads could not set independently.
  std::vector<char> failed(out.readers, 0);
  for (unsigned r = 0; r < out.readers; ++r)
    threads.emplace_back([&, r] {
      // With 4 readers and 7 groups, reader 0 makes groups 0 and 4 and reader 3 only group 3, so
      // no two write the same row.
      for (int g = static_cast<int>(r); g < groups; g += static_cast<int>(out.readers)) {
        const int first = g * group, count = std::min(group, reader.Height() - first);
        if (!reader.ReadAt(r, reinterpret_cast<std::uint8_t*>(image.Row(first)),
                           static_cast<std::size_t>(image.Stride()), first, count)) {
          failed[r] = 1;
          return;
        }
      }
    });
  for (std::thread& t : threads) t.join();
  if (std::count(failed.begin(), failed.end(), 1) > 0 || !reader.Finish())
    out.rows.error = reader.error;
  return out;
}

std::string Progressive(const Rgb32Image& image, int sampling, Script script) {
  const std::string standard = test::MakeJpeg(image, sampling, 85, TJFLAG_PROGRESSIVE);
  if (script == Script::Standard) return standard;
  return WithScans(standard, script == Script::Odd ? OddScans() : ManyScans());
}

}  // namespace morvi::test
