// The factorial table: exact small values, the last finite one, negative arguments.
#include "num/factorial.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "console_capture.hpp"

namespace pelmo {
namespace {

TEST(Factorial, TableAgreesWithTheGammaFunction) {
  int status = -1;
  EXPECT_EQ(s03fact(0, status), 1.0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(s03fact(10, status), 3628800.0);
  EXPECT_EQ(s03fact(20, status), 2432902008176640000.0);  // exact in a double
  // std::tgamma(n + 1) is an independent computation of n!.
  for (int n : {30, 100, 170}) EXPECT_NEAR(s03fact(n, status) / std::tgamma(n + 1.0), 1.0, 1e-13);
  EXPECT_TRUE(std::isinf(s03fact(171, status)));
}

TEST(Factorial, NegativeArgumentWarnsAndUsesItsMagnitude) {
  int status = 0;
  double value = 0;
  const std::string screen = testing::console_text_of([&] { value = s03fact(-4, status); });
  EXPECT_EQ(value, 24.0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(screen, " S03FACT --W- Factorial of negative integer: [ -4 ]\n");
}

}  // namespace
}  // namespace pelmo
