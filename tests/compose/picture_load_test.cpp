#include <gtest/gtest.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <QImage>

#include "compose/picture.h"
#include "compose/placement.h"
#include "tests/compose/picture_fixtures.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(LoadPicture, ContentDecidesNotTheName) {
  TempDir dir;
  const std::string bmp = test::ReadFile(test::FixturePath("fixtures/pictures/im_rgb24.bmp"));
  const std::string jpeg = test::MakeJpeg(test::QuadImage(), TJSAMP_444);
  struct Case {
    const char* name;
    const std::string* bytes;
    int width;
  } cases[] = {{"photo.jpg", &bmp, 4},   {"photo.bmp", &jpeg, 32}, {"photo.JPEG", &jpeg, 32},
               {"noextension", &bmp, 4}, {"写真.bmp", &bmp, 4},    {"a b.jpg", &jpeg, 32}};
  for (const Case& c : cases) {
    WriteFile(dir / c.name, *c.bytes);
    const PictureLoadResult r = LoadPicture(dir / c.name, 640, 480);
    ASSERT_EQ(r.error, PictureError::None) << c.name << ": " << r.reason;
    EXPECT_EQ(r.picture.Width, c.width) << c.name;
    EXPECT_FALSE(r.picture.image.isNull());
  }
}

TEST(LoadPicture, BadInputGetsItsReason) {
  TempDir dir;
  QImage png(4, 4, QImage::Format_RGB32);
  png.fill(Qt::red);
  ASSERT_TRUE(png.save(QString::fromStdString((dir / "renamed.bmp").string()), "PNG"));
  const std::string jpeg = test::MakeJpeg(test::QuadImage(), TJSAMP_444);
  WriteFile(dir / "empty.jpg", "");
  WriteFile(dir / "text.jpg", "This is not a picture.\n");
  WriteFile(dir / "one.bmp", "B");
  WriteFile(dir / "bm.bmp", "BM");
  WriteFile(dir / "gif.jpg", "GIF89a\x01\x00\x01\x00");
  WriteFile(dir / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
  WriteFile(dir / "cut.bmp",
            test::ReadFile(test::FixturePath("fixtures/pictures/im_rgb24.bmp")).substr(0, 80));
  std::filesystem::create_directory(dir / "folder.jpg");
  struct Case {
    std::filesystem::path file;
    PictureError error;
  } cases[] = {
      {dir / "empty.jpg", PictureError::Empty},
      {dir / "text.jpg", PictureError::NotAPicture},
      {dir / "renamed.bmp", PictureError::NotAPicture},
      {dir / "gif.jpg", PictureError::NotAPicture},
      {dir / "one.bmp", PictureError::NotAPicture},
      {dir / "bm.bmp", PictureError::Corrupt},
      {dir / "cut.jpg", PictureError::Corrupt},
      {dir / "cut.bmp", PictureError::Corrupt},
      {dir / "missing.jpg", PictureError::NotFound},
      {dir / "text.jpg" / "inside.jpg", PictureError::NotFound},
      {dir / "folder.jpg", PictureError::Unreadable},
      {"/dev/null", PictureError::Unreadable},
  };
  for (const Case& c : cases) {
    const PictureLoadResult r = LoadPicture(c.file, 640, 480);
    EXPECT_EQ(r.error, c.error) << c.file << ": " << r.reason;
    EXPECT_TRUE(r.picture.image.isNull()) << c.file;
  }
}

TEST(LoadPicture, PipeIsRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  const auto fifo = dir / "pipe.jpg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(LoadPicture(fifo, 640, 480).error, PictureError::Unreadable);
}

TEST(LoadPicture, FileWithoutReadPermissionIsUnreadable) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  const auto file = dir / "locked.jpg";
  WriteFile(file, test::MakeJpeg(test::QuadImage(), TJSAMP_444));
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  EXPECT_EQ(LoadPicture(file, 640, 480).error, PictureError::Unreadable);
}

TEST(LoadPicture, LoadedPictureGoesOntoTheBoard) {
  TempDir dir;
  WriteFile(dir / "quad.jpg", test::MakeJpeg(test::QuadImage(), TJSAMP_444));
  const PictureLoadResult r = LoadPicture(dir / "quad.jpg", 64, 64);
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  Board board;
  ASSERT_TRUE(board.Resize(64, 64));
  PlacePicture(board, r.picture, true, 2);
  // 32 x 16 on 64 x 64 keeps its ratio: 64 x 32 at the bottom, black above.
  EXPECT_EQ(board.Image().pixel(10, 10), 0xFF000000u);
  EXPECT_EQ(board.Image().pixel(63, 31), 0xFF000000u);
  const QRgb red = board.Image().pixel(16, 40);
  EXPECT_GT(qRed(red), 240);
  EXPECT_LT(qGreen(red), 16);
  const QRgb white = board.Image().pixel(48, 56);
  EXPECT_GT(qBlue(white), 240);
  EXPECT_GT(qGreen(white), 240);
}

}  // namespace
}  // namespace morvi
