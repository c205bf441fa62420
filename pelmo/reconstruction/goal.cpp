// The goal function: R² of the model intensity against the target on the grid, linear with the
// weights of a scheme or logarithmic, plus the weighted penalties; the initial values.
#include <algorithm>
#include <cmath>

#include "reconstruction.hpp"
#include "sasdata/dummy_atom_contacts.hpp"  // for damgra
#include "sys/captions.hpp"                 // for outdnum, outinum, outcstr
#include "sys/dialogue.hpp"                 // for askinum, askyon

namespace pelmo::reconstruction {
namespace {

constexpr const char* log_scale_text = " *** Minimization in logarithmic scale ***";
constexpr const char* wrong_scheme = "iWei is incorrect";

// The target at a point, clipped at eps where it is not positive (weights and logarithms).
double clipped(const Run& run, int k) { return std::max(run.target[k], run.eps); }

}  // namespace

// The value comes back through the last argument of damgra, while graphs takes its return value,
// the count that set_up_goal reports; the labels are scratch.
double discontiguity(Run& run, const ChainState& chain, int& graphs) {
  std::vector<int> label;
  double dis = 0;
  graphs = damgra(run.residues, chain.neighbours, run.flags, 1, label, dis);
  return dis;
}

// Marks the last nloop residues of the first unit with graph flag 1 for the damgra call, then puts
// them back to 2. With unit = 100 and nloop = 10 these are beads 90 to 99. The restore writes 2
// rather than a saved value, so every one of these flags has to be 2 on entry, as set_up_model
// leaves them.
double local_discontiguity(Run& run, const ChainState& chain) {
  const int unit = run.residues / run.nsym;
  for (int i = unit - run.nloop; i < unit; ++i) run.flags.current[i] = 1;
  std::vector<int> label;
  double loc = 0;
  damgra(run.residues, chain.neighbours, run.flags, 0, label, loc);
  for (int i = unit - run.nloop; i < unit; ++i) run.flags.current[i] = 2;
  return loc;
}

// A scheme outside 0..6 returns false before anything in run changes. Otherwise weight, log_mode,
// log_target and sw are rebuilt together from grid_s, target and eps, and they must stay together
// because r_squared combines them.
bool knot_weights(Run& run, int iwei) {
  if (iwei < 0 || iwei > 6) return false;
  const int nk = run.knots;
  const std::vector<double>& s = run.grid_s;
  run.weight.assign(nk, 1.0);
  run.log_mode = iwei == 6;
  // The power is 2 for schemes 0, 1 and 2 and 1 for 3, 4 and 5: scheme 2 gives |2 − 1.5| = 0.5 <
  // 0.6, scheme 3 gives 1.5. Scheme 6 does not use it.
  const int power = std::abs(iwei - 1.5) < 0.6 || iwei == 0 ? 2 : 1;
  auto s_power = [&](int k) { return power == 2 ? s[k] * s[k] : s[k]; };
  if (iwei == 0 || iwei == 3) {
    for (int k = 0; k < nk; ++k) run.weight[k] = s_power(k);
  } else if (iwei == 6) {
    // r_squared ignores these weights in logarithmic mode, but least_squares_scale still uses
    // them, so the scale is fitted to relative deviations.
    for (int k = 0; k < nk; ++k) run.weight[k] = 1.0 / clipped(run, k);
  } else {
    // Finds the knot where s^power times the target peaks; the strict comparison keeps the first
    // of equal maxima. Starting at −1 lets knot 0, where s = 0 gives the product 0, be taken.
    double v_max = -1.0;
    int k_hat = 0;
    for (int k = 0; k < nk; ++k) {
      const double v = s_power(k) * run.target[k];
      if (v > v_max) {
        v_max = v;
        k_hat = k;
      }
    }
    const bool averaged = iwei == 2 || iwei == 5;
    for (int k = 0; k < nk; ++k) {
      if (k > k_hat) {
        run.weight[k] = s_power(k);
      } else {
        // Makes weight times target constant up to the peak and meets s^power there when the
        // target is not clipped. With power 2 and a peak at s = 0.1, target 50, v_max is 0.5 and
        // the weight 0.5/50 = 0.01 = s²; a knot with target 100 gets 0.005.
        const double flat = v_max / clipped(run, k);
        run.weight[k] = averaged ? (flat + s_power(k)) / 2 : flat;
      }
    }
  }
  // The squared norm of the weighted target, or of its logarithm, divides the sum in r_squared, so
  // in linear mode a model of zero intensity scores exactly 1.
  run.sw = 0;
  run.log_target.assign(nk, 0.0);
  for (int k = 0; k < nk; ++k) {
    if (run.log_mode) {
      run.log_target[k] = std::log(clipped(run, k));
      run.sw += run.log_target[k] * run.log_target[k];
    } else {
      run.sw += std::pow(run.weight[k] * run.target[k], 2);
    }
  }
  return true;
}

// Closed-form minimum over c of the sum of (w·(c·ic − target))². With unit weights, ic = 1, 2 and
// target = 2, 4 it gives 10/5 = 2. The intensity must be nonzero at some knot with nonzero weight,
// or the denominator is 0.
double least_squares_scale(const Run& run, std::span<const double> ic) {
  double top = 0, bottom = 0;
  for (int k = 0; k < run.knots; ++k) {
    const double w2 = run.weight[k] * run.weight[k];
    top += w2 * ic[k] * run.target[k];
    bottom += w2 * ic[k] * ic[k];
  }
  return top / bottom;
}

double r_squared(const Run& run, double scale, std::span<const double> ic) {
  double sum = 0;
  for (int k = 0; k < run.knots; ++k) {
    if (run.log_mode) {
      // The absolute value and eps keep the logarithm's argument positive for a positive scale,
      // even where the model intensity is zero or negative.
      const double d = std::log(scale * (run.eps + std::abs(ic[k]))) - run.log_target[k];
      sum += d * d;
    } else {
      const double d = (scale * ic[k] - run.target[k]) * run.weight[k];
      sum += d * d;
    }
  }
  return sum / run.sw;
}

double penalty_sum(const Run& run, double his, double bnd, double dis, double loc, double per) {
  const Weights& w = run.weights;
  return w.bnd * bnd + w.his * his + w.dis * dis + w.per * per + w.loc * loc;
}

// The order matters: the weights must exist before the scale is fitted, and the scale before R² is
// taken. An expert may override the fitted scale, and R² then uses the entered value.
void ask_weighting_and_scale(Run& run) {
  if (!run.expert) outinum(screen, "Weight: 0=s^2,1=const at s<MaxPor,2=aver", run.iwei);
  for (;;) {
    int iwei = run.iwei;
    if (run.expert) askinum("Weight: 0=s^2,1=const at s<MaxPor,2=aver", iwei);
    if (knot_weights(run, iwei)) {
      run.iwei = iwei;
      break;
    }
    to_screen(wrong_scheme);
  }
  outinum(log_unit, "Weight: 0=s^2,1=const at s<MaxPor,2=aver", run.iwei);
  if (run.log_mode) to_both(log_scale_text);
  run.scale = least_squares_scale(run, run.intensity);
  expert_real(run, "Initial scale factor", run.scale);
  char fixed = 'N';
  if (run.expert) {
    askyon("Fix the scale factor ", "N", fixed);
  } else {
    outcstr(screen, "Fix the scale factor ", "N");
  }
  outcstr(log_unit, "Scale factor fixed (Y=Yes, N=No) ", std::string(1, fixed));
  run.scale_fixed = fixed == 'Y';
  run.r2 = r_squared(run, run.scale, run.intensity);
  real_to_both("Initial R^2 factor ", run.r2);
  real_to_both("Initial R   factor ", std::sqrt(run.r2));
}

// Needs the distances and intensity from full_intensity and the target from form_factors. The
// penalties are computed first, then the weighting dialogue supplies r2, and f becomes their
// weighted sum plus r2.
void set_up_goal(Run& run) {
  histpen(run.residues, run.distances, run.chain);
  run.his = run.chain.his;
  run.bnd = run.chain.bnd;
  int graphs = 0;
  run.dis = discontiguity(run, run.chain, graphs);
  run.loc = run.program->local_full(run);
  real_to_both("Histogram penalty value ", run.his);
  real_to_both("Bond length penalty value   ", run.bnd);
  outinum(screen, "Initial DRM # of graphs  ", graphs);
  outinum(log_unit, "Initial DRM # of graphs  ", graphs);
  real_to_both("Discontiguity   value     ", run.dis);
  real_to_both("Local penalty value      ", run.loc);
  const int unit = run.residues / run.nsym;
  cenupd(unit, run.nloop, run.xyz, cenupd_full, {}, {}, run.rg0, run.gyration, run.per);
  real_to_both("Peripheral penalty value ", run.per);
  ask_weighting_and_scale(run);
  const double p = penalty_sum(run, run.his, run.bnd, run.dis, run.loc, run.per);
  real_to_both("Initial penalty ", p);
  run.f = p + run.r2;
  real_to_both("Initial fVal ", run.f);
}

}  // namespace pelmo::reconstruction
