// A real heterodimer for duogrid's tests: B is lysozyme (examples/lysozyme.pdb), A its residues
// 1–80 taken as a second subunit. Each gets its exact amplitudes about its own centre (order 10,
// 16 points to 0.15 Å⁻¹), an envelope file (the support function max_i x_i·u of its atoms on
// the directions of a grid, as shape coefficients of order 6) and a PDB file; the data are the
// Debye curve of B with A placed on the search's grid, with 1 % noise.
#pragma once

#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "../../support/amplitude_fixtures.hpp"
#include "contact_search.hpp"
#include "sasdata/amplitude_files.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_tables.hpp"

namespace pelmo::duogrid::testing {

using pelmo::testing::PointAtoms;

inline constexpr int fixture_order = 15;
inline constexpr int fixture_points = 31;  // s = 0, 0.01, ..., 0.30

// Writes the ATOM records of residues 1..last of lysozyme.pdb to `file`.
inline void write_fragment_pdb(const std::string& file, int last) {
  std::ifstream in(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  std::ofstream out(file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) == 0 && std::stoi(line.substr(22, 4)) <= last) out << line << '\n';
  }
  out << "END\n";
}

// The atoms of a PDB file written by write_fragment_pdb or copied from lysozyme.pdb.
inline PointAtoms atoms_of(const std::string& file) {
  std::ifstream in(file);
  PointAtoms a;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) != 0) continue;
    for (int c = 0; c < 3; ++c) a.xyz.push_back(std::stod(line.substr(30 + 8 * c, 8)));
    const char e = line.size() > 77 ? line[77] : line[13];
    a.weight.push_back(e == 'C' ? 6 : e == 'N' ? 7 : e == 'O' ? 8 : e == 'S' ? 16 : 1);
  }
  return a;
}

// The envelope file of centred atoms: the support function on the directions of grid order
// 11 as shape coefficients of order 6, scale 10 Å.
inline void write_envelope(const std::string& file, const PointAtoms& centred) {
  agrid(6, 11);
  const AngularTables& t = angular_tables();
  std::vector<double> r(t.count, 0.0);
  for (int k = 0; k < t.count; ++k) {
    const double u[3] = {t.sin_theta[k] * t.cos_phi[k], t.sin_theta[k] * t.sin_phi[k],
                         t.cos_theta[k]};
    for (int i = 0; i < centred.count(); ++i) {
      const double* x = &centred.xyz[3 * i];
      r[k] = std::max(r[k], x[0] * u[0] + x[1] * u[1] + x[2] * u[2]);
    }
  }
  ShapeCoefficients c;
  c.r0 = 10.0;
  flmshape(r, 6, c);
  std::string name = file;
  loflms("WRITE", 42, name, c);
}

struct Subunit {
  std::string stem;
  PointAtoms atoms, centred;
  std::array<double, 3> centre{};
};

inline Subunit make_subunit(const std::string& stem, const std::vector<double>& s) {
  Subunit u;
  u.stem = stem;
  u.atoms = atoms_of(stem + ".pdb");
  u.centre = pelmo::testing::mean_position(u.atoms);
  u.centred = pelmo::testing::placed(u.atoms, 0, 0, 0, u.centre, {0, 0, 0});
  pelmo::testing::write_amplitude_file(stem + ".alm", stem + ".pdb", fixture_order, s,
                                       pelmo::testing::direct_amplitudes(u.centred, s, fixture_order));
  write_envelope(stem + ".flm", u.centred);
  return u;
}

struct Heterodimer {
  std::vector<double> s;
  Subunit fixed, moving;  // B (lyso), A (frag)
};

// Writes lyso.pdb/.alm/.flm and frag.pdb/.alm/.flm once per test program.
inline const Heterodimer& heterodimer() {
  static const Heterodimer h = [] {
    cfact(MaxOrder::order20);
    Heterodimer h;
    for (int k = 0; k < fixture_points; ++k) h.s.push_back(0.01 * k);
    std::filesystem::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb",
                               "lyso.pdb", std::filesystem::copy_options::overwrite_existing);
    write_fragment_pdb("frag.pdb", 80);
    h.fixed = make_subunit("lyso", h.s);
    h.moving = make_subunit("frag", h.s);
    return h;
  }();
  return h;
}

// The surface of a written envelope file on a grid of the given order, as duogrid builds it.
inline Surface surface_of_file(const std::string& file, int grid_order) {
  ShapeCoefficients c;
  std::string name = file;
  loflms("READ", 42, name, c);
  return surface_of(c, grid_order);
}

// The search input with only what placement_of reads: both surfaces and B's centre.
inline SearchInput geometry_input(int grid_order) {
  const Heterodimer& h = heterodimer();
  SearchInput in;
  in.fixed_surface = surface_of_file("lyso.flm", grid_order);
  in.moving_surface = surface_of_file("frag.flm", grid_order);
  in.fixed_centre = h.fixed.centre;
  return in;
}

// A's atoms placed by a placement.
inline PointAtoms placed_by(const PointAtoms& centred, const Placement& p) {
  return pelmo::testing::placed(centred, p.alpha, p.beta, p.gamma, {0, 0, 0}, p.centre);
}

// The data file of B with A at a placement: Debye curve at s = 0.0025·k, k = 1..56 (to 0.14
// Å⁻¹), σ = 1 %, fixed-seed noise.
inline void write_dimer_curve(const std::string& file, const PointAtoms& placed_a,
                              unsigned seed) {
  const Heterodimer& h = heterodimer();
  const std::vector<double> d =
      pelmo::testing::debye_on_steps(pelmo::testing::joined(h.fixed.atoms, placed_a), 0.0025, 113);
  std::vector<double> s, i;
  for (int k = 1; k <= 112; ++k) s.push_back(0.0025 * k), i.push_back(d[k]);
  pelmo::testing::write_noisy_curve(file, s, i, seed);
}

inline double rmsd(const PointAtoms& a, const PointAtoms& b) {
  double sum = 0;
  for (std::size_t c = 0; c < a.xyz.size(); ++c) sum += (a.xyz[c] - b.xyz[c]) * (a.xyz[c] - b.xyz[c]);
  return std::sqrt(sum / a.count());
}

}  // namespace pelmo::duogrid::testing
