// Perceptual criteria and their total estimate. The Gaussian widths, ideals and weights are
// the suite's defaults; the rules for the degenerate cases (zero sigma, zero weights, too few
// points) make the estimate defined everywhere without changing it where the rules apply.
#include "criteria.hpp"

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "sys/fixed_text.hpp"  // for padded_text, trimmed_text
#include "sys/format.hpp"      // for format_text, read_formatted
#include "sys/result_text.hpp"  // for write_whole_text
#include "sys/run_inputs.hpp"  // for note_run_input
#include "sys/units.hpp"       // for io_success

namespace pelmo::pdis {

namespace {

// Scores a solution by six measured values, maps each through a Gaussian around its ideal, and
// merges the results into a weighted mean that grade_text turns into words. expest has to run
// before total_estimate, which reads the estimates and the OSCILL and SYSDEV values left in the
// shared Criteria. The control values come from default_criteria or from an expert file; its
// reader and writer share one column layout, so the two must change together.
constexpr double pi_as_written = 3.1416;
constexpr std::string_view expert_labels[] = {" Parameter", " Weight   ", " Sigma    ",
                                              " Ideal    "};

// Largest Σ p² over one run of same-sign values between knots q and 3q (q = n div 4).
double largest_central_run(std::span<const double> p, int n) {
  const int q = n / 4;
  // Below 4 knots q is 0 and the loop would start by reading p[-1].
  if (q < 1) return 0;
  double largest = 0, run = 0;
  for (int i = q; i <= 3 * q && i <= n; ++i) {
    run += p[i - 1] * p[i - 1];
    // Only a strictly negative product closes a run. For 1, 2, -1 the run 1 + 4 = 5 is closed and
    // 1 starts the next, so the result is 5.
    if (i < 3 * q && i < n && p[i - 1] * p[i] < 0) {
      largest = std::max(largest, run);
      run = 0;
    }
  }
  // The last run meets no sign change, so it is compared here.
  return std::max(largest, run);
}

}  // namespace

Criteria default_criteria() {
  Criteria criteria;
  // Each row gives name, ideal, sigma, weight in member order, and the rows must follow the index
  // constants because expest addresses them by position. The weights sum to 12.
  criteria.rows = {{{"DISCRP", 0.7, 0.3, 1.0},
                    {"OSCILL", 1.1, 0.6, 3.0},
                    {"STABIL", 0.0, 0.12, 3.0},
                    {"SYSDEV", 1.0, 0.12, 3.0},
                    {"POSITV", 1.0, 0.12, 1.0},
                    {"VALCEN", 0.95, 0.12, 1.0}}};
  return criteria;
}

double gaussian_estimate(double ideal, double value, double sigma) {
  // Avoids 0/0 when value and ideal agree.
  if (sigma == 0) return value == ideal ? 1.0 : 0.0;
  const double z = (ideal - value) / sigma;
  return std::exp(-z * z);
}

void expest(Criteria& criteria, int nreal, std::span<const double> p,
            std::span<const double> p_prime, double r_first, double r_last, int n,
            std::span<const double> intensity, std::span<const double> fit) {
  const double dr = (r_last - r_first) / (nreal - 1);
  double s0 = 0, s1 = 0, s2 = 0, positive = 0;
  // Stops one knot early because the slope needs p[i + 1], so the last knot enters none of these
  // sums.
  for (int i = 0; i < nreal - 1; ++i) {
    s0 += p[i] * p[i];
    const double slope = (p[i + 1] - p[i]) / dr;
    s1 += slope * slope;
    s2 += (p_prime[i] - p[i]) * (p_prime[i] - p[i]);
    if (p[i] >= 0) positive += p[i] * p[i];
  }
  auto& rows = criteria.rows;
  // A zero solution has no shape: its ratios are taken as 0.
  auto ratio = [s0](double x) { return s0 > 0 ? x / s0 : 0.0; };
  // The scale is a half sine wave: p = sin(πx/range) with x from the first knot gives about 1, and
  // faster oscillation gives more.
  rows[oscill].value = std::sqrt(ratio(s1)) / (pi_as_written / (r_last - r_first));
  rows[stabil].value = 100 * std::sqrt(ratio(s2));
  int sign_changes = 0;
  for (int k = 0; k + 1 < n; ++k) {
    if ((fit[k] - intensity[k]) * (fit[k + 1] - intensity[k + 1]) < 0) ++sign_changes;
  }
  // With n = 101, 50 sign changes give 2 · 50 / 100 = 1; a change at every step gives 2.
  rows[sysdev].value = n > 1 ? 2.0 * sign_changes / (n - 1) : 0.0;
  rows[positv].value = std::sqrt(ratio(positive));
  rows[valcen].value = std::sqrt(ratio(largest_central_run(p, nreal)));
  for (Criterion& row : rows) row.estimate = gaussian_estimate(row.ideal, row.value, row.sigma);
  // Residual signs that change about every other point count as random within 1/sqrt(N - 1).
  Criterion& runs = rows[sysdev];
  // Must follow the loop, which would overwrite the 1. For n = 101 the margin is 0.1, so with
  // ideal 1 a value of 0.95 gets the full estimate.
  if (n > 1 && std::fabs(runs.ideal - runs.value) < 1 / std::sqrt(n - 1.0)) runs.estimate = 1;
}

double total_estimate(Criteria& criteria) {
  double weighted = 0, weights = 0;
  for (const Criterion& row : criteria.rows) {
    weighted += row.weight * row.estimate;
    weights += row.weight;
  }
  criteria.total = weights != 0 ? weighted / weights : 0.0;
  if (criteria.rows[oscill].value > 13 && criteria.rows[sysdev].value > 0.5) criteria.total = 0;
  return criteria.total;
}

std::string_view grade_text(double total) {
  // The negated tests send a NaN total to the lowest grade, and a total exactly on a limit gets
  // the lower one: 0.75 is still reasonable.
  if (!(total > 0.3)) return "    A BAD     ";
  if (!(total > 0.5)) return " A SUSPICIOUS ";
  if (!(total > 0.75)) return " A REASONABLE ";
  if (!(total > 0.9)) return "   A GOOD     ";
  return " AN EXCELLENT ";
}

bool read_expert_file(const std::string& path, Criteria& criteria) {
  std::ifstream file(path);
  if (!file) return false;
  note_run_input(path);
  std::string lines[4];
  for (std::string& line : lines) {
    if (!std::getline(file, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  // Work on a copy, so that a failure further down leaves the caller's criteria as they were.
  Criteria read = criteria;
  for (int k = 0; k < criterion_count; ++k) {
    // The last six characters of each ten-column field.
    const std::string field = padded_text(lines[0], 70).substr(10 + 10 * k, 10);
    // Names are labels only: the numbers below go to rows by column position, whatever the name
    // says.
    read.rows[k].name = field.substr(4, 6);
  }
  std::array<double, criterion_count> values[3];
  for (int line = 1; line < 4; ++line) {
    std::string label;
    auto& row = values[line - 1];
    if (read_formatted(lines[line], "(A10, 6F10.3)",
                       {&label, &row[0], &row[1], &row[2], &row[3], &row[4], &row[5]}) !=
        io_success) {
      return false;
    }
  }
  for (int k = 0; k < criterion_count; ++k) {
    read.rows[k].weight = values[0][k];
    read.rows[k].sigma = values[1][k];
    read.rows[k].ideal = values[2][k];
  }
  criteria = read;
  return true;
}

std::string expert_file_text(const Criteria& criteria) {
  const auto& r = criteria.rows;
  std::string text = format_text("(A10, 6A10)", {expert_labels[0], r[0].name, r[1].name,
                                                 r[2].name, r[3].name, r[4].name, r[5].name});
  text += '\n';
  // Three decimals are kept, so a sigma of 0.0004 is written as 0.000 and comes back as zero.
  auto value_line = [&](std::string_view label, double Criterion::*member) {
    return format_text("(A10, 6F10.3)", {label, r[0].*member, r[1].*member, r[2].*member,
                                         r[3].*member, r[4].*member, r[5].*member}) +
           '\n';
  };
  text += value_line(expert_labels[1], &Criterion::weight);
  text += value_line(expert_labels[2], &Criterion::sigma);
  text += value_line(expert_labels[3], &Criterion::ideal);
  return text;
}

bool write_expert_file(const std::string& path, const Criteria& criteria) {
  return write_whole_text(path, expert_file_text(criteria));
}

}  // namespace pelmo::pdis
