#pragma once
// An X server of the test's own with real RandR outputs: Xorg with its dummy driver, each
// output ("DUMMY0", "DUMMY1", ...) given its mode and position by xrandr. (Xvfb keeps one
// monitor whatever xrandr asks of it.)

#include <QProcess>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace morvi::test {

struct XOutput {
  int width = 0;  // px
  int height = 0;
  int x = 0;
  int y = 0;
};

class DummyXServer {
 public:
  explicit DummyXServer(const std::vector<XOutput>& outputs);
  ~DummyXServer();
  DummyXServer(const DummyXServer&) = delete;
  DummyXServer& operator=(const DummyXServer&) = delete;
  bool running() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
  // Why it is not running (what to install, or what the server said).
  const std::string& error() const { return error_; }
  // The colour the screen shows at (x, y), 0xRRGGBB; nullopt when it cannot be read.
  std::optional<std::uint32_t> PixelAt(int x, int y) const;
  // PixelAt once it is `colour` (a desktop fades its new picture in), or the last one seen
  // when the hang deadline passes first.
  std::optional<std::uint32_t> PixelOnceShown(int x, int y, std::uint32_t colour) const;

 private:
  bool Start(const std::vector<XOutput>& outputs);
  bool Arrange(const std::vector<XOutput>& outputs);

  TempDir dir_;
  QProcess server_;
  std::string display_;
  std::string error_;
};

}  // namespace morvi::test
