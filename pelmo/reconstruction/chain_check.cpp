// The check of a returned model's chain: every CA–CA link that involves a residue the annealing
// moved should lie near the 3.8 Å of a real chain, and no moved residue should sit on another.
// The longest link and the closest pair go to the log; each link or pair out of bounds is named
// on the screen and in the log.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "reconstruction.hpp"
#include "sys/captions.hpp"  // for outdnum
#include "sys/format.hpp"    // for format_text

namespace pelmo::reconstruction {
namespace {

// The named lines stop after this many of either kind; a count says how many there were.
constexpr int most_named = 20;

double distance_between(std::span<const double> xyz, int i, int j) {
  double s = 0;
  for (int c = 0; c < 3; ++c) s += std::pow(xyz[3 * i + c] - xyz[3 * j + c], 2);
  return std::sqrt(s);
}

void name_count(int count, std::string_view what) {
  if (count > most_named) {
    to_both(format_text("(' ** WARNING: ', I6, ' ', A, ' in all')", {count, what}));
  }
}

}  // namespace

ChainGeometry chain_geometry(std::span<const double> xyz, int residues,
                             std::span<const ChainLink> links, std::span<const char> moved) {
  ChainGeometry g;
  std::set<std::pair<int, int>> linked;
  for (const ChainLink& l : links) {
    const double d = distance_between(xyz, l[0], l[1]);
    linked.emplace(std::min(l[0], l[1]), std::max(l[0], l[1]));
    if (d > g.longest_link) g.longest_link = d, g.longest_at = l;
    if (d < g.shortest_link) g.shortest_link = d, g.shortest_at = l;
    if (d < shortest_sound_link || d > longest_sound_link) g.bad_links.push_back({l, d});
  }
  for (int i = 0; i < residues; ++i) {
    for (int j = i + 1; j < residues; ++j) {
      if (!moved[i] && !moved[j]) continue;
      if (linked.count({i, j}) != 0) continue;
      const double d = distance_between(xyz, i, j);
      if (d < g.closest_pair) g.closest_pair = d, g.closest_at = {i, j};
      if (d < shortest_sound_link) g.close_pairs.push_back({{i, j}, d});
    }
  }
  return g;
}

ChainGeometry report_chain_geometry(std::span<const double> xyz, int residues,
                                    std::span<const ChainLink> links,
                                    std::span<const char> moved) {
  const ChainGeometry g = chain_geometry(xyz, residues, links, moved);
  if (!links.empty()) {
    to_log(format_text("(' Longest CA-CA link of the chain ....... : ', F8.3, ' A, residues', 2I6)",
                       {g.longest_link, g.longest_at[0] + 1, g.longest_at[1] + 1}));
    to_log(format_text("(' Shortest CA-CA link of the chain ...... : ', F8.3, ' A, residues', 2I6)",
                       {g.shortest_link, g.shortest_at[0] + 1, g.shortest_at[1] + 1}));
  }
  if (g.closest_pair < std::numeric_limits<double>::infinity()) {
    to_log(format_text("(' Closest CA-CA pair not linked ......... : ', F8.3, ' A, residues', 2I6)",
                       {g.closest_pair, g.closest_at[0] + 1, g.closest_at[1] + 1}));
  }
  int named = 0;
  for (const auto& [link, d] : g.bad_links) {
    if (++named > most_named) break;
    to_both(format_text("(' ** WARNING: CA-CA link of residues', I6, ' and', I6, ' is', F8.3, "
                        "' A, outside 3.3-4.3 A')",
                        {link[0] + 1, link[1] + 1, d}));
  }
  name_count(static_cast<int>(g.bad_links.size()), "links outside 3.3-4.3 A");
  named = 0;
  for (const auto& [pair, d] : g.close_pairs) {
    if (++named > most_named) break;
    to_both(format_text("(' ** WARNING: residues', I6, ' and', I6, ' are', F8.3, "
                        "' A apart, closer than 3.3 A')",
                        {pair[0] + 1, pair[1] + 1, d}));
  }
  name_count(static_cast<int>(g.close_pairs.size()), "pairs closer than 3.3 A");
  return g;
}

std::vector<ChainLink> chain_links_of(const Run& run) {
  return run.program->chain_links ? run.program->chain_links(run) : std::vector<ChainLink>{};
}

}  // namespace pelmo::reconstruction
