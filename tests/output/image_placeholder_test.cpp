#include <gtest/gtest.h>
// Replaced by the real tests as the code lands.
TEST(Placeholder, Builds) {}
