#pragma once
// The board: the hidden canvas on which the output picture is composed.

#include <cstdint>
#include <string_view>

#include "pixels/rgb32_image.h"

namespace morvi {

constexpr std::int32_t kMaxBoardSide = 16384;  // px, each side

enum class BoardSizeError { None, Empty, NotANumber, NotWhole, OutOfRange };

struct BoardSide {
  std::int32_t value = 0;
  BoardSizeError error = BoardSizeError::None;
};

// A size-box text: a whole number from 1 to kMaxBoardSide, blanks around it allowed.
BoardSide ParseBoardSide(std::string_view text);

// Bytes blue, green, red, 0xFF (Rgb32Image), white until the first placement.
class Board {
 public:
  // False (and the board unchanged) when the size is out of range or memory is short.
  bool Resize(std::int32_t width, std::int32_t height);
  // The same for a board about to be painted whole (PlacePicture): its pixels are left unset.
  bool ResizeUnfilled(std::int32_t width, std::int32_t height);
  std::int32_t Width() const { return image_.Width(); }
  std::int32_t Height() const { return image_.Height(); }
  Rgb32Image& Image() { return image_; }
  const Rgb32Image& Image() const { return image_; }

 private:
  Rgb32Image image_;
};

}  // namespace morvi
