// Bessel functions against the C++ library, their zeros, the Wronskian and small-argument
// forms; the statuses of s17j1y1; Abramowitz and Stegun's J1 against scipy.special.j1 (run by
// /usr/bin/python3); sin(x)/x.
#include "num/bessel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

#include "console_capture.hpp"
#include "subprocess.hpp"
#include "num/machine_constants.hpp"

namespace pelmo {
namespace {

using testing::console_text_of;

TEST(Bessel, J1AndY1) {
  for (double x = 0.01; x < 60.0; x *= 1.13) {
    int status = 9;
    double j1 = s17j1y1(x, bessel_j1, status);
    EXPECT_EQ(status, 0);
    double y1 = s17j1y1(x, bessel_y1, status);
    EXPECT_EQ(status, 0);
    // Wronskian J1 Y0 - J0 Y1 = 2/(pi x).
    double w = j1 * std::cyl_neumann(0.0, x) - std::cyl_bessel_j(0.0, x) * y1;
    EXPECT_NEAR(w * x * std::numbers::pi / 2.0, 1.0, 1e-13) << x;
    EXPECT_DOUBLE_EQ(s17j1y1(-x, bessel_j1, status), -j1);
  }
  int status;
  // The first zeros of J1 and Y1 (Abramowitz and Stegun table 9.5).
  EXPECT_NEAR(s17j1y1(3.8317059702075125, bessel_j1, status), 0.0, 1e-15);
  EXPECT_NEAR(s17j1y1(7.015586669815619, bessel_j1, status), 0.0, 1e-15);
  EXPECT_NEAR(s17j1y1(2.197141326031017, bessel_y1, status), 0.0, 1e-15);
  EXPECT_NEAR(s17j1y1(5.429681040794135, bessel_y1, status), 0.0, 1e-15);
  // Small arguments: x/2 and -2/(pi x).
  EXPECT_EQ(s17j1y1(1e-20, bessel_j1, status), 5e-21);
  EXPECT_DOUBLE_EQ(s17j1y1(1e-20, bessel_y1, status), -2.0 / std::numbers::pi * 1e20);
}

TEST(Bessel, StatusesAndMessages) {
  const double safe_large = x02rmdc(safe_large_code);
  struct Row {
    double x;
    int type;
    double result;
    int status;
    const char* text;
  } rows[] = {
      {1.0, 2, 0.0, -2, " S17J1Y1 --E- Wrong Bessel type specified, must be 0 (J1) or 1 (Y1).\n"},
      {0.0, bessel_y1, -safe_large, -1, ""},
      {-2.0, bessel_y1, -safe_large, -1, ""},
      {1e-310, bessel_y1, -safe_large, -1, ""},
      {1e9, bessel_j1, 0.0, 1, " S17J1Y1 --W- Loss of accuracy because X is too big.\n"},
  };
  for (const Row& r : rows) {
    int status = 0;
    double result = 1.0;
    std::string text = console_text_of([&] { result = s17j1y1(r.x, r.type, status); });
    EXPECT_EQ(status, r.status) << r.x;
    EXPECT_EQ(result, r.result) << r.x;
    EXPECT_EQ(text, r.text);
  }
}

TEST(Bessel, ShortRationalForms) {
  // The published fits hold J0 and J1 to about 1e-8 absolute on both sides of x = 8.
  for (double x = -30.0; x <= 30.0; x += 0.173) {
    ASSERT_NEAR(bessj0(x), std::cyl_bessel_j(0.0, std::fabs(x)), 2e-8) << x;
    double j1 = std::cyl_bessel_j(1.0, std::fabs(x));
    ASSERT_NEAR(bessj1(x), x < 0 ? -j1 : j1, 2e-8) << x;
  }
  EXPECT_DOUBLE_EQ(bessj0(0.0), 57568490574.0 / 57568490411.0);
  EXPECT_EQ(bessj1(0.0), 0.0);
}

TEST(Bessel, AbramowitzStegunJ1AgainstScipy) {
  // The arguments of bodymix's cylinders (q·R·sinθ up to about 100) on both sides of the
  // switch at 3, and negative ones (J1 is odd).
  std::vector<double> xs;
  for (double x = -10.0; x <= 100.0; x += 0.0371) xs.push_back(x);
  for (double x : {0.0, 3.0, -3.0, 1e-10, 2.9999999, 3.0000001}) xs.push_back(x);
  {
    std::ofstream out("j1_arguments.txt");
    out.precision(17);
    for (double x : xs) out << x << "\n";
  }
  const auto python = testing::run_process(
      "/usr/bin/python3", {std::string(PELMO_TEST_DATA_DIR) + "/j1_reference.py", "j1_arguments.txt",
                           "j1_scipy.txt"});
  ASSERT_EQ(python.exit_status, 0) << python.errors;
  std::ifstream arguments("j1_arguments.txt"), reference("j1_scipy.txt");
  double worst = 0;
  for (std::size_t k = 0; k < xs.size(); ++k) {
    double x = 0, j1 = 0;
    arguments >> x;
    reference >> j1;
    ASSERT_TRUE(reference) << k;
    // The Handbook's bounds: 3·1.3e-8 below 3, (4e-8 + 0.8·9e-8)/√3 above.
    worst = std::max(worst, std::fabs(j1_abramowitz_stegun(x) - j1));
    ASSERT_NEAR(j1_abramowitz_stegun(x), j1, 7e-8) << x;
  }
  std::printf("largest |J1 - scipy j1| over %zu arguments: %.2g\n", xs.size(), worst);
  EXPECT_EQ(j1_abramowitz_stegun(0.0), 0.0);
  EXPECT_EQ(j1_abramowitz_stegun(-2.5), -j1_abramowitz_stegun(2.5));
  EXPECT_EQ(j1_abramowitz_stegun(-7.5), -j1_abramowitz_stegun(7.5));
}

TEST(Bessel, SinOverX) {
  EXPECT_EQ(sinxx(0.0), 1.0);
  EXPECT_DOUBLE_EQ(sinxx(-2.0), std::sin(2.0) / 2.0);
  double x = -0.005;
  EXPECT_EQ(sinxx(x), 1.0 - x * x / 6.0 + x * x * x * x / 120.0);
  for (double v : {1e-8, 0.003, 0.0099, 0.0101, 0.5, 3.0, 100.0}) {
    EXPECT_NEAR(sinxx(v), std::sin(v) / v, 1e-15) << v;
  }
}

}  // namespace
}  // namespace pelmo
