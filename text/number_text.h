#pragma once
// Numbers in the data files: read as a decimal number (blanks around it allowed, a sign, a
// fraction, an exponent), then taken to the nearest integer with halves to the even
// neighbour, as the original program's conversions did.

#include <cstdint>
#include <optional>
#include <string_view>

namespace morvi {

// `text` without the blanks and tabs at its ends.
std::string_view TrimBlanks(std::string_view text);

// nullopt when the text is empty or not wholly a number (after trimming blanks and tabs).
std::optional<double> ParseNumber(std::string_view text);

// Nearest integer, halves to even; nullopt when not finite or outside the type's range.
std::optional<std::int32_t> NearestInt32(double value);
std::optional<std::int16_t> NearestInt16(double value);

}  // namespace morvi
