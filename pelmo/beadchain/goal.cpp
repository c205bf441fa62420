// Weighting of the knots, the linear fit of scale and background and the discrepancy.
#include "goal.hpp"

#include <algorithm>
#include <cmath>

#include "num/dense.hpp"  // for linlsq

namespace pelmo::beadchain {

// Turns a model intensity into a discrepancy from the target. knot_weights sets up the weights
// once per weighting index; the two fits then use them through the run, together with q_norm,
// which has to be Σ(wT)² of the same weights and target. Each fit writes scale, background, curve
// and R² into the score, while penalty only reads the parts that others have put there.
bool knot_weights(int index, std::span<const double> s, std::span<const double> target,
                  double tau, std::vector<double>& weight) {
  const std::size_t n = s.size();
  weight.assign(n, 0.0);
  if (index < 0 || index > 6) return false;
  if (index == 6) {
    for (std::size_t k = 0; k < n; ++k) weight[k] = 1.0 / std::max(target[k], tau);
    return true;
  }
  const bool square = index <= 2;
  auto power = [&](std::size_t k) { return square ? s[k] * s[k] : s[k]; };
  for (std::size_t k = 0; k < n; ++k) weight[k] = power(k);
  const int choice = index % 3;  // 0 plain, 1 constant below the maximum, 2 the average
  if (choice == 0) return true;
  std::size_t top = 0;
  for (std::size_t k = 1; k < n; ++k) {
    if (power(k) * target[k] > power(top) * target[top]) top = k;
  }
  const double v = power(top) * target[top];
  // Up to the maximum, weight times target is the constant v. For s = 1, 2, 3 and target 9, 4, 1,
  // s²T is 9, 16, 9, so v = 16 and index 1 gives weights 1.78, 4, 9; index 2 gives 1.39, 4, 9.
  // Both forms meet power(k) at the maximum, so the weights do not jump there.
  for (std::size_t k = 0; k <= top; ++k) {
    weight[k] = choice == 1 ? v / target[k] : (v / target[k] + power(k)) / 2;
  }
  return true;
}

void fit_intensity(const ChainRun& run, std::span<const double> intensity, Score& score) {
  const int n = run.knots;
  const int unknowns = run.weights.background ? 2 : 1;
  std::vector<double> basis(static_cast<std::size_t>(n) * unknowns), sigma(n);
  for (int k = 0; k < n; ++k) {
    basis[k] = intensity[k];
    // The basis is stored column after column: n intensities, then n ones for the background.
    if (unknowns == 2) basis[n + k] = 1.0;
    sigma[k] = 1.0 / run.knot_weight[k];
  }
  double a[2] = {0, 0}, da[2] = {0, 0};
  linlsq(unknowns, n, n, basis, run.target, sigma, a, da);
  score.scale = a[0];
  score.background = unknowns == 2 ? a[1] : 0.0;
  score.fit.resize(n);
  for (int k = 0; k < n; ++k) score.fit[k] = score.scale * intensity[k] + score.background;
  double sum = 0.0;
  if (run.weights.weighting == 6) {
    double norm = 0.0;
    for (int k = 0; k < n; ++k) {
      const double lt = std::log(std::max(run.target[k], run.tau));
      // A fitted background can push the curve below zero, hence the absolute value before the
      // logarithm.
      sum += std::pow(std::log(std::fabs(score.fit[k]) + run.tau) - lt, 2);
      norm += lt * lt;
    }
    score.r2 = 10 * sum / norm;
    return;
  }
  for (int k = 0; k < n; ++k) {
    sum += std::pow(run.knot_weight[k] * (score.fit[k] - run.target[k]), 2);
  }
  // Dividing by q_norm makes R² relative: a curve 10% too high at every knot gives 0.01.
  score.r2 = sum / run.q_norm;
}

void fit_scale_only(const ChainRun& run, std::span<const double> intensity, Score& score) {
  const int n = run.knots;
  double top = 0.0, bottom = 0.0;
  for (int k = 0; k < n; ++k) {
    const double w2 = run.knot_weight[k] * run.knot_weight[k];
    top += w2 * intensity[k] * run.target[k];
    bottom += w2 * intensity[k] * intensity[k];
  }
  // An intensity that is zero at all knots gets scale 0, which leaves a zero curve and R² = 1.
  score.scale = bottom > 0.0 ? top / bottom : 0.0;
  score.background = 0.0;
  score.fit.resize(n);
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    score.fit[k] = score.scale * intensity[k];
    sum += std::pow(run.knot_weight[k] * (score.fit[k] - run.target[k]), 2);
  }
  score.r2 = sum / run.q_norm;
}

// R² is not part of this sum; current_score adds it to form the goal.
double penalty(const ChainRun& run, const Score& score) {
  const Weights& w = run.weights;
  return w.bond * score.bnd + w.histogram * score.his + w.discontiguity * score.dis +
         w.peripheral * score.per + w.anisometry * score.ani;
}

}  // namespace pelmo::beadchain
