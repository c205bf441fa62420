// EVALUATE, STEP and SECTION against independent truth: the Hessian of x1² + 3x1x2 + 5x2², its
// inverse diagonal and eigenvectors, a step along the direction, and the section files of the
// helical valley along a coordinate.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "monitor_fixture.hpp"
#include "package_files.hpp"
#include "sys/fixed_text.hpp"

namespace pelmo::quarn {
namespace {

class PointCommands : public testing_monitor::MonitorRun {};

// Problem 8 with A = ((2, 3), (3, 10)), x* = 0 and f* = 0: f = x1² + 3x1x2 + 5x2².
constexpr std::string_view quadratic_set_up = "PROBLEM,TEST,8\n2\n2 3\n10\n\n0\n0 0\n\n";
// EXIT after an evaluation, sure of the solution.
constexpr std::string_view sure_exit = "EXIT\nY\nY\n";

// The reals of the lines after the marker, up to the next empty line after the first value.
std::vector<double> values_after(const std::string& text, const std::string& marker) {
  std::vector<double> values;
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return values;
  std::istringstream in(text.substr(at + marker.size()));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    double v = 0;
    bool any = false;
    while (words >> v) {
      values.push_back(v);
      any = true;
    }
    if (!any && !values.empty()) break;
  }
  return values;
}

TEST_F(PointCommands, HessianOfTheQuadratic) {
  EXPECT_EQ(run(std::string(quadratic_set_up) + "EVALUATE,HESSE,I\nSET,DIR,HESSE,1\n" + std::string(sure_exit)), monitor_exit);
  // A⁻¹ = ((10, -3), (-3, 2))/11; eigenvalues 11 and 1, the first eigenvector (1, 3)/√10.
  const std::vector<double> inverse = values_after(screen_, "Inverse Hessian diagonal:");
  ASSERT_EQ(inverse.size(), 2u) << screen_;
  EXPECT_NEAR(inverse[0], 10.0 / 11, 1e-5);
  EXPECT_NEAR(inverse[1], 2.0 / 11, 1e-5);
  EXPECT_NEAR(data().R_eigen[0], 11, 1e-5);
  EXPECT_NEAR(data().R_eigen[1], 1, 1e-5);
  const double sign = data().direct[0] > 0 ? 1 : -1;
  EXPECT_NEAR(sign * data().direct[0], 1 / std::sqrt(10.0), 1e-4);
  EXPECT_NEAR(sign * data().direct[1], 3 / std::sqrt(10.0), 1e-4);
  EXPECT_EQ(data().stat(59), 1);
}

TEST_F(PointCommands, GradientSchemes) {
  EXPECT_EQ(run(std::string(quadratic_set_up) + "EVALUATE,G,2\n" + std::string(sure_exit)), monitor_exit);
  EXPECT_EQ(data().stat(st::derivative_scheme), 2);
  EXPECT_NEAR(data().gEnd[0], 0, 1e-7);
  EXPECT_EQ(run(std::string(quadratic_set_up) + "SET,G,1\nEVALUATE,G,7\n" + std::string(sure_exit)), monitor_exit);
  EXPECT_EQ(data().stat(st::derivative_scheme), 1);  // the help instead
  EXPECT_EQ(run(std::string(quadratic_set_up) + "SET,G,2\nEVALUATE,A,S\n" + std::string(sure_exit)), monitor_exit);
  EXPECT_EQ(data().stat(st::derivative_scheme), 2);
  EXPECT_EQ(data().stat(47), 1);  // new intervals
}

TEST_F(PointCommands, StepAlongTheDirection) {
  data().direct[0] = 2;
  data().direct[1] = 0;
  data().xStart[0] = data().xStart[1] = 1;
  EXPECT_EQ(run("SET,S,35,2\nSET,S,59,1\nSTEP,0.5\n"), monitor_exit);
  EXPECT_EQ(data().xStart[0], 2);
  EXPECT_EQ(data().xStart[1], 1);
  EXPECT_EQ(data().xEnd[0], 2);
  EXPECT_EQ(data().xEnd[1], 1);
  EXPECT_EQ(run("SET,S,35,2\nSET,S,59,1\nSTEP,abc\n2\n"), monitor_exit);
  EXPECT_TRUE(shows(" Wrong step size, not a number\n"));
  EXPECT_TRUE(shows(" Step size in parts of the direction vector .... < 1.000 >: "));
  EXPECT_EQ(data().xStart[0], 6);
  EXPECT_EQ(run("SET,S,35,2\nSTEP,1\n"), monitor_exit);
  EXPECT_TRUE(shows(" ERROR: Direction vector not specified.\n"));
  EXPECT_TRUE(shows(" ILLEGAL COMMAND: \"STEP,1\"\n"));
}

// The helical valley at (-1, t, 0): 100 ((10 θ)² + (√(1 + t²) - 1)²), θ = 1/2 - atan(t)/(2π).
double valley(double t) {
  const double theta = 0.5 - std::atan(t) / (2 * std::acos(-1.0));
  const double r = std::sqrt(1 + t * t) - 1;
  return 100 * (100 * theta * theta + r * r);
}

// The section file's points: t and f of each record after the title.
std::vector<std::pair<double, double>> section_points(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  std::vector<std::pair<double, double>> points;
  double t = 0, f = 0;
  while (in >> t >> f) points.emplace_back(t, f);
  return points;
}

TEST_F(PointCommands, CoordinateSections) {
  EXPECT_EQ(run("PROBLEM,TEST,5\n\nSECTION,2,1.0,5\nSECTION,2,1.0,4\n" + std::string(sure_exit)), monitor_exit);
  EXPECT_TRUE(shows(" 2-th variable value = 0.000000E+00\n")) << screen_;
  const std::string text = testing_files::whole_file("var2.sec");
  EXPECT_EQ(text.substr(0, 81),
            padded_text(" Surface section, Coordinate section for 2 variable.", 80) + "\n");
  EXPECT_EQ(text.substr(81, 13), std::string(12, ' ') + " ");
  const auto points = section_points("var2.sec");
  // The last SECTION wrote m = 4: -2s, -s, 0, s with s = 1/3.
  ASSERT_EQ(points.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    const double t = (k - 2) / 3.0;
    EXPECT_NEAR(points[k].first, t, 1e-15);
    EXPECT_NEAR(points[k].second, valley(t), 1e-9 * valley(t));
  }
  EXPECT_EQ(run("PROBLEM,TEST,5\n\nSECTION,2,1.0,5\n" + std::string(sure_exit)), monitor_exit);
  const auto five = section_points("var2.sec");
  ASSERT_EQ(five.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(five[k].first, -0.5 + 0.25 * k, 1e-15);
    EXPECT_NEAR(five[k].second, valley(-0.5 + 0.25 * k), 1e-9 * valley(-0.5 + 0.25 * k));
  }
  // A variable beyond the problem never reaches the data set.
  EXPECT_EQ(run("PROBLEM,TEST,5\n\nSECTION,4,1.0,5\n" + std::string(sure_exit)), monitor_exit);
  EXPECT_TRUE(shows(" COMMAND \"SECTION,4,1.0,5\" WAS FAILED TO EXECUTE\n"));
}

TEST_F(PointCommands, Explorer) {
  EXPECT_EQ(run("PROBLEM,TEST,5\n\nSECTION,EXPLORE\nV,2\nN,4096\nN,2\nN,1\n5\nS,2\nP\nM\n\nM,MIN\n"
                "D,H\nEX\n" + std::string(sure_exit)),
            monitor_exit);
  EXPECT_TRUE(shows(" Number of points corrected to odd value = 4095\n")) << screen_;
  EXPECT_TRUE(shows(" Number of points corrected to odd value = 3\n"));
  EXPECT_TRUE(shows(" Load number of histogram points"));
  const auto points = section_points("var2.sec");
  ASSERT_EQ(points.size(), 5u) << screen_;
  // Move,Min took the point to the section's least value (t = 0 here, the valley's floor).
  int least = 0;
  for (int k = 1; k < 5; ++k)
    if (points[k].second < points[least].second) least = k;
  EXPECT_NEAR(data().xEnd[1], points[least].first, 1e-15);
  EXPECT_NEAR(data().fEnd, points[least].second, 1e-9);
  EXPECT_TRUE(shows(" No eigenvectors computed. Use \"eva,hes\" to get them.\n"));
  EXPECT_TRUE(shows(" COMMAND \"D,H\" WAS FAILED TO PERFORM\n"));
}

}  // namespace
}  // namespace pelmo::quarn
