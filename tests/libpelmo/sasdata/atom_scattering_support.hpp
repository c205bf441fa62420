// What the tests of the atomic-model engine share: the typed atoms of a PDB file as the reader
// gives them, an exact Debye sum over atoms with per-atom form factors, and the model run of
// atfalmx with its console output captured.
#pragma once

#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "sasdata/atom_amplitudes.hpp"
#include "sasdata/atom_records.hpp"
#include "sys/units.hpp"

namespace pelmo::testing {

inline const std::string lysozyme_pdb = std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb";

inline void open_for_reading(int unit, const std::string& path) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(unit, path, spec) != 0) throw std::runtime_error("cannot open " + path);
}

// The atoms of a PDB file as the reader types them (no centring).
inline std::vector<TypedAtom> typed_atoms(const std::string& path, AtomReadingSetup setup = {}) {
  constexpr int unit = 47;
  open_for_reading(unit, path);
  std::vector<TypedAtom> atoms;
  {
    std::istringstream in;
    std::ostringstream out;
    ConsoleRedirect quiet(in, out);
    setup.log_unit = console_output_unit;
    AtomRecordReader reader(unit, setup);
    TypedAtom atom;
    while (reader.next(atom)) atoms.push_back(atom);
  }
  close_unit(unit);
  return atoms;
}

// Σ_i Σ_j f_i f_j sin(s r_ij)/(s r_ij) at each s, f_i = form_factor(i, j) at point j (0-based).
inline std::vector<double> debye_sum(const std::vector<TypedAtom>& atoms,
                                     const std::vector<double>& s,
                                     const std::function<double(std::size_t, int)>& form_factor) {
  std::vector<double> intensity(s.size(), 0.0);
  std::vector<double> f(atoms.size());
  for (std::size_t k = 0; k < s.size(); ++k) {
    for (std::size_t i = 0; i < atoms.size(); ++i) f[i] = form_factor(i, static_cast<int>(k));
    double sum = 0;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      sum += f[i] * f[i];
      double row = 0;
      for (std::size_t j = 0; j < i; ++j) {
        const double dx = atoms[i].x - atoms[j].x, dy = atoms[i].y - atoms[j].y;
        const double dz = atoms[i].z - atoms[j].z;
        const double x = s[k] * std::sqrt(dx * dx + dy * dy + dz * dz);
        row += f[j] * (x == 0 ? 1.0 : std::sin(x) / x);
      }
      sum += 2 * f[i] * row;
    }
    intensity[k] = sum;
  }
  return intensity;
}

// An equidistant s grid of n points from 0 to s_max.
inline std::vector<double> s_grid(int n, double s_max) {
  std::vector<double> s(n);
  for (int j = 0; j < n; ++j) s[j] = s_max * j / (n - 1);
  return s;
}

// The output of one atfalmx run on a file.
struct ModelRun {
  AtomModelSummary summary;
  std::vector<double> envelope;
  AmplitudeSet a, c;
  std::string console;
};

// Runs atfalmx on the file (grid and factorial tables must be set up), log on the console.
inline ModelRun run_model(const std::string& path, int lmax, const std::vector<double>& s,
                          bool explicit_hydrogens = false, bool envelope_only = false) {
  constexpr int unit = 48;
  open_for_reading(unit, path);
  ModelRun run;
  run.a = AmplitudeSet(lmax, static_cast<int>(s.size()));
  run.c = AmplitudeSet(lmax, static_cast<int>(s.size()));
  AtomAmplitudeRequest request;
  request.lmax = lmax;
  request.s = s;
  request.envelope_only = envelope_only;
  request.request_explicit_hydrogens = explicit_hydrogens;
  HydrogenMode mode;
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    try {
      run.summary = atfalmx(unit, console_output_unit, request, mode, run.envelope, run.a, run.c);
    } catch (...) {
      close_unit(unit);
      run.console = out.str();
      throw;
    }
  }
  run.console = out.str();
  return run;
}

// Writes the lines to a file.
inline void write_file(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream file(path);
  for (const std::string& l : lines) file << l << "\n";
}

}  // namespace pelmo::testing
