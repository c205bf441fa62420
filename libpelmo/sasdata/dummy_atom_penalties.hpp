// The contact measures behind the penalties of a dummy-atom annealing, kept with the model's
// states instead of recomputed for every trial: each atom's contacts by phase and state, the
// connected graphs of every phase and of all non-solvent atoms, and the phase centres. Every
// query first takes the state indices the model holds now, so moves, their rejection and any
// other change of states are all seen; the looseness, graphs and centres equal those of
// damloose, damgra and damcen on the same states to the last bit, and a program's own
// looseness is summed from the contact counts in atom order as its full routine sums it. The
// exact looseness and the sums of kept per-atom values are running totals taken exactly, so a
// move costs the atoms it touches instead of a pass over the model.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "num/exact_sum.hpp"                // for ExactSumScale, ExactUnits
#include "sasdata/dummy_atom_contacts.hpp"  // for NeighbourTable
#include "sasdata/dummy_atom_model.hpp"     // for DummyAtomModel

namespace pelmo {

// The listed neighbours of one atom in the current states: how many, how many of its phase
// code, of its state index, and non-solvent with another state index.
struct ContactCounts {
  int listed = 0, like = 0, same_state = 0, other_non_solvent = 0;
};

class DummyAtomPenalties {
 public:
  // Takes the neighbour table and the current states of the model.
  void reset(const NeighbourTable& table, const DummyAtomModel& model);
  // True once reset for a model of this size.
  bool ready(const DummyAtomModel& model) const { return count_ == model.count && count_ > 0; }
  // Takes the states the model holds now: the atoms whose state index changed since the last
  // call update their contacts, the contacts of the atoms that list them, and the graphs they
  // leave or join.
  void follow(const DummyAtomModel& model);

  // The phase code and the contacts of atom i (0-based) at the last follow.
  int code(int i) const { return code_[i]; }
  const ContactCounts& contacts(int i) const { return contacts_[i]; }
  // Σ term(contacts) over the non-solvent atoms in atom order, their number in particles.
  template <class Term>
  double particle_sum(const DummyAtomModel& model, Term term, int& particles) {
    follow(model);
    double sum = 0.0;
    particles = 0;
    for (int i = 0; i < count_; ++i) {
      if (code_[i] == 0) continue;
      sum += term(contacts_[i]);
      ++particles;
    }
    return sum;
  }
  // As damloose: the mean looseness of the non-solvent atoms and their number.
  double looseness(const DummyAtomModel& model, int& particles);
  // The same mean with the terms summed exactly and rounded once, from the number of
  // non-solvent atoms at each count of like contacts: damloose's value but for the rounding of
  // its running sum, and the same for the same states whatever came before.
  double exact_looseness(const DummyAtomModel& model, int& particles);
  // Keeps one value per atom (a squared distance, say) whose sums over each phase code follow
  // the states exactly; the values stay through reset while the model keeps its size. False,
  // and nothing kept, when they cannot all be summed exactly (or are not one per atom).
  bool keep_value_sums(const DummyAtomModel& model, std::span<const double> values);
  bool keeps_value_sums() const { return values_kept_; }
  // The exact sum of the kept values over the atoms of phase code 0..4, rounded once, and the
  // number of those atoms.
  double value_sum(const DummyAtomModel& model, int code, int& atoms);
  // What a one-phase goal reads, at one look at the states: the exact looseness with the
  // number of non-solvent atoms, the graphs of phase `target` (as graphs) with their
  // fragmentation, and the atoms of that phase with the exact sum of their kept values.
  struct PhaseMeasures {
    int particles = 0;
    double looseness = 0.0;
    int graphs = 0;
    double fragmentation = 0.0;
    int members = 0;
    double value_sum = 0.0;
  };
  PhaseMeasures phase_measures(const DummyAtomModel& model, int target);
  // As damgra over the table: the number of graphs of phase target 1..4 (negative: of all
  // non-solvent atoms; the solvent's graphs are not kept) and ln(their atoms / atoms of the
  // largest graph).
  int graphs(const DummyAtomModel& model, int target, double& fragmentation);
  // As damcen: count, centre and radius of gyration of phases 1..phases.
  void centres(const DummyAtomModel& model, int phases, std::vector<int>& count,
               std::vector<std::array<double, 3>>& centre, std::vector<double>& radius);
  // Keeps the terms of a table looked up by an atom's contacts, at
  // contact_term_index(contacts), summed over the non-solvent atoms exactly with the states;
  // the table stays through reset. False when it is not of contact_term_count entries.
  static constexpr int contact_term_side = max_neighbours + 1;
  static constexpr int contact_term_count =
      contact_term_side * contact_term_side * contact_term_side;
  static int contact_term_index(const ContactCounts& c) {
    return (c.listed * contact_term_side + c.same_state) * contact_term_side +
           c.other_non_solvent;
  }
  bool keep_contact_terms(std::span<const double> terms);
  bool keeps_contact_terms() const { return !contact_terms_.empty(); }
  // The mean of the kept terms over the non-solvent atoms, their number in particles: their
  // exact sum rounded once, the same for the same states whatever came before; summed in atom
  // order as particle_sum does when the terms cannot all be summed exactly (0 without terms).
  double contact_term_mean(const DummyAtomModel& model, int& particles);
  // As centres, from the exact sums of the coordinates and of the squared distances from the
  // origin over each phase's atoms, kept with the states from the first call on and read once:
  // the centre Σx/n and the radius √(Σ|x|²/n − |centre|²), the same for the same states
  // whatever came before. The coordinates must stay as they are until the next reset; centres'
  // own sums are taken when the coordinates cannot all be summed exactly.
  void exact_centres(const DummyAtomModel& model, int phases, std::vector<int>& count,
                     std::vector<std::array<double, 3>>& centre, std::vector<double>& radius);
  // True once exact_centres reads kept sums.
  bool keeps_centre_sums() const { return centre_sums_kept_; }

 private:
  // The connected graphs of one member set: labels, sizes, and the sizes' histogram.
  struct Graphs {
    std::vector<int> label;    // 0 outside, else the graph's id
    std::vector<int> size;     // by id
    std::vector<int> free_id;  // ids not in use
    std::vector<int> of_size;  // number of graphs of each size
    int graphs = 0, members = 0, largest = 0;
    bool stale = false;  // rebuilt at the next query (tables that are not symmetric)
  };
  // Phase centres and radii, summed again over the atoms of a phase whose members changed.
  struct Centre {
    int count = 0;
    std::array<double, 3> centre{};
    double radius = 0.0;
    bool stale = true;
  };
  static constexpr int all_target = 0;  // graphs of every non-solvent atom
  static constexpr int code_count = 5;  // phase codes 0..4

  bool member(int target, int i) const {
    return target == all_target ? code_[i] != 0 : code_[i] == target;
  }
  const int* neighbours(int i) const {
    return &list_[static_cast<std::size_t>(i) * max_neighbours];
  }
  void count_contacts(int i);
  double exact_looseness_now(int& particles) const;
  int graphs_now(int target, double& fragmentation);
  double value_sum_now(int code, int& atoms) const;
  void set_contacts(int i, const ContactCounts& c);
  void shift_contacts(int a, int moved, int old_state, int old_code);
  void sum_kept_values();
  void sum_contact_terms();
  bool keep_centre_sums(const DummyAtomModel& model);
  void rebuild(int target);
  int new_graph(Graphs& g, int size);
  void drop_graph(Graphs& g, int id);
  void resize_graph(Graphs& g, int id, int size);
  int flood(int target, int start, int from_label, int to_label);
  unsigned next_generation();
  bool meet_nearby(int target, int label);
  void join(int target, int atom);
  void leave(int target, int atom);
  void split_if_apart(int target, int label);

  int count_ = 0;
  bool symmetric_ = true;
  bool one_phase_ = false;      // no atom has had a phase code above 1 since the reset
  std::vector<int> list_;       // 20 listed neighbours per atom, 0-based
  std::vector<int> listed_;     // number listed per atom
  std::vector<int> listers_;    // the atoms that list each atom, flat
  std::vector<int> lister_at_;  // start of each atom's listers (count_ + 1 entries)
  std::vector<int> state_;
  std::vector<signed char> code_;
  std::vector<ContactCounts> contacts_;
  std::array<Graphs, code_count> graphs_;
  std::array<Centre, code_count> centres_;
  std::array<int, code_count> code_atoms_{};          // number of atoms of each phase code
  std::array<std::vector<int>, code_count> members_;  // their atoms, ascending, once asked for
  bool members_kept_ = false;
  std::vector<unsigned> seen_;
  std::vector<int> position_;  // index in around_ or beside_ of an atom marked with a generation
  unsigned generation_ = 0;
  std::vector<int> queue_, changed_, around_;
  std::vector<unsigned> beside_;  // bits of the leaving atom's member neighbours by member
  std::array<std::vector<int>, max_neighbours> search_queue_;
  std::array<double, max_neighbours + 1> like_terms_{};
  // Non-solvent atoms by their count of like contacts, and the count each atom adds (-1: none).
  std::array<int, max_neighbours + 1> like_histogram_{};
  std::vector<signed char> counted_like_;
  std::optional<ExactSumScale> like_scale_;
  std::array<ExactUnits, max_neighbours + 1> like_units_{};
  std::vector<int> old_state_, old_code_;  // of the changed atoms, during a follow
  // The kept values in units of their scale and their totals by phase code.
  bool values_kept_ = false;
  ExactSumScale value_scale_;
  std::vector<ExactUnits> value_units_;
  std::array<ExactUnits, code_count> code_value_units_{};
  // The kept contact terms, their units, the entry each atom adds (-1: none) and the total.
  std::vector<double> contact_terms_;
  std::optional<ExactSumScale> contact_scale_;
  std::vector<ExactUnits> contact_units_;
  std::vector<int> counted_term_;
  ExactUnits contact_total_ = 0;
  // Per atom x, y, z and |x|² in units of their scales, and their totals by phase code.
  using CentreUnits = std::array<ExactUnits, 4>;
  bool centre_sums_asked_ = false, centre_sums_kept_ = false;
  ExactSumScale coordinate_scale_, square_scale_;
  std::vector<CentreUnits> centre_units_;
  std::array<CentreUnits, code_count> code_centre_units_{};
};

}  // namespace pelmo
