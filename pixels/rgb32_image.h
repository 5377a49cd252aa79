#pragma once
// Pixels as the program holds them: 32 bits each, bytes blue, green, red and 0xFF, rows top
// to bottom. The same bytes as a Format_RGB32 QImage and a top-down 32-bit DIB, so either
// platform draws into them without a copy.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace morvi {

// Pixels someone else owns.
struct Rgb32View {
  std::uint8_t* bits = nullptr;
  std::int32_t width = 0, height = 0;
  std::ptrdiff_t stride = 0;  // bytes from one row to the next

  bool IsNull() const { return bits == nullptr; }
  std::uint32_t* Row(std::int32_t y) const {
    return reinterpret_cast<std::uint32_t*>(bits + stride * y);
  }
};

// The same, read only.
struct Rgb32ConstView {
  const std::uint8_t* bits = nullptr;
  std::int32_t width = 0, height = 0;
  std::ptrdiff_t stride = 0;

  Rgb32ConstView() = default;
  Rgb32ConstView(const std::uint8_t* b, std::int32_t w, std::int32_t h, std::ptrdiff_t s)
      : bits(b), width(w), height(h), stride(s) {}
  Rgb32ConstView(const Rgb32View& v)  // NOLINT(google-explicit-constructor): read, not owned
      : bits(v.bits), width(v.width), height(v.height), stride(v.stride) {}
  bool IsNull() const { return bits == nullptr; }
  const std::uint32_t* Row(std::int32_t y) const {
    return reinterpret_cast<const std::uint32_t*>(bits + stride * y);
  }
};

class Rgb32Image {
 public:
  Rgb32Image() = default;
  // width x height with rows packed, contents unset; null when a side is below 1 or memory is
  // short. Large images come in huge pages (see NewPixelMemory).
  static Rgb32Image New(std::int32_t width, std::int32_t height);

  bool IsNull() const { return !bits_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::ptrdiff_t Stride() const { return stride_; }
  std::uint8_t* Bits() { return bits_.get(); }
  const std::uint8_t* Bits() const { return bits_.get(); }
  std::uint32_t* Row(std::int32_t y) { return View().Row(y); }
  const std::uint32_t* Row(std::int32_t y) const {
    return reinterpret_cast<const std::uint32_t*>(bits_.get() + stride_ * y);
  }
  Rgb32View View() { return {bits_.get(), width_, height_, stride_}; }
  Rgb32ConstView View() const { return {bits_.get(), width_, height_, stride_}; }
  void Fill(std::uint32_t pixel);
  // A copy of the pixels; null when memory is short.
  Rgb32Image Copy() const;
  // The same size and pixels (two null images are equal).
  bool operator==(const Rgb32Image& other) const;

 private:
  struct Free {
    void operator()(std::uint8_t* p) const;
  };
  std::unique_ptr<std::uint8_t[], Free> bits_;
  std::int32_t width_ = 0, height_ = 0;
  std::ptrdiff_t stride_ = 0;
};

}  // namespace morvi
