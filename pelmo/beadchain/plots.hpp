// The plots of window builds: after every temperature (and before the first) the fit of the
// curve (beadchain) or of the distance distribution (beadchainp) with its title lines, and
// beside it the best residues drawn as beads from the lowest z up. Console builds draw nothing.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "beadchain.hpp"  // for ChainRun
#include "plot/plot.hpp"  // for window_build

namespace pelmo::beadchain {

// The curve panel: log10|J EXP| of the data from the first measured point (symbols) and the
// resampled logarithmic target and fit of the .fit file (lines); the .fit header line as title,
// "Log file :  " and the log name at the bottom. Then the residues.
void plot_curve_fit(const ChainRun& run, std::span<const double> log_target,
                    std::span<const double> log_fit, const std::string& header,
                    std::span<const std::array<double, 3>> xyz);

// The distribution panel: the file's p(r), the experimental distribution on the comparison grid
// and the scaled best model distribution; title lines from the top: the input file, the log
// file, the .hst header line and the project description. Then the residues.
void plot_distribution_fit(const ChainRun& run, std::span<const double> grid_target,
                           std::span<const double> grid_model, const std::string& header,
                           std::span<const std::array<double, 3>> xyz);

// Ends the last plot (the window back end waits for a key there).
void end_plots();

}  // namespace pelmo::beadchain
