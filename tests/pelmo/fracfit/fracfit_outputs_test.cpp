// The log and screen layouts of fracfit byte for byte: the weights and radii lines of eleven
// components, the result line with a name cut to 20 or right-aligned and a fraction of exactly
// 1, the screen's five pairs a line, the .fit name and the MW and Rg texts.
#include "fracfit_outputs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmo::fracfit {
namespace {

TEST(FracfitOutputs, WeightsAndRadiiOfElevenComponents) {
  std::vector<double> mw(11), rg(11);
  for (int k = 0; k < 11; ++k) {
    mw[k] = 100.4 * (k + 1);
    rg[k] = 1.5 + k;
  }
  const std::vector<std::string> weights = weights_lines(mw);
  ASSERT_EQ(weights.size(), 2u);
  EXPECT_EQ(weights[0].substr(0, 39), " Real fracfit weights" + std::string(13, ' ') + "100  ");
  EXPECT_EQ(weights[0].size(), 29u + 10 * 10);
  EXPECT_EQ(weights[1], "      1104  ");
  const std::vector<std::string> radii = radii_lines(rg);
  ASSERT_EQ(radii.size(), 2u);
  EXPECT_EQ(radii[0].substr(0, 43), " Fracfit radii of gyration      1.50   2.50");
  EXPECT_EQ(radii[1], " Fracfit radii of gyration     11.50");
}

TEST(FracfitOutputs, ResultLines) {
  FitResult fit;
  fit.fractions = {1.0};
  fit.errors = {0.0};
  fit.chi = 1.234;
  fit.mw_mean = 305.78;
  fit.rg_mean = 21.07;
  // MW text: r02r2c1 widths 7, 0 gives "305.7800", its last character dropped; Rg text widths
  // 3, 2 gives "21.070", of which the A5 field shows "21.07".
  EXPECT_EQ(mw_text(305.78), "305.780");
  EXPECT_EQ(ascii_result_line("m01.dat", fit),
            "             m01.dat    1.23    305.780     21.07      1.000+-0.000");
  EXPECT_EQ(ascii_result_line("a_very_long_data_file_name.dat", fit).substr(0, 20),
            "a_very_long_data_fil");
  fit.fractions.assign(7, 0.125);
  fit.errors.assign(7, 0.001);
  const std::vector<std::string> screen = screen_result_lines(fit);
  ASSERT_EQ(screen.size(), 3u);
  EXPECT_EQ(screen[0], " ChiSquare     <MW>      <Rg>        Volume fractions +- errors");
  EXPECT_EQ(screen[1].substr(0, 47), "    1.23    305.780     21.07      0.125+-0.001");
  EXPECT_EQ(screen[2], "  0.125+-0.001  0.125+-0.001");
  EXPECT_EQ(fit_file_name("m01.dat"), "m01.fit");
  EXPECT_EQ(fit_file_name("ab"), ".fit");
  EXPECT_EQ(ascii_data_line("m01.dat", 0.01, 0.45),
            " Experimental data file        m01.dat        Range of Scattering angle:    0.01"
            "    0.45");
}

}  // namespace
}  // namespace pelmo::fracfit
