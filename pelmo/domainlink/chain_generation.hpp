// Cα chains for the start model of a multidomain protein (its sequence read by the library's
// strict invseq): random chains of 3.8-Å steps over a grid of directions (with helix and strand
// templates), and planar zig-zag chains of 3.8-Å bonds that join two given ends.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sasdata/geometry.hpp"  // for DirectionGrid, chain_directions
#include "sasdata/residues.hpp"  // for invseq (the strict reader), invseq_unknown_residue

namespace pelmo::domainlink {

using Point = std::array<double, 3>;

// The Cα–Cα distance of every generated bond, Å.
inline constexpr double ca_distance = 3.8;
// Longest helix or strand template.
inline constexpr int max_template_length = 40;

// Helices and strands of a generated chain: runs from residue first to residue last.
struct SegmentRun {
  int first = 0, last = 0;
};

// Builds a random chain of `residues` points from the origin into xyz: 3.8-Å steps along
// directions drawn from the grid, with the helices and strands laid from their templates of
// `template_length` points (at most 40; more stops the run); idum is the state of ran1.
void genchain(int residues, std::vector<Point>& xyz, const DirectionGrid& grid,
              std::span<const SegmentRun> helices, std::span<const SegmentRun> strands,
              std::int32_t& idum, int template_length);

// Builds the n + 1 points of a chain of n 3.8-Å bonds (n ≥ 2) from the origin to v: a planar
// zig-zag whose end lies at |v| from the origin, turned so that the end falls on v; the point
// n + 1 is left unturned (callers use the points 2..n). An odd n with |v| below 3.8 Å, which no
// such zig-zag can span, gets a zig-zag of n − 1 bonds to a point 3.8 Å from both ends and a
// last bond onto v.
void loopchain(int n, std::vector<Point>& xyz, const Point& v);

// The stop texts.
inline constexpr const char* genchain_template_too_long =
    " -E-- GenChain: too many atoms in seq. structure ";
inline constexpr const char* genchain_template_limit = " nSeqMax exeeds ";

}  // namespace pelmo::domainlink
