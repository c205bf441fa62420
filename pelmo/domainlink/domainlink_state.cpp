// Evaluation of a domain-and-linker model from its positions and poses, the reference that
// the annealing's difference updates must reproduce.
#include "domainlink_state.hpp"

#include <algorithm>
#include <cmath>

#include "expansion_reach.hpp"            // for distance_warnings, reach_warning, order_limit
#include "rigid_model.hpp"                // for offset_from
#include "sasdata/geometry.hpp"           // for dist2
#include "sasdata/amplitude_motion.hpp"  // for ampmovs
#include "sasdata/slit_smearing.hpp"  // for kratky
#include "sasdata/symmetry.hpp"       // for gensymate

namespace pelmo::domainlink {

// Computes everything a model derives from its residue positions and domain poses, ending in the
// target F, the mean chi-square plus the weighted penalty. The steps communicate through
// LinkModel, so order matters: the domains' current sets must be placed before
// construct_amplitudes sums them, and the symmetry copies made before the penalties that read
// them. Reference amplitudes are prepared once per domain and then only turned and shifted. The
// reach functions are a separate check of whether the expansion order suffices, and depend on
// set_reach having recorded the curves' range and the domains' extents.
AmplitudeSet reference_amplitudes(const Theory& theory, const AmplitudeSet& file_amplitudes,
                                  const std::array<double, 3>& centre_all,
                                  const std::array<double, 3>& centre_ca) {
  const std::array<double, 3> shift = {centre_all[0] - centre_ca[0], centre_all[1] - centre_ca[1],
                                       centre_all[2] - centre_ca[2]};
  AmplitudeSet reference(theory.order, theory.ns);
  // Zero angles make this a pure shift: centres at x = 10 for all atoms and 9.5 for CA give +0.5.
  // No symmetry is selected, because place_domain still has to turn the complete set.
  ampmovs(file_amplitudes, theory.order, theory.full_mask, theory.s, theory.ns, 0, 0, 0, shift,
          reference);
  return reference;
}

void make_copies(int n, std::span<const double> xyz, const HarmonicSymmetry& symmetry,
                 std::vector<double>& copies) {
  // Beyond the capacity gensymate stops the run before it writes anything.
  const long long points = static_cast<long long>(n) * symmetry.neq;
  // 100 residues with neq = 4 need 1200 numbers, the chain itself first and its mates after it.
  copies.resize(3 * static_cast<std::size_t>(points <= max_residues ? points : n));
  std::copy(xyz.begin(), xyz.end(), copies.begin());
  gensymate(symmetry.symbol, n, max_residues, copies);
}

// The length of out depends on the geometry: ns values normally, used_points values after
// smearing, so a curve's last_point must not exceed used_points.
void used_intensity(const LinkModel& model, const AmplitudeSet& a, std::vector<double>& out) {
  construct_intensity(model.theory, a, out);
  if (!model.kratky_geometry) return;
  // A separate buffer, since kratky reads the unsmeared intensity over all ns points while it
  // writes the shorter result.
  std::vector<double> smeared(model.used_points);
  kratky(model.theory.ns, model.theory.s, out, model.used_points, model.theory.s, smeared);
  out = std::move(smeared);
}

void construct_amplitudes(const LinkModel& model, const Construct& construct, AmplitudeSet& a) {
  const Theory& theory = model.theory;
  if (a.points() != theory.ns || a.stride() < packed_count(theory.order)) {
    a = AmplitudeSet(theory.order, theory.ns);
  }
  a.clear();
  for (int i = 1; i <= model.chain.n; ++i) {
    if (construct.residue_flag[i - 1]) {
      add_residue_amplitudes(theory, model.chain.at(i), model.form_type[i - 1], 1.0, a);
    }
  }
  const int count = packed_count(theory.order);
  for (std::size_t d = 0; d < model.domains.size(); ++d) {
    if (!construct.domain_flag[d]) continue;
    for (int k = 1; k <= theory.ns; ++k) {
      Complex* out = a.point(k);
      const Complex* in = model.domains[d].current.point(k);
      // Added without a factor, as the current sets already hold neq and the symmetry selection,
      // just like the residue terms above.
      for (int j = 0; j < count; ++j) out[j] += in[j];
    }
  }
}

double mean_chi2(const LinkModel& model) {
  double sum = 0;
  for (const CurveState& c : model.curves) sum += c.fit.chi2;
  // Without curves the mean is 0, and F reduces to the penalty.
  return model.curves.empty() ? 0.0 : sum / static_cast<double>(model.curves.size());
}

void evaluate_model(LinkModel& model) {
  const Chain& chain = model.chain;
  const HarmonicSymmetry& symmetry = model.theory.symmetry;
  // Comes before the fits, which read d.current; a pose changed without this step would leave the
  // old amplitudes in the sums.
  for (Domain& d : model.domains) place_domain(model.theory, d.reference, d.pose, d.current);
  // crosspen and the contact conditions below read these copies, so they have to follow the
  // present positions.
  make_copies(chain.n, chain.xyz, symmetry, model.copies);
  model.theta.assign(chain.n, 0.0);
  model.tau.assign(chain.n, 0.0);
  chain_angles(chain.n, chain.xyz, model.theta);
  dihedral(chain.n, chain.xyz, model.tau);
  Penalties& p = model.penalties;
  p.ang = angpen(chain.n, model.theta, chain.code);
  p.dih = chainpen(model.theta, model.tau, chain.n);
  p.cross = crosspen(chain, symmetry.neq, model.copies);
  model.centre = model_centre(chain.n, chain.xyz, symmetry);
  // The shift is measured from the expansion centre, not from the origin, so this penalty changes
  // when theory.centre moves.
  p.shift = shift_penalty(chain.n, rigidfit::offset_from(model.centre, model.theory.centre));
  p.cont = model.conditions_on
               ? link_conditions_value(model.conditions, chain.n, model.copies)
               : 0.0;
  p.linker.clear();
  for (const Run& l : chain.linkers) p.linker.push_back(linker_penalty(chain.xyz, l));
  model.penalty = p.total(model.weights);
  // Refreshes every fit.chi2 before mean_chi2 averages them on the next line.
  fit_all_curves(model);
  model.target = mean_chi2(model) + model.penalty;
}

void fit_all_curves(LinkModel& model) {
  std::vector<double> intensity;
  for (CurveState& c : model.curves) {
    construct_amplitudes(model, c.construct, c.amplitudes);
    used_intensity(model, c.amplitudes, intensity);
    c.fit = fit_curve(c.curve, model.theory, intensity, model.weight_floor);
  }
}

// The domains are placed anew because their current sets belong to the old centre and cannot be
// summed with residues expanded about the new one. The centre stays moved afterwards, while
// penalties, penalty and target keep their earlier values until evaluate_model runs.
void fit_curves_about(LinkModel& model, const std::array<double, 3>& centre) {
  model.theory.centre = centre;
  for (Domain& d : model.domains) place_domain(model.theory, d.reference, d.pose, d.current);
  fit_all_curves(model);
}

// Takes the last s of each curve as its largest, so the curves must be in ascending order. A curve
// shortened later by match_theoretical_range needs another call, or reach_s still refers to its
// former end.
void set_reach(LinkModel& model) {
  model.reach_s = 0;
  for (const CurveState& c : model.curves) {
    if (!c.curve.s.empty()) model.reach_s = std::max(model.reach_s, c.curve.s.back());
  }
  model.domain_radii.clear();
  for (const Domain& d : model.domains) {
    model.domain_radii.push_back(rigidfit::atom_extent(d.atoms));
  }
}

bool within_reach(const LinkModel& model, const double* point,
                  const rigidfit::BodyExtent& extent) {
  const double distance = std::sqrt(dist2(point, model.theory.centre.data()));
  // order_limit gives the s up to which the order holds a body of this extent at this distance;
  // the point passes when that covers the curves.
  return rigidfit::order_limit(model.theory.order, distance, extent) >= model.reach_s;
}

std::vector<std::string> reach_warnings(const LinkModel& model) {
  const int order = model.theory.order;
  const std::array<double, 3>& centre = model.theory.centre;
  // The dummy residue farthest from the centre stands for all of them.
  int farthest = 0;
  double distance = 0;
  for (int i = 1; i <= model.chain.n; ++i) {
    // Residues inside domains are left out here, since the domains are checked as whole bodies
    // further down.
    if (model.chain.code[i - 1] == code_domain) continue;
    const double d = std::sqrt(dist2(model.chain.at(i), centre.data()));
    // The strict comparison keeps the first of equally distant residues and leaves farthest at 0
    // when there is no dummy residue or all sit on the centre; no residue line is then written.
    if (d > distance) {
      distance = d;
      farthest = i;
    }
  }
  std::vector<std::string> lines;
  const double residue_limit = rigidfit::order_limit(order, distance, {});
  if (farthest > 0 && residue_limit < model.reach_s) {
    lines = rigidfit::reach_warning("DOMAINLINK", "Residue", farthest, 5, distance, order,
                                    residue_limit);
  }
  std::vector<std::array<double, 3>> positions;
  // Kept in the order of model.domains, so that each position pairs with the radius at the same
  // index.
  for (const Domain& d : model.domains) positions.push_back(d.pose.centre);
  std::vector<rigidfit::BodyExtent> radii = model.domain_radii;
  radii.resize(positions.size());  // a model whose reach was never set holds them all
  for (std::string& line : rigidfit::distance_warnings("DOMAINLINK", centre, positions, radii,
                                                       order, model.reach_s, "Domain")) {
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace pelmo::domainlink
