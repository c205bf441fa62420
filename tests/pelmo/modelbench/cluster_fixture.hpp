// The multi-body fixture of the bench's clusterfit runs: fragments of lysozyme (residues
// from..to of examples/lysozyme.pdb) with their amplitudes computed exactly from their atoms
// about their mean position, the centre both the bench and clusterfit take.
#pragma once

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "amplitude_fixtures.hpp"

namespace pelmo::modelbench::testing {

// Writes the ATOM records of residues from..to as base.pdb and their amplitudes (order 10, 41
// points up to s = 0.4) as base.alm, titled by base.pdb; the fragment's atoms.
inline pelmo::testing::PointAtoms write_fragment(const std::string& base, int from, int to) {
  namespace ts = pelmo::testing;
  const ts::PointAtoms all = ts::lysozyme_atoms();
  std::ifstream in(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  std::ofstream out(base + ".pdb");
  ts::PointAtoms part;
  int atom = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) != 0) continue;
    const int residue = std::stoi(line.substr(22, 4));
    if (residue >= from && residue <= to) {
      out << line << '\n';
      for (int c = 0; c < 3; ++c) part.xyz.push_back(all.xyz[3 * atom + c]);
      part.weight.push_back(all.weight[static_cast<std::size_t>(atom)]);
    }
    ++atom;
  }
  std::vector<double> s;
  for (int k = 0; k <= 40; ++k) s.push_back(0.01 * k);
  const std::array<double, 3> c = ts::mean_position(part);
  const ts::PointAtoms centred = ts::placed(part, 0, 0, 0, c, {0, 0, 0});
  ts::write_amplitude_file(base + ".alm", base + ".pdb", 10, s,
                           ts::direct_amplitudes(centred, s, 10));
  return part;
}

// The noisy Debye curve of the atoms at s = 0.004 … 0.36 (90 points), as a data file.
inline void write_debye_data(const std::string& file, const pelmo::testing::PointAtoms& atoms) {
  const std::vector<double> debye = pelmo::testing::debye_on_steps(atoms, 0.004, 91);
  std::vector<double> s, i;
  for (int k = 1; k <= 90; ++k) s.push_back(0.004 * k), i.push_back(debye[static_cast<std::size_t>(k)]);
  pelmo::testing::write_noisy_curve(file, s, i, 4242);
}

}  // namespace pelmo::modelbench::testing
