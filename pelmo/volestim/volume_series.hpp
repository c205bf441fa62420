// The Porod volume of volestim: a regularised curve truncated at every upper end from s = 8/Rg
// on, a constant subtracted so that each piece follows Porod's law, and the volume of each.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace pelmo::volestim {

// Statuses of subs4reg.
inline constexpr int subs4reg_done = 0;
inline constexpr int subs4reg_no_constant = -1;  // C ≤ 0: nothing subtracted
inline constexpr int subs4reg_no_porod_range = -2;  // no Porod region in the last tenth
inline constexpr int subs4reg_clipped = -3;      // C cut to 0.99 of the smallest intensity

// Finds the constant C of I = K/s⁴ + C from twice the maximum of s²I on and subtracts it.
void subs4reg(std::span<double> intensity, std::span<const double> s, int n, double& c,
              int& status);

struct VolumeSeries {
  double minimum = 0, maximum = 0, average = 0, sigma = 0;
  int count = 0;
};
// The volumes of the curve cut after k = max(j, 10) … n points, j = locate(s, 8/Rg); the lines
// "VolMin = …" and "VolAve = …" go to the screen.
VolumeSeries volume_series(std::span<const double> s, std::span<const double> y, double rg,
                           double i0);

// The ultimate volume from the two averages: (2q - 1)·J + 2(1 - q)·I when the Guinier quality q
// is above 0.5 and that first part is positive, otherwise the I REG average alone.
double combined_volume(double quality, double j_average, double i_average);

// The program: one argument, the data file; returns the exit status.
int run_volestim(const std::vector<std::string>& arguments);

}  // namespace pelmo::volestim
