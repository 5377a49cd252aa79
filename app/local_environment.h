#pragma once
// What the window and morvi-cli take from the machine they run on: today and the screen.

#include <QSize>
#include <chrono>

namespace morvi {

// The local date, the calendar's base month.
std::chrono::year_month_day LocalToday();

// The primary screen's size in physical pixels (device-independent size × pixel ratio);
// 1920 × 1080 when there is no real screen (no display, or the offscreen platform).
QSize PhysicalScreenSize();

}  // namespace morvi
