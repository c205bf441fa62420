// One model of the pool: a Cα position for every residue, built left to right along the
// sequence. The first domain is turned at random, the N-terminal tail hung onto it, then each
// linker grown and the next domain attached to its end in a random orientation, and last the
// C-terminal tail; every piece is tested against what is already placed and tried again.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "chain_growth.hpp"
#include "sequence_domains.hpp"

namespace pelmo::chainpool {

// A domain's rigid-body move: an input position x goes to R(α, β, γ) x + shift.
struct DomainPlacement {
  double alpha = 0.0, beta = 0.0, gamma = 0.0;
  std::array<double, 3> shift{};
};

// Failures of one piece before the model starts again; every 10th grows a tail or linker anew.
inline constexpr int piece_failure_limit = 4182;
inline constexpr int regrowth_period = 10;
// Returns to the model start after which a structure counts as one that cannot be built (a
// linker too short for its domains would otherwise loop for ever); fewer change no draw.
inline constexpr int max_model_restarts = 1000;
// Our own stop for such a construct; the structure number follows.
inline constexpr const char* unbuildable_text =
    " The construct cannot be built (linker too short for its domains?), structure ";

// Builds the models of one run: one chain type, the growth's direction grid.
class ModelBuilder {
 public:
  explicit ModelBuilder(ChainType type);

  // Builds structure number `structure` into residues.xyz from the domains' reference
  // positions; placements gets one move per domain. domains holds at least one domain (the
  // empty one, start 1 and end 0, when the construct has none). Draws from ran1 with seed.
  void build(ChainResidues& residues, const std::vector<RigidDomain>& domains,
             std::vector<DomainPlacement>& placements, std::int32_t& seed, int structure);

 private:
  // One attempt from the model start; false when a piece failed too often.
  bool try_build(ChainResidues& residues, const std::vector<RigidDomain>& domains,
                 std::vector<DomainPlacement>& placements, std::int32_t& seed);
  // Grows a tail or linker of n points and places residues first..last (1-based) on its
  // points from first_point on, translated so that point anchor_point lies on residue
  // anchor (the origin when anchor is 0), until they clear residues from..to. target gets
  // the last point's place. False after 4182 failures.
  bool place_flexible(int n, int first, int last, int first_point, int anchor, int anchor_point,
                      int from, int to, ChainResidues& residues, std::int32_t& seed,
                      std::array<double, 3>& target);
  // Turns domain d (residues start..end) with a new index and lays its first residue on
  // target, until it clears residues 1..start − 1. False after 4182 failures.
  bool place_domain(const RigidDomain& domain, DomainPlacement& placement,
                    const std::array<double, 3>& target, ChainResidues& residues,
                    std::int32_t& seed);
  // Draws a grid index 1..4182.
  int draw_index(std::int32_t& seed) const;
  // Turns points (x, y, z each) about the origin with index k and a drawn u; placement (when
  // given) composes the rotation.
  void rotate(int k, double* points, int count, std::int32_t& seed, DomainPlacement* placement);

  ChainGrowth growth_;
  int current_index_ = 1;
  std::vector<double> segment_;
};

// Whether some residue of first..last lies within 3.8 Å of some residue of from..to (1-based).
bool residues_clash(const ChainResidues& residues, int first, int last, int from, int to);

}  // namespace pelmo::chainpool
