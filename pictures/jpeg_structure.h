#pragma once
// What a JPEG file costs to decode, read from its markers alone (no Qt, no libjpeg): its
// frame, every scan, the coefficient memory a multi-scan decode holds, and whether the file
// ends where it should. Decoding is refused up front when these exceed the budget below,
// so that no file makes the decoder run for minutes or take gigabytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvi {

// Limits of a decode, whatever the board; both grow with the picture, so that every photo of
// a size the program takes (200 megapixels) passes whatever its progression.
// A progressive or multi-scan JPEG keeps every DCT coefficient of the picture in memory
// (2 bytes each) until its last scan: six bytes a pixel of the largest picture, three
// components at full resolution (a 48-megapixel photo at 4:4:4 takes 274 MiB).
inline constexpr std::uint64_t kMaxJpegCoefficientBytes = 1'200'000'000;
// Blocks of 8 x 8 coefficients that all scans together make the entropy decoder visit: every
// scan walks every block of its components, however little data it carries, and each scan
// costs as much as kJpegScanCostBlocks blocks besides (its tables, its passes). 100 scans of an
// 8000 x 8000 grey picture (100 million) took 1.6 to 3 s on a busy 15-core machine; 50 million
// leave room for the rest of a drop. A 200-megapixel baseline photo at 4:2:0 is 4.7 million,
// a 50-megapixel progressive one about 6 million; hundreds of scans of a small picture are
// far within it, 50,000 scans of any picture beyond it.
inline constexpr std::uint64_t kMaxJpegScanBlocks = 50'000'000;
inline constexpr std::uint64_t kJpegScanCostBlocks = 1000;

// One scan as it lies in the file.
struct JpegScan {
  std::size_t begin = 0;  // offset of its SOS marker
  std::size_t end = 0;    // offset just past its entropy-coded data
  int components = 0;
  int firstComponentId = 0;
  int componentIds[4] = {};  // the first `components` of them
  int ss = 0;                // spectral selection start: 0 for a DC scan
  int se = 0;
  int ah = 0;  // successive approximation: the bits before, and the bit of this scan
  int al = 0;
};

struct JpegStructure {
  bool frameFound = false;
  bool progressive = false;
  bool arithmetic = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  int components = 0;
  int scans = 0;
  // Coefficient memory of a decode that buffers the whole picture (progressive, or more than
  // one scan); 0 for a single-scan sequential file, which is decoded row by row.
  std::uint64_t coefficientBytes = 0;
  std::uint64_t scanBlocks = 0;  // blocks visited by all scans together, and each scan's cost
  bool endsWithEoi = false;      // an EOI marker follows the last scan
  // Every coefficient of every component is in some scan at full precision (progressive),
  // or every component is in some scan (sequential): no scan is missing from the file.
  bool scansComplete = false;
  bool cutInHeader = false;   // the file ends inside a marker segment
  int firstComponentId = -1;  // the frame's first component (luma in a colour photo)
  std::vector<JpegScan> scanList;
};

JpegStructure ReadJpegStructure(const unsigned char* data, std::size_t size);

// Empty when the structure is within the limits above; otherwise why not, for the message.
std::string JpegBudgetRefusal(const JpegStructure& structure);

// A progressive file in two (as ranges of its bytes), so that two decoders can read its scans at
// once: `side` has the AC scans of the frame's first component, which carry most of a photo's data,
// and `main` every other scan. Each keeps every other segment (tables, restart interval, the end)
// where it lay. The two touch different coefficients, so the first component's AC coefficients from
// `side` put into `main`'s give every coefficient a whole decode gives. None when the file is
// not progressive with Huffman coding, lacks a scan, has a first-component AC scan before
// that component's first DC scan or a multi-component AC scan, or has no scan to take apart.
struct JpegByteRange {
  std::size_t begin = 0, end = 0;
  bool operator==(const JpegByteRange&) const = default;
};
struct JpegScanSplit {
  std::vector<JpegByteRange> main, side;  // in order, together the part's bytes
};
std::optional<JpegScanSplit> SplitFirstComponentAc(std::size_t size,
                                                   const JpegStructure& structure);

// Each scan of a progressive file as a decoder of its own reads it, all at once: its bytes (the
// header, the segments between the scans before it, the scan and the end of the file) and the
// earlier scans that work on the same coefficients, which must be done with a row of blocks
// before it takes that row. None when the file is not progressive with Huffman coding, lacks a
// scan, has more than `maxScans`, or has a scan out of the order libjpeg checks (each
// coefficient's bits from the top down, a component's DC before its AC).
struct JpegScanPart {
  std::vector<JpegByteRange> bytes;
  std::vector<int> after;  // indices of earlier scans
};
std::optional<std::vector<JpegScanPart>> ScanParts(std::size_t size, const JpegStructure& structure,
                                                   int maxScans);

}  // namespace morvi
