#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "output/image_output.h"

namespace morvi {
namespace {

struct NameCase {
  const char* path;
  std::int16_t format;
  const char* expected;
};
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << '"' << c.path << "\" as format " << c.format;
}

class CompleteImageFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(CompleteImageFileNameTest, AppendsTheExtensionUnlessTheNameEndsInIt) {
  const NameCase& c = GetParam();
  EXPECT_EQ(CompleteImageFileName(c.path, c.format), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompleteImageFileNameTest,
    testing::Values(
        // The pipeline's base name has no extension.
        NameCase{"/home/u/Documents/morvi", 0, "/home/u/Documents/morvi.bmp"},
        NameCase{"/home/u/Documents/morvi", 1, "/home/u/Documents/morvi.jpg"},
        NameCase{"/home/u/Documents/morvi", 2, "/home/u/Documents/morvi.png"},
        // Unknown formats are BMP.
        NameCase{"morvi", 7, "morvi.bmp"}, NameCase{"morvi", -1, "morvi.bmp"},
        NameCase{"morvi", 3, "morvi.bmp"},
        // Case is ignored; only the format's own extension counts.
        NameCase{"pic.BMP", 0, "pic.BMP"}, NameCase{"pic.Jpg", 1, "pic.Jpg"},
        NameCase{"pic.pNg", 2, "pic.pNg"}, NameCase{"pic.bmp", 7, "pic.bmp"},
        NameCase{"pic.jpeg", 1, "pic.jpeg.jpg"}, NameCase{"pic.bmp", 1, "pic.bmp.jpg"},
        NameCase{"pic.png", 0, "pic.png.bmp"}, NameCase{"pic.jpg", 2, "pic.jpg.png"},
        NameCase{"picbmp", 0, "picbmp.bmp"},
        // Names of four characters or fewer are compared whole.
        NameCase{"", 0, ".bmp"}, NameCase{"a", 1, "a.jpg"}, NameCase{"bmp", 0, "bmp.bmp"},
        NameCase{".bmp", 0, ".bmp"}, NameCase{".PNG", 2, ".PNG"}, NameCase{"xbmp", 0, "xbmp.bmp"},
        // Japanese names: characters, not bytes, and only ASCII letters fold.
        NameCase{"/home/u/ドキュメント/morvi", 0, "/home/u/ドキュメント/morvi.bmp"},
        NameCase{"壁紙.BMP", 0, "壁紙.BMP"}, NameCase{"壁紙.jpg", 1, "壁紙.jpg"},
        NameCase{"壁紙.ＢＭＰ", 0, "壁紙.ＢＭＰ.bmp"}, NameCase{"壁紙．bmp", 0, "壁紙．bmp.bmp"},
        NameCase{"写bmp", 0, "写bmp.bmp"}, NameCase{"写真", 2, "写真.png"},
        NameCase{"画像.png写", 2, "画像.png写.png"}));

}  // namespace
}  // namespace morvi
