// UTF-16 files with a byte order mark: both orders, characters beyond the BMP, and damage
// that must not be rewritten.
#include "text/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace morvi {
namespace {

// "[S]\r\nK=日𠮷\r\n" in both byte orders.
const std::string kText = "[S]\r\nK=\xE6\x97\xA5\xF0\xA0\xAE\xB7\r\n";
std::string Le(std::u16string_view units) {
  std::string out;
  for (char16_t u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}
std::string Be(std::u16string_view units) {
  std::string out;
  for (char16_t u : units) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  }
  return out;
}
const std::u16string kUnits = u"\uFEFF[S]\r\nK=日𠮷\r\n";

TEST(Utf16, BothOrdersReadAndWriteBackTheSameBytes) {
  const struct {
    Utf16Order order;
    std::string file;
  } cases[] = {{Utf16Order::LittleEndian, Le(kUnits)}, {Utf16Order::BigEndian, Be(kUnits)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.order));
    EXPECT_EQ(Utf16OrderOf(c.file), c.order);
    EXPECT_EQ(Utf16FileToUtf8(c.file, c.order), kText);
    EXPECT_EQ(Utf8ToUtf16File(kText, c.order), c.file);
  }
  EXPECT_EQ(Utf16OrderOf("[S]"), Utf16Order::None);
  EXPECT_EQ(Utf16OrderOf("\xEF\xBB\xBF[S]"), Utf16Order::None);
}

TEST(Utf16, DamageIsRefusedRatherThanRewrittenLossily) {
  const std::string good = Le(kUnits);
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"odd length", good + "x"},
      {"lone high surrogate at the end", Le(u"\uFEFFK=") + "\x3D\xD8"},
      {"lone low surrogate", Le(u"\uFEFFK=") + std::string("\x00\xDC", 2) + Le(u"x")},
      {"high surrogate then a letter", Le(u"\uFEFFK=") + "\x3D\xD8" + Le(u"x")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf16FileToUtf8(c.file, Utf16Order::LittleEndian), std::nullopt);
  }
  for (const std::string bad : {"\xFF", "\xED\xA0\x80", "\xC0\x80", "\xF4\x90\x80\x80"})
    EXPECT_EQ(Utf8ToUtf16File("K=" + bad, Utf16Order::LittleEndian), std::nullopt) << bad;
}

}  // namespace
}  // namespace morvi
