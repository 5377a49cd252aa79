// A picture loaded from its file and placed on the board.

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "compose/board.h"
#include "compose/placement.h"
#include "pictures/picture.h"
#include "tests/pictures/picture_fixtures.h"
#include "tests/support/rgb32_test.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(LoadPicture, LoadedPictureGoesOntoTheBoard) {
  TempDir dir;
  WriteFile(dir / "quad.jpg", test::MakeJpeg(test::QuadImage(), TJSAMP_444));
  const PictureLoadResult r = LoadPicture(dir / "quad.jpg", 64, 64);
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  Board board;
  ASSERT_TRUE(board.Resize(64, 64));
  PlacePicture(board, r.picture, true, 2);
  // 32 x 16 on 64 x 64 keeps its ratio: 64 x 32 at the bottom, black above.
  EXPECT_EQ(test::PixelAt(board.Image(), 10, 10), 0xFF000000u);
  EXPECT_EQ(test::PixelAt(board.Image(), 63, 31), 0xFF000000u);
  const std::uint32_t red = test::PixelAt(board.Image(), 16, 40);
  EXPECT_GT(test::RedOf(red), 240);
  EXPECT_LT(test::GreenOf(red), 16);
  const std::uint32_t white = test::PixelAt(board.Image(), 48, 56);
  EXPECT_GT(test::BlueOf(white), 240);
  EXPECT_GT(test::GreenOf(white), 240);
}

}  // namespace
}  // namespace morvi
