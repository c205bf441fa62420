// autopdis when the Guinier search finds no interval: a sphere curve (R = 30 Å) that starts at
// sR = 1.4, beyond the search's s_min·Rg < 1, falls back to the Guinier line through the first
// 15 points; with a rising start, to the 25 points from the highest intensity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "automatic_runs.hpp"
#include "console_capture.hpp"
#include "sasdata/guinier_porod.hpp"
#include "sys/format.hpp"

namespace {

using namespace pelmo::pdis;

constexpr double radius = 30;

struct Points {
  std::vector<double> s, intensity, sigma;
};

// 150 noise-free points from sR = 1.4 to 12; the first `ramped` points multiplied by
// ((i + 1)/ramped)², so that they rise to the highest intensity at point `ramped` - 1.
Points sphere_from_guinier_end(int ramped) {
  Points p;
  const double volume = 4 * 3.14159265358979 * radius * radius * radius / 3;
  for (int i = 0; i < 150; ++i) {
    const double x = 1.4 + (12 - 1.4) * i / 149, s = x / radius;
    const double phi = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    double intensity = volume * volume * phi * phi;
    if (i < ramped) intensity *= std::pow((i + 1.0) / ramped, 2);
    p.s.push_back(s);
    p.intensity.push_back(intensity);
    p.sigma.push_back(0.01 * volume * volume / (1 + x * x * x * x / 9));
  }
  return p;
}

std::string write_points(const Points& p, const std::string& name) {
  std::ofstream file(name);
  file << "Sphere from the end of the Guinier range\n";
  for (std::size_t i = 0; i < p.s.size(); ++i) {
    file << pelmo::format_text("(3E16.8)", {p.s[i], p.intensity[i], p.sigma[i]}) << "\n";
  }
  return name;
}

// Rg of the Guinier line through nrg points from `first` (0-based).
double guinier_line_rg(const Points& p, int first, int nrg) {
  const int n = static_cast<int>(p.s.size()) - first;
  double rg = 0, rg_sigma = 0, i0 = 0, i0_sigma = 0, probability = 0;
  auto part = [&](const std::vector<double>& v) {
    return std::span<const double>(v.data() + first, n);
  };
  pelmo::testing::console_text_of([&] {
    pelmo::estrg(n, part(p.s), part(p.intensity), part(p.sigma), nrg, 0, rg, rg_sigma, i0,
                 i0_sigma, probability);
  });
  return rg;
}

TEST(Autopdis, FallBackToTheGuinierLine) {
  struct Case {
    int ramped, first, nrg;
    const char* what;
  } cases[] = {{0, 0, 15, "the first 15 points"},
               {15, 14, 25, "a rising start: 25 points from the highest intensity"}};
  for (const Case& c : cases) {
    const Points p = sphere_from_guinier_end(c.ramped);
    const std::string data =
        write_points(p, (std::filesystem::current_path() / "late_sphere.dat").string());
    AutomaticResult result;
    int status = -1;
    const std::string screen = pelmo::testing::console_text_of(
        [&] { status = run_automatic({"autopdis", data}, false, result); });
    ASSERT_EQ(status, 0) << c.what << "\n" << screen;
    // The line after "Datafile=" says that no interval was found and names the first Guinier
    // line's Rg and probability; with a rising start its slope is positive, so the Rg is
    // negative.
    const std::size_t second = screen.find('\n') + 1;
    const std::string label = " No Guinier interval, Rg from the first points = ";
    ASSERT_EQ(screen.substr(second, label.size()), label) << screen;
    const std::string line = screen.substr(second, screen.find('\n', second) - second);
    ASSERT_NE(line.find(" Probability = "), std::string::npos) << line;
    const double first_rg = std::stod(line.substr(label.size()));
    EXPECT_EQ(first_rg < 0, c.ramped > 0) << c.what << "\n" << screen;
    const double rg = guinier_line_rg(p, c.first, c.nrg);
    EXPECT_GT(rg, 0);
    // The file keeps nine digits of each value.
    EXPECT_NEAR(result.rg, rg, 1e-6 * rg) << c.what;
    EXPECT_EQ(std::max_element(p.intensity.begin(), p.intensity.end()) - p.intensity.begin(),
              c.ramped > 0 ? c.first : 0);
    EXPECT_EQ(result.quality, 0) << c.what;
    EXPECT_TRUE(result.found) << c.what;
    EXPECT_NE(screen.find(" Dmax = "), std::string::npos) << screen;
    std::filesystem::remove(data);
    std::filesystem::remove(output_name_of(data));
  }
}

}  // namespace
