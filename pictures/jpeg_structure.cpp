#include "pictures/jpeg_structure.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace morvi {
namespace {

std::uint32_t Be16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }

struct Component {
  int id = 0;
  int h = 1;
  int v = 1;
  std::uint64_t widthBlocks = 0;  // padded to whole MCUs, as libjpeg's buffers are
  std::uint64_t heightBlocks = 0;
  std::array<int, 64> coefBits{};  // precision still missing per coefficient; -1 never coded
  bool scanned = false;
};

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// The offset of the marker that ends the entropy-coded data starting at `pos`: FF followed by
// anything but 00 (a stuffed byte) or D0..D7 (a restart). `size` when the data run to the end.
std::size_t SkipEntropyData(const unsigned char* data, std::size_t size, std::size_t pos) {
  while (pos < size) {
    const void* found = std::memchr(data + pos, 0xFF, size - pos);
    if (!found) return size;
    pos = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data);
    std::size_t next = pos + 1;
    while (next < size && data[next] == 0xFF) ++next;  // fill bytes
    if (next >= size) return size;
    const unsigned char byte = data[next];
    if (byte != 0x00 && !(byte >= 0xD0 && byte <= 0xD7)) return next - 1;
    pos = next + 1;
  }
  return size;
}

bool IsFrameMarker(unsigned char marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: the start, TEM and the restarts.
bool StandsAlone(unsigned char marker) {
  return marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// The markers of one file, read in order; each kind of segment has a function of its own.
// Each returns false when the reading stops there.
class StructureReader {
 public:
  StructureReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  JpegStructure Read() {
    if (size_ < 2 || data_[0] != 0xFF || data_[1] != 0xD8) return s_;
    unsigned char marker = 0;
    while (NextMarker(marker)) {
      if (StandsAlone(marker)) continue;
      if (marker == 0xD9) {
        s_.endsWithEoi = true;
        break;
      }
      if (!Segment(marker)) break;
    }
    if (s_.frameFound) CountCoefficients();
    return std::move(s_);
  }

 private:
  bool Cut() {
    s_.cutInHeader = true;
    return false;
  }

  bool NextMarker(unsigned char& marker) {
    if (pos_ >= size_) return false;
    if (data_[pos_] != 0xFF) {
      // Bytes between segments: libjpeg skips them with a warning and so do we.
      const void* found = std::memchr(data_ + pos_, 0xFF, size_ - pos_);
      if (!found) return false;
      pos_ = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data_);
    }
    while (pos_ < size_ && data_[pos_] == 0xFF) ++pos_;
    if (pos_ >= size_) return false;
    marker = data_[pos_++];
    return true;
  }

  bool Segment(unsigned char marker) {
    if (pos_ + 2 > size_) return Cut();
    const std::size_t length = Be16(data_ + pos_);
    if (length < 2 || length > size_ - pos_) return Cut();
    const unsigned char* p = data_ + pos_ + 2;
    const std::size_t payload = length - 2;
    if (marker == 0xDA) return Scan(p, payload, length);
    // Only the first frame counts; later ones are passed over as libjpeg refuses them.
    if (IsFrameMarker(marker) && !s_.frameFound && payload >= 6 && !Frame(marker, p, payload))
      return false;
    pos_ += length;
    return true;
  }

  bool Frame(unsigned char marker, const unsigned char* p, std::size_t payload) {
    s_.frameFound = true;
    s_.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    s_.arithmetic = marker >= 0xC9;
    s_.height = static_cast<std::int32_t>(Be16(p + 1));
    s_.width = static_cast<std::int32_t>(Be16(p + 3));
    const int count = p[5];
    if (payload < 6 + 3 * static_cast<std::size_t>(count)) return Cut();
    int maxH = 1, maxV = 1;
    for (int i = 0; i < count; ++i) {
      Component c;
      c.id = p[6 + 3 * i];
      c.h = std::max(1, p[7 + 3 * i] >> 4);
      c.v = std::max(1, p[7 + 3 * i] & 15);
      c.coefBits.fill(-1);
      maxH = std::max(maxH, c.h);
      maxV = std::max(maxV, c.v);
      components_.push_back(c);
    }
    if (count > 0) s_.firstComponentId = p[6];
    s_.components = count;
    const std::uint64_t mcusX = CeilDiv(static_cast<std::uint64_t>(s_.width), 8u * maxH);
    const std::uint64_t mcusY = CeilDiv(static_cast<std::uint64_t>(s_.height), 8u * maxV);
    for (Component& c : components_) {
      c.widthBlocks = mcusX * c.h;
      c.heightBlocks = mcusY * c.v;
    }
    return true;
  }

  // The blocks a scan of the component `id` visits; its coefficients' precision noted.
  std::uint64_t ScanComponent(int id, const JpegScan& scan) {
    for (Component& c : components_) {
      if (c.id != id) continue;
      c.scanned = true;
      if (s_.progressive) {
        for (int k = std::max(0, scan.ss); k <= std::min(63, scan.se); ++k)
          if (scan.ah == 0 || c.coefBits[k] == scan.ah) c.coefBits[k] = scan.al;
      }
      return c.widthBlocks * c.heightBlocks;
    }
    return 0;
  }

  bool Scan(const unsigned char* p, std::size_t payload, std::size_t length) {
    ++s_.scans;
    const int count = payload >= 1 ? p[0] : 0;
    if (payload < 1 + 2 * static_cast<std::size_t>(count) + 3) return Cut();
    JpegScan scan;
    scan.begin = pos_ - 2;
    scan.components = count;
    scan.firstComponentId = count > 0 ? p[1] : -1;
    for (int i = 0; i < std::min(count, 4); ++i) scan.componentIds[i] = p[1 + 2 * i];
    scan.ss = p[1 + 2 * count];
    scan.se = p[2 + 2 * count];
    scan.ah = p[3 + 2 * count] >> 4;
    scan.al = p[3 + 2 * count] & 15;
    std::uint64_t blocks = 0;
    for (int i = 0; i < count; ++i) blocks += ScanComponent(p[1 + 2 * i], scan);
    s_.scanBlocks += blocks + kJpegScanCostBlocks;
    pos_ = SkipEntropyData(data_, size_, pos_ + length);
    scan.end = pos_;
    s_.scanList.push_back(scan);
    return true;
  }

  void CountCoefficients() {
    const bool buffered = s_.progressive || s_.scans > 1;
    bool complete = !components_.empty();
    for (const Component& c : components_) {
      if (buffered) s_.coefficientBytes += c.widthBlocks * c.heightBlocks * 64 * 2;
      if (!c.scanned) complete = false;
      if (s_.progressive)
        for (int bits : c.coefBits)
          if (bits != 0) complete = false;
    }
    s_.scansComplete = complete;
  }

  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 2;
  JpegStructure s_;
  std::vector<Component> components_;
};

}  // namespace

JpegStructure ReadJpegStructure(const unsigned char* data, std::size_t size) {
  return StructureReader(data, size).Read();
}

std::string JpegBudgetRefusal(const JpegStructure& s) {
  if (s.coefficientBytes > kMaxJpegCoefficientBytes)
    return "JPEG whose scans need " + std::to_string(s.coefficientBytes >> 20) +
           " MiB of coefficients (at most " + std::to_string(kMaxJpegCoefficientBytes >> 20) +
           " MiB)";
  if (s.scanBlocks > kMaxJpegScanBlocks)
    return "JPEG whose " + std::to_string(s.scans) + " scans visit " +
           std::to_string(s.scanBlocks) + " blocks (at most " + std::to_string(kMaxJpegScanBlocks) +
           ")";
  return {};
}

std::optional<JpegScanSplit> SplitFirstComponentAc(std::size_t size, const JpegStructure& s) {
  if (!s.frameFound || !s.progressive || s.arithmetic || !s.scansComplete || s.scanList.empty())
    return std::nullopt;
  auto isSide = [&](const JpegScan& scan) {
    return scan.ss > 0 && scan.firstComponentId == s.firstComponentId;
  };
  bool dcSeen = false, sideSeen = false, mainSeen = false;
  for (const JpegScan& scan : s.scanList) {
    if (scan.end > size || scan.begin >= scan.end) return std::nullopt;
    if (scan.ss > 0 && scan.components != 1) return std::nullopt;
    if (scan.ss == 0 && scan.firstComponentId == s.firstComponentId) dcSeen = true;
    if (isSide(scan)) {
      if (!dcSeen) return std::nullopt;
      sideSeen = true;
    } else {
      mainSeen = true;
    }
  }
  if (!sideSeen || !mainSeen) return std::nullopt;
  JpegScanSplit split;
  auto add = [](std::vector<JpegByteRange>& part, std::size_t begin, std::size_t end) {
    if (begin >= end) return;
    if (!part.empty() && part.back().end == begin) {
      part.back().end = end;
    } else {
      part.push_back({begin, end});
    }
  };
  std::size_t copied = 0;  // everything before it has gone to both or to its own part
  for (const JpegScan& scan : s.scanList) {
    add(split.main, copied, scan.begin);
    add(split.side, copied, scan.begin);
    add(isSide(scan) ? split.side : split.main, scan.begin, scan.end);
    copied = scan.end;
  }
  add(split.main, copied, size);
  add(split.side, copied, size);
  return split;
}

namespace {

// libjpeg's own check of the order, which the decoders of single scans cannot make: each
// warns of what it was not there to see. Each coefficient's bits come from the top down, and
// a component's DC before its AC.
bool ScansInLibjpegOrder(std::size_t size, const std::vector<JpegScan>& scans) {
  struct Bits {
    int id;
    int bits[64];
  };
  std::vector<Bits> known;
  known.reserve(4);
  auto bitsOf = [&known](int id) -> int* {
    for (Bits& b : known)
      if (b.id == id) return b.bits;
    known.push_back({id, {}});
    std::fill(std::begin(known.back().bits), std::end(known.back().bits), -1);
    return known.back().bits;
  };
  for (const JpegScan& scan : scans) {
    if (scan.end > size || scan.begin >= scan.end || scan.components < 1 || scan.components > 4 ||
        scan.ss > scan.se || scan.se > 63)
      return false;
    for (int i = 0; i < scan.components; ++i) {
      int* bits = bitsOf(scan.componentIds[i]);
      if (scan.ss > 0 && bits[0] < 0) return false;
      for (int k = scan.ss; k <= scan.se; ++k) {
        if (scan.ah != std::max(bits[k], 0)) return false;
        bits[k] = scan.al;
      }
    }
  }
  return true;
}

// The last coefficient a scan may write. Damaged data reach past its band: a run of zeros
// carries libjpeg's first pass up to 15 places beyond the band's end, and a refinement one.
int Reach(const JpegScan& scan) {
  if (scan.ss == 0) return scan.se;
  return std::min(63, scan.se + (scan.ah == 0 ? 15 : 1));
}

// Whether two scans may meet on a coefficient; such scans keep the file's order.
bool ShareCoefficients(const JpegScan& a, const JpegScan& b) {
  if (Reach(a) < b.ss || Reach(b) < a.ss) return false;
  for (int i = 0; i < a.components; ++i)
    for (int j = 0; j < b.components; ++j)
      if (a.componentIds[i] == b.componentIds[j]) return true;
  return false;
}

}  // namespace

std::optional<std::vector<JpegScanPart>> ScanParts(std::size_t size, const JpegStructure& s,
                                                   int maxScans) {
  if (!s.frameFound || !s.progressive || s.arithmetic || !s.scansComplete || s.scanList.empty() ||
      static_cast<int>(s.scanList.size()) > maxScans || !ScansInLibjpegOrder(size, s.scanList))
    return std::nullopt;
  std::vector<JpegScanPart> parts(s.scanList.size());
  const std::size_t tail = s.scanList.back().end;
  for (std::size_t j = 0; j < parts.size(); ++j) {
    JpegScanPart& part = parts[j];
    std::size_t from = 0;  // everything before a scan but the earlier scans' data
    for (std::size_t k = 0; k < j; ++k) {
      if (from < s.scanList[k].begin) part.bytes.push_back({from, s.scanList[k].begin});
      from = s.scanList[k].end;
      if (ShareCoefficients(s.scanList[k], s.scanList[j]))
        part.after.push_back(static_cast<int>(k));
    }
    part.bytes.push_back({from, s.scanList[j].end});
    if (tail < size) part.bytes.push_back({tail, size});
  }
  return parts;
}

}  // namespace morvi
