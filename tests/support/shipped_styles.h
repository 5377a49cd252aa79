#pragma once
// The style files that come with the program, each with the smallest board it is made for.

namespace morvi::test {

struct Shipped {
  const char* file;
  int boardWidth, boardHeight;
};

inline constexpr Shipped kShipped[] = {
    {"basic.style", 1024, 768},    {"large4k.style", 3840, 2160}, {"light.style", 1024, 768},
    {"mobile.style", 240, 320},    {"outline.style", 1024, 768},  {"side.style", 1024, 768},
    {"weekdays.style", 1024, 768},
};

}  // namespace morvi::test
