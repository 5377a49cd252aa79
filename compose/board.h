#pragma once
// The board: the hidden canvas on which the output picture is composed.

#include <QImage>
#include <cstdint>
#include <string_view>

namespace morvi {

constexpr std::int32_t kMaxBoardSide = 16384;  // px, each side

enum class BoardSizeError { None, Empty, NotANumber, NotWhole, OutOfRange };

struct BoardSide {
  std::int32_t value = 0;
  BoardSizeError error = BoardSizeError::None;
};

// A size-box text: a whole number from 1 to kMaxBoardSide, blanks around it allowed.
BoardSide ParseBoardSide(std::string_view text);

// Format_RGB32 (bytes blue, green, red, reserved), white until the first placement.
class Board {
 public:
  // False (and the board unchanged) when the size is out of range or memory is short.
  bool Resize(std::int32_t width, std::int32_t height);
  // The same for a board about to be painted whole (PlacePicture): its pixels are left unset.
  bool ResizeUnfilled(std::int32_t width, std::int32_t height);
  std::int32_t Width() const { return image_.width(); }
  std::int32_t Height() const { return image_.height(); }
  QImage& Image() { return image_; }
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
};

}  // namespace morvi
