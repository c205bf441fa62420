// Bead models for the tests of the reconstruction skeleton: the C-alpha trace of lysozyme
// (examples/lysozyme.pdb) centred at the origin, a shell of dummy waters on a Fibonacci grid
// around it, a computation grid from s = 0 with the residue and water form factors as the set-up
// puts them there, and random moves of residues with the waters they carry.
#pragma once

#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "debye_sums.hpp"
#include "reconstruction_runs.hpp"            // for lysozyme_ca
#include "sasdata/curve_conditioning.hpp"    // for regrid
#include "sasdata/geometry.hpp"              // for agrid, car2sph, water_directions
#include "sasdata/residue_form_factors.hpp"  // for fftable
#include "sasdata/search_volumes.hpp"        // for dirshape2

namespace pelmo::reconstruction::test {

// Points moved so that their mean lies at the origin.
inline void centre(std::vector<double>& xyz) {
  const std::size_t n = xyz.size() / 3;
  double c[3] = {0, 0, 0};
  for (std::size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) c[k] += xyz[3 * i + k] / n;
  for (std::size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) xyz[3 * i + k] -= c[k];
}

// A model of residues and the waters of their shell, with its grid and form factors.
struct BeadModel {
  int residues = 0, waters = 0;
  std::vector<double> xyz, radius;
  std::vector<int> type;
  std::vector<double> grid, ff_water, ff_residue, ff_norm;
  std::vector<std::array<double, 3>> directions;
  BeadSet beads() const { return {xyz, radius, type}; }
};

// Residues xyz, waters on the grid of the given order at 5 Å outside them, `knots` points from
// 0 to s_max, contrast 0.03 (the set-up's default).
inline BeadModel bead_model(std::vector<double> residue_xyz, int water_order, int knots,
                            double s_max) {
  BeadModel m;
  m.residues = static_cast<int>(residue_xyz.size() / 3);
  agrid(0, water_order);
  m.directions = water_directions();
  m.waters = static_cast<int>(m.directions.size());
  const int n = m.residues + m.waters;
  m.xyz = residue_xyz;
  m.xyz.resize(3 * n, 0.0);
  m.radius.assign(n, 0.0);
  m.type.assign(n, water_type);
  std::vector<double> polar(3 * m.residues);
  for (int i = 0; i < m.residues; ++i) {
    double r, theta, phi;
    car2sph(&m.xyz[3 * i], r, theta, phi);
    polar[3 * i] = r;
    polar[3 * i + 1] = std::cos(theta);
    polar[3 * i + 2] = phi;
    m.radius[i] = r;
    m.type[i] = residue_type;
  }
  BeadEnvelope shell;
  dirshape2(m.residues, m.xyz, polar, 5.0, shell);
  for (int j = 0; j < m.waters; ++j) {
    const double r = shell.extent[j];
    for (int c = 0; c < 3; ++c) m.xyz[3 * (m.residues + j) + c] = r * m.directions[j][c];
    m.radius[m.residues + j] = r;
  }
  for (int k = 0; k < knots; ++k) m.grid.push_back(k * s_max / (knots - 1));
  std::vector<double> table_s(residue_grid_points), normalising(residue_grid_points);
  ResidueCurveTable curves;
  char letter = 'A';
  fftable(table_s, curves, normalising, letter);
  m.ff_residue.assign(knots, 0.0);
  regrid(residue_grid_points, table_s, curves.column(residue_curve_count + 1), knots, m.grid,
         m.ff_residue);
  m.ff_norm.assign(knots, 0.0);
  regrid(residue_grid_points, table_s, normalising, knots, m.grid, m.ff_norm);
  m.ff_water.assign(knots, 37.69911184307752 * 0.03 / m.waters);
  return m;
}

}  // namespace pelmo::reconstruction::test
