#include "output/wallpaper_quoting.h"

#include <QString>
#include <QUrl>

namespace morvi {

std::string GVariantString(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') quoted += '\\';
    quoted += c;
  }
  quoted += '\'';
  return quoted;
}

std::string FileUri(const std::filesystem::path& path) {
  return QUrl::fromLocalFile(QString::fromStdString(path.string()))
      .toEncoded(QUrl::FullyEncoded)
      .toStdString();
}

std::string JsString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      quoted += "\\u00";
      quoted += kHex[c >> 4];
      quoted += kHex[c & 0xf];
    } else if (c == 0xe2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xa8' || text[i + 2] == '\xa9')) {
      // U+2028 and U+2029 end a line inside older JavaScript string literals.
      quoted += text[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  quoted += '"';
  return quoted;
}

std::optional<std::string> SwayPathArgument(std::string_view path) {
  // Built from the inside out. wordexp must see every shell-special byte behind a backslash
  // (quotes would not do: sway turns runs of blanks into "\ " before wordexp). Around that,
  // sway's own layer: one pair of double quotes that it strips, "\\" for each backslash that
  // wordexp must see, except before '$', where a single backslash is what keeps sway's
  // variable replacement off and its unescaping leaves "\$" as it is.
  std::string argument = "\"";
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '\\') return std::nullopt;
    const bool plain = u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '_' || c == '-';
    if (plain) {
      argument += c;
    } else if (c == '$') {
      argument += "\\$";
    } else if (c == '"' || c == '\'') {
      argument += "\\\\\\";  // \\ for wordexp's backslash, \ for sway's own quote escape
      argument += c;
    } else {
      argument += "\\\\";
      argument += c;
    }
  }
  argument += '"';
  return argument;
}

}  // namespace morvi
