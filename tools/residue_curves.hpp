// The computation behind the built-in residue curves (tools/ffstore_tables.cpp writes them as
// the table; a test recomputes rows with it). Curve of a residue type: the square root of the
// Debye intensity of its heavy atoms, typed with the residue dictionary's hydrogens, with the
// effective form factors in water f_t(s) − 0.334·V_t·exp(−V_t^(2/3) s²/4π), averaged over the
// residue's occurrences in a model (the terminal OXT left out). The curves are then scaled by
// factors interpolated linearly in s between the points where published values are given, the
// average residue is the frequency-weighted mean. Each correction curve is the Debye intensity
// of all atoms of the model over that of its dummy residues at the C-alpha positions (kind "I":
// each residue with its own curve; any other kind: all with the average curve), scaled by the
// same linear-in-s rule so that it passes through its four given points.
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "sasdata/atom_records.hpp"       // for AtomRecordReader
#include "sasdata/residues.hpp"           // for residue_letters
#include "sasdata/scattering_types.hpp"   // for type_volume
#include "sasdata/xray_form_factors.hpp"  // for ffactxr
#include "sys/failure.hpp"                // for fail
#include "sys/units.hpp"                  // for open_unit

namespace pelmo::residue_curves {

inline constexpr int points = 101;
inline constexpr std::array<const char*, 20> residue_names = {
    "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE",
    "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"};

// The published values: forward values of all 21 curves, and curves 1, 2 and 10 also at
// s = 0.3, 0.75 and 1.5 Å⁻¹.
inline constexpr std::array<double, 21> forward_values = {
    8.95,  23.495, 19.955, 20.152, 18.492, 19.096, 19.292, 10.033, 21.43, 6.149, 6.149,
    11.257, 16.598, 9.076, 8.781, 14.066, 12.983, 15.555, 14.111, 7.008, 12.785};
inline constexpr std::array<double, 4> sample_s = {0.0, 0.3, 0.75, 1.5};
struct SampledCurve {
  int curve;
  std::array<double, 4> values;
};
inline constexpr std::array<SampledCurve, 3> sampled_curves = {{
    {1, {8.95, 9.802, 11.939, 10.444}},
    {2, {23.495, 21.793, 18.316, 16.169}},
    {10, {6.149, 8.942, 13.318, 11.894}},
}};
inline constexpr std::array<double, 4> correction_i = {0.993, 0.987, 1.086, 0.936};
inline constexpr std::array<double, 4> correction_other = {0.999, 1.141, 1.116, 0.957};

// The grid s_k = 0.015·(k − 1), each the single-precision number nearest to it.
inline std::vector<double> grid() {
  std::vector<double> s(points);
  for (int k = 0; k < points; ++k) s[k] = static_cast<float>(0.015 * k);
  return s;
}

// The heavy atoms of one residue occurrence.
struct Occurrence {
  std::vector<TypedAtom> atoms;
};

// The occurrences of each residue type (index 0..19) in the PDB file, typed as the engine
// types them, without OXT.
inline std::array<std::vector<Occurrence>, 20> read_occurrences(const std::string& pdb_file) {
  constexpr int unit = 41;
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(unit, pdb_file, spec) != 0) fail("cannot open ", pdb_file);
  AtomRecordReader reader(unit, AtomReadingSetup{});
  std::array<std::vector<Occurrence>, 20> found;
  std::string last_key;
  TypedAtom atom;
  while (reader.next(atom)) {
    const std::string& record = reader.last_record();
    if (record.substr(12, 4) == " OXT") continue;
    const std::string name = record.substr(17, 3);
    int code = -1;
    for (int i = 0; i < 20; ++i) {
      if (name == residue_names[i]) code = i;
    }
    if (code < 0) continue;
    const std::string key = record.substr(17, 10);  // name, chain and number
    if (key != last_key) found[code].emplace_back();
    last_key = key;
    found[code].back().atoms.push_back(atom);
  }
  close_unit(unit);
  return found;
}

// Debye intensity of the atoms with the effective form factors at each s.
inline std::vector<double> debye_intensity(const std::vector<TypedAtom>& atoms,
                                           const std::vector<double>& s) {
  const int n = static_cast<int>(s.size());
  TypeFormFactors f;
  ffactxr(s, n, f);
  std::vector<double> intensity(n, 0.0);
  for (int j = 0; j < n; ++j) {
    std::vector<double> eff(atoms.size());
    for (std::size_t a = 0; a < atoms.size(); ++a) {
      const double v = type_volume(atoms[a].type);
      eff[a] = f(j + 1, atoms[a].type) -
               static_cast<double>(0.334f) * v *
                   std::exp(-std::pow(v, 2.0 / 3.0) * s[j] * s[j] / (4 * 3.141592653589793));
    }
    double sum = 0;
    for (std::size_t a = 0; a < atoms.size(); ++a) {
      sum += eff[a] * eff[a];
      for (std::size_t b = 0; b < a; ++b) {
        const double dx = atoms[a].x - atoms[b].x, dy = atoms[a].y - atoms[b].y;
        const double dz = atoms[a].z - atoms[b].z;
        const double x = s[j] * std::sqrt(dx * dx + dy * dy + dz * dz);
        sum += 2 * eff[a] * eff[b] * (x == 0 ? 1.0 : std::sin(x) / x);
      }
    }
    intensity[j] = sum;
  }
  return intensity;
}

// Square root of the occurrence-averaged Debye intensity, before scaling.
inline std::vector<double> raw_curve(const std::vector<Occurrence>& occurrences,
                                     const std::vector<double>& s) {
  std::vector<double> mean(s.size(), 0.0);
  for (const Occurrence& o : occurrences) {
    const std::vector<double> i = debye_intensity(o.atoms, s);
    for (std::size_t j = 0; j < s.size(); ++j) mean[j] += i[j] / occurrences.size();
  }
  for (double& v : mean) v = std::sqrt(v);
  return mean;
}

// Scales a curve so that it passes through the given values: the factor given/raw is
// interpolated linearly in s between the given points (constant with one point).
inline std::vector<double> scaled_to(const std::vector<double>& raw, const std::vector<double>& s,
                                     const std::vector<double>& at_s,
                                     const std::vector<double>& values) {
  std::vector<double> factor_at(at_s.size());
  for (std::size_t i = 0; i < at_s.size(); ++i) {
    const int k = static_cast<int>(std::lround(at_s[i] / 0.015));
    factor_at[i] = values[i] / raw[k];
  }
  std::vector<double> out(raw.size());
  for (std::size_t j = 0; j < raw.size(); ++j) {
    double factor = factor_at.back();
    for (std::size_t i = 0; i + 1 < at_s.size(); ++i) {
      if (s[j] <= at_s[i + 1]) {
        const double w = (s[j] - at_s[i]) / (at_s[i + 1] - at_s[i]);
        factor = factor_at[i] + w * (factor_at[i + 1] - factor_at[i]);
        break;
      }
    }
    out[j] = raw[j] * factor;
  }
  return out;
}

// The published points of curve k (1..21).
inline void given_points(int k, std::vector<double>& at_s, std::vector<double>& values) {
  at_s = {0.0};
  values = {forward_values[k - 1]};
  for (const SampledCurve& c : sampled_curves) {
    if (c.curve == k) {
      at_s.assign(sample_s.begin(), sample_s.end());
      values.assign(c.values.begin(), c.values.end());
    }
  }
}

// Curve k (1..20) of the table from the occurrences in the model.
inline std::vector<double> residue_curve(int k, const std::vector<Occurrence>& occurrences,
                                         const std::vector<double>& s) {
  std::vector<double> at_s, values;
  given_points(k, at_s, values);
  return scaled_to(raw_curve(occurrences, s), s, at_s, values);
}

// The atoms of the twenty amino acids of a model (OXT included) and, per residue, its C-alpha
// position and residue code (0..19), in file order.
struct ProteinAtoms {
  std::vector<TypedAtom> atoms;
  std::vector<TypedAtom> c_alpha;  // type unused
  std::vector<int> c_alpha_code;
};

inline ProteinAtoms read_protein(const std::string& pdb_file) {
  constexpr int unit = 41;
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(unit, pdb_file, spec) != 0) fail("cannot open ", pdb_file);
  AtomRecordReader reader(unit, AtomReadingSetup{});
  ProteinAtoms protein;
  TypedAtom atom;
  while (reader.next(atom)) {
    const std::string& record = reader.last_record();
    const std::string name = record.substr(17, 3);
    int code = -1;
    for (int i = 0; i < 20; ++i) {
      if (name == residue_names[i]) code = i;
    }
    if (code < 0) continue;
    protein.atoms.push_back(atom);
    if (record.substr(12, 4) == " CA ") {
      protein.c_alpha.push_back(atom);
      protein.c_alpha_code.push_back(code);
    }
  }
  close_unit(unit);
  return protein;
}

// Debye intensity of point scatterers with per-point amplitudes: amplitude(i, j) of point i at
// s[j].
template <class Amplitude>
std::vector<double> point_debye_intensity(const std::vector<TypedAtom>& points,
                                          const std::vector<double>& s, Amplitude amplitude) {
  std::vector<double> intensity(s.size(), 0.0);
  for (std::size_t j = 0; j < s.size(); ++j) {
    double sum = 0;
    for (std::size_t a = 0; a < points.size(); ++a) {
      const double fa = amplitude(a, j);
      sum += fa * fa;
      for (std::size_t b = 0; b < a; ++b) {
        const double dx = points[a].x - points[b].x, dy = points[a].y - points[b].y;
        const double dz = points[a].z - points[b].z;
        const double x = s[j] * std::sqrt(dx * dx + dy * dy + dz * dz);
        sum += 2 * fa * amplitude(b, j) * (x == 0 ? 1.0 : std::sin(x) / x);
      }
    }
    intensity[j] = sum;
  }
  return intensity;
}

// The ratio of the all-atom intensity to the dummy-residue intensity at each s, before the
// scaling to the given points. curves[k][j]: residue curve k (0..20) at grid point j; the
// s values must be grid points (index s/0.015).
inline std::vector<double> raw_correction(const ProteinAtoms& protein,
                                          const std::vector<std::vector<double>>& curves,
                                          char kind, const std::vector<double>& s) {
  const std::vector<double> atoms = debye_intensity(protein.atoms, s);
  std::vector<int> row(s.size());
  for (std::size_t j = 0; j < s.size(); ++j) row[j] = static_cast<int>(std::lround(s[j] / 0.015));
  const std::vector<double> residues =
      point_debye_intensity(protein.c_alpha, s, [&](std::size_t i, std::size_t j) {
        const int curve = kind == 'I' ? protein.c_alpha_code[i] : 20;
        return curves[curve][row[j]];
      });
  std::vector<double> ratio(s.size());
  for (std::size_t j = 0; j < s.size(); ++j) ratio[j] = atoms[j] / residues[j];
  return ratio;
}

// Correction curve of the kind on the whole grid, through its given points.
inline std::vector<double> correction_curve(const ProteinAtoms& protein,
                                            const std::vector<std::vector<double>>& curves,
                                            char kind) {
  const std::vector<double> s = grid();
  const auto& given = kind == 'I' ? correction_i : correction_other;
  return scaled_to(raw_correction(protein, curves, kind, s), s,
                   std::vector<double>(sample_s.begin(), sample_s.end()),
                   std::vector<double>(given.begin(), given.end()));
}

}  // namespace pelmo::residue_curves
