// Opening the written picture and the home page, with a fake xdg-open on this process's PATH
// recording what it was given. Built twice: into output_desktop_tests, which has no GUI
// application (xdg-open started directly, as in morvi-cli), and into output_desktop_xcb_tests,
// whose main runs a QGuiApplication on an Xvfb server (QDesktopServices).

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QUrl>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "output/desktop_linux.h"
#include "tests/output/desktop/desktop_fixture.h"

namespace morvi {
namespace {

// One folder for the fake xdg-open for the whole run: Qt remembers where it found xdg-open.
const std::filesystem::path& FakeOpenFolder() {
  static const test::TempDir dir;
  if (!std::filesystem::exists(dir / "xdg-open"))
    std::filesystem::create_symlink(test::FixturePath("output/desktop/fake_tool.sh"),
                                    dir / "xdg-open");
  return dir.path();
}

class OpenWithDefaultApplication : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef MORVI_OPEN_TEST_XCB
    if (!QGuiApplication::instance() || QGuiApplication::platformName() != "xcb")
      GTEST_SKIP() << "no X server for the xcb platform (Debian package xvfb)";
#endif
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    // Only this test process's environment: the launched fake inherits it.
    ::setenv("PATH", FakeOpenFolder().c_str(), 1);
    ::setenv("MORVI_FAKE_DIR", desk_.fakeDir().c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::unsetenv("DESKTOP_SESSION");
    ::unsetenv("BROWSER");
    ::unsetenv("DEFAULT_BROWSER");
  }
  void TearDown() override { ::setenv("PATH", savedPath_.c_str(), 1); }

  // The calls of the fake once `count` have arrived (it runs detached).
  std::vector<std::vector<std::string>> WaitForCalls(std::size_t count) const {
    for (int i = 0; i < 500; ++i) {
      const auto calls = desk_.Calls("xdg-open");
      if (calls.size() >= count) return calls;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return desk_.Calls("xdg-open");
  }

  test::FakeDesktop desk_;
  std::string savedPath_;
};

TEST_F(OpenWithDefaultApplication, PreviewOpensTheFileUrlOfEachFormat) {
  std::vector<std::filesystem::path> files;
  for (const char* name : {"morvi.bmp", "morvi.jpg", "morvi.png"}) {
    files.push_back(desk_.root() / test::kAwkwardName / name);
    test::WriteFile(files.back(), "picture");
  }
  for (const auto& file : files) EXPECT_TRUE(OpenPreview(file.string())) << file;
  const auto calls = WaitForCalls(files.size());
  ASSERT_EQ(calls.size(), files.size());
  std::vector<std::string> opened;
  for (const auto& call : calls) {
    ASSERT_EQ(call.size(), 1u);
    opened.push_back(QUrl::fromEncoded(QByteArray::fromStdString(call[0]), QUrl::StrictMode)
                         .toLocalFile()
                         .toStdString());
  }
  std::sort(opened.begin(), opened.end());
  std::vector<std::string> expected;
  for (const auto& file : files) expected.push_back(file.string());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened, expected);
}

TEST_F(OpenWithDefaultApplication, PreviewOfAMissingFileStartsNothing) {
  EXPECT_FALSE(OpenPreview((desk_.root() / "gone.png").string()));
  EXPECT_FALSE(OpenPreview(desk_.root().string()));  // a folder
  EXPECT_FALSE(OpenPreview(""));
  EXPECT_TRUE(OpenPreview(desk_.picture().string()));
  EXPECT_EQ(WaitForCalls(1).size(), 1u);
}

TEST_F(OpenWithDefaultApplication, OnlyHttpAndHttpsAddressesReachTheBrowser) {
  const std::vector<std::string> refused{
      "",
      "javascript:alert(1)",
      "file:///etc/passwd",
      "ftp://example.com/",
      "mailto:someone@example.com",
      "http://",
      "https:///path-only",
      "example.com",
      "/usr/bin/xterm",
      " https://example.com/",
      "https://example.com/ & calc",
      "https://example.com/\"; touch boom; \"",
      "https://example.com/\n--help",
  };
  for (const std::string& url : refused) EXPECT_FALSE(OpenWebPage(url)) << url;
  EXPECT_TRUE(OpenWebPage("https://example.com/morvi/?a=1&b=%E5%A3%81"));
  EXPECT_TRUE(OpenWebPage("HTTP://Example.COM/x"));
  const auto calls = WaitForCalls(2);
  ASSERT_EQ(calls.size(), 2u);
  std::vector<std::string> opened{calls[0].at(0), calls[1].at(0)};
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{"http://example.com/x",
                                              "https://example.com/morvi/?a=1&b=%E5%A3%81"}));
}

}  // namespace
}  // namespace morvi
