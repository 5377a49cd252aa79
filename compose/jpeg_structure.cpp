#include "compose/jpeg_structure.h"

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

}  // namespace

JpegStructure ReadJpegStructure(const unsigned char* data, std::size_t size) {
  JpegStructure s;
  if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return s;
  std::vector<Component> components;
  std::uint64_t mcusX = 0, mcusY = 0;
  std::size_t pos = 2;
  while (pos < size) {
    if (data[pos] != 0xFF) {
      // Bytes between segments: libjpeg skips them with a warning and so do we.
      const void* found = std::memchr(data + pos, 0xFF, size - pos);
      if (!found) break;
      pos = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data);
    }
    while (pos < size && data[pos] == 0xFF) ++pos;
    if (pos >= size) break;
    const unsigned char marker = data[pos++];
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9) {
      s.endsWithEoi = true;
      break;
    }
    if (pos + 2 > size) {
      s.cutInHeader = true;
      break;
    }
    const std::size_t length = Be16(data + pos);
    if (length < 2 || length > size - pos) {
      s.cutInHeader = true;
      break;
    }
    const unsigned char* p = data + pos + 2;
    const std::size_t payload = length - 2;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && !s.frameFound && payload >= 6) {
      s.frameFound = true;
      s.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
      s.arithmetic = marker >= 0xC9;
      s.height = static_cast<std::int32_t>(Be16(p + 1));
      s.width = static_cast<std::int32_t>(Be16(p + 3));
      const int count = p[5];
      if (payload < 6 + 3 * static_cast<std::size_t>(count)) {
        s.cutInHeader = true;
        break;
      }
      int maxH = 1, maxV = 1;
      for (int i = 0; i < count; ++i) {
        Component c;
        c.id = p[6 + 3 * i];
        c.h = std::max(1, p[7 + 3 * i] >> 4);
        c.v = std::max(1, p[7 + 3 * i] & 15);
        c.coefBits.fill(-1);
        maxH = std::max(maxH, c.h);
        maxV = std::max(maxV, c.v);
        components.push_back(c);
      }
      if (count > 0) s.firstComponentId = p[6];
      s.components = count;
      mcusX = CeilDiv(static_cast<std::uint64_t>(s.width), 8u * maxH);
      mcusY = CeilDiv(static_cast<std::uint64_t>(s.height), 8u * maxV);
      for (Component& c : components) {
        c.widthBlocks = mcusX * c.h;
        c.heightBlocks = mcusY * c.v;
      }
    } else if (marker == 0xDA) {
      ++s.scans;
      const int count = payload >= 1 ? p[0] : 0;
      if (payload < 1 + 2 * static_cast<std::size_t>(count) + 3) {
        s.cutInHeader = true;
        break;
      }
      const int ss = p[1 + 2 * count];
      const int se = p[2 + 2 * count];
      const int ah = p[3 + 2 * count] >> 4;
      const int al = p[3 + 2 * count] & 15;
      std::uint64_t blocks = 0;
      for (int i = 0; i < count; ++i) {
        const int id = p[1 + 2 * i];
        for (Component& c : components) {
          if (c.id != id) continue;
          c.scanned = true;
          blocks += c.widthBlocks * c.heightBlocks;
          if (s.progressive) {
            for (int k = std::max(0, ss); k <= std::min(63, se); ++k) {
              if (ah == 0 || c.coefBits[k] == ah) c.coefBits[k] = al;
            }
          }
          break;
        }
      }
      s.scanBlocks += blocks;
      JpegScan scan;
      scan.begin = pos - 2;
      scan.components = count;
      scan.firstComponentId = count > 0 ? p[1] : -1;
      scan.ss = ss;
      pos = SkipEntropyData(data, size, pos + length);
      scan.end = pos;
      s.scanList.push_back(scan);
      continue;
    }
    pos += length;
  }

  if (s.frameFound) {
    const bool buffered = s.progressive || s.scans > 1;
    bool complete = !components.empty();
    for (const Component& c : components) {
      if (buffered) s.coefficientBytes += c.widthBlocks * c.heightBlocks * 64 * 2;
      if (!c.scanned) complete = false;
      if (s.progressive)
        for (int bits : c.coefBits)
          if (bits != 0) complete = false;
    }
    s.scansComplete = complete;
  }
  return s;
}

std::string JpegBudgetRefusal(const JpegStructure& s) {
  if (s.scans > kMaxJpegScans)
    return "JPEG with " + std::to_string(s.scans) + " scans (at most " +
           std::to_string(kMaxJpegScans) + ")";
  if (s.coefficientBytes > kMaxJpegCoefficientBytes)
    return "JPEG whose scans need " + std::to_string(s.coefficientBytes >> 20) +
           " MiB of coefficients (at most " + std::to_string(kMaxJpegCoefficientBytes >> 20) +
           " MiB)";
  if (s.scanBlocks > kMaxJpegScanBlocks)
    return "JPEG whose scans visit " + std::to_string(s.scanBlocks) + " blocks (at most " +
           std::to_string(kMaxJpegScanBlocks) + ")";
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

}  // namespace morvi
