/*
 * Runs LoadPicture on real files in a temporary folder and checks that the first bytes choose the
 * decoder, that odd names do not matter, and that each kind of bad input gets its own
 * PictureError. Test files come from the fixture builders, from a committed bitmap or from short
 * literals. Tests that need POSIX names, pipes or mode bits have their bodies compiled only off
 * Windows.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "pictures/picture.h"
#include "tests/pictures/picture_fixtures.h"
#include "tests/support/rgb32_test.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(LoadPicture, ContentDecidesNotTheName) {
  TempDir dir;
  const std::string bmp = test::ReadFile(test::FixturePath("fixtures/pictures/im_rgb24.bmp"));
  const std::string jpeg = test::MakeJpeg(test::QuadImage(), TJSAMP_444);
  // The names contradict the contents on purpose. The bitmap is 4 pixels wide and the JPEG 32, so
  // the width alone tells which decoder ran.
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
    EXPECT_FALSE(r.picture.image.IsNull());
  }
}

// Opened by its bytes: a Shift_JIS name from a Windows zip, which is not UTF-8, loads.
TEST(LoadPicture, ANameThatIsNotUtf8StillLoads) {
#ifdef _WIN32
  MORVI_POSIX_ONLY("names as bytes");
#else
  TempDir dir;
  // The byte 0x8E cannot begin a UTF-8 character, so turning this path into UTF-8 text on the way
  // to the open would fail or change the name.
  const std::filesystem::path name = dir / std::string("\x8E\xCA\x90\x5E.jpg");
  WriteFile(name, test::MakeJpeg(test::QuadImage(), TJSAMP_444));
  const PictureLoadResult r = LoadPicture(name, 640, 480);
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  EXPECT_EQ(r.picture.Width, 32);
#endif
}

TEST(LoadPicture, BadInputGetsItsReason) {
  // The PNG literal below is given its length, 69, because it contains zero bytes and would
  // otherwise end at the first.
  TempDir dir;
  // A 1 x 1 PNG.
  WriteFile(dir / "renamed.bmp",
            std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0"
                        "\x90\x77\x53\xDE\0\0\0\x0CIDAT\x08\xD7\x63\xF8\xCF\xC0\0\0\x03"
                        "\x01\x01\0\x18\xDD\x8D\xB0\0\0\0\0IEND\xAE\x42\x60\x82",
                        69));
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
  // One byte "B" is too little to recognise a bitmap, while "BM" is recognised and then lacks its
  // header, hence NotAPicture against Corrupt. A path that goes through a regular file counts as
  // NotFound. /dev/null would read as zero bytes, yet it must give Unreadable and not Empty, since
  // it is no regular file.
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
#ifndef _WIN32
      {"/dev/null", PictureError::Unreadable},
#endif
  };
  for (const Case& c : cases) {
    const PictureLoadResult r = LoadPicture(c.file, 640, 480);
    EXPECT_EQ(r.error, c.error) << c.file << ": " << r.reason;
    EXPECT_TRUE(r.picture.image.IsNull()) << c.file;
  }
}

TEST(LoadPicture, PipeIsRefusedWithoutWaitingForAWriter) {
#ifdef _WIN32
  MORVI_POSIX_ONLY("a FIFO in a folder");
#else
  TempDir dir;
  const auto fifo = dir / "pipe.jpg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A plain blocking open of a FIFO for reading waits until some process opens it for writing.
  // None does here, so such an open would hang the test.
  EXPECT_EQ(LoadPicture(fifo, 640, 480).error, PictureError::Unreadable);
#endif
}

TEST(LoadPicture, FileWithoutReadPermissionIsUnreadable) {
#ifdef _WIN32
  MORVI_POSIX_ONLY("mode bits");
#else
  // Root may read the file whatever its mode says, so the load would succeed and the check would
  // mean nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  const auto file = dir / "locked.jpg";
  WriteFile(file, test::MakeJpeg(test::QuadImage(), TJSAMP_444));
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  EXPECT_EQ(LoadPicture(file, 640, 480).error, PictureError::Unreadable);
#endif
}

}  // namespace
}  // namespace morvi
