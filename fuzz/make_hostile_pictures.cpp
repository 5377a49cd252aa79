// Writes the hostile picture files that once cost minutes or gigabytes (or were drawn from
// damaged data) into a folder, as seeds for fuzz_picture: regenerated at every run instead of
// kept as binaries. Small files that claim much: the fuzzer's inputs are at most 64 KiB.
// Usage: make_hostile_pictures FOLDER

#include <turbojpeg.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/picture_bytes.h"

namespace {

using morvi::test::LastJpegScan;
using morvi::test::RleBmp;
using morvi::test::WithExtraJpegScans;
using morvi::test::WithJpegFrameSize;

std::string Jpeg(int width, int height, int subsampling, bool progressive, bool cmyk = false) {
  const int channels = cmyk ? 4 : subsampling == TJSAMP_GRAY ? 1 : 3;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * channels);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
  const int format = cmyk ? TJPF_CMYK : channels == 1 ? TJPF_GRAY : TJPF_RGB;
  tjCompress2(tj, pixels.data(), width, 0, height, format, &out, &size, subsampling, 90, flags);
  std::string bytes(reinterpret_cast<char*>(out), size);
  tjFree(out);
  tjDestroy(tj);
  return bytes;
}

std::string Codes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const std::string progressive = Jpeg(64, 48, TJSAMP_420, true);
  const std::string grey = Jpeg(64, 48, TJSAMP_GRAY, true);
  const std::string baseline = Jpeg(64, 48, TJSAMP_444, false);
  std::string lines;  // 64 rows of an RLE8 picture, each a run and an end of line
  for (int y = 0; y < 64; ++y) lines += Codes({64, y, 0, 0});
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      // Scans cost by the blocks they visit: 150 of a 5000 x 5000 picture are too many.
      {"jpeg_many_scans.jpg",
       WithJpegFrameSize(WithExtraJpegScans(Jpeg(16, 16, TJSAMP_420, true), 150), 5000, 5000)},
      // Four components at full resolution of 165 megapixels.
      {"jpeg_huge_coefficients.jpg",
       WithJpegFrameSize(Jpeg(16, 16, TJSAMP_444, true, true), 15000, 11000)},
      {"jpeg_many_scan_blocks.jpg", WithJpegFrameSize(WithExtraJpegScans(grey, 90), 10000, 10000)},
      {"jpeg_claims_65535.jpg", WithJpegFrameSize(baseline, 65535, 65535)},
      {"jpeg_cut_between_scans.jpg", progressive.substr(0, LastJpegScan(progressive))},
      {"jpeg_cut_in_last_scan.jpg",
       progressive.substr(0, (LastJpegScan(progressive) + progressive.size()) / 2)},
      {"jpeg_without_eoi.jpg", progressive.substr(0, progressive.size() - 2)},
      {"jpeg_baseline_cut.jpg", baseline.substr(0, baseline.size() * 6 / 10)},
      {"rle4_claims_14000.bmp", RleBmp(14000, 14000, 4, std::string(118, '\0') + Codes({0, 1}))},
      {"rle8_cut_claims_14000.bmp", RleBmp(14000, 14000, 8, lines.substr(0, 200))},
      {"rle8_run_past_row.bmp", RleBmp(64, 64, 8, Codes({60, 1, 10, 2, 0, 1}))},
      {"rle8_literal_past_row.bmp",
       RleBmp(64, 64, 8, Codes({60, 1, 0, 6, 1, 2, 3, 4, 5, 6, 0, 1}))},
      {"rle8_jump_past_picture.bmp", RleBmp(64, 64, 8, Codes({0, 2, 0, 200, 4, 1, 0, 1}))},
      {"rle8_whole.bmp", RleBmp(64, 64, 8, lines + Codes({0, 1}))},
  };
  for (const auto& f : files) {
    std::ofstream out(folder / f.name, std::ios::binary | std::ios::trunc);
    out.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (folder / f.name).c_str());
      return 1;
    }
  }
  return 0;
}
