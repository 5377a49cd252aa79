#include "compose/board.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "text/number_text.h"

namespace morvi {

// The text is read as a decimal number, as the size boxes always were, so "1024.0" and
// "1e3" are whole numbers (1024 and 1000) and "1e9" is a whole number out of range. A
// number too large or too small for a double ("1e999", "1e-999") is out of range as well.
// Hexadecimal, "inf", "nan", thousands separators and full-width digits are not numbers.
BoardSide ParseBoardSide(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty()) return {0, BoardSizeError::Empty};
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars would take "inf" and "nan"; a number starts with a digit or a point.
  if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.'))
    return {0, BoardSizeError::NotANumber};
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (ptr != end) return {0, BoardSizeError::NotANumber};
  if (ec == std::errc::result_out_of_range) return {0, BoardSizeError::OutOfRange};
  if (ec != std::errc()) return {0, BoardSizeError::NotANumber};
  if (negative) value = -value;
  if (!std::isfinite(value)) return {0, BoardSizeError::OutOfRange};
  if (value < 1 || value > kMaxBoardSide) {
    // "0.5" and "-3.5" are neither whole nor in range; range is the more useful answer.
    return {0, BoardSizeError::OutOfRange};
  }
  if (value != std::floor(value)) return {0, BoardSizeError::NotWhole};
  return {static_cast<std::int32_t>(value), BoardSizeError::None};
}

bool Board::Resize(std::int32_t width, std::int32_t height) {
  const bool fresh = image_.Width() != width || image_.Height() != height;
  if (!ResizeUnfilled(width, height)) return false;
  if (fresh) image_.Fill(0xFFFFFFFFu);
  return true;
}

bool Board::ResizeUnfilled(std::int32_t width, std::int32_t height) {
  if (width < 1 || width > kMaxBoardSide || height < 1 || height > kMaxBoardSide) return false;
  if (image_.Width() == width && image_.Height() == height) return true;
  Rgb32Image fresh = Rgb32Image::New(width, height);
  if (fresh.IsNull()) return false;
  image_ = std::move(fresh);
  return true;
}

}  // namespace morvi
