// Amplitude files of the amplitude tools on the library's loader, and the subunit models their
// titles name, on the PDB reader.
#include "amplitude_input.hpp"

#include <algorithm>

#include "sasdata/amplitude_files.hpp"      // for loalms
#include "sasdata/geometry.hpp"             // for rotvec
#include "sasdata/guinier_porod.hpp"        // for estrg
#include "sasdata/multipole_intensity.hpp"  // for intsum
#include "sys/captions.hpp"                 // for outdnum, outinum
#include "sys/fixed_text.hpp"               // for trimmed_text
#include "sys/format.hpp"                   // for write_list_directed
#include "sys/units.hpp"                    // for console_output_unit, open_unit

namespace pelmo::amptools {
namespace {

// The units the amplitude files and the models are read on.
constexpr int amplitude_unit = 12;
constexpr int model_unit = 16;
// Room for the title as the file holds it (the loader cuts at the text's length).
constexpr std::size_t title_room = 256;

}  // namespace

int read_amplitudes(const std::string& file, int point_capacity, AmplitudeInput& input) {
  input.file = file;
  if (input.a.stride() < packed_count(max_tool_order) || input.a.points() < max_amplitude_points) {
    input.a = AmplitudeSet(max_tool_order, max_amplitude_points);
  } else {
    input.a.clear();
  }
  input.s.assign(max_amplitude_points, 0.0);
  std::string title(title_room, ' ');
  int status = 0;
  loalms("READ", amplitude_unit, file, title, input.order, input.points, input.s, input.a, status,
         point_capacity);
  input.title = std::string(trimmed_text(title));
  // A set needs two points to be put on a curve (and one of none has no grid at all).
  if (status == 0 && input.points < 2) status = alm_bad_record;
  return status;
}

int cross_term_order(int order, std::string_view word, std::string_view order_name) {
  if (order < cross_term_order_limit + 1) return order;
  std::string line(" ");
  line.append(word).append(" --W- ").append(order_name).append(" reduced to compute cross term");
  write_line(console_output_unit, line);
  return cross_term_order_limit;
}

void print_amplitude_report(int order, int points) {
  outinum(console_output_unit, "Maximum order of harmonics ", order);
  outinum(console_output_unit, "Number of points in partial ampliudes", points);
}

double report_subunit_rg(const AmplitudeInput& a) {
  std::vector<double> intensity(static_cast<std::size_t>(a.points)), sigma(intensity.size());
  intsum(a.a, 0, a.order, a.points, intensity);
  for (std::size_t k = 0; k < intensity.size(); ++k) sigma[k] = 0.01 * intensity[k];
  int nrg = 0;
  double rg = 0, rg_sigma = 0, i0 = 0, i0_sigma = 0, p = 0;
  estrg(a.points, a.s, intensity, sigma, nrg, 0, rg, rg_sigma, i0, i0_sigma, p);
  outdnum(console_output_unit, "Radius of gyration of the subunit", rg);
  return rg;
}

bool same_grid_ends(const AmplitudeInput& a, const AmplitudeInput& b) {
  return a.points == b.points && a.points > 0 && a.s[0] == b.s[0] &&
         a.s[a.points - 1] == b.s[b.points - 1];
}

bool same_grid(const AmplitudeInput& a, const AmplitudeInput& b) {
  if (a.points != b.points) return false;
  for (int k = 0; k < a.points; ++k) {
    if (a.s[k] != b.s[k]) return false;
  }
  return true;
}

std::string pdb_file_of_title(std::string_view title) {
  std::string name(trimmed_text(title));
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  const std::size_t part = name.find_last_of("/\\");
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && (part == std::string::npos || dot > part)) {
    name.erase(dot + 1);
  } else {
    name += '.';
  }
  return name + "pdb";
}

ModelRead read_title_model(std::string_view title, AtomList& atoms, std::array<double, 3>& centre) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(model_unit, pdb_file_of_title(title), spec) != io_success) {
    return ModelRead::cannot_open;
  }
  PdbFields fields;
  fields.centre = true;
  fields.labels = true;
  const int status = loapdb("READ", model_unit, max_model_atoms, "ALL", fields, atoms);
  close_unit(model_unit);
  if (status == pdb_truncated) return ModelRead::too_many_atoms;
  centre = atoms.centre;
  for (int a = 0; a < atoms.count; ++a)
    for (int c = 0; c < 3; ++c) atoms.xyz[3 * a + c] -= centre[c];
  return ModelRead::done;
}

std::vector<int> full_mask() { return std::vector<int>(packed_count(max_tool_order), 1); }

void turn_subunit(double alpha, double beta, double gamma, int order, AtomList& atoms,
                  AmplitudeInput& amplitudes) {
  for (int i = 0; i < atoms.count; ++i) {
    double x[3];
    rotvec(&atoms.xyz[3 * i], alpha, beta, gamma, x);
    std::copy(x, x + 3, &atoms.xyz[3 * i]);
  }
  AmplitudeSet turned(max_tool_order, amplitudes.points);
  almrot(amplitudes.a, order, amplitudes.points, alpha, beta, gamma, turned);
  amplitudes.a = std::move(turned);
}

}  // namespace pelmo::amptools
