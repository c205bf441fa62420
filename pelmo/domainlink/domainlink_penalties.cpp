// Penalties of a domain-and-linker model. The reference pseudo-angle distribution of loops and
// its spreading are the library's (sasdata/residue_chain_geometry), as are the angle-dihedral
// map and the dihedral routine (sasdata/chain_dihedrals); the distance statistics are in
// domainlink_distance_table.cpp.
#include "domainlink_penalties.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sasdata/geometry.hpp"  // for getang2, dist2
#include "sasdata/residue_chain_geometry.hpp"  // for spread_angle, angle_distribution_penalty
#include "sys/format.hpp"        // for format_text

namespace pelmo::domainlink {
namespace {

// Scores a chain by separate terms that Penalties::total adds up with their weights. Angle, clash,
// linker and centre terms are computed from plain coordinates, with residues numbered from 1 and
// stored three values each. Clash and contact terms read an array in which the symmetry copies
// follow one another, n residues per copy, so it must be built from the same positions beforehand.
// Apart from the penalty written into each contact condition, the evaluations leave their inputs
// unchanged, so a trial can be scored without disturbing the current model.
constexpr double clash_distance = 4.0;  // Å
// The single-precision 0.33 widened to double lies slightly above 0.33; writing 0.33 directly
// would shift results in the late digits.
constexpr double centre_exponent = static_cast<double>(0.33f);

// The cost form of the distance histograms: (1 − V/max V)² per column.
const std::vector<double>& distance_costs() {
  // Built once, at the first call, and shared afterwards.
  static const std::vector<double> costs = [] {
    std::vector<double> v(distance_bins * distance_separations);
    for (int k = 1; k <= distance_separations; ++k) {
      double top = 0;
      for (int b = 0; b < distance_bins; ++b) top = std::max(top, distance_histogram(b, k));
      for (int b = 0; b < distance_bins; ++b) {
        // A histogram value of 30 against a column maximum of 40 costs (1 − 0.75)² = 0.0625. A
        // column without counts gets cost 1 throughout instead of a division by zero.
        const double r = top > 0 ? distance_histogram(b, k) / top : 0.0;
        v[(k - 1) * distance_bins + b] = (1 - r) * (1 - r);
      }
    }
    return v;
  }();
  return costs;
}

}  // namespace

double angpen(int n, std::span<const double> theta, std::span<const int> codes) {
  AngleHistogram h{};
  int counted = 0;
  for (int j = 2; j <= n - 1; ++j) {
    // The three codes are those of residues j − 1, j and j + 1. An angle is skipped only if none
    // of them is a dummy, so the angles where a linker joins a domain still count.
    if (codes[j - 2] != code_dummy && codes[j - 1] != code_dummy && codes[j] != code_dummy) {
      continue;
    }
    ++counted;
    spread_angle(h, theta[j - 1]);
  }
  // No residue next to a dummy residue: no distribution to compare.
  if (counted == 0) return 0.0;
  return angle_distribution_penalty(h, counted, loop_residue_angles());
}

double angle_at(std::span<const double> xyz, int i) {
  double angle[3] = {0, 0, 0};
  // Hands over residues i − 1 to i + 1 alone and takes the middle angle, so i must lie from 2 to n
  // − 1.
  getang2(3, xyz.subspan(3 * (i - 2), 9), angle);
  return angle[1];
}

void chain_angles(int n, std::span<const double> xyz, std::span<double> theta) {
  // Entries without an angle read 0: the two ends, and the whole chain when it is shorter than
  // three.
  std::fill(theta.begin(), theta.begin() + n, 0.0);
  if (n >= 3) getang2(n, xyz, theta);
}

// Each residue of the first copy is compared with later residues of its own copy and with the
// mates. A pair within the copy recurs in each copy and so counts neq times. One such pair at 3 Å
// with neq = 2 and n = 100 gives 1·2/200 = 0.01.
double crosspen(const Chain& chain, int neq, std::span<const double> xyz) {
  const int n = chain.n;
  const int total = n * neq;
  const double limit = clash_distance * clash_distance;
  double sum = 0;
  for (int k = 1; k <= n; ++k) {
    const int d = chain.domain[k - 1];
    // A domain residue skips the rest of its rigid domain, whose distances cannot change: residue
    // 35 of a run 20 to 90 starts at 91. Other residues skip only the bonded neighbour, so residue
    // 10 starts at 12.
    const int j0 = d > 0 ? chain.domains[d - 1].last + 1 : k + 2;
    const double* p = &xyz[3 * (k - 1)];
    for (int j = j0; j <= total; ++j) {
      const double r2 = dist2(p, &xyz[3 * (j - 1)]);
      if (r2 >= limit) continue;
      const double excess = std::sqrt(r2) - clash_distance;
      sum += j <= n ? excess * excess * neq : excess * excess;
    }
  }
  return sum / (static_cast<double>(neq) * n);
}

double drtable(int k, double d) {
  // Separations or distances off the table take the highest cost, 1. The negated test sends NaN
  // there too, before it could become an index.
  if (k < 1 || k > distance_separations || !(d >= 0) || d >= distance_bins) return 1.0;
  // Bins are 1 Å wide, so 5.7 Å reads bin 5.
  return distance_costs()[(k - 1) * distance_bins + static_cast<int>(d)];
}

LinkerPenalty linker_penalty(std::span<const double> xyz, const Run& linker) {
  LinkerPenalty pen;
  double sum = 0;
  int pairs = 0;
  for (int i = linker.first; i <= linker.last; ++i) {
    // Pairs closer than three along the chain are left out. A linker of fewer than four residues
    // has no pairs and gets a distance penalty of 0.
    for (int j = i + 3; j <= std::min(i + distance_separations, linker.last); ++j) {
      sum += drtable(j - i, std::sqrt(dist2(&xyz[3 * (i - 1)], &xyz[3 * (j - 1)])));
      ++pairs;
    }
  }
  pen.dist = pairs > 0 ? std::sqrt(sum / pairs) : 0.0;
  double c[3] = {0, 0, 0};
  for (int i = linker.first; i <= linker.last; ++i) {
    for (int k = 0; k < 3; ++k) c[k] += xyz[3 * (i - 1) + k];
  }
  // The linker must hold at least one residue, as its count divides here and below.
  for (double& v : c) v /= linker.count();
  double r2 = 0;
  for (int i = linker.first; i <= linker.last; ++i) r2 += dist2(&xyz[3 * (i - 1)], c);
  const double rg = std::sqrt(r2 / linker.count());
  const double expected = expected_radius(linker.count());
  // Only a linker more extended than expected pays: a radius of 14 against 12 costs 4, one of 10
  // costs nothing.
  pen.ext = rg > expected ? (rg - expected) * (rg - expected) : 0.0;
  return pen;
}

std::array<double, 3> model_centre(int n, std::span<const double> xyz,
                                   const HarmonicSymmetry& symmetry) {
  std::array<double, 3> c{};
  // The mates cancel the centre of the whole assembly: completely with the dihedral axes, and
  // across the z axis with a plain fold, which leaves only z.
  if (symmetry.dihedral == 2) return c;
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) c[k] += xyz[3 * i + k];
  }
  for (double& v : c) v /= n;
  if (symmetry.fold > 1) c[0] = c[1] = 0.0;
  return c;
}

double shift_penalty(int n, const std::array<double, 3>& centre) {
  const double length = std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] +
                                  centre[2] * centre[2]);
  // Measures the offset against a length that grows with the chain: for n = 100 it is 3·100^0.33,
  // about 13.7 Å, so an offset of 2 Å gives about 0.146.
  return length / (3.0 * std::pow(static_cast<double>(n), centre_exponent));
}

std::optional<std::vector<rigidfit::ContactCondition>> read_link_conditions(int unit, int n,
                                                                            int neq) {
  // Each symmetry copy is presented as a body of n residues, so body numbers in the conditions
  // mean copies: neq = 2 and n = 120 give {120, 120}.
  return rigidfit::read_conditions(unit, std::vector<int>(neq, n),
                                   rigidfit::ConditionsForm{60, false});
}

std::vector<std::string> link_condition_lines(
    const std::vector<rigidfit::ContactCondition>& conditions, const Chain& chain) {
  std::vector<std::string> lines;
  const auto name = [&](int i) { return std::string(residue_name(chain.type[i - 1])); };
  for (std::size_t c = 0; c < conditions.size(); ++c) {
    lines.push_back(format_text("(A,i3,A,F8.3)", {"Condition #", static_cast<int>(c + 1),
                                                  ": Distance", conditions[c].distance}));
    for (std::size_t p = 0; p < conditions[c].pairs.size(); ++p) {
      const rigidfit::ConditionPair& r = conditions[c].pairs[p];
      lines.push_back(format_text(
          "(A,i3,3A,i5,3A,i5)",
          {p == 0 ? "   Between chain #" : "or Between chain #", r.body1, ", Residues from ",
           name(r.first1), " ", r.first1, " to ", name(r.last1), " ", r.last1}));
      lines.push_back(format_text("(A,i3,3A,i5,3A,i5)",
                                  {"       and chain #", r.body2, ", Residues from ",
                                   name(r.first2), " ", r.first2, " to ", name(r.last2), " ",
                                   r.last2}));
    }
  }
  return lines;
}

// Body b, residue a sits at (b − 1)·n + a − 1, so with n = 120 residue 5 of copy 2 is at 124.
// Squares are compared and the root is taken once at the end. On a tie the first pair found stays.
LinkClosest link_closest(const rigidfit::ContactCondition& condition, int n,
                         std::span<const double> xyz) {
  LinkClosest best;
  double best_squared = 1e20;
  for (const rigidfit::ConditionPair& r : condition.pairs) {
    for (int a = r.first1; a <= r.last1; ++a) {
      const double* p = &xyz[3 * ((r.body1 - 1) * n + a - 1)];
      for (int b = r.first2; b <= r.last2; ++b) {
        const double squared = dist2(p, &xyz[3 * ((r.body2 - 1) * n + b - 1)]);
        if (squared < best_squared) {
          best_squared = squared;
          best = {0, r.body1, a, r.body2, b};
        }
      }
    }
  }
  best.distance = std::sqrt(best_squared);
  return best;
}

double link_conditions_value(std::vector<rigidfit::ContactCondition>& conditions, int n,
                             std::span<const double> xyz) {
  // A file without a DIST record sets no condition: nothing to hold the model to.
  if (conditions.empty()) return 0.0;
  double sum = 0;
  for (rigidfit::ContactCondition& c : conditions) {
    // The penalty is stored in the condition as well as summed, so that the output can list it
    // later. Penalties of 0 and 8 give √(8/2) = 2.
    c.penalty = rigidfit::condition_penalty(c, link_closest(c, n, xyz).distance);
    sum += c.penalty;
  }
  return std::sqrt(sum / static_cast<double>(conditions.size()));
}

// Divides the weight by the summed squares of the expected radii, which makes the extension term
// relative to linker size. Radii of 10 and 20 with weight 100 give 100/500 = 0.2. Without linkers
// the weight is returned unchanged.
double extension_weight(double weight, const std::vector<Run>& linkers) {
  double sum = 0;
  for (const Run& l : linkers) sum += expected_radius(l.count()) * expected_radius(l.count());
  return sum > 0 ? weight / sum : weight;
}

double Penalties::total(const PenaltyWeights& w) const {
  double p = w.dih * dih + w.ang * ang + w.cross * cross + w.shift * shift + w.cont * cont;
  // Linker terms are added, not averaged, so each further linker can raise the total.
  for (const LinkerPenalty& l : linker) p += w.ext * l.ext + w.dist * l.dist;
  return p;
}

}  // namespace pelmo::domainlink
