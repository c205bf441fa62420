// Contact graph of rigid bodies. Only atom pairs within 2·d0 on every axis count, so the atoms
// are sorted into cubic cells of edge 2·d0 and each cell is compared with itself and the 13
// neighbours that follow it; the pair sums per body pair then give the contacts in the order
// of the pair scan.
#include "sasdata/body_contacts.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "sasdata/graph_components.hpp"  // for connected_components

namespace pelmo {
namespace {

const double* atom(std::span<const double> xyz, int body, int i) {
  return &xyz[3 * (static_cast<std::size_t>(body) * body_slot_atoms + i)];
}

struct CellAtom {
  std::uint64_t cell;
  int body;
  std::array<double, 3> x;  // a copy, so that a cell's atoms lie together in memory
};

// Adds one atom pair of two bodies: to the overlap or to the pair's contact sum.
struct PairSums {
  double d0;
  double overlap = 0;
  std::vector<double> contact;  // nb × nb, entry a·nb + b for a < b
  int nb;

  void add(const double* p, const double* q, int a, int b) {
    const double dx = std::fabs(p[0] - q[0]), dy = std::fabs(p[1] - q[1]),
                 dz = std::fabs(p[2] - q[2]), box = 2 * d0;
    if (dx >= box || dy >= box || dz >= box) return;
    const double v = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (v < d0) {
      overlap += 1 / std::max(v, 0.01) - 1 / d0;
    } else if (v < box) {
      contact[static_cast<std::size_t>(a) * nb + b] += 1 / v;
    }
  }
  // The same for two atoms in any order; atoms of one body are never compared.
  void add_pair(const CellAtom& p, const CellAtom& q) {
    if (p.body < q.body) add(p.x.data(), q.x.data(), p.body, q.body);
    if (q.body < p.body) add(q.x.data(), p.x.data(), q.body, p.body);
  }
};

// Contacts from the pair sums, then X / nb and D.
void finish(int nb, const PairSums& sums, ContactGraph& graph) {
  graph.count.assign(nb, 0);
  graph.list.assign(nb, {});
  for (int a = 0; a < nb; ++a) {
    for (int b = a + 1; b < nb; ++b) {
      if (sums.contact[static_cast<std::size_t>(a) * nb + b] <= 0.25) continue;
      graph.list[a].push_back(b + 1);
      graph.list[b].push_back(a + 1);
      ++graph.count[a], ++graph.count[b];
      assert(graph.count[a] <= max_body_contacts && graph.count[b] <= max_body_contacts);
    }
  }
  graph.overlap = nb > 0 ? sums.overlap / nb : 0.0;
  std::vector<int> label, zero_based;
  auto neighbours = [&](int i) -> const std::vector<int>& {
    zero_based.clear();
    for (int b : graph.list[i]) zero_based.push_back(b - 1);
    return zero_based;
  };
  detail::connected_components(
      nb, [](int) { return true; }, neighbours, label, graph.disconnectivity);
}


constexpr int cell_bias = 1 << 20;

// The 13 neighbour cells whose keys follow the cell's own (x-major key order).
constexpr std::array<std::array<int, 3>, 13> forward_neighbours = {{
    {0, 0, 1}, {0, 1, -1}, {0, 1, 0}, {0, 1, 1}, {1, -1, -1}, {1, -1, 0}, {1, -1, 1},
    {1, 0, -1}, {1, 0, 0}, {1, 0, 1}, {1, 1, -1}, {1, 1, 0}, {1, 1, 1}}};  // keeps cell coordinates positive in 21 bits

std::uint64_t cell_key(std::int64_t ix, std::int64_t iy, std::int64_t iz) {
  return (static_cast<std::uint64_t>(ix + cell_bias) << 42) |
         (static_cast<std::uint64_t>(iy + cell_bias) << 21) |
         static_cast<std::uint64_t>(iz + cell_bias);
}

}  // namespace

void contactgraph(int nb, std::span<const int> ca_count, std::span<const double> xyz, double d0,
                  ContactGraph& graph) {
  PairSums sums{d0, 0, std::vector<double>(static_cast<std::size_t>(nb) * nb, 0.0), nb};
  const double edge = 2 * d0;
  std::vector<CellAtom> atoms;
  for (int b = 0; b < nb; ++b) {
    for (int i = 0; i < ca_count[b]; ++i) {
      const double* p = atom(xyz, b, i);
      // Clamped so that a far-flung atom cannot wrap the key; clamped atoms sit in edge cells
      // and still meet only atoms within one cell of them.
      auto coordinate = [edge](double x) {
        double c = std::floor(x / edge);
        if (std::isnan(c)) c = 0;  // such an atom fails every box test anyway
        return static_cast<std::int64_t>(std::clamp(c, -cell_bias + 2.0, cell_bias - 2.0));
      };
      atoms.push_back({cell_key(coordinate(p[0]), coordinate(p[1]), coordinate(p[2])), b,
                       {p[0], p[1], p[2]}});
    }
  }
  std::sort(atoms.begin(), atoms.end(),
            [](const CellAtom& x, const CellAtom& y) { return x.cell < y.cell; });
  constexpr std::uint64_t mask = (std::uint64_t{1} << 21) - 1;
  for (std::size_t start = 0; start < atoms.size();) {
    std::size_t end = start;
    while (end < atoms.size() && atoms[end].cell == atoms[start].cell) ++end;
    const std::uint64_t key = atoms[start].cell;
    const std::int64_t ix = static_cast<std::int64_t>(key >> 42) - cell_bias,
                       iy = static_cast<std::int64_t>((key >> 21) & mask) - cell_bias,
                       iz = static_cast<std::int64_t>(key & mask) - cell_bias;
    // The cell itself and the 13 neighbours that follow it: each atom pair is met once.
    for (std::size_t p = start; p < end; ++p) {
      for (std::size_t q = p + 1; q < end; ++q) sums.add_pair(atoms[p], atoms[q]);
    }
    for (const auto& offset : forward_neighbours) {
      const std::uint64_t other = cell_key(ix + offset[0], iy + offset[1], iz + offset[2]);
      auto first = std::lower_bound(atoms.begin() + static_cast<std::ptrdiff_t>(end),
                                    atoms.end(), other,
                                    [](const CellAtom& x, std::uint64_t k) { return x.cell < k; });
      for (auto q = first; q != atoms.end() && q->cell == other; ++q) {
        for (std::size_t p = start; p < end; ++p) sums.add_pair(atoms[p], *q);
      }
    }
    start = end;
  }
  finish(nb, sums, graph);
}

namespace detail {

void contactgraph_exhaustive(int nb, std::span<const int> ca_count, std::span<const double> xyz,
                             double d0, ContactGraph& graph) {
  PairSums sums{d0, 0, std::vector<double>(static_cast<std::size_t>(nb) * nb, 0.0), nb};
  for (int a = 0; a < nb; ++a)
    for (int b = a + 1; b < nb; ++b)
      for (int i = 0; i < ca_count[a]; ++i)
        for (int j = 0; j < ca_count[b]; ++j) sums.add(atom(xyz, a, i), atom(xyz, b, j), a, b);
  finish(nb, sums, graph);
}

}  // namespace detail
}  // namespace pelmo
