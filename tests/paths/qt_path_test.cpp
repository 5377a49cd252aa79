/*
 * Checks that a path survives the trip to a QString or a file URL and back byte for byte, also
 * when its name is not UTF-8, and that opening a file by such a name works or gives a reason.
 */
#include "paths/qt_path.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/test_support.h"

namespace morvi::test {
namespace {

// "表示.bmp" in Shift_JIS, as a Windows zip leaves it: not UTF-8, and its 0x5C trail byte is
// a backslash to naive code.
const std::string kShiftJisName = "\x95\x5C\x8E\xA6.bmp";

TEST(QtPath, UnicodeNamesCrossBothWays) {
  // Unescaped, %25 would come back as % and # would end the path.
  for (const char* name : {"/tmp/plain.bmp", "/home/u/壁紙 ツール/写真.jpg", "/a b/%25/#?.png"}) {
    EXPECT_EQ(ToPath(ToQString(name)).native(), name);
    EXPECT_EQ(FileUrl(name), QUrl::fromLocalFile(QString::fromUtf8(name))) << name;
    EXPECT_EQ(PathOfFileUrl(FileUrl(name)).native(), name);
  }
}

TEST(QtPath, AShiftJisNameIsOpenedAndAddressedByItsBytes) {
  TempDir dir;
  const std::filesystem::path file = dir.path() / kShiftJisName;
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // open.
  std::ofstream(file, std::ios::binary) << "BM";
  QFile opened;
  ASSERT_EQ(OpenFileByBytes(opened, file, QIODevice::ReadOnly), "");
  EXPECT_EQ(opened.readAll(), QByteArray("BM"));

  const QByteArray url = FileUrl(file).toEncoded(QUrl::FullyEncoded);
  EXPECT_TRUE(url.endsWith("/%95%5C%8E%A6.bmp")) << url.constData();
  // Compared as bytes: 0x95 cannot start a UTF-8 character, so text would lose it.
  EXPECT_EQ(QByteArray::fromPercentEncoding(FileUrl(file).path(QUrl::FullyEncoded).toLatin1()),
            QByteArray::fromStdString(file.native()));
  EXPECT_EQ(PathOfFileUrl(FileUrl(file)), file);
}

TEST(QtPath, AUrlWithAHostNamesTheShare) {
  EXPECT_EQ(PathOfFileUrl(QUrl("file://server/share/a.bmp")).native(), "//server/share/a.bmp");
  EXPECT_EQ(PathOfFileUrl(QUrl("file://localhost/tmp/a.bmp")).native(), "/tmp/a.bmp");
}

TEST(QtPath, AMissingFileSaysWhy) {
  TempDir dir;
  QFile file;
  EXPECT_NE(OpenFileByBytes(file, dir.path() / "missing.bmp", QIODevice::ReadOnly), "");
  EXPECT_FALSE(file.isOpen());
}

}  // namespace
}  // namespace morvi::test
