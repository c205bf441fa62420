// The known structure and the start model: the dummy residues of the known part, centred, the
// point symmetry, the loops of the program, the shell of dummy waters on a Fibonacci grid, the
// penalty weights, the form factors on the grid and the first intensity.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "num/random.hpp"                   // for ran1
#include "reconstruction.hpp"
#include "sasdata/curve_conditioning.hpp"    // for regrid
#include "sasdata/geometry.hpp"              // for agrid, car2sph, chain_directions
#include "sasdata/residue_form_factors.hpp"  // for fftable
#include "sasdata/symmetry.hpp"              // for gensymate
#include "sys/captions.hpp"                  // for outcstr, outdnum, outinum
#include "sys/dialogue.hpp"                  // for askans, asknam, askinum, askdnum, askyon
#include "sys/failure.hpp"                   // for fail
#include "sys/fixed_text.hpp"                // for significant_part
#include "sys/format.hpp"                    // for format_text
#include "sys/number_text.hpp"               // for r02c2d1
#include "sys/units.hpp"                     // for open_unit, close_unit

namespace pelmo::reconstruction {
namespace {

constexpr double pi = 3.141592653589793;
constexpr const char* waters_impossible = " Fatal error -- Unable to generate waters";

// Steps 1 and 2: the residues of the file up to its first water (graph flag 1).
void read_known(Run& run) {
  run.known = ask_initial_dam();
  outcstr(log_unit, "DRM coordinates file ", run.known);
  DummyAtomModel model;
  loadam("READ", file_unit, run.program->max_beads, model, DummyRecordRule::dummy_residues);
  close_unit(file_unit);
  const int kept = residues_before_water(model);
  run.n_read = kept;
  run.flags = model;  // the fixed flags of the file; graph flags and digits are set below
  // Room for the known residues and the loops of the first unit even past the limit, which the
  // size check refuses afterwards.
  run.xyz.assign(3 * static_cast<std::size_t>(2 * run.program->max_beads), 0.0);
  std::copy(model.xyz.begin(), model.xyz.begin() + 3 * kept, run.xyz.begin());
  int_to_both("Number of DRs read        ", run.n_read);
}

// Step 4: Pn (n ≤ 6) or Pnm (m ≤ 2, n ≥ m).
void ask_symmetry(Run& run) {
  for (;;) {
    std::string answer(4, ' ');
    askans("Symmetry Pn (n=1...6) or Pnm (m=1,2)", "P1", answer);
    const int positions = equivalent_positions_of(answer);
    if (positions == 0) continue;
    run.symmetry = upper_word(answer.substr(0, 4));
    run.nsym = positions;
    break;
  }
  outinum(screen, "Number of equivalent positions ", run.nsym);
  outcstr(log_unit, "Point symmetry of the particle ", run.symmetry);
  outinum(log_unit, "Number of equivalent positions ", run.nsym);
}

// Step 7: the mates of the first unit; the flags of a mate are those of its original.
void make_mates(Run& run) {
  const int unit = run.na + run.nloop;
  gensymate(run.symmetry, unit, run.program->max_beads, run.xyz);
  run.residues = run.nsym * unit;
  DummyAtomModel& f = run.flags;
  f.core.resize(unit);
  f.core.resize(run.residues);
  for (int i = unit; i < run.residues; ++i) f.core[i] = f.core[i % unit];
}

// Step 10: the water grid, lowered while residues and waters overflow.
void make_waters(Run& run) {
  const int max_beads = run.program->max_beads;
  int order = default_water_order(run.residues);
  for (;;) {
    askinum("Fibonacci grid order  ", order);
    if (order >= 1 && order <= max_water_order) {
      agrid(0, order);
      run.waters = angular_tables().count;
      outinum(screen, " Number of dummy waters  ", run.waters);
      if (run.residues + run.waters <= max_beads) break;
    }
    to_screen(format_text("(A,I5,A)", {" Number of residues+waters exceeds", max_beads, " !!"}));
    if (order <= 2) fail(waters_impossible);
    --order;
  }
  run.water_directions = water_directions();
  outinum(log_unit, " Number of dummy waters ", run.waters);
}

// Step 14: the penalty weights, the desired loop Rg and the contrast.
void ask_weights(Run& run, double& contrast) {
  const ReconstructionProgram& p = *run.program;
  Weights& w = run.weights;
  w.dis = p.discontiguity_weight;
  w.loc = p.local_weight;
  w.per = p.peripheral_weight;
  expert_real(run, "Distances histogram penalty weight", w.his);
  expert_real(run, "Bond length penalty weight", w.bnd);
  expert_real(run, "Discontiguity penalty weight", w.dis);
  expert_real(run, p.local_prompt, w.loc);
  run.rg0 = 3 * std::pow(static_cast<double>(run.nloop), 0.33333);
  askdnum("Desired Rg of the loop", run.rg0);
  run.rg0 = std::max(run.rg0, 1.0);
  expert_real(run, "Peripheral penalty (PGyr) weight", w.per);
  expert_real(run, "Contrast of the hydration layer", contrast);
}

// Step 15: form factors on the grid and the target I_reg/F.
void form_factors(Run& run, double contrast) {
  std::vector<double> grid(residue_grid_points), normalising(residue_grid_points);
  ResidueCurveTable curves;
  char letter = 'A';
  fftable(grid, curves, normalising, letter);
  const std::span<const double> average = curves.column(residue_curve_count + 1);
  const int nk = run.knots;
  run.ff_residue.assign(nk, 0.0);
  run.ff_norm.assign(nk, 0.0);
  regrid(residue_grid_points, grid, average, nk, run.grid_s, run.ff_residue);
  regrid(residue_grid_points, grid, normalising, nk, run.grid_s, run.ff_norm);
  run.ff_water.assign(nk, 12 * pi * contrast / run.waters);
  run.target.resize(nk);
  for (int k = 0; k < nk; ++k) run.target[k] = run.ireg[k] / run.ff_norm[k];
}

}  // namespace

std::string ask_initial_dam() {
  for (;;) {
    std::string name(12, ' ');
    asknam("Initial DAM", "pdb", name);
    name = std::string(significant_part(name));
    if (!name.empty() && open_for_reading(name)) return name;
  }
}

int residues_before_water(const DummyAtomModel& model) {
  int kept = 0;
  while (kept < model.count && model.current[kept] != 1) ++kept;
  return kept;
}

void centre_known(const Run& run, std::span<double> xyz, int n) {
  std::array<double, 3> c{};
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) c[k] += xyz[3 * i + k] / n;
  }
  to_both(format_text("(' Center of DRs read: ', 3F8.3)", {c[0], c[1], c[2]}));
  char shift = 'Y';
  if (run.expert) {
    const double off = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / run.dmax;
    outdnum(screen, "Shift from the origin as the fraction of Dmax", off);
    askyon("Shift to the origin", "Y", shift);
  }
  if (shift == 'N') return;
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) xyz[3 * i + k] -= c[k];
  }
  to_both("Center of the initial structure was shifted to the origin");
}

int equivalent_positions_of(std::string_view answer) {
  std::string a = upper_word(answer);
  a.resize(4, ' ');
  if (a[0] != 'P') return 0;
  const int n = r02c2d1(a[1]), m = r02c2d1(a[2]);
  const int n_digit = std::isdigit(static_cast<unsigned char>(a[1])) ? n : 1;
  const int m_digit = std::isdigit(static_cast<unsigned char>(a[2])) ? m : 1;
  // "P11" would pass as one position while the mate generator reads an eleven-fold axis.
  if (a.compare(0, 3, "P11") == 0) return 0;
  if (n_digit < 1 || n_digit > 6 || m_digit < 1 || m_digit > 2 || n_digit < m_digit) return 0;
  return n_digit * m_digit;
}

void random_grid_point(double radius, const DirectionGrid& grid, std::int32_t& random_state,
                       double* xyz) {
  const int d = static_cast<int>(ran1(random_state) * grid.count());
  const double r = ran1(random_state) * radius;
  poldec(r, grid.theta[d], grid.phi[d], xyz);
}

BeadSet beads_of(const Run& run) {
  const int n = run.residues + run.waters;
  return {std::span<const double>(run.xyz.data(), 3 * n),
          std::span<const double>(run.radius.data(), n), std::span<const int>(run.type.data(), n)};
}

void place_waters(Run& run) {
  const int n = run.residues;
  std::vector<double> polar(3 * n);
  for (int i = 0; i < n; ++i) {
    double r, theta, phi;
    car2sph(&run.xyz[3 * i], r, theta, phi);
    polar[3 * i] = r;
    polar[3 * i + 1] = std::cos(theta);
    polar[3 * i + 2] = phi;
    run.radius[i] = r;
  }
  dirshape2(n, run.xyz, polar, shell_offset, run.shell);
  for (int j = 0; j < run.waters; ++j) {
    const double r = run.shell.extent[j];
    for (int k = 0; k < 3; ++k) run.xyz[3 * (n + j) + k] = r * run.water_directions[j][k];
    run.radius[n + j] = r;
  }
}

void full_intensity(Run& run) {
  run.intensity.assign(run.knots, 0.0);
  run.model_size = debyehist(beads_of(run), run.tables, run.distances, run.intensity);
}

void set_up_model(Run& run) {
  run.moves = chain_directions();
  for (;;) {
    read_known(run);
    centre_known(run, run.xyz, run.n_read);
    ask_symmetry(run);
    run.na = run.n_read / run.nsym;
    run.program->place_loops(run);
    const bool kept_loops = run.nloop == 0;
    const long long total = static_cast<long long>(run.nsym) * (run.na + run.nloop);
    // Above the limit with mates to make, the mate generator stops the run with its message.
    if (total < run.program->max_beads || run.nsym > 1) {
      make_mates(run);
    } else {
      run.residues = static_cast<int>(std::min<long long>(total, run.program->max_beads));
    }
    if (kept_loops) run.nloop = (run.residues - run.nfixed) / run.nsym;
    if (run.residues < run.program->max_beads) break;
    to_screen(format_text("(A,I5,A)", {" Total number of DRs must be less than",
                                       run.program->max_beads, " !!"}));
  }
  // Graph flag 2 and the digits 0 1 on every residue.
  DummyAtomModel& f = run.flags;
  f.count = run.residues;
  f.current.assign(run.residues, 2);
  f.allowed.assign(run.residues, 2);
  f.phases.assign(run.residues, PhaseList{0, 1});
  int_to_both("Total number of residues       ", run.residues);
  outdnum(log_unit, "Packing radius of dummy atoms  ", residue_radius);
  make_waters(run);
  const int n = run.residues + run.waters;
  real_to_both("Excluded volume per residue   ",
               4.1887902047863905 * residue_radius * residue_radius * residue_radius);
  run.rsv = run.dmax / 2;
  expert_real(run, "Radius of the search volume   ", run.rsv);
  double contrast = 0.03;
  ask_weights(run, contrast);
  run.radius.assign(n, 0.0);
  run.type.assign(n, water_type);
  std::fill(run.type.begin(), run.type.begin() + run.residues, residue_type);
  form_factors(run, contrast);
  place_waters(run);
  to_screen(" Computation of the initial intensity ...");
  run.tables = debyetab(2 * (residue_radius + run.rsv) * run.grid_s[run.knots - 1], run.grid_s,
                        run.ff_water, run.ff_residue);
  full_intensity(run);
  if (run.model_size > 2 * run.rsv) {
    run.rsv = run.model_size / 2 + 5;
    real_to_both("Rmax was increased, new value", run.rsv);
  }
}

}  // namespace pelmo::reconstruction
