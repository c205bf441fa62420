// The scattering of a contrast-variation model and its fit: each curve's amplitude is the sum
// of its subunits' placed amplitude kinds with their contrast coefficients and effective
// symmetries; its intensity is resampled (or smeared) onto the data points and fitted by a
// scale and, on request, a constant. The annealing's curve update moves a subunit's kinds and
// updates the sums of the curves holding it by differences.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "annealing.hpp"        // for CurveUpdate, AxisTurn
#include "contrast_model.hpp"   // for CurveInfo, SubunitInfo, CrossDependencies
#include "resolution_sets.hpp"  // for ResolutionSets
#include "run_state.hpp"        // for RigidRun

namespace pelmo::rigidfitcv {

// One kind of a subunit in a curve, with its coefficient.
struct CurveTerm {
  int kind = 0;
  double coefficient = 0;
};

// What a curve adds to rigidfit's Curve (data, model, chi²).
struct ContrastCurve {
  CurveInfo info;
  double weight = 0;  // W: the weight divided by the sum of all weights
  int table = -1;     // its resolution table, −1 unsmeared
  std::vector<std::vector<CurveTerm>> terms;  // per subunit; empty when absent
  std::vector<std::string> word;              // effective symmetry per subunit
  AmplitudeSet sum;                           // its amplitude on its grid
  double scale = 0;
  bool holds(int j) const { return !terms[j].empty(); }
};

// Computes kind `kind` of subunit `unit` on the grid of smax into `a` (the program's:
// almxray3 or almneut; tests may give stored sets).
using AmplitudeSource =
    std::function<void(const SubunitInfo& unit, int kind, double smax, AmplitudeSet& a)>;

// The amplitudes of the program: almxray3 for X-rays, almneut at (0, 0), (1, 0), (0, 1), from
// the PDB file the subunit was read from (its name with the extension "pdb").
void compute_kind(const SubunitInfo& unit, int kind, double smax, AmplitudeSet& a);

// The contrast part of a run.
struct ContrastModel {
  Symmetry global;
  double xray_smax = 0, neutron_smax = 0;
  std::vector<double> xray_grid, neutron_grid;
  std::vector<ContrastCurve> curves;
  std::vector<SubunitInfo> units;
  std::vector<int> atom_counts;
  CrossDependencies cross;
  ResolutionSets resolution;
  std::vector<std::array<AmplitudeSet, kind_count>> origin, placed;  // per subunit and kind
  std::vector<int> mask;  // one per packed entry of order 14
  // The point of the model frame the placed amplitudes are expanded about, and the one the
  // shift penalty measures the model's offset from (the first expansion centre, kept when the
  // expansion moves).
  std::array<double, 3> centre{}, penalty_origin{};
  const std::vector<double>& grid_of(const ContrastCurve& c, double eps) const {
    return c.info.xray(eps) ? xray_grid : neutron_grid;
  }
};

// The terms and effective words of every curve and subunit from the cross-dependencies.
void derive_terms(ContrastModel& model, double eps);

// The expansion centre: the centre of the shift penalty at the poses along the axes every
// symmetry word of the subunits and curves lets the frame move, 0 along the others.
std::array<double, 3> expansion_centre(const ContrastModel& model,
                                       const std::vector<SubunitPose>& poses);

// Scratch of a curve fit.
struct FitWork {
  std::vector<double> intensity, resampled, basis, sigma;
  SmearWork smear;
  AmplitudeSet symmetry;
};

// The model of curve c on its points from its amplitude sum: the fitted a·M (+ c); returns
// chi² and sets the scale and the constant.
double fit_contrast_curve(const ContrastModel& model, const ContrastCurve& c,
                          const rigidfit::Curve& data, const AmplitudeSet& sum, double eps,
                          std::vector<double>& fitted, double& scale, double& constant,
                          FitWork& work);

// The kinds of every subunit computed and placed, every curve's sum built and fitted; the
// goal from the weighted chi² and the penalties.
void initial_amplitudes(rigidfit::RigidRun& run, ContrastModel& model,
                        const AmplitudeSource& source);
// Every kind of every subunit placed from its amplitudes at the origin to the subunit's pose
// about the expansion centre.
void place_all_kinds(const rigidfit::RigidRun& run, ContrastModel& model);
// Every curve's sum from the placed kinds, and its fit.
void fit_all(rigidfit::RigidRun& run, ContrastModel& model);
// Σ W_i·chi²_i.
double weighted_chi2(const rigidfit::RigidRun& run, const ContrastModel& model);

// Places subunit j's CA atoms at a pose into its first body and its copies by its own
// symmetry into the bodies after it.
void place_contrast_bodies(const ContrastModel& model, const std::vector<rigidfit::Subunit>& units,
                           int j, const SubunitPose& pose, rigidfit::Bodies& bodies);
// The bodies of every subunit's copies (one after the other) at the poses.
rigidfit::Bodies contrast_bodies(const ContrastModel& model,
                                 const std::vector<rigidfit::Subunit>& units,
                                 const std::vector<SubunitPose>& poses);
// The penalties at the poses: contact graph, anisometry, conditions and the contrast centre.
rigidfit::PenaltyValues contrast_penalties(rigidfit::RigidRun& run, const ContrastModel& model,
                                           const std::vector<SubunitPose>& poses);

// The annealing's curve update of the contrast model.
class ContrastUpdate : public rigidfit::CurveUpdate {
 public:
  explicit ContrastUpdate(ContrastModel& model) : model_(model) {}
  void move_amplitudes(rigidfit::RigidRun& run, int k, const rigidfit::AxisTurn& turn,
                       SubunitPose& trial) override;
  double trial_change(rigidfit::RigidRun& run, int k) override;
  void accept(rigidfit::RigidRun& run, int k) override;
  std::vector<int> bodies_of(const rigidfit::RigidRun& run, int k) const override;
  void place_bodies(rigidfit::RigidRun& run, int k, const SubunitPose& pose) override;
  rigidfit::PenaltyValues trial_penalties(rigidfit::RigidRun& run,
                                          const std::vector<SubunitPose>& poses) override;
  rigidfit::ExpansionReach reach(const rigidfit::RigidRun& run) const override;
  std::array<double, 3> centre(const rigidfit::RigidRun& run) const override;
  std::array<double, 3> centre_for(const rigidfit::RigidRun& run,
                                   const std::vector<SubunitPose>& poses) const override;
  double recentre(rigidfit::RigidRun& run, const std::array<double, 3>& centre) override;

 private:
  struct TrialCurve {
    AmplitudeSet sum;
    std::vector<double> model;
    double chi2 = 0, scale = 0, constant = 0;
  };
  ContrastModel& model_;
  std::array<AmplitudeSet, kind_count> moved_;
  AmplitudeSet difference_;
  std::vector<TrialCurve> trial_;
  FitWork work_;
};

}  // namespace pelmo::rigidfitcv
