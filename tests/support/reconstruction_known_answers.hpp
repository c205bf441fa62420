// The known-answer data of the reconstruction programs: lysozyme's C-alpha trace as a P2 dimer
// (each subunit centred 18 Å off the Z axis), its curve as the programs' own forward model
// (residues and a shell of waters at 5 Å on the default Fibonacci grid, Debye sum times the
// normalising form factor) with 1 % seeded noise over a flat background of 1 % of I(0), and the
// .out file pdis makes of it.
#pragma once

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "reconstruction_bead_models.hpp"  // for bead_model, centre
#include "reconstruction_runs.hpp"         // for lysozyme_ca
#include "sasdata/geometry.hpp"            // for default_water_order
#include "subprocess.hpp"                  // for run_process
#include "sys/format.hpp"                  // for format_text

namespace pelmo::testing {

// Subunit 1: the trace centred at (18, 0, 0); subunit 2: its image turned 180° about Z.
inline std::vector<double> lysozyme_dimer() {
  std::vector<double> unit = lysozyme_ca();
  reconstruction::test::centre(unit);
  const std::size_t n = unit.size() / 3;
  for (std::size_t i = 0; i < n; ++i) unit[3 * i] += 18.0;
  std::vector<double> dimer = unit;
  for (std::size_t i = 0; i < n; ++i) {
    dimer.insert(dimer.end(), {-unit[3 * i], -unit[3 * i + 1], unit[3 * i + 2]});
  }
  return dimer;
}

// Radius of gyration of points (3 per point), Å.
inline double gyration_radius(const std::vector<double>& xyz, std::size_t count) {
  double c[3] = {0, 0, 0};
  for (std::size_t i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) c[k] += xyz[3 * i + k] / count;
  double s = 0;
  for (std::size_t i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) s += std::pow(xyz[3 * i + k] - c[k], 2);
  return std::sqrt(s / count);
}

// Points of the model as CA records, unit by unit, leaving out residues first..last (1-based)
// of each unit of `per_unit` residues.
inline void write_known_part(const std::string& path, const std::vector<double>& xyz,
                             int per_unit, int first, int last) {
  std::vector<double> kept;
  const int n = static_cast<int>(xyz.size() / 3);
  for (int i = 0; i < n; ++i) {
    const int number = i % per_unit + 1;
    if (number >= first && number <= last) continue;
    kept.insert(kept.end(), {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]});
  }
  write_ca_file(path, kept);
}

// The forward curve of the residues (with their shell) at 255 points up to s_max, 1 % noise,
// as a three-column .dat file; returns the largest bead distance (the Dmax of the body).
inline double write_forward_curve(const std::string& path, const std::vector<double>& residues,
                                  double s_max, unsigned seed) {
  const int n = static_cast<int>(residues.size() / 3);
  reconstruction::test::BeadModel m =
      reconstruction::test::bead_model(residues, default_water_order(n), 256, s_max);
  double dmax = 0;
  const int beads = m.residues + m.waters;
  for (int i = 0; i < beads; ++i)
    for (int j = 0; j < i; ++j) {
      double d2 = 0;
      for (int c = 0; c < 3; ++c) d2 += std::pow(m.xyz[3 * i + c] - m.xyz[3 * j + c], 2);
      dmax = std::max(dmax, std::sqrt(d2));
    }
  const reconstruction::DebyeTables t = reconstruction::debyetab(
      2 * (1.9 + dmax / 2) * s_max, m.grid, m.ff_water, m.ff_residue);
  std::vector<double> distances, intensity(256);
  reconstruction::debyehist(m.beads(), t, distances, intensity);
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::ofstream out(path);
  out << "lysozyme P2 dimer, forward model with 1 % noise\n";
  for (int k = 1; k < 256; ++k) {
    // 1 % of the intensity over a background of 1 % of I(0), as the project's curve fixtures
    // give a measured curve (pdis_out_fixtures.hpp).
    const double value = m.ff_norm[k] * intensity[k];
    const double sigma = 0.01 * (value + 0.01 * m.ff_norm[0] * intensity[0]);
    out << format_text("(3E16.8)", {m.grid[k], value + sigma * gauss(random), sigma}) << '\n';
  }
  return dmax;
}

// Runs the project's pdis on the curve file with the given maximum size; the result is
// `output`. Returns pdis's exit status.
inline int run_pdis(const std::string& curve, const std::string& output, double rmax) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"PRINTER", "postscr"}, {"INPUT1", curve},  {"INPUT2", "none"},   {"NSKIP1", "0"},
      {"NSKIP2", "0"},        {"OUTPUT", output}, {"ISCALE", "1"},      {"DEVIAT", "0.0"},
      {"PLOINP", "No"},       {"EXPERT", "none"}, {"LKERN", "No"},      {"JOBTYP", "0"},
      {"LZRMIN", "Yes"},      {"LZRMAX", "Yes"},  {"RMAX", format_text("(F8.2)", {rmax})},
      {"NREAL", "61"},        {"KERNEL", "kern.bin"}, {"IDET", "0"},    {"ALPHA", "1.0"},
      {"EVAERR", "No"},       {"PLOERR", "No"},   {"NEXTJOB", "No"}};
  {
    std::ofstream cfg("pdis.cfg");
    cfg << "Known answer of the reconstruction\n";
    for (const auto& [key, value] : rows) {
      std::string keyword = key;
      keyword.resize(8, ' ');
      cfg << keyword << "[ " << value << " ]\n";
    }
  }
  return run_process(std::string(PELMO_PROGRAM_DIR) + "/pdis", {}, {""}).exit_status;
}

}  // namespace pelmo::testing
