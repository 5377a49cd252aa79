#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "output/image_output.h"
#include "tests/support/rgb32_test.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A fresh home folder with its own XDG configuration folder.
struct FakeHome {
  TempDir dir;
  fs::path home = dir / "home";
  fs::path config = dir / "config";
  ScopedEnv homeEnv{"HOME", home.string()};
  ScopedEnv configEnv{"XDG_CONFIG_HOME", config.string()};
  FakeHome() {
    fs::create_directory(home);
    fs::create_directory(config);
  }
  void UserDirs(const std::string& documentsLine) {
    WriteFile(config / "user-dirs.dirs",
              "# written by xdg-user-dirs-update\n"
              "XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n" +
                  documentsLine + "\nXDG_PICTURES_DIR=\"$HOME/画像\"\n");
  }
};

TEST(GetSpecialFolderPath, DocumentsIsTheLocalisedXdgFolderCreatedIfMissing) {
  FakeHome fake;
  fake.UserDirs("XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"");
  const fs::path expected = fake.home / "ドキュメント";
  ASSERT_FALSE(fs::exists(expected));
  EXPECT_EQ(GetSpecialFolderPath(kCsidlPersonal), expected.string());
  EXPECT_TRUE(fs::is_directory(expected));
  // Asking again finds the folder that is now there.
  EXPECT_EQ(GetSpecialFolderPath(kCsidlPersonal), expected.string());
}

TEST(GetSpecialFolderPath, DocumentsMayLieOutsideHome) {
  FakeHome fake;
  const fs::path elsewhere = fake.dir / "共有" / "文書";
  fake.UserDirs("XDG_DOCUMENTS_DIR=\"" + elsewhere.string() + "\"");
  EXPECT_EQ(GetSpecialFolderPath(kCsidlPersonal), elsewhere.string());
  EXPECT_TRUE(fs::is_directory(elsewhere));
}

TEST(GetSpecialFolderPath, WithoutUserDirsItIsDocumentsInHome) {
  FakeHome fake;
  EXPECT_EQ(GetSpecialFolderPath(kCsidlPersonal), (fake.home / "Documents").string());
  EXPECT_TRUE(fs::is_directory(fake.home / "Documents"));
}

// user-dirs.dirs is a shell fragment: a later line sets the folder again; a relative value is
// none (the XDG rules want absolute paths or "$HOME/..."), so the default stands.
TEST(GetSpecialFolderPath, TheLastAbsoluteLineOfUserDirsCounts) {
  FakeHome fake;
  fake.UserDirs("XDG_DOCUMENTS_DIR=\"$HOME/旧\"\nXDG_DOCUMENTS_DIR=\"$HOME/文書/\"");
  EXPECT_EQ(GetSpecialFolderPath(kCsidlPersonal), (fake.home / "文書").string());
  fake.UserDirs("XDG_DOCUMENTS_DIR=\"文書\"");
  EXPECT_EQ(GetSpecialFolderPath(kCsidlPersonal), (fake.home / "Documents").string());
}

TEST(GetSpecialFolderPath, EmptyWhenTheFolderCannotBeCreated) {
  FakeHome fake;
  fake.UserDirs("XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"");
  WriteFile(fake.home / "ドキュメント", "a file, not a folder");
  EXPECT_EQ(GetSpecialFolderPath(kCsidlPersonal), "");
}

TEST(GetSpecialFolderPath, OtherFoldersAreEmpty) {
  FakeHome fake;
  for (std::int32_t csidl : {0, 16, 39, -1, 0x8005})
    EXPECT_EQ(GetSpecialFolderPath(csidl), "") << csidl;
  EXPECT_TRUE(fs::is_empty(fake.home));
}

TEST(GetSpecialFolderPath, ThePipelinesOutputNameWritesThere) {
  FakeHome fake;
  fake.UserDirs("XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"");
  Board board;
  board.Image() = Rgb32Image::New(4, 3);
  board.Image().Fill(test::Rgb(0, 0, 255));
  const fs::path base = GetSpecialFolderPath(kCsidlPersonal) / "morvi";
  const SaveResult result = SaveBoardImage(board, 4, 3, 0, base, 50, 0);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_TRUE(fs::is_regular_file(fake.home / "ドキュメント" / "morvi.bmp"));
}

}  // namespace
}  // namespace morvi
