// Picture loading through the same loader a drop uses, content sniffed, any file name.

#include <QImage>

#include <cstdint>
#include <cstdlib>

#include "compose/picture.h"
#include "fuzz/fuzz_support.h"

using namespace morvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzz::WriteInput("fuzz.jpg", data, size);
  PictureLoadResult result = LoadPicture(file, 640, 480);
  if (result.error == PictureError::None) {
    if (result.picture.image.isNull() || result.picture.Width < 1 || result.picture.Height < 1)
      std::abort();
    if (static_cast<std::int64_t>(result.picture.Width) * result.picture.Height > kMaxPicturePixels)
      std::abort();
  }
  return 0;
}
