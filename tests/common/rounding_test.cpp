#include "common/rounding.h"

#include <gtest/gtest.h>

namespace farnolia {
namespace {

TEST(Rounding, HalvesGoToEven) {
  EXPECT_EQ(roundHalfEven(2.5), 2);
  EXPECT_EQ(roundHalfEven(3.5), 4);
  EXPECT_EQ(roundHalfEven(-2.5), -2);
}

}  // namespace
}  // namespace farnolia
