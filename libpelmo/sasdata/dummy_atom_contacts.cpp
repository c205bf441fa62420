// Neighbour lists by direct scan, graphs by breadth-first flood, the symmetry contact table by
// mate search along the generator steps of the group, and random phase moves that keep the
// orbits of the group together.
#include "sasdata/dummy_atom_contacts.hpp"

#include <algorithm>
#include <cmath>

#include "num/random.hpp"        // for ran1
#include "sasdata/graph_components.hpp"  // for connected_components
#include "sasdata/symmetry.hpp"  // for symind, symmetry_step
#include "sys/failure.hpp"       // for fail
#include "sys/fixed_text.hpp"    // for padded_text
#include "sys/format.hpp"        // for write_formatted
#include "sys/units.hpp"         // for write_line

namespace pelmo {

// Works on dummy-atom models through two kinds of table that depend on coordinates, not on phases.
// nbrcount builds the neighbour table, which damgra, damloose and nbrmark then read together with
// the current phase codes; damsym builds the mate table, which damsymw, damchk and dammove read.
// Both tables store atom numbers from 1 while the loops count from 0, hence the shifts by one
// throughout. A table must therefore be built first, from the same atoms in the same order, but it
// stays valid when phases change.
void nbrcount(int n, std::span<const double> xyz, double d, NeighbourTable& table) {
  table.count.assign(n, 0);
  table.list.assign(n, {});
  const double d2 = d * d;
  for (int i = 0; i < n; ++i) {
    const double* p = &xyz[3 * i];
    // The scan ends once the row is full, so in a crowded model the kept neighbours are the
    // lowest-numbered ones, not the nearest, and atom a may list b without b listing a.
    for (int k = 0; k < n && table.count[i] < max_neighbours; ++k) {
      if (k == i) continue;
      const double* q = &xyz[3 * k];
      const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
      // Cheap rejection per axis before the squares. An offset of exactly d passes here but fails
      // the strict test below: with d = 2, (2, 0, 0) gives 4 < 4, so it is not listed.
      if (std::fabs(dx) > d || std::fabs(dy) > d || std::fabs(dz) > d) continue;
      if (dx * dx + dy * dy + dz * dz < d2) table.list[i][table.count[i]++] = k + 1;
    }
  }
}

int damgra(int n, const NeighbourTable& table, const DummyAtomModel& model, int target,
           std::vector<int>& label, double& fragmentation) {
  // A target of 0 selects the solvent atoms themselves; a negative one lumps all non-solvent
  // phases together.
  auto in_target = [&](int i) { return target < 0 ? model.code(i) != 0 : model.code(i) == target; };
  std::vector<int> zero_based;
  // The returned reference is to one shared buffer, overwritten by the next call, so one atom's
  // list must be used up before another is requested.
  auto neighbours = [&](int i) -> const std::vector<int>& {
    zero_based.clear();
    for (int j = 0; j < table.count[i]; ++j) zero_based.push_back(table.list[i][j] - 1);
    return zero_based;
  };
  return detail::connected_components(n, in_target, neighbours, label, fragmentation);
}

void damsym(std::string& symbol, double r, int n, std::span<const double> xyz, MateTable& mates) {
  constexpr int max_atoms = 50000;
  if (n > max_atoms) {
    write_formatted(console_output_unit,
                    "( ' DAMRND ---E- Working number of atoms [', i10,                   "
                    "' ] exceeds dimensioned'/'              value [', i10,            ' ].' )",
                    {n, max_atoms});
    fail(" DAMSYM --- FATAL ERROR --- too many atoms");
  }
  mates.assign(n, {});
  if (significant_part(symbol) == "P1") return;
  SymmetryOrders o;
  symind(symbol, o.main_order, o.dihedral, o.group_order);
  if (o.group_order == 1) return;
  if (const auto missing = detail::fill_mate_table(o, 0.1 * r, n, xyz, mates)) {
    write_formatted(console_output_unit,
                    "(' DAMSYM --W-: Atom#', I6, ' does not have symmetry mate')",
                    {missing->atom + 1});
    // The caller's symbol is changed too, so that it agrees with the emptied table; it keeps its
    // width, or gets at least 4 characters.
    symbol = padded_text("P1", std::max<std::size_t>(symbol.size(), 4));
    write_line(console_output_unit, " P1 Symmetry was assumed!");
    // The failed search leaves the orbits completed before the missing mate in the table, so they
    // are wiped here.
    mates.assign(n, {});
  }
}

namespace detail {

std::optional<MissingMate> fill_mate_table(const SymmetryOrders& orders, double tolerance, int n,
                                           std::span<const double> xyz, MateTable& mates) {
  mates.assign(n, {});
  auto atom_at = [&](const double* image) {
    for (int k = 0; k < n; ++k) {
      if (std::fabs(xyz[3 * k] - image[0]) < tolerance &&
          std::fabs(xyz[3 * k + 1] - image[1]) < tolerance &&
          std::fabs(xyz[3 * k + 2] - image[2]) < tolerance) {
        return k;
      }
    }
    return -1;
  };
  std::vector<bool> matched(n, false);
  std::vector<int> orbit(orders.group_order);
  for (int i = 0; i < n; ++i) {
    // An atom reached as an image of an earlier one already had its row written with that orbit.
    if (matched[i]) continue;
    matched[i] = true;
    orbit[0] = i;
    double image[3] = {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
    for (int step = 1; step < orders.group_order; ++step) {
      double next[3];
      symmetry_step(orders, step, image, next);
      // Each step acts on the previous image, not on the starting atom, so the steps must run in
      // order.
      std::copy(next, next + 3, image);
      const int found = atom_at(image);
      if (found < 0) return MissingMate{i, {image[0], image[1], image[2]}};
      matched[found] = true;
      orbit[step] = found;
    }
    for (int j = 0; j < orders.group_order; ++j) {
      for (int slot = 1; slot < orders.group_order; ++slot) {
        // The row of orbit[j] lists the orbit cyclically from the place after j: for order 4 and
        // orbit a, b, c, d, the row of c is d, a, b. An atom that maps onto itself appears in its
        // own row, which damsymw counts.
        mates[orbit[j]][slot - 1] = orbit[(j + slot) % orders.group_order] + 1;
      }
    }
  }
  return std::nullopt;
}

}  // namespace detail

void damsymw(std::string_view symbol, const MateTable& mates, int n, std::vector<int>& w) {
  SymmetryOrders o;
  if (!decode_symmetry(symbol, o)) o = SymmetryOrders{};
  w.assign(n, 1);
  for (int i = 0; i < n; ++i) {
    int self = 0;
    for (int slot = 0; slot < o.group_order - 1; ++slot) self += mates[i][slot] == i + 1;
    // For order 4, an atom with no self entry weighs 4, one with a single self entry 2, and one
    // with three 1.
    w[i] = o.group_order / (1 + self);
  }
}

void damchk(int n, std::vector<int>& core, const std::vector<int>& current, const MateTable& mates,
            int& flag) {
  flag = 1;
  // Phases are compared for all pairs first, so the core pass sees the core indices already freed
  // by the phase pass.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < n; ++i) {
      for (int slot = 0; slot < mate_slots; ++slot) {
        const int v = mates[i][slot] - 1;
        // Skips empty slots, which become -1, and lower-numbered mates, whose pair was examined
        // from the other side.
        if (v < i) continue;
        if (pass == 0 && current[v] != current[i]) {
          write_formatted(console_output_unit,
                          "(' DAMCHK --W-: Atoms#', 2I6,'have different phases')", {i + 1, v + 1});
          write_line(console_output_unit, " The structure will be randomised");
          core[i] = core[v] = 0;
          flag = 0;
        } else if (pass == 1 && core[v] != core[i]) {
          write_formatted(console_output_unit,
                          "(' DAMCHK --W-: Atoms#', 2I6,'have different core indices')",
                          {i + 1, v + 1});
          write_line(console_output_unit, " Core index = 1 for both was assumed");
          core[i] = core[v] = 1;
        }
      }
    }
  }
}

int dammove(const DummyAtomModel& model, int m, std::vector<MoveEntry>& list,
            std::int32_t& random_state, const MateTable& mates) {
  const int n = model.count;
  // Room for m picked atoms with up to 23 mates each, so the appending below cannot run past the
  // end.
  list.assign(static_cast<std::size_t>(24) * m, MoveEntry{});
  int picked = 0;
  const long long max_draws = 1000LL * n + 1000;
  for (long long draw = 0; picked < m && draw < max_draws; ++draw) {
    const int c = std::min(static_cast<int>(ran1(random_state) * n), n - 1);
    if (model.core[c] > 0 || model.allowed[c] < 2) continue;
    bool clash = false;
    for (int p = 0; p < picked && !clash; ++p) {
      const int other = list[p].atom - 1;
      clash = other == c;
      for (int slot = 0; slot < mate_slots && !clash; ++slot) clash = mates[c][slot] == other + 1;
    }
    if (clash) continue;
    // Draws among the allowed phases minus one, then steps over the current index. With 3 phases
    // and current index 2, a draw of 1 stays 1 and a draw of 2 becomes 3, so the phase always
    // changes.
    int t = static_cast<int>(ran1(random_state) * (model.allowed[c] - 1)) + 1;
    if (t >= model.current[c]) ++t;
    list[picked++] = {c + 1, model.current[c], t};
  }
  // Fewer than m picked: no move, since damupd takes the first m entries as the picked atoms.
  if (picked < m) {
    list.clear();
    return 0;
  }
  int length = picked;
  for (int p = 0; p < picked; ++p) {
    const int atom = list[p].atom - 1;
    for (int slot = 0; slot < mate_slots; ++slot) {
      const int mate = mates[atom][slot];
      if (mate == 0) continue;
      bool present = false;
      // Rows can repeat an atom or name the picked atom itself; the check keeps one entry per
      // atom.
      for (int e = 0; e < length && !present; ++e) present = list[e].atom == mate;
      // The mate takes the picked atom's new index, not its phase code, so both need the same
      // phase list for the move to stay symmetric.
      if (!present) list[length++] = {mate, model.current[mate - 1], list[p].new_index};
    }
  }
  list.resize(length);
  return length;
}

void damcen(const DummyAtomModel& model, int phases, std::vector<int>& count,
            std::vector<std::array<double, 3>>& centre, std::vector<double>& radius) {
  count.assign(phases, 0);
  centre.assign(phases, {0, 0, 0});
  radius.assign(phases, 0.0);
  for (int i = 0; i < model.count; ++i) {
    const int p = model.code(i);
    if (p < 1 || p > phases) continue;
    ++count[p - 1];
    for (int c = 0; c < 3; ++c) centre[p - 1][c] += model.xyz[3 * i + c];
  }
  for (int p = 0; p < phases; ++p) {
    // The divisor of at least 1 leaves an empty phase at centre 0 and radius 0 instead of dividing
    // by zero.
    for (int c = 0; c < 3; ++c) centre[p][c] /= std::max(count[p], 1);
  }
  // A second pass is needed because the deviations are taken from the finished centres.
  for (int i = 0; i < model.count; ++i) {
    const int p = model.code(i);
    if (p < 1 || p > phases) continue;
    for (int c = 0; c < 3; ++c)
      radius[p - 1] += std::pow(model.xyz[3 * i + c] - centre[p - 1][c], 2);
  }
  for (int p = 0; p < phases; ++p) radius[p] = std::sqrt(radius[p] / std::max(count[p], 1));
}

double like_looseness(int like) {
  // Falls from about 0.9975 with no like neighbours to about 0 at 12, and is slightly negative
  // beyond that.
  return static_cast<double>(std::exp(static_cast<float>(-like / 2.0))) - 0.002478752177;
}

double damloose(const NeighbourTable& table, const DummyAtomModel& model,
                std::vector<double>& looseness, int& count) {
  looseness.assign(model.count, 0.0);
  count = 0;
  double sum = 0.0;
  for (int i = 0; i < model.count; ++i) {
    const int p = model.code(i);
    // Solvent atoms keep looseness 0 and stay out of the mean; a model of solvent alone returns 0.
    if (p == 0) continue;
    int like = 0;
    for (int j = 0; j < table.count[i]; ++j) like += model.code(table.list[i][j] - 1) == p;
    looseness[i] = like_looseness(like);
    sum += looseness[i];
    ++count;
  }
  return sum / std::max(count, 1);
}

int nbrmark(const NeighbourTable& table, const DummyAtomModel& model, std::vector<int>& mark) {
  mark.assign(model.count, 0);
  int marked = 0;
  for (int i = 0; i < model.count; ++i) {
    // Atoms with 3 or fewer neighbours stay unmarked even if all agree. The phase code itself is
    // not tested, so solvent atoms surrounded by solvent are marked as well.
    if (table.count[i] <= 3) continue;
    bool same = true;
    for (int j = 0; j < table.count[i] && same; ++j) {
      same = model.code(table.list[i][j] - 1) == model.code(i);
    }
    if (same) {
      mark[i] = 1;
      ++marked;
    }
  }
  return marked;
}

// The destination is not resized: it must already hold n values, and those after n stay as they
// were.
void idxfill(std::span<const int> source, int n, std::span<int> destination) {
  std::copy(source.begin(), source.begin() + n, destination.begin());
}

void nbrsearch(std::span<const double> source, int rows, int leading, int columns,
               std::span<double> destination) {
  for (int c = 0; c < columns; ++c) {
    // Source and destination share the same spacing, and the gap between columns is left
    // untouched: with 3 rows and leading 4, column 1 fills places 4 to 6 and place 3 keeps its
    // value.
    for (int r = 0; r < rows; ++r) destination[c * leading + r] = source[c * leading + r];
  }
}

}  // namespace pelmo
