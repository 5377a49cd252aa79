#include "output/wallpaper_quoting.h"

#include <QString>
#include <QUrl>

#include "paths/qt_path.h"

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

namespace {

void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xc0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xe0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    text += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    text += static_cast<char>(0xf0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    text += static_cast<char>(0x80 | (c & 0x3f));
  }
}

int HexValue(char h) {
  if (h >= '0' && h <= '9') return h - '0';
  if (h >= 'a' && h <= 'f') return h - 'a' + 10;
  if (h >= 'A' && h <= 'F') return h - 'A' + 10;
  return -1;
}

// \uXXXX or \UXXXXXXXX, its letter at body[i]; leaves i at its last digit.
bool AppendUnicodeEscape(std::string_view body, std::size_t& i, std::string& text) {
  const std::size_t digits = body[i] == 'u' ? 4 : 8;
  char32_t value = 0;
  for (std::size_t k = 1; k <= digits; ++k) {
    if (i + k >= body.size()) return false;
    const int v = HexValue(body[i + k]);
    if (v < 0) return false;
    value = value * 16 + static_cast<char32_t>(v);
  }
  i += digits;
  if (value > 0x10ffff) return false;
  AppendUtf8(text, value);
  return true;
}

// The escape whose letter is at body[i]; leaves i at its last character.
bool AppendEscape(std::string_view body, std::size_t& i, std::string& text) {
  switch (const char e = body[i]) {
    case 'n':
      text += '\n';
      return true;
    case 't':
      text += '\t';
      return true;
    case 'r':
      text += '\r';
      return true;
    case 'f':
      text += '\f';
      return true;
    case 'v':
      text += '\v';
      return true;
    case 'b':
      text += '\b';
      return true;
    case 'a':
      text += '\a';
      return true;
    case 'u':
    case 'U':
      return AppendUnicodeEscape(body, i, text);
    default:
      text += e;  // \\, \', \" and the like
      return true;
  }
}

}  // namespace

std::optional<std::string> ParseGVariantString(std::string_view printed) {
  while (!printed.empty() && (printed.back() == '\n' || printed.back() == ' '))
    printed.remove_suffix(1);
  if (printed.size() < 2) return std::nullopt;
  const char quote = printed.front();
  if ((quote != '\'' && quote != '"') || printed.back() != quote) return std::nullopt;
  const std::string_view body = printed.substr(1, printed.size() - 2);
  std::string text;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == quote) return std::nullopt;  // an unescaped quote ends the string early
    if (c != '\\') {
      text += c;
      continue;
    }
    if (++i >= body.size() || !AppendEscape(body, i, text)) return std::nullopt;
  }
  return text;
}

std::string FileUri(const std::filesystem::path& path) {
  return FileUrl(path).toEncoded(QUrl::FullyEncoded).toStdString();
}

std::string LocalFileOfUri(std::string_view uri) {
  const QUrl url = QUrl::fromEncoded(QByteArray(uri.data(), static_cast<qsizetype>(uri.size())),
                                     QUrl::StrictMode);
  if (!url.isValid() || !url.isLocalFile()) return {};
  return PathOfFileUrl(url).string();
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
  // swaymsg's command goes through sway's command parser (not the config file's: no variables,
  // no unescaping), which keeps a backslash and the byte behind it inside one word; the path
  // then reaches wordexp, for which a backslash makes any byte but a line break literal. So one
  // backslash before every byte that either could take as syntax. wordexp drops a backslash
  // and line break together, and sway then reports success for a file it never shows; the
  // other control bytes go with it, a tab alone having been seen to arrive whole.
  std::string argument;
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7f) return std::nullopt;
    const bool plain = u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '_' || c == '-';
    if (!plain) argument += '\\';
    argument += c;
  }
  return argument;
}

}  // namespace morvi
