// PDB records of the dummy-atom model. Chain identifiers advance where consecutive atoms are
// more than 4.1 Å apart (with pseudo-chains) and after each block of atoms or mates.
#include "class_pdb_impl.hpp"

#include <limits>

#include "class_dummy_atom_model_impl.hpp"  // for dummy_atom_model
#include "class_linked_list_impl.hpp"       // for linked_list
#include "sys/format.hpp"                   // for format_text, read_formatted
#include "sys/units.hpp"                    // for open_unit, read_line, write_line
#include "util_case.hpp"                    // for to_upper
#include "util_die.hpp"                     // for util_die
#include "util_getunit.hpp"                 // for util_getunit

namespace pelmo::fastshape {
namespace {

constexpr double chain_break = 4.1;  // Å
// The fraction is a float widened to double, so the factor, about 1.351, differs from 1/0.74 in
// its last digits.
constexpr double packing_volume_factor = 1.0 / static_cast<double>(0.74f);

char chain_of(const pdb_model& pm) { return chain_alphabet[pm.chain_index]; }
// The index runs from 0 to 60 and then starts again, so identifiers repeat after 61 chains.
void advance_chain(pdb_model& pm) { pm.chain_index = (pm.chain_index + 1) % 61; }

pdb_atom entry_of(const dummy_atom& a, char chain) {
  return {a.id, a.position.x, a.position.y, a.position.z, chain, a.phase};
}

// The text must end with a newline, as pdb_header_text and pdb_phase_text leave it, because the
// next start is taken from the newline found. Empty text writes nothing.
void write_text(int unit, const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    write_line(unit, std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

// Greedy insertion: the chain starts as atom 0 and its nearest neighbour, and each further atom
// goes into a gap between two consecutive entries. Those first two therefore stay the ends of the
// chain. The time grows up to the cube of the number of atoms.
std::vector<dummy_atom*> pseudo_chain_order(const std::vector<dummy_atom*>& atoms, double radius) {
  const std::size_t n = atoms.size();
  // The search for the first neighbour starts at index 1 and needs a second atom.
  if (n < 2) return atoms;
  constexpr float largest = std::numeric_limits<float>::max();
  // The full matrix takes 4 n^2 bytes, about 400 MB for 10000 atoms.
  std::vector<float> d(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      d[i * n + j] = i == j ? largest : static_cast<float>(dummy_atom_distance(*atoms[i], *atoms[j]));
    }
  }
  auto D = [&](std::size_t i, std::size_t j) { return d[i * n + j]; };
  std::vector<char> placed(n, 0);
  std::size_t first_neighbour = 1;
  for (std::size_t j = 2; j < n; ++j) {
    if (D(0, j) < D(0, first_neighbour)) first_neighbour = j;
  }
  std::vector<std::size_t> order = {0, first_neighbour};
  placed[0] = placed[first_neighbour] = 1;
  // Two atoms are placed already and each pass places one more, so two atoms alone need no pass.
  for (std::size_t left = n - 2; left > 0; --left) {
    double best_cost = std::numeric_limits<double>::max();
    std::size_t best_gap = 0;
    for (std::size_t c = 0; c + 1 < order.size(); ++c) {
      const std::size_t a = order[c], b = order[c + 1];
      double cheapest = std::numeric_limits<double>::max();
      for (std::size_t j = 0; j < n; ++j) {
        if (!placed[j]) cheapest = std::min(cheapest, static_cast<double>(D(a, j)) + D(j, b));
      }
      // The cost is the length the detour adds to the chain: with a and b 4 Å apart and the
      // cheapest atom 4 Å from both, 4 + 4 - 4 = 4.
      const double cost = cheapest - D(a, b);
      // Among equal costs the later gap wins.
      if (cost <= best_cost) {
        best_cost = cost;
        best_gap = c;
      }
      // A detour of at most one atom diameter is good enough, so the remaining gaps are not
      // searched. The gap taken is then not necessarily the cheapest of all.
      if (best_cost <= 2 * radius) break;
    }
    const std::size_t a = order[best_gap], b = order[best_gap + 1];
    std::size_t chosen = n;
    float chosen_cost = largest;
    for (std::size_t j = 0; j < n; ++j) {
      if (placed[j]) continue;
      // D(a, b) is the same for all candidates in this gap, so it can be left out of the
      // comparison.
      const float cost = D(a, j) + D(j, b);
      // The test for n accepts the first unplaced atom whatever its cost; after that, ties keep
      // the lower index.
      if (chosen == n || cost < chosen_cost) {
        chosen = j;
        chosen_cost = cost;
      }
    }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(best_gap) + 1, chosen);
    placed[chosen] = 1;
  }
  std::vector<dummy_atom*> result;
  for (std::size_t i : order) result.push_back(atoms[i]);
  return result;
}

// Writes the atoms of L as one block, then a block of their first mates, one of their second
// mates, and so on up to the largest number of mates. The chain advances after each block, and so
// also once for an empty L: particle atoms start one identifier later even when there is no
// solvent.
void pdb_model_append(pdb_model& pm, const std::vector<dummy_atom*>& L,
                      const dummy_atom_model& model, bool chained) {
  const std::size_t N = L.size();
  // Touching atoms are 2 * radius apart. With a radius of 2.5 Å that is 5 Å, beyond the limit, and
  // even neighbours in contact would be split, so breaks are switched off.
  const bool may_break = chained && 2 * pm.radius < chain_break;
  auto break_after = [&](std::size_t i) {
    if (may_break && i + 1 < N && dummy_atom_distance(*L[i], *L[i + 1]) > chain_break) {
      advance_chain(pm);
    }
  };
  int K = 0;
  for (std::size_t i = 0; i < N; ++i) {
    pm.atoms.push_back(entry_of(*L[i], chain_of(pm)));
    K = std::max(K, L[i]->mates.size());
    break_after(i);
  }
  advance_chain(pm);
  for (int k = 1; k <= K; ++k) {
    for (std::size_t i = 0; i < N; ++i) {
      if (L[i]->mates.size() < k) continue;
      const dummy_atom* q = L[i]->mates.get(k);
      // A mate that is the void atom gets no entry, and no chain break is tested after it.
      if (q == model.void_atom()) continue;
      pm.atoms.push_back(entry_of(*q, chain_of(pm)));
      // The distance tested is between the atoms of L, not their mates, so a mate block breaks at
      // the same places as the first block, apart from positions skipped above.
      break_after(i);
    }
    advance_chain(pm);
  }
}

// The radius must be set before the appends, which read it to decide on chain breaks. Solvent
// comes first and is never split or reordered.
void pdb_model_build(pdb_model& pm, const dummy_atom_model& model, bool chained) {
  pm = {};
  pm.radius = model.atom_radius();
  pm.atoms.reserve(model.tree().count());
  std::vector<dummy_atom*> solvent, particle;
  // Any atom whose phase is not phase_particle goes into the solvent group, but its entry keeps
  // its own phase.
  for (dummy_atom* a : model.atoms()) (a->phase == phase_particle ? particle : solvent).push_back(a);
  pdb_model_append(pm, solvent, model, false);
  if (chained) particle = pseudo_chain_order(particle, pm.radius);
  pdb_model_append(pm, particle, model, chained);
}

// Values that are absent from v leave out their lines. Each line ends with a newline, which
// write_text relies on.
std::string pdb_header_text(std::string_view software, int total_atoms, int phase_atoms,
                            std::string_view phase_name, const pdb_header_values& v) {
  std::string text;
  auto line = [&](const std::string& l) { text += l + "\n"; };
  auto remark = [](std::string_view t) { return format_text("('REMARK 265 ', A)", {t}); };
  line(format_text("('REMARK 265 ')"));
  line(remark("EXPERIMENT TYPE: THEORETICAL MODELLING"));
  line(remark(" METHOD USED TO DETERMINE THE STRUCTURE: AB INITIO SHAPE"));
  line(remark(std::string(41, ' ') + "DETERMINATION"));
  line(format_text("('REMARK 265 ')"));
  line(format_text("('REMARK 265 ', A, A)", {" SOFTWARE USED    : ", software}));
  line(remark(" SOFTWARE AUTHORS : Veltrana"));
  line(format_text("('REMARK 265 ')"));
  line(remark("EXPERIMENTAL DETAILS :"));
  line(format_text("('REMARK 265 ', A, I0)", {" Overall number of dummy atoms : ", total_atoms}));
  line(format_text("('REMARK 265 ', A, A)", {" Output phase                  : ", phase_name}));
  line(format_text("('REMARK 265 ', A, I0)", {" Dummy atoms in output phase   : ", phase_atoms}));
  if (v.radius) {
    line(format_text("('REMARK 265 ', A, F10.3)", {" Dummy atom radius             : ", *v.radius}));
  }
  if (v.volume) {
    // The sphere volume is divided by the packing fraction, so an atom volume of 10 is shown as
    // 13.514.
    line(format_text("('REMARK 265 ', A, F10.3)",
                     {" Dummy atom volume             : ", *v.volume * packing_volume_factor}));
    // The same enlarged volume times the number of atoms in the phase: 100 atoms of volume 10 give
    // about 1351.
    line(format_text("('REMARK 265 ', A, E10.3)",
                     {" Total excluded DAM volume     : ",
                      phase_atoms * packing_volume_factor * *v.volume}));
  }
  if (v.center) {
    line(format_text("('REMARK 265 ', A, 3F10.3)",
                     {" Phase center                  : ", v.center->x, v.center->y, v.center->z}));
  }
  if (v.rg) line(format_text("('REMARK 265 ', A, F10.3)", {" Phase radius of gyration      : ", *v.rg}));
  if (v.dmax) line(format_text("('REMARK 265 ', A, E10.3)", {" Maximum phase diameter        : ", *v.dmax}));
  line(format_text("('REMARK 265 ')"));
  return text;
}

void pdb_write_header(int unit, std::string_view software, int total_atoms, int phase_atoms,
                      std::string_view phase_name, const pdb_header_values& values) {
  write_text(unit, pdb_header_text(software, total_atoms, phase_atoms, phase_name, values));
}

// The columns must agree with the format in pdb_read_model: the phase index is in column 70, the
// number of phases, 2, in column 72, and the codes 0 for solvent and 1 for particle in columns 73
// and 74. The index selects one of these codes. Any other phase is an internal error.
std::string pdb_atom_line(int serial, const pdb_atom& atom, char chain, int residue) {
  int phase_index = 0;
  if (atom.phase == phase_solvent) phase_index = 1;
  else if (atom.phase == phase_particle) phase_index = 2;
  else util_die("internal error", "pdb_write_records: unknown particle phase");
  const char chain_text[2] = {chain, 0};
  return format_text(
      "(A6, I5, 1X, A4, A1, A3, 1X, A1, I4, A1, 3X, 3F8.3, 2F6.1, 1X, I1, 1X, I1, 1X, I1, 3I1)",
      {"ATOM  ", serial, " CA ", " ", "ASP", chain_text, residue, " ", atom.x, atom.y, atom.z,
       1.0f, 20.0f, 0, phase_index, 2, 0, 1});
}

// Serial, residue name, chain and residue number stand in the same columns as in the ATOM record.
std::string pdb_ter_line(int serial, char chain, int residue) {
  const char chain_text[2] = {chain, 0};
  return format_text("(A6, I5, 6X, A3, 1X, A1, I4)", {"TER   ", serial, "ASP", chain_text, residue});
}

// ATOM and TER records share the counter k: three atoms in one chain and two in the next get
// serials 1 to 3, TER 4, 5 and 6, TER 7. Residue numbers cycle through 1 to 10, so k = 9 gives 10
// and k = 10 gives 1.
std::string pdb_phase_text(const pdb_model& pm, const phase& of_phase) {
  std::string text;
  int k = 0;
  // A blank means that no atom has been written yet, so the first one opens its chain without a
  // TER before it.
  char current = ' ';
  auto next_line = [&](const std::string& line) { text += line + "\n"; };
  for (const pdb_atom& atom : pm.atoms) {
    if (!(atom.phase == of_phase)) continue;
    if (current == ' ') {
      current = atom.chain;
    } else if (atom.chain != current) {
      ++k;
      next_line(pdb_ter_line(k, current, k % 10 + 1));
      current = atom.chain;
    }
    ++k;
    next_line(pdb_atom_line(k, atom, current, k % 10 + 1));
  }
  // The last chain is closed here. If no atom has the phase, the text is a single TER with serial
  // 1 and a blank chain.
  ++k;
  next_line(pdb_ter_line(k, current, k % 10 + 1));
  return text;
}

void pdb_write_phase(const pdb_model& pm, int unit, const phase& of_phase) {
  write_text(unit, pdb_phase_text(pm, of_phase));
}

// Reads the header for the radius up to the first ATOM record, then collects the atoms. A file
// without an ATOM record ends in the read error below.
void pdb_read_model(pdb_model& pm, std::string_view file_name) {
  const std::string name(trim_trailing(file_name));
  const int unit = util_getunit();
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(unit, name, spec) != 0) util_die(name, "open to read failed");
  struct closer {
    int unit;
    ~closer() { close_unit(unit); }
  } close_at_end{unit};
  // 0 remains when the header gives no radius, and pdb_read_radius tests for that. If several
  // lines give one, the last counts.
  pm.radius = 0;
  std::string line;
  while (true) {
    if (read_line(unit, line) != 0) util_die_message("parse PDB header: read error");
    if (line.size() > 100) line.resize(100);
    if (line.compare(0, 4, "ATOM") == 0) break;
    const std::string upper = to_upper(line);
    double radius = 0;
    if (upper.find("DAM PACKING RADIUS") != std::string::npos) {
      // This form has its number at a fixed place, columns 61 to 68, whereas the forms below are
      // read from after the colon, as pdb_header_text writes them.
      if (read_formatted(line, "(60X, F8.0)", {&radius}) != 0) {
        util_die("parse PDB header", "unreadable radius: " + line);
      }
      pm.radius = radius;
    } else if (upper.find("DUMMY ATOM RADIUS") != std::string::npos ||
               upper.find("ATOMIC RADIUS") != std::string::npos) {
      const auto colon = line.find(':');
      if (colon == std::string::npos || read_list_directed(line.substr(colon + 1), {&radius}) != 0) {
        util_die("parse PDB header", "unreadable radius: " + line);
      }
      pm.radius = radius;
    }
  }
  linked_list<pdb_atom> records;
  // The first pass handles the line that ended the header loop. In a do loop, continue goes to the
  // condition, so a skipped record still reads the next line.
  do {
    if (line.size() > 100) line.resize(100);
    if (to_upper(line.substr(0, 4)) != "ATOM") continue;
    int serial = 0, index = 0, phases = 0;
    int codes[6] = {};
    double x = 0, y = 0, z = 0;
    if (read_formatted(line, "(6X, I5, 19X, 3F8.0, 13X, 2X, I1, 1X, I1, 6I1)",
                       {&serial, &x, &y, &z, &index, &phases, &codes[0], &codes[1], &codes[2],
                        &codes[3], &codes[4], &codes[5]}) != 0) {
      util_die("error loading PDB file", "unreadable atom record: " + line);
    }
    // Together with the test for an index below 1, these checks leave 1 or 2 as the index, so it
    // stays inside codes.
    if (phases > 2) util_die_message("error loading PDB file: too many phases");
    if (phases < index) {
      util_die_message("error loading PDB file: phase index larger than number of allowed phases");
    }
    // A phase index of 0 (blank column 70, as in ordinary PDB files) names no phase slot.
    if (index < 1 || index > 6 || (codes[index - 1] != 0 && codes[index - 1] != 1)) {
      util_die_message("error loading PDB file: unknown phase index");
    }
    // The chain identifier of the file is not read; a blank is stored in its place.
    records.push_back({serial, x, y, z, ' ', codes[index - 1] == 0 ? phase_solvent : phase_particle});
  } while (read_line(unit, line) == 0);
  // to_array writes into elements that exist already, so the vector must have its full size first.
  pm.atoms.resize(records.size());
  records.to_array(pm.atoms);
}

// The whole file is read, so an unreadable atom record is fatal here too. The radius is assigned
// even when the result is false.
bool pdb_read_radius(std::string_view file_name, double& radius) {
  pdb_model pm;
  pdb_read_model(pm, file_name);
  radius = pm.radius;
  return radius > 0;
}

void pdb_model_init(pdb_model& pm) { pm = {}; }

// Only the atoms are released; the radius and the chain index stay.
void pdb_model_free(pdb_model& pm) { pm.atoms = {}; }

}  // namespace pelmo::fastshape
