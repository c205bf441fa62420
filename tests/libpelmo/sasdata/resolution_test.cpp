// Instrument resolution: fres against the modified Bessel function of the standard library,
// sigq's FWHM convention, resol as the identity without a file, a narrow resolution that
// leaves a smooth curve unchanged, the node window near s = 0, and the refused files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sasdata/resolution.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

constexpr int unit = 23;

struct Smearing {
  int nfold = 0;
  std::vector<double> nodes, weights;
  std::string console;
  int ld = 1;
  // The first node and weight of each point (the point-collimation pair).
  std::vector<double> first(const std::vector<double>& table) const {
    std::vector<double> column;
    for (std::size_t k = 0; k < table.size(); k += ld) column.push_back(table[k]);
    return column;
  }
};

Smearing run_resol(const std::vector<double>& s, const std::string& file, int set, int nfold) {
  Smearing r;
  r.nfold = nfold;
  const int ld = std::max(nfold, 1);
  r.ld = ld;
  r.nodes.assign(s.size() * ld, -1);
  r.weights.assign(s.size() * ld, -1);
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect console(in, out);
    resol(unit, s, static_cast<int>(s.size()), file, set, r.nfold, 0, ld, r.nodes, r.weights);
  }
  r.console = out.str();
  return r;
}

TEST(Resolution, FresAgainstBesselI0) {
  const double v = 1.0e-4;
  for (double s : {0.001, 0.01, 0.05, 0.2}) {
    for (double d : {-2.5, -1.0, 0.0, 0.7, 2.9}) {
      const double sp = s + d * std::sqrt(v);
      if (sp <= 0) continue;
      const double x = s * sp / v;
      // exp(x)·I0 kept apart from exp(−(s² + s'²)/(2V)) so that nothing overflows.
      const double truth = sp / v * std::exp(-(s - sp) * (s - sp) / (2 * v)) *
                           std::cyl_bessel_i(0.0, x) * std::exp(-x);
      EXPECT_NEAR(fres(v, s, sp), truth, 5e-7 * truth) << s << " " << sp;
    }
  }
  EXPECT_EQ(fres(v, 0.1, 0.1 + 3.01 * 0.01), 0);
}

TEST(Resolution, SigqFullWidths) {
  // Without collimation and detector terms the variance is that of two Gaussians given by
  // their full widths at half maximum: FWHM = 2 sqrt(2 ln 2) σ.
  const double fwhm_factor = 2 * std::sqrt(2 * std::log(2.0));
  const double s = 0.1, spread = 0.1, extra = 0.002;
  const double v = sigq(s, 1e-14, 1e-14, 1e4, 1e4, 6.0, spread, 0.0, extra);
  const double truth = std::pow(extra / fwhm_factor, 2) + std::pow(s * spread / fwhm_factor, 2);
  EXPECT_NEAR(v, truth, 1e-6 * truth);
}

TEST(Resolution, ResolIdentityNarrowAndRefusals) {
  const std::vector<double> s{0.02, 0.05, 0.1, 0.2};
  Smearing r = run_resol(s, "absent.res", 1, 8);
  EXPECT_EQ(r.nfold, 1);
  EXPECT_EQ(r.first(r.nodes), s);
  EXPECT_EQ(r.first(r.weights), std::vector<double>(4, 1.0));
  EXPECT_EQ(r.console,
            " Error opening resolution file absent.res\n Point collimation assumed, NFOLD=1 \n");
  // Data set 2 is narrow: small apertures, long camera, little spread.
  std::ofstream("narrow.res") << "16 0.01\n8 0.005\n8000 20000\n4000 20000\n6 6\n"
                                 "0.1 0.001\n8 0.001\n0 0\n";
  const int nfold = 41;
  r = run_resol(s, "narrow.res", 2, nfold);
  EXPECT_EQ(r.console, "");
  const double rg = 30;
  auto guinier = [rg](double q) { return std::exp(-q * q * rg * rg / 3); };
  for (std::size_t i = 0; i < s.size(); ++i) {
    double sum = 0, smeared = 0;
    for (int j = 0; j < nfold; ++j) {
      sum += r.weights[i * nfold + j];
      smeared += r.weights[i * nfold + j] * guinier(r.nodes[i * nfold + j]);
    }
    // The window ends at ±3σ, which holds 99.73 % of a Gaussian; inside it the smeared curve
    // is the curve.
    EXPECT_NEAR(sum, 0.9973, 0.0005) << s[i];
    EXPECT_NEAR(smeared / sum, guinier(s[i]), 1e-4 * guinier(s[i])) << s[i];
  }
  // Set 1 is wide; near s = 0 its window starts at 1.0E-10 and keeps its nodes h apart.
  r = run_resol({0.001}, "narrow.res", 1, 10);
  const double h = r.nodes[1] - r.nodes[0];
  EXPECT_NEAR(r.nodes[0], 1.0e-10 + 0.5 * h, 1e-15);
  EXPECT_NEAR(r.nodes[9] - r.nodes[0], 9 * h, 1e-12);
  // A line with fewer values than the set number is refused, not filled from the next line.
  std::ofstream("short.res") << "16 0.01 3\n8 0.005\n8000 20000 3\n4000 20000 3\n6 6 6\n"
                                "0.1 0.001 3\n8 0.001 3\n0 0 0\n";
  r = run_resol(s, "short.res", 3, 8);
  EXPECT_EQ(r.nfold, 1);
  EXPECT_EQ(r.first(r.nodes), s);
  EXPECT_EQ(r.console, " Error reading resolution file short.res for data set            3\n"
                       " Point collimation assumed, NFOLD=1 \n");
  EXPECT_THROW(run_resol(s, "narrow.res", 6, 8), Failure);
  // A zero wavelength, camera length or aperture, or a value that is no finite number, gave
  // not-a-number weights: point collimation with the message of an unreadable file.
  const char* const lines[] = {"16", "8", "8000", "4000", "6", "0.1", "8", "0"};
  for (const auto& [line, value] : {std::pair{4, "0"}, std::pair{2, "0"}, std::pair{3, "0"},
                                    std::pair{0, "0"}, std::pair{1, "-8"}, std::pair{6, "nan"},
                                    std::pair{5, "inf"}}) {
    std::ofstream zero("zero.res");
    for (int k = 0; k < 8; ++k) zero << (k == line ? value : lines[k]) << "\n";
    zero.close();
    r = run_resol(s, "zero.res", 1, 8);
    EXPECT_EQ(r.nfold, 1) << line;
    EXPECT_EQ(r.first(r.nodes), s) << line;
    EXPECT_EQ(r.first(r.weights), std::vector<double>(s.size(), 1.0)) << line;
    EXPECT_EQ(r.console, " Error reading resolution file zero.res for data set            1\n"
                         " Point collimation assumed, NFOLD=1 \n")
        << line;
  }
}

}  // namespace
}  // namespace pelmo
