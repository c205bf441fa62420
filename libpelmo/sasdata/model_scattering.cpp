// modelscat: grids, atom pass, envelope and shell, and the composition of the solution curve
// with the average atomic radius r0 = (3 V_d / 4π N)^(1/3) over all N atoms (dummy residues
// included). Its engine lines are not kept: the log unit is the null device.
#include "sasdata/model_scattering.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "sasdata/atom_amplitudes.hpp"     // for atfalmx, detail::run_atom_pass
#include "sasdata/envelope_shell.hpp"      // for envelope_geometry, border_amplitudes
#include "sasdata/geometry.hpp"            // for agrid, angular_tables
#include "sasdata/multipole_tables.hpp"    // for cfact
#include "sasdata/pdb_io.hpp"              // for PdbCentre, read_pdb_coordinates, pdb_file_line
#include "sasdata/solution_intensity.hpp"  // for compose_intensity
#include "sys/failure.hpp"                 // for fail
#include "sys/format.hpp"                  // for format_text
#include "sys/units.hpp"                   // for open_unit

namespace pelmo {

namespace {

constexpr int model_unit = 71;
constexpr int null_log_unit = 72;
constexpr double pi = 3.141592653589793;

// The centring of the chain-pool form: every ATOM or HETATM record but waters and hydrogens,
// whatever its alternate location; the file is rewound.
PdbCentre pool_centre(int unit) {
  PdbCentre c;
  double sums[3] = {0, 0, 0}, low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  std::string line;
  while (true) {
    const int io = read_line(unit, line);
    if (io == io_end_of_file) break;
    std::string record = line.substr(0, std::min<std::size_t>(54, line.size()));
    record.resize(54, ' ');
    if (io != 0) {
      fail(format_text("(/' ERROR: Error reading string :',//,1X,A54,//)", {record}),
           pdb_file_line(unit));
    }
    if (record.substr(0, 4) != "ATOM" && record.substr(0, 6) != "HETATM") continue;
    if (record.substr(17, 3) == "HOH" || record.substr(17, 3) == "WAT") continue;
    if (record[13] == 'H' || (record[12] == 'H' && record.substr(12, 3) != "HG ")) continue;
    std::array<double, 3> xyz;
    if (!read_pdb_coordinates(record, xyz)) {
      fail(format_text("(/' ERROR: Error reading (X,Y,Z) in string :',//,1X,A54,//)", {record}),
           pdb_file_line(unit));
    }
    if (record.substr(13, 3) == "O2*") c.nucleic = true;
    for (int i = 0; i < 3; ++i) {
      sums[i] += xyz[i];
      low[i] = c.count == 0 ? xyz[i] : std::min(low[i], xyz[i]);
      high[i] = c.count == 0 ? xyz[i] : std::max(high[i], xyz[i]);
    }
    ++c.count;
  }
  if (c.count == 0) fail(" Wrong PDB file ", "\n", pdb_file_line(unit));
  c.xc = sums[0] / c.count;
  c.yc = sums[1] / c.count;
  c.zc = sums[2] / c.count;
  const double centre[3] = {c.xc, c.yc, c.zc};
  double d2 = 0;
  for (int i = 0; i < 3; ++i) {
    const double d = std::max(std::fabs(high[i] - centre[i]), std::fabs(low[i] - centre[i]));
    d2 += d * d;
  }
  c.extent = std::sqrt(d2);
  rewind_unit(unit);
  return c;
}

// The engine of the chain-pool form: its own centring and reading rules.
AtomModelSummary pool_atom_pass(int lmax, std::span<const double> s, std::vector<double>& envelope,
                                AmplitudeSet& a, AmplitudeSet& c) {
  const PdbCentre centre = pool_centre(model_unit);
  AccumulationSetup setup;
  setup.lmax = lmax;
  setup.s = s;
  setup.atom_count = centre.count;
  prepare_xray_tables(lmax, s, centre.extent, setup);
  AtomReadingSetup reading;
  reading.nucleic = centre.nucleic;
  reading.centre = {centre.xc, centre.yc, centre.zc};
  reading.log_unit = null_log_unit;
  reading.all_alternate_locations = true;
  reading.any_record_continues_trace = true;
  AtomModelSummary summary = detail::run_atom_pass(model_unit, null_log_unit, reading, setup, a, c);
  envelope = std::move(summary.envelope);
  return summary;
}

// Largest distance between two envelope points, a pair opened only by a point beyond 0.7 R_e.
double outer_diameter(std::span<const double> envelope, double envelope_radius) {
  const AngularTables& grid = angular_tables();
  std::vector<double> p(3 * grid.count);
  double largest = 0;
  for (int k = 0; k < grid.count; ++k) {
    p[3 * k] = envelope[k] * grid.sin_theta[k] * grid.cos_phi[k];
    p[3 * k + 1] = envelope[k] * grid.sin_theta[k] * grid.sin_phi[k];
    p[3 * k + 2] = envelope[k] * grid.cos_theta[k];
    if (!(envelope[k] > 0.7 * envelope_radius)) continue;
    for (int i = 0; i < k; ++i) {
      const double dx = p[3 * i] - p[3 * k], dy = p[3 * i + 1] - p[3 * k + 1];
      const double dz = p[3 * i + 2] - p[3 * k + 2];
      largest = std::max(largest, dx * dx + dy * dy + dz * dz);
    }
  }
  return std::sqrt(largest);
}

void compute(const std::string& model_file, double s_max, double& rg, double& diameter,
             std::vector<double>& s, std::vector<double>& intensity, int n, int lmax,
             ModelScatteringForm form) {
  cfact();
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(model_unit, model_file, spec) != 0) fail("Error reading pdb file");
  OpenSpec null_spec;
  open_unit(null_log_unit, "/dev/null", null_spec);
  agrid(lmax, 17);
  s.assign(n, 0.0);
  for (int j = 0; j < n; ++j) s[j] = (j * s_max) / (n - 1);
  AmplitudeSet a(lmax, n), c(lmax, n), b(lmax, n);
  std::vector<double> envelope;
  AtomModelSummary summary;
  if (form == ModelScatteringForm::chain_pool) {
    summary = pool_atom_pass(lmax, s, envelope, a, c);
    diameter = outer_diameter(envelope, summary.envelope_radius);
  } else {
    AtomAmplitudeRequest request;
    request.lmax = lmax;
    request.s = s;
    HydrogenMode mode;
    summary = atfalmx(model_unit, null_log_unit, request, mode, envelope, a, c);
    diameter = envelope_geometry(envelope).diameter;
  }
  border_amplitudes(envelope, summary.envelope_radius, lmax, s, b);
  close_unit(model_unit);
  close_unit(null_log_unit);
  const int atoms = summary.atom_count;
  const double vd = std::sqrt(2.0) * pi * c.lm(0, 0, 1).real();
  if (vd > 0) {
    for (int k = 1; k <= n; ++k) {
      for (int j = 1; j <= packed_count(lmax); ++j) c(j, k) *= atoms / vd;
    }
  }
  const PartialIntensities p = partial_intensities(a, c, b, lmax, n);
  SolventParameters q;
  q.solvent_density = static_cast<double>(0.334f);
  q.shell_contrast = 0.03;
  q.excluded_volume = vd;
  q.atom_count = atoms;
  q.atomic_radius =
      std::pow(3 * vd / (12.566370614359172 * atoms), static_cast<double>(0.3333333f));
  std::vector<double> g(n);
  intensity.assign(n, 0.0);
  compose_intensity(p, s, q, 1, n, g, intensity);
  rg = slope_rg(s, intensity);
}

}  // namespace

void modelscat(const std::string& model_file, double s_max, double& rg, double& diameter,
               std::vector<double>& s, std::vector<double>& intensity, int& n, int& lmax,
               ModelScatteringForm form) {
  const bool pool = form == ModelScatteringForm::chain_pool;
  n = std::clamp(n, 2, pool ? 101 : max_amplitude_points);
  lmax = std::clamp(lmax, 0, pool ? 20 : 50);
  if (!std::filesystem::exists(model_file)) fail(" Error -- File does not exist ");
  if (s_max < 0) fail(" Wrong Smax ");
  if (!pool) {
    compute(model_file, s_max, rg, diameter, s, intensity, n, lmax, form);
    return;
  }
  // The chain-pool form prints nothing: its console lines go to a stream that is dropped.
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect quiet(in, out);
  compute(model_file, s_max, rg, diameter, s, intensity, n, lmax, form);
}

}  // namespace pelmo
