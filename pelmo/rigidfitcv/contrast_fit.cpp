// Per-curve amplitude sums, their fits and the annealing's difference updates.
#include "contrast_fit.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "coordinate_mates.hpp"             // for icosymca, cubsymca
#include "num/dense.hpp"                    // for linlsq
#include "penalties.hpp"                    // for anisometry_value
#include "sasdata/amplitude_motion.hpp"     // for ampmove, ampmovs
#include "sasdata/body_contacts.hpp"        // for contactgraph
#include "sasdata/curve_conditioning.hpp"   // for regrid
#include "sasdata/geometry.hpp"             // for rotvec
#include "sasdata/multipole_intensity.hpp"  // for intsum
#include "subunit_amplitudes.hpp"           // for almxray3, almneut

namespace pelmo::rigidfitcv {
namespace {

using rigidfit::RigidRun;

// Turns subunit poses into a chi² per curve and keeps it current while one subunit at a time is
// moved. Amplitude sets computed at the origin are moved to the poses, added up per curve with the
// terms of derive_terms and fitted by least squares; derive_terms has to run before
// initial_amplitudes, which reads the kinds and terms it sets. In a trial, move_amplitudes fills
// moved_, trial_change reads it and fills trial_, and accept swaps both into the model, so the
// three calls go in this order with the same k. Until accept, the placed sets and curve sums stay
// as they were.
bool at_origin(const SubunitPose& p, double eps) {
  return std::abs(p.alpha) <= eps && std::abs(p.beta) <= eps && std::abs(p.gamma) <= eps &&
         std::abs(p.shift[0]) <= eps && std::abs(p.shift[1]) <= eps && std::abs(p.shift[2]) <= eps;
}

// Every kind but the X-ray one shares the neutron grid, so a neutron curve can add its kinds point
// by point.
const std::vector<double>& kind_grid(const ContrastModel& model, int kind) {
  return kind == xray_kind ? model.xray_grid : model.neutron_grid;
}

// Rebuilding from the placed sets also drops the rounding errors that a sum gathers from the
// differences of accepted trials.
void build_sum(const ContrastModel& model, const ContrastCurve& c, AmplitudeSet& sum,
               AmplitudeSet& work) {
  sum = AmplitudeSet(amplitude_order, grid_points);
  for (std::size_t j = 0; j < model.units.size(); ++j) {
    for (const CurveTerm& t : c.terms[j]) {
      add_contribution(sum, model.placed[j][t.kind], t.coefficient, c.word[j], work);
    }
  }
}

// The pose as the amplitudes see it: its shift taken from the expansion centre.
SubunitPose from_centre(const ContrastModel& model, SubunitPose pose) {
  // The pose came in by value, so the run keeps its shift in the model frame. The angles stay,
  // since only the point of expansion differs.
  pose.shift = rigidfit::offset_from(pose.shift, model.centre);
  return pose;
}

}  // namespace

// The symmetry rules of the amplitudes hold only while the symmetry axes pass through the
// expansion centre, so it may slide only along directions that every word leaves free. With P3
// words alone the centre keeps its z and x = y = 0; one P32 word among them fixes z at 0 too. The
// curves' words come from derive_terms, which must have run.
std::array<double, 3> expansion_centre(const ContrastModel& model,
                                       const std::vector<SubunitPose>& poses) {
  std::array<bool, 3> movable{true, true, true};
  const auto restrict_to = [&](const std::string& word) {
    const std::array<bool, 3> axes = movable_axes(word);
    for (int c = 0; c < 3; ++c) movable[c] = movable[c] && axes[c];
  };
  for (const SubunitInfo& unit : model.units) restrict_to(unit.symmetry);
  for (const ContrastCurve& curve : model.curves) {
    for (const std::string& word : curve.word) restrict_to(word);
  }
  // Along a movable axis every subunit counts in the centre of the shift penalty.
  std::array<double, 3> centre = contrast_centre(model.units, model.atom_counts, poses);
  for (int c = 0; c < 3; ++c) {
    if (!movable[c]) centre[c] = 0.0;
  }
  return centre;
}

// The three neutron sets are the corner points from which any mixture follows linearly:
// kind_coefficient weights them by 1 − x − d, x and d. That is why a new contrast needs no new
// amplitudes, only new coefficients.
void compute_kind(const SubunitInfo& unit, int kind, double smax, AmplitudeSet& a) {
  switch (kind) {
    case xray_kind: almxray3(unit.opened, smax, a); break;
    case h2o_kind: almneut(unit.opened, smax, 0.0, 0.0, a); break;
    case d2o_kind: almneut(unit.opened, smax, 1.0, 0.0, a); break;
    default: almneut(unit.opened, smax, 0.0, 1.0, a); break;
  }
}

void derive_terms(ContrastModel& model, double eps) {
  const int n = static_cast<int>(model.units.size());
  std::vector<CurveInfo> infos;
  for (const ContrastCurve& c : model.curves) infos.push_back(c.info);
  // A kind is needed as soon as one curve uses it, so all curves are looked at together before the
  // terms of any single curve are made.
  for (int j = 0; j < n; ++j) model.units[j].kinds = needed_kinds(infos, model.cross, j, eps);
  for (std::size_t i = 0; i < model.curves.size(); ++i) {
    ContrastCurve& c = model.curves[i];
    c.terms.assign(n, {});
    // P1 is also the word of a subunit that the curve lacks; it leaves all three axes free and so
    // does not restrict expansion_centre.
    c.word.assign(n, "P1  ");
    for (int j = 0; j < n; ++j) {
      // The empty term list left here is what makes holds(j) false, and trial_change and accept
      // then pass over the curve.
      if (!model.cross.present(static_cast<int>(i), j, eps)) continue;
      const double d = model.cross.value[i][j];
      for (int kind = 0; kind < kind_count; ++kind) {
        // Kinds with a vanishing coefficient get no term. For a D2O fraction of 0.4 and d = 0.5
        // the three neutron terms are 0.1, 0.4 and 0.5; for 1 and 0 only the D2O term is left.
        if (const auto f = kind_coefficient(kind, c.info.d2o, d, eps)) {
          c.terms[j].push_back({kind, *f});
        }
      }
      c.word[j] = effective_symmetry(model.units[j].symmetry, c.info.symmetry,
                                     model.global.symbol);
    }
  }
}

// Scale and constant come from a linear least-squares fit of the resampled model to the data, so
// they are solved anew for every trial and are no parameters of the annealing. The curve needs at
// least two points, because chi² is divided by n − 1.
double fit_contrast_curve(const ContrastModel& model, const ContrastCurve& c,
                          const rigidfit::Curve& data, const AmplitudeSet& sum, double eps,
                          std::vector<double>& fitted, double& scale, double& constant,
                          FitWork& work) {
  const std::vector<double>& grid = model.grid_of(c, eps);
  const int n = data.points;
  work.intensity.assign(grid_points, 0.0);
  intsum(sum, 0, amplitude_order, grid_points, work.intensity);
  work.resampled.assign(n, 0.0);
  // Both branches end with the model on the data points, so the fit below need not know whether
  // the curve is smeared.
  if (c.table >= 0) {
    smeared_model(model.resolution.table(c.table), grid, work.intensity, work.resampled,
                  work.smear);
  } else {
    regrid(grid_points, grid, work.intensity, n, data.s, work.resampled);
  }
  const int columns = c.info.constant ? 2 : 1;
  // The basis is stored column after column: the model overwrites the first n ones and the second
  // column, if there is one, stays at 1 for the constant. With 50 points the model fills entries 0
  // to 49 and the ones 50 to 99.
  work.basis.assign(static_cast<std::size_t>(n) * columns, 1.0);
  std::copy(work.resampled.begin(), work.resampled.end(), work.basis.begin());
  work.sigma.resize(n);
  // Weights are inverse variances while linlsq is given standard deviations: a weight of 4 becomes
  // 0.5. Weights therefore have to be positive.
  for (int p = 0; p < n; ++p) work.sigma[p] = std::sqrt(1.0 / data.weight[p]);
  double a[2] = {0, 0}, da[2] = {0, 0};
  linlsq(columns, n, n, work.basis, std::span<const double>(data.intensity.data(), n),
         work.sigma, a, da);
  scale = a[0];
  constant = c.info.constant ? a[1] : 0.0;
  fitted.resize(n);
  double chi2 = 0;
  for (int p = 0; p < n; ++p) {
    fitted[p] = scale * work.resampled[p] + constant;
    const double r = data.intensity[p] - fitted[p];
    chi2 += data.weight[p] * r * r;
  }
  // The divisor is the same with and without a fitted constant.
  return chi2 / (n - 1);
}

// Curve i of the run and curve i of the model describe the same data, so both lists must keep the
// same order. The placed sets must already fit the present poses.
void fit_all(RigidRun& run, ContrastModel& model) {
  FitWork work;
  for (std::size_t i = 0; i < model.curves.size(); ++i) {
    ContrastCurve& c = model.curves[i];
    rigidfit::Curve& data = run.curves[i];
    build_sum(model, c, c.sum, work.symmetry);
    data.chi2 = fit_contrast_curve(model, c, data, c.sum, run.eps, data.model, c.scale,
                                   data.constant, work);
  }
}

// As the weights add up to 1, this is a weighted mean: weights 0.25 and 0.75 with chi² of 4 and 2
// give 2.5.
double weighted_chi2(const RigidRun& run, const ContrastModel& model) {
  double sum = 0;
  for (std::size_t i = 0; i < model.curves.size(); ++i) {
    sum += model.curves[i].weight * run.curves[i].chi2;
  }
  return sum;
}

// Only kinds that some curve needs are requested from the source. The sets at the origin are kept
// for the whole run, because every later placement starts from them.
void initial_amplitudes(RigidRun& run, ContrastModel& model, const AmplitudeSource& source) {
  const int n = static_cast<int>(model.units.size());
  model.origin.assign(n, {});
  model.placed.assign(n, {});
  for (int j = 0; j < n; ++j) {
    for (int kind = 0; kind < kind_count; ++kind) {
      if (!model.units[j].kinds[kind]) continue;
      AmplitudeSet& origin = model.origin[j][kind];
      origin = AmplitudeSet(amplitude_order, grid_points);
      source(model.units[j], kind, kind == xray_kind ? model.xray_smax : model.neutron_smax,
             origin);
    }
  }
  place_all_kinds(run, model);
  fit_all(run, model);
}

// Each placement starts from the set at the origin and not from the last placed one, so errors of
// repeated moves do not add up.
void place_all_kinds(const RigidRun& run, ContrastModel& model) {
  const int n = static_cast<int>(model.units.size());
  for (int j = 0; j < n; ++j) {
    const SubunitPose pose = from_centre(model, run.subunits[j].pose);
    for (int kind = 0; kind < kind_count; ++kind) {
      if (!model.units[j].kinds[kind]) continue;
      const AmplitudeSet& origin = model.origin[j][kind];
      AmplitudeSet& placed = model.placed[j][kind];
      // The test sees the pose relative to the expansion centre: an unrotated subunit whose shift
      // equals the centre is simply copied.
      if (at_origin(pose, run.eps)) {
        placed = origin;
      } else {
        placed = AmplitudeSet(amplitude_order, grid_points);
        ampmovs(origin, amplitude_order, model.mask, kind_grid(model, kind), grid_points,
                pose.alpha, pose.beta, pose.gamma, pose.shift, placed);
      }
    }
  }
}

// j counts from 1. The first body is written before its mates, since they are turned from the
// coordinates in that slot. For P32 with first body f, slots f + 1 and f + 2 hold the turns by 120
// and 240 degrees, and f + 3 to f + 5 the mates of the two-fold axis.
void place_contrast_bodies(const ContrastModel& model, const std::vector<rigidfit::Subunit>& units,
                           int j, const SubunitPose& pose, rigidfit::Bodies& bodies) {
  const SubunitInfo& info = model.units[j - 1];
  const rigidfit::Subunit& unit = units[j - 1];
  const int count = unit.ca_count();
  const int first = info.first_body;
  const std::vector<double> placed = rigidfit::posed_coordinates(unit.ca_frame, count, pose);
  std::copy(placed.begin(), placed.end(), bodies.slot(first));
  // Icosahedral and cubic mates are not the product of one main axis and one two-fold axis, so the
  // loops below cannot make them.
  if (info.symmetry == "PICO") {
    icosymca(count, bodies.xyz, first, first + 1, MatePlacement::first_slot);
    return;
  }
  if (info.symmetry == "P23 " || info.symmetry == "P432") {
    std::string symbol = info.symmetry;
    cubsymca(symbol, count, bodies.xyz, first, first + 1, MatePlacement::first_slot);
    return;
  }
  const double two_pi = 2 * std::numbers::pi;
  const int nf = info.fold;
  const auto turned = [&](int slot, double beta, double gamma) {
    const double* from = bodies.slot(first);
    double* to = bodies.slot(slot);
    for (int a = 0; a < count; ++a) rotvec(from + 3 * a, 0, beta, gamma, to + 3 * a);
  };
  for (int k = 1; k <= nf - 1; ++k) turned(first + k, 0, two_pi * k / nf);
  if (info.dihedral == 2) {
    // Here k runs up to nf, as the half turn alone is a mate too; k = nf gives it, with a full
    // turn about z. Above, a full turn would only repeat the first body.
    for (int k = 1; k <= nf; ++k) turned(first + nf - 1 + k, std::numbers::pi, two_pi * k / nf);
  }
}

// Copies of one subunit take consecutive bodies in subunit order, and each unit's first_body must
// agree with that. Counting comes first because the coordinate array needs its full size before
// any body is written.
rigidfit::Bodies contrast_bodies(const ContrastModel& model,
                                 const std::vector<rigidfit::Subunit>& units,
                                 const std::vector<SubunitPose>& poses) {
  rigidfit::Bodies b;
  for (std::size_t j = 0; j < model.units.size(); ++j) {
    for (int c = 0; c < model.units[j].copies; ++c) {
      b.ca_count.push_back(units[j].ca_count());
      b.subunit.push_back(static_cast<int>(j + 1));
    }
  }
  b.count = static_cast<int>(b.ca_count.size());
  b.xyz.assign(3 * static_cast<std::size_t>(b.count) * body_slot_atoms, 0.0);
  for (std::size_t j = 0; j < model.units.size(); ++j) {
    place_contrast_bodies(model, units, static_cast<int>(j + 1), poses[j], b);
  }
  return b;
}

// The contact, anisometry and condition terms read run.bodies, not the poses, so the bodies must
// already stand at these poses. Only the centre and the shift are worked out from the poses. The
// call also overwrites run.graph.
rigidfit::PenaltyValues contrast_penalties(RigidRun& run, const ContrastModel& model,
                                           const std::vector<SubunitPose>& poses) {
  rigidfit::PenaltyValues v;
  const rigidfit::Bodies& bodies = run.bodies;
  contactgraph(bodies.count, bodies.ca_count, bodies.xyz, contact_distance, run.graph);
  v.cross = run.graph.overlap;
  v.disconnectivity = run.graph.disconnectivity;
  v.anisometry = rigidfit::anisometry_value(run.penalty.shape, run.penalty.direction, bodies);
  v.centre = contrast_centre(model.units, model.atom_counts, poses);
  // The offset that counts is the one from the first expansion centre.
  std::vector<SubunitPose> seen = poses;
  // Measuring from penalty_origin keeps the penalty unchanged when recentre moves the expansion. A
  // single P1 subunit displaced by (3, 4, 0) from it, with a norm of 10, gives 5 / 10 = 0.5.
  for (SubunitPose& pose : seen) pose.shift = rigidfit::offset_from(pose.shift, model.penalty_origin);
  const std::array<double, 3> offset = contrast_centre(model.units, model.atom_counts, seen);
  v.shift = std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]) /
            run.penalty.shift_norm;
  v.conditions =
      run.penalty.conditions_on ? rigidfit::conditions_value(run.conditions, bodies) : 0.0;
  return v;
}

// trial.shift must be set by the caller; the angles of trial are filled in here. The move starts
// from the set at the origin, with the old pose and the new turn combined.
void ContrastUpdate::move_amplitudes(RigidRun& run, int k, const rigidfit::AxisTurn& turn,
                                     SubunitPose& trial) {
  const SubunitInfo& info = model_.units[k - 1];
  const SubunitPose& pose = run.subunits[k - 1].pose;
  for (int kind = 0; kind < kind_count; ++kind) {
    if (!info.kinds[kind]) continue;
    if (moved_[kind].points() != grid_points) moved_[kind] = AmplitudeSet(amplitude_order, grid_points);
    // ampmove takes the axis turn in these variables and hands back the Euler angles of the new
    // pose, so each kind needs fresh copies of the turn.
    double theta = turn.theta, phi = turn.phi, omega = turn.omega;
    ampmove(model_.origin[k - 1][kind], amplitude_order, model_.mask, kind_grid(model_, kind),
            grid_points, pose.alpha, pose.beta, pose.gamma, theta, phi, omega,
            rigidfit::offset_from(trial.shift, model_.centre), moved_[kind]);
    trial.alpha = theta;
    trial.beta = phi;
    trial.gamma = omega;
  }
  if (!std::any_of(info.kinds.begin(), info.kinds.end(), [](bool b) { return b; })) {
    // A subunit in no curve has no amplitudes; its trial angles are those of the same turn.
    Matrix3 euler{}, axis{}, total{};
    eulrot(pose.alpha, pose.beta, pose.gamma, euler);
    axisrot(turn.theta, turn.phi, turn.omega, axis);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        double v = 0;
        // Matrices are stored by columns, element (r, c) at r + 3c. The product axis · euler
        // applies the old orientation first and the new turn after it.
        for (int q = 0; q < 3; ++q) v += axis[r + 3 * q] * euler[q + 3 * c];
        total[r + 3 * c] = v;
      }
    }
    eulget(total, trial.alpha, trial.beta, trial.gamma);
  }
}

// Only curves holding the subunit are refitted; entries of trial_ for the others may be left from
// earlier trials and must not be read.
double ContrastUpdate::trial_change(RigidRun& run, int k) {
  const int j = k - 1;
  trial_.resize(model_.curves.size());
  double change = 0;
  for (std::size_t i = 0; i < model_.curves.size(); ++i) {
    const ContrastCurve& c = model_.curves[i];
    if (!c.holds(j)) continue;
    TrialCurve& t = trial_[i];
    t.sum = c.sum;
    for (const CurveTerm& term : c.terms[j]) {
      add_contribution(t.sum, moved_[term.kind], term.coefficient, c.word[j], work_.symmetry);
      // The contribution is linear in its factor, so the negative coefficient with the same word
      // takes out just what the old placement had put in. The other subunits need not be summed
      // again.
      add_contribution(t.sum, model_.placed[j][term.kind], -term.coefficient, c.word[j],
                       work_.symmetry);
    }
    t.chi2 = fit_contrast_curve(model_, c, run.curves[i], t.sum, run.eps, t.model, t.scale,
                                t.constant, work_);
    // Chi² falling from 3.0 to 2.6 at weight 0.5 adds −0.2.
    change += c.weight * (t.chi2 - run.curves[i].chi2);
  }
  return change;
}

// Swapping avoids copying the large sets and leaves the old ones as scratch for the next trial. It
// must be called once per trial: a second call would swap the old amplitudes and sums back in.
void ContrastUpdate::accept(RigidRun& run, int k) {
  const int j = k - 1;
  for (int kind = 0; kind < kind_count; ++kind) {
    if (model_.units[j].kinds[kind]) std::swap(model_.placed[j][kind], moved_[kind]);
  }
  for (std::size_t i = 0; i < model_.curves.size(); ++i) {
    ContrastCurve& c = model_.curves[i];
    if (!c.holds(j)) continue;
    TrialCurve& t = trial_[i];
    std::swap(c.sum, t.sum);
    std::swap(run.curves[i].model, t.model);
    run.curves[i].chi2 = t.chi2;
    run.curves[i].constant = t.constant;
    c.scale = t.scale;
  }
}

// With first body 4 and three copies the result is 4, 5, 6.
std::vector<int> ContrastUpdate::bodies_of(const RigidRun&, int k) const {
  const SubunitInfo& info = model_.units[k - 1];
  std::vector<int> bodies;
  for (int b = 0; b < info.copies; ++b) bodies.push_back(info.first_body + b);
  return bodies;
}

// This overwrites run.bodies without keeping the old coordinates; to undo a trial, the bodies are
// placed again at the former pose.
void ContrastUpdate::place_bodies(RigidRun& run, int k, const SubunitPose& pose) {
  place_contrast_bodies(model_, run.subunits, k, pose, run.bodies);
}

rigidfit::PenaltyValues ContrastUpdate::trial_penalties(RigidRun& run,
                                                        const std::vector<SubunitPose>& poses) {
  return contrast_penalties(run, model_, poses);
}

rigidfit::ExpansionReach ContrastUpdate::reach(const RigidRun& run) const {
  return rigidfit::expansion_reach(amplitude_order, rigidfit::largest_curve_s(run.curves),
                                   run.subunits);
}

std::array<double, 3> ContrastUpdate::centre(const RigidRun&) const { return model_.centre; }

std::array<double, 3> ContrastUpdate::centre_for(const RigidRun&,
                                                 const std::vector<SubunitPose>& poses) const {
  return expansion_centre(model_, poses);
}

// All placed sets depend on the centre, so each one is moved anew and every sum rebuilt. The poses
// are those in run.subunits, and penalty_origin stays. The new chi² is returned because an
// expansion of limited order about another point gives slightly different intensities.
double ContrastUpdate::recentre(RigidRun& run, const std::array<double, 3>& centre) {
  model_.centre = centre;
  place_all_kinds(run, model_);
  fit_all(run, model_);
  return weighted_chi2(run, model_);
}

}  // namespace pelmo::rigidfitcv
