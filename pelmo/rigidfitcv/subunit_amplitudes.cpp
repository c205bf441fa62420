// Subunit amplitudes from the atomic model: the engine's partial sets (atoms, excluded volume,
// shell) combined with the solvent of the curve. The engine weights the excluded volume by the
// bare atomic volumes V_t; it is normalised to one atom and damped once, by the Gaussian of the
// mean atomic volume v̄ = V/n, V = π√2·Re A_ex,00(0), as atomscat and neutscat compose their
// curves: G·A_ex at s = 0 is ρ·V, and the forward amplitude is Σ f − ρ·V + δρ·V_shell.
#include "subunit_amplitudes.hpp"

#include <cassert>
#include <cmath>
#include <filesystem>
#include <string>

#include "sasdata/envelope_shell.hpp"       // for border_amplitudes, sampling_too_coarse
#include "sasdata/amplitude_files.hpp"      // for flmshape
#include "sasdata/geometry.hpp"             // for agrid
#include "sasdata/multipole_intensity.hpp"  // for intsum
#include "sasdata/multipole_tables.hpp"     // for cfact
#include "sasdata/neutron_contrast.hpp"     // for scan_chains, solvent_length_density
#include "sasdata/scattering_types.hpp"     // for xray_type_count
#include "sasdata/solution_intensity.hpp"   // for excluded_volume_factor
#include "sys/failure.hpp"                  // for fail
#include "sys/fixed_text.hpp"               // for significant_part, padded_text
#include "sys/format.hpp"                   // for write_formatted
#include "sys/units.hpp"                    // for open_unit, write_line

namespace pelmo {

namespace {

constexpr double pi = 3.141592653589793;
// π√2: V = π√2·Re A_00(0) for a set of the suite's normalisation.
constexpr double pi_sqrt2 = 4.442882938158366;
constexpr double one_over_four_pi = 0.07957747154594767;
constexpr double sphere_factor = 4.1887902047863905;  // 4π/3
// The single-precision exponents of the mean atomic radius and of the volume's 2/3 power.
constexpr double third = static_cast<double>(0.3333333f);
constexpr double two_thirds = static_cast<double>(0.6666666f);

// The file name without its trailing blanks; stops for a missing file or an smax that is
// negative or not a finite number (an infinite or undefined grid would index the tables at
// random). An smax of 0 passes: the engine's Bessel table then stops the run.
std::string checked_model(std::string_view name, double smax) {
  const std::string file(significant_part(name));
  std::error_code error;
  if (file.empty() || !std::filesystem::exists(file, error)) fail(missing_model_file);
  if (!std::isfinite(smax) || smax < 0) fail(wrong_smax);
  return file;
}

void open_model(const std::string& file) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(subunit_model_unit, file, spec) != 0) fail(unopenable_model_file);
}

SubunitPartials empty_partials(double smax) {
  SubunitPartials p;
  p.s = subunit_grid(smax);
  p.atoms = AmplitudeSet(subunit_order, subunit_points);
  p.excluded = AmplitudeSet(subunit_order, subunit_points);
  p.shell = AmplitudeSet(subunit_order, subunit_points);
  return p;
}

// The shell amplitudes on the envelope and the values the drivers keep of the atom pass.
void finish_partials(const AtomModelSummary& summary, std::vector<double> envelope,
                     SubunitPartials& p) {
  p.envelope = std::move(envelope);
  p.envelope_radius = summary.envelope_radius;
  p.atom_count = summary.atom_count;
  border_amplitudes(p.envelope, p.envelope_radius, subunit_order, p.s, p.shell, false);
}

// V = π√2·Re A_ex,00(0), the volume of the atoms' Gaussian spheres; A_ex divided by V/n.
double normalise_excluded(SubunitPartials& p) {
  const double volume = pi_sqrt2 * p.excluded(1, 1).real();
  if (volume > 0) {
    const double per_atom = p.atom_count / volume;
    for (int k = 1; k <= subunit_points; ++k) {
      for (int j = 1; j <= subunit_entries; ++j) p.excluded(j, k) *= per_atom;
    }
  }
  return volume;
}

// The 2/3 power of the mean atomic volume, from the mean radius (3V/4πn)^(1/3) as the program
// takes it (numerically v̄^(2/3)).
double mean_volume_power(double volume, int atoms) {
  const double r0 = std::pow(3 * volume / (4 * pi * atoms), third);
  return std::pow(sphere_factor * r0 * r0 * r0, two_thirds);
}

// The coarse-grid warning: the envelope's f_00 (radii over the equivalent-sphere radius) above
// 3.3 with a step s_101·R_max/100 above 0.5. It only warns: the run goes on.
void warn_if_coarse(const SubunitPartials& p) {
  const double r_eq = envelope_geometry(p.envelope).r0;
  ShapeCoefficients c;
  c.r0 = r_eq;
  flmshape(p.envelope, subunit_order, c);
  if (sampling_too_coarse(c.f[0].real(), p.s.back(), p.envelope_radius, subunit_points)) {
    write_line(console_output_unit, sampling_warning);
  }
}

void check_room(const AmplitudeSet& a) {
  assert(a.stride() >= subunit_entries && a.points() >= subunit_points);
  (void)a;
}

}  // namespace

std::vector<double> subunit_grid(double smax) {
  std::vector<double> s(subunit_points);
  for (int k = 0; k < subunit_points; ++k) s[k] = k * (0.01 * smax);
  return s;
}

AtomAmplitudeRequest subunit_request(std::span<const double> s) {
  AtomAmplitudeRequest request;
  request.lmax = subunit_order;
  request.s = s;
  request.reading.all_alternate_locations = true;
  request.reading.any_record_continues_trace = true;
  request.reading.trace_across_blocks = true;
  request.reading.log_unknown_atoms = false;
  request.reading.check_b_factor = false;
  request.reading.stop_with_whole_record = true;
  request.quiet = true;
  request.empty_directions = EmptyDirectionRule::tenth_of_rg;
  return request;
}

SubunitPartials xray_partials(std::string_view name, double smax) {
  open_model(std::string(significant_part(name)));
  agrid(subunit_order, subunit_grid_order);
  SubunitPartials p = empty_partials(smax);
  HydrogenMode mode;
  std::vector<double> envelope;
  const AtomModelSummary summary = atfalmx(subunit_model_unit, console_output_unit,
                                           subunit_request(p.s), mode, envelope, p.atoms,
                                           p.excluded);
  finish_partials(summary, std::move(envelope), p);
  return p;
}

SubunitPartials neutron_partials(std::string_view name, double smax, double x, double p) {
  open_model(std::string(significant_part(name)));
  agrid(subunit_order, subunit_grid_order);
  SubunitPartials partials = empty_partials(smax);
  NeutronContrast contrast;
  scan_chains(subunit_model_unit, contrast.chains);
  contrast.deuteration.assign(contrast.chains.size(), p > 0 && p <= 1 ? p : 0.0);
  contrast.solvent_d2o = x;
  contrast.nonexchanged_nh = kept_amide_fraction;
  HydrogenMode mode;
  std::vector<double> envelope;
  const AtomModelSummary summary =
      atfalmn(subunit_model_unit, console_output_unit, subunit_request(partials.s), mode,
              contrast, envelope, partials.atoms, partials.excluded);
  finish_partials(summary, std::move(envelope), partials);
  return partials;
}

std::vector<double> xray_excluded_factor(SubunitPartials& p) {
  const double volume = normalise_excluded(p);
  std::vector<double> g(subunit_points, 0.0);
  if (!(volume > 0)) return g;  // dummy residues only: no excluded volume
  std::vector<double> excluded(subunit_points);
  intsum(p.excluded, 0, subunit_order, subunit_points, excluded);
  excluded_volume_factor(p.s, excluded, xray_solvent_density * volume / p.atom_count,
                         mean_volume_power(volume, p.atom_count), 1, subunit_points, g);
  return g;
}

std::vector<double> neutron_excluded_factor(SubunitPartials& p, double solvent_density) {
  const double volume = normalise_excluded(p);
  std::vector<double> g(subunit_points, 0.0);
  if (!(volume > 0)) return g;
  const double e = -mean_volume_power(volume, p.atom_count);
  for (int k = 0; k < subunit_points; ++k) {
    g[k] = solvent_density * (volume / p.atom_count) *
           std::exp(e * p.s[k] * p.s[k] * one_over_four_pi);
  }
  return g;
}

void almxray3(std::string_view name, double smax, AmplitudeSet& a) {
  check_room(a);
  checked_model(name, smax);
  cfact(MaxOrder::order20);
  write_line(console_output_unit,
             " Computing X-ray Alms for " + padded_text(name, std::max<std::size_t>(80, name.size())));
  SubunitPartials p = xray_partials(name, smax);
  warn_if_coarse(p);
  const std::vector<double> g = xray_excluded_factor(p);
  for (int k = 1; k <= subunit_points; ++k) {
    for (int j = 1; j <= subunit_entries; ++j) {
      a(j, k) = p.atoms(j, k) - g[k - 1] * p.excluded(j, k) + xray_shell_contrast * p.shell(j, k);
    }
  }
}

void almneut(std::string_view name, double smax, double x, double p, AmplitudeSet& out) {
  check_room(out);
  const std::string file = checked_model(name, smax);
  cfact(MaxOrder::order20);
  write_formatted(console_output_unit, "(A, F4.1, A, F4.1)",
                  {" Computing neutron Alms for " + file + " --- D2O fraction:", x,
                   ", perdeuteration:", p});
  SubunitPartials partials = neutron_partials(name, smax, x, p);
  const double solvent = solvent_length_density(x);
  const double shell = neutron_shell_fraction * solvent;
  const std::vector<double> g = neutron_excluded_factor(partials, solvent);
  // 0.01 turns a density (10¹⁰ cm⁻²) times a volume (Å³) into a length (10⁻¹² cm).
  for (int k = 1; k <= subunit_points; ++k) {
    for (int j = 1; j <= subunit_entries; ++j) {
      out(j, k) = partials.atoms(j, k) -
                  0.01 * (g[k - 1] * partials.excluded(j, k) - shell * partials.shell(j, k));
    }
  }
}

}  // namespace pelmo
