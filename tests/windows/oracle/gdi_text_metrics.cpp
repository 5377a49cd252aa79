// The Windows side of the comparison (tests/windows/oracle/compare.sh), on GDI itself. Files,
// not the console: Wine's console cuts text at its first non-ASCII character.
//
//   gdi_text_metrics.exe measure LIST OUT
//       each line of LIST (style, kind, lfHeight, lfWidth, lfWeight, lfItalic, face, text,
//       tab-separated UTF-8, as picture_oracle writes it) measured: "width<TAB>height" in OUT
//   gdi_text_metrics.exe inks BOARD.raw DRAWS OUT
//       each text of DRAWS (picture_oracle ground) drawn alone onto the board: the box of
//       the pixels it changed, "left<TAB>top<TAB>right<TAB>bottom" a line in OUT (all 0 when
//       none)

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pixels/rgb32_image.h"
#include "windows/gdi_text_renderer_win.h"

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f;
  std::stringstream fields(line);
  for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
  return f;
}

// Fields first..first+4: lfHeight, lfWidth, lfWeight, lfItalic, face.
morvi::LogFont LogFontOf(const std::vector<std::string>& f, std::size_t first) {
  morvi::LogFont log;
  log.lfHeight = std::stoi(f[first]);
  log.lfWidth = std::stoi(f[first + 1]);
  log.lfWeight = std::stoi(f[first + 2]);
  log.lfItalic = f[first + 3] == "1";
  log.faceName = f[first + 4];
  return log;
}

int Measure(const char* listFile, const char* outFile) {
  std::ifstream in(listFile, std::ios::binary);
  std::ofstream out(outFile, std::ios::binary);
  if (!in || !out) return 2;
  const morvi::GdiTextRenderer renderer;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() != 8) return 2;
    const std::unique_ptr<morvi::TextFont> font = renderer.MakeFont(LogFontOf(f, 2));
    const morvi::TextExtent e = renderer.MeasureText(*font, f[7]);
    out << e.width << '\t' << e.height << '\n';
  }
  return out ? 0 : 1;
}

std::vector<std::string> ReadLines(const char* file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

morvi::Rgb32Image ReadBoard(const char* file) {
  std::ifstream board(file, std::ios::binary);
  std::int32_t size[2] = {0, 0};
  board.read(reinterpret_cast<char*>(size), sizeof size);
  if (!board || size[0] < 1 || size[1] < 1 || size[0] > 16384 || size[1] > 16384) return {};
  morvi::Rgb32Image image = morvi::Rgb32Image::New(size[0], size[1]);
  for (std::int32_t y = 0; y < size[1] && !image.IsNull(); ++y)
    board.read(reinterpret_cast<char*>(image.Row(y)), static_cast<std::streamsize>(size[0]) * 4);
  return board ? std::move(image) : morvi::Rgb32Image();
}

struct TextDraw {
  int font = 0;
  std::int32_t color = 0;
  std::uint32_t flags = 0;
  morvi::PixelRect rect;
  std::string text;
};

// The fonts and draws of a DRAWS file; false when a line is not one of them.
bool ReadDraws(const char* file, const morvi::GdiTextRenderer& renderer,
               std::unique_ptr<morvi::TextFont> (&fonts)[3], std::vector<TextDraw>& draws) {
  for (const std::string& line : ReadLines(file)) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() == 7 && f[0] == "font") {
      fonts[std::stoi(f[1]) % 3] = renderer.MakeFont(LogFontOf(f, 2));
    } else if (f.size() == 9 && f[0] == "draw") {
      TextDraw d;
      d.font = std::stoi(f[1]) % 3;
      d.color = std::stoi(f[2]);
      d.flags = static_cast<std::uint32_t>(std::stoul(f[3]));
      d.rect = {std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6]), std::stoi(f[7])};
      d.text = f[8];
      draws.push_back(d);
    } else {
      return false;
    }
  }
  for (const TextDraw& d : draws) {
    if (!fonts[d.font]) return false;
    renderer.MeasureText(*fonts[d.font], d.text);
  }
  return true;
}

int Inks(const char* boardFile, const char* drawsFile, const char* outFile) {
  morvi::Rgb32Image image = ReadBoard(boardFile);
  const morvi::GdiTextRenderer renderer;
  std::unique_ptr<morvi::TextFont> fonts[3];
  std::vector<TextDraw> draws;
  if (image.IsNull() || !ReadDraws(drawsFile, renderer, fonts, draws)) return 2;
  const std::int32_t w = image.Width(), h = image.Height();
  const morvi::Rgb32Image ground = image.Copy();
  std::ofstream out(outFile, std::ios::binary);
  for (const TextDraw& d : draws) {
    const std::int32_t y0 = std::clamp(d.rect.top, 0, h), y1 = std::clamp(d.rect.bottom, y0, h);
    const std::int32_t x0 = std::clamp(d.rect.left, 0, w), x1 = std::clamp(d.rect.right, x0, w);
    renderer.OpenBand(image.View(), y0, y1)->Draw(*fonts[d.font], d.color, d.text, d.rect, d.flags);
    morvi::PixelRect box{x1, y1, x0, y0};
    for (std::int32_t y = y0; y < y1; ++y) {
      for (std::int32_t x = x0; x < x1; ++x)
        if (image.Row(y)[x] != ground.Row(y)[x]) {
          box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                 std::max(box.bottom, y + 1)};
        }
      std::copy(ground.Row(y), ground.Row(y) + w, image.Row(y));
    }
    if (box.right <= box.left) box = {};
    out << box.left << '\t' << box.top << '\t' << box.right << '\t' << box.bottom << '\n';
  }
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "measure" && argc == 4) return Measure(argv[2], argv[3]);
  if (verb == "inks" && argc == 5) return Inks(argv[2], argv[3], argv[4]);
  return 2;
}
