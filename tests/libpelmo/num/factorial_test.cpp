// The factorial table: exact small values, the last finite one, negative arguments, overflow.
#include "num/factorial.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "console_capture.hpp"
#include "num/machine_constants.hpp"  // for x02rmdc, safe_large_code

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
}

// Beyond 170! (the last finite double): the message, status -1 and the safe large value, the
// same for every larger argument and for a negative one of that size.
TEST(Factorial, OverflowStopsWithItsMessage) {
  for (int n : {171, 1000, 2147483647}) {
    int status = 0;
    double value = 0;
    const std::string screen = testing::console_text_of([&] { value = s03fact(n, status); });
    EXPECT_EQ(status, -1) << n;
    EXPECT_EQ(value, x02rmdc(safe_large_code)) << n;
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_EQ(screen, " S03FACT --E- Factorial overflows for [ " + std::to_string(n) + "! ]\n");
  }
  int status = 0;
  const std::string screen = testing::console_text_of([&] { s03fact(-200, status); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(screen,
            " S03FACT --W- Factorial of negative integer: [ -200! ]\n"
            " S03FACT --E- Factorial overflows for [ 200! ]\n");
}

TEST(Factorial, NegativeArgumentWarnsAndUsesItsMagnitude) {
  int status = 0;
  double value = 0;
  const std::string screen = testing::console_text_of([&] { value = s03fact(-4, status); });
  EXPECT_EQ(value, 24.0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(screen, " S03FACT --W- Factorial of negative integer: [ -4! ]\n");
}

}  // namespace
}  // namespace pelmo
