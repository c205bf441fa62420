// Model building with rigid domains and flexible segments. Rotations are the Euler angles
// (θ_k, φ_k, π u) of a grid direction k and a uniform u, about the origin.
#include "model_building.hpp"

#include <algorithm>
#include <cmath>

#include "num/dense.hpp"         // for matmat
#include "num/random.hpp"        // for ran1
#include "sasdata/geometry.hpp"  // for eulget, eulrot, apply_matrix
#include "sys/failure.hpp"       // for fail

namespace pelmo::chainpool {

// Builds one chain model piece by piece: the first rigid domain is turned, then the tail before it
// is attached, then the linkers and later domains in chain order, then the tail after the last
// domain. build loads the reference coordinates and repeats try_build until a whole chain fits;
// place_flexible and place_domain retry their own piece until residues_clash finds no contact. The
// shared current_index_ carries a domain's grid direction into the flexible piece that follows, so
// it must be drawn before place_flexible runs. Residue and point numbers count from 1, both ends
// included.
bool residues_clash(const ChainResidues& residues, int first, int last, int from, int to) {
  for (int i = first; i <= last; ++i) {
    for (int j = from; j <= to; ++j) {
      if (too_close(&residues.xyz[3 * (i - 1)], &residues.xyz[3 * (j - 1)])) return true;
    }
  }
  return false;
}

ModelBuilder::ModelBuilder(ChainType type) : growth_(type) {}

int ModelBuilder::draw_index(std::int32_t& seed) const {
  const int count = growth_.grid().count();
  // With 100 directions a draw of 0.5 gives 51; the min keeps the index in the grid should the
  // product round up to count.
  return std::min(static_cast<int>(ran1(seed) * count) + 1, count);
}

void ModelBuilder::rotate(int k, double* points, int count, std::int32_t& seed,
                          DomainPlacement* placement) {
  const double alpha = growth_.grid().theta[k - 1], beta = growth_.grid().phi[k - 1];
  const double gamma = M_PI * ran1(seed);
  // rotvec's matrix, formed once for all the points.
  Matrix3 r_new;
  eulrot(alpha, beta, gamma, r_new);
  for (int i = 0; i < count; ++i) {
    double turned[3];
    apply_matrix(r_new, points + 3 * i, turned);
    std::copy_n(turned, 3, points + 3 * i);
  }
  if (placement == nullptr) return;
  Matrix3 r_old, r;
  eulrot(placement->alpha, placement->beta, placement->gamma, r_old);
  // Points at R_old x + s become R_new R_old x + R_new s, so the new matrix stands on the left and
  // the shift is turned as well.
  matmat(3, 3, r_new, r_old, r);
  eulget(r, placement->alpha, placement->beta, placement->gamma);
  double shift[3];
  apply_matrix(r_new, placement->shift.data(), shift);
  std::copy_n(shift, 3, placement->shift.begin());
}

// Point anchor_point of the n grown points lands on residue anchor, and target receives the last
// point. Between domains ending at 10 and starting at 15, n is 6: point 1 lies on residue 10,
// points 2 to 5 become residues 11 to 14, and point 6 is where residue 15 must go.
bool ModelBuilder::place_flexible(int n, int first, int last, int first_point, int anchor,
                                  int anchor_point, int from, int to, ChainResidues& residues,
                                  std::int32_t& seed, std::array<double, 3>& target) {
  segment_.resize(3 * static_cast<std::size_t>(std::max(n, 2)));
  growth_.s_dumloop1(n, segment_, seed);
  for (int failures = 0;;) {
    // The direction stays the same through the retries; only the third angle is new, and the turns
    // add up on segment_ until it is regrown.
    rotate(current_index_, segment_.data(), n, seed, nullptr);
    double t[3] = {0.0, 0.0, 0.0};
    if (anchor > 0) {
      for (int a = 0; a < 3; ++a) t[a] = residues.xyz[3 * (anchor - 1) + a] - segment_[3 * (anchor_point - 1) + a];
    }
    for (int i = first; i <= last; ++i) {
      for (int a = 0; a < 3; ++a) residues.xyz[3 * (i - 1) + a] = segment_[3 * (first_point + i - first - 1) + a] + t[a];
    }
    for (int a = 0; a < 3; ++a) target[a] = segment_[3 * (n - 1) + a] + t[a];
    // Adjoining domains leave no residues between them (first > last), so only target is needed
    // and there is nothing to test.
    if (first > last || !residues_clash(residues, first, last, from, to)) return true;
    if (failures == piece_failure_limit - 1) return false;
    if (++failures % regrowth_period == 0) growth_.s_dumloop1(n, segment_, seed);
  }
}

bool ModelBuilder::place_domain(const RigidDomain& domain, DomainPlacement& placement,
                                const std::array<double, 3>& target, ChainResidues& residues,
                                std::int32_t& seed) {
  const int count = domain.end - domain.start + 1;
  double* first = &residues.xyz[3 * (domain.start - 1)];
  for (int failures = 0;; ++failures) {
    current_index_ = draw_index(seed);
    rotate(current_index_, first, count, seed, &placement);
    double shift[3];
    // Taken before the loop below, which moves the first residue too.
    for (int a = 0; a < 3; ++a) shift[a] = target[a] - first[a];
    for (int i = 0; i < count; ++i) {
      for (int a = 0; a < 3; ++a) first[3 * i + a] += shift[a];
    }
    for (int a = 0; a < 3; ++a) placement.shift[a] += shift[a];
    // Only residues before the domain are tested, since later ones have not been placed yet in
    // this try.
    if (!residues_clash(residues, domain.start, domain.end, 1, domain.start - 1)) return true;
    if (failures == piece_failure_limit - 1) return false;
  }
}

// Needs at least one domain, in ascending chain order. A failed try leaves coordinates and
// placements as they are; both have moved together, so the next try can go on from them.
bool ModelBuilder::try_build(ChainResidues& residues, const std::vector<RigidDomain>& domains,
                             std::vector<DomainPlacement>& placements, std::int32_t& seed) {
  const RigidDomain& head = domains.front();
  current_index_ = draw_index(seed);
  rotate(current_index_, &residues.xyz[3 * (head.start - 1)], head.end - head.start + 1, seed,
         &placements.front());
  std::array<double, 3> target{};
  // The N-terminal tail ends on domain 1's first residue and is tested against domain 1.
  if (head.start > 1 && !place_flexible(head.start, 1, head.start - 1, 1, head.start, head.start,
                                        head.start, head.end, residues, seed, target)) {
    return false;
  }
  for (std::size_t d = 1; d < domains.size(); ++d) {
    const int previous_end = domains[d - 1].end, start = domains[d].start;
    if (!place_flexible(start - previous_end + 1, previous_end + 1, start - 1, 2, previous_end, 1,
                        1, previous_end, residues, seed, target) ||
        !place_domain(domains[d], placements[d], target, residues, seed)) {
      return false;
    }
  }
  const int last_end = domains.back().end, nres = residues.count();
  if (nres != last_end && !place_flexible(nres - last_end + 1, last_end + 1, nres, 2, last_end, 1,
                                          1, last_end, residues, seed, target)) {
    return false;
  }
  return true;
}

void ModelBuilder::build(ChainResidues& residues, const std::vector<RigidDomain>& domains,
                         std::vector<DomainPlacement>& placements, std::int32_t& seed,
                         int structure) {
  for (const RigidDomain& domain : domains) {
    for (int i = domain.start; i <= domain.end; ++i) {
      std::copy_n(&residues.reference[3 * (i - 1)], 3, &residues.xyz[3 * (i - 1)]);
    }
  }
  placements.assign(domains.size(), DomainPlacement{});
  // The seed keeps advancing from try to try, so a restart makes new draws; structure serves only
  // the failure message.
  for (int restarts = 0; !try_build(residues, domains, placements, seed);) {
    if (++restarts == max_model_restarts) fail(unbuildable_text, structure);
  }
}

}  // namespace pelmo::chainpool
