#include "text/number_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morvi {
namespace {

TEST(NumberText, ParsesNumbersWithBlanksSignsFractionsExponents) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"0", 0},     {"12", 12},    {" 5.5 ", 5.5}, {"-1", -1},      {"+7", 7},
               {"\t3\t", 3}, {"1e3", 1000}, {".5", 0.5},    {"-0.25", -0.25}};
  for (const Case& c : cases) {
    ASSERT_TRUE(ParseNumber(c.text).has_value()) << c.text;
    EXPECT_EQ(*ParseNumber(c.text), c.value) << c.text;
  }
}

TEST(NumberText, RefusesWhatIsNotWhollyANumber) {
  for (const char* text :
       {"", " ", "abc", "1a", "1 2", "nan", "inf", "-", "0x10", "1,000", "1e999"})
    EXPECT_FALSE(ParseNumber(text).has_value()) << text;
}

TEST(NumberText, NearestGoesToEvenOnHalves) {
  EXPECT_EQ(NearestInt32(2.5), 2);
  EXPECT_EQ(NearestInt32(3.5), 4);
  EXPECT_EQ(NearestInt32(-2.5), -2);
  EXPECT_EQ(NearestInt32(5.5), 6);
  EXPECT_EQ(NearestInt32(2147483647.0), 2147483647);
  EXPECT_EQ(NearestInt32(2147483648.0), std::nullopt);
  EXPECT_EQ(NearestInt16(32767.4), 32767);
  EXPECT_EQ(NearestInt16(32767.5), std::nullopt);
  EXPECT_EQ(NearestInt16(-32768.0), -32768);
  EXPECT_EQ(NearestInt32(std::nan("")), std::nullopt);
}

}  // namespace
}  // namespace morvi
