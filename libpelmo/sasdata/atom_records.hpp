// The atom records of a PDB model as the atomic-model scattering engine reads them: which
// records become atoms, the scattering type of each (elements, or heavy atoms with the
// hydrogens of the residue dictionary folded in), C-alpha traces read as dummy residues, and
// the residue and unknown-atom counts. The reader feeds the amplitude accumulation one atom at
// a time, so that tests and the neutron engine can feed typed atoms directly.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// Which typing runs: X-ray (dummy residues, B-factor check) or neutron (deuterium, the
// histidine ring NH, chain identifiers).
enum class Radiation { xray, neutron };

// Atoms are accumulated in blocks of this many; a run of dummy residues is carried within one.
inline constexpr int atom_block_size = 1000;

// One accepted atom.
struct TypedAtom {
  double x = 0, y = 0, z = 0;  // Å, relative to the geometric centre
  int type = 0;                // 1..51 (52 for deuterium)
  bool dummy_residue = false;  // X-ray: an atom of a bare C-alpha trace
  int chain = 0;               // neutron: 1-based position in the chain list, 0 when absent
};

// Residues counted while reading: amino acids, nucleotides and (X-ray) dummy residues.
struct ResidueCounts {
  int amino_acids = 0;
  int nucleotides = 0;
  int dummy = 0;
};

// What the reader needs besides the unit.
struct AtomReadingSetup {
  Radiation radiation = Radiation::xray;
  bool explicit_hydrogens = false;
  bool nucleic = false;                 // the model has an atom "O2*" (an RNA)
  std::array<double, 3> centre{};       // subtracted from every atom, Å
  std::string chains;                   // neutron: the chain identifiers, one character each
  int log_unit = 0;                     // where the unknown-atom warnings go
  // The reading inside the chain-pool generator: every alternate location is read, and a
  // C-alpha record followed by any C-alpha record (not only an ATOM one) is a dummy residue.
  bool all_alternate_locations = false;
  bool any_record_continues_trace = false;
  // The reading of the contrast-variation rigid-body program: a C-alpha record continues the
  // trace of the previous accepted atom across blocks too, atoms of unknown element become
  // oxygen without a log line, the B-factor field is not read, and a stop shows the message
  // and the whole record on two lines.
  bool trace_across_blocks = false;
  bool log_unknown_atoms = true;
  bool check_b_factor = true;
  bool stop_with_whole_record = false;
};

// The type of atom name (columns 13–16) by the symbol lookups and their corrections; 0 when
// no symbol matches. Hydrogens of the residue dictionary are not added here.
int element_type_of_name(std::string_view atom_name, Radiation radiation);

// Reads the atoms of a PDB model from an open unit, record by record.
class AtomRecordReader {
 public:
  AtomRecordReader(int unit, AtomReadingSetup setup);
  // The next accepted atom; false at the end of the file. A record, coordinate or B-factor
  // field that cannot be read stops the run (Failure) with the suite's messages.
  bool next(TypedAtom& atom);
  // Atoms of unknown type so far (typed as oxygen).
  int unknown_atoms() const { return unknown_; }
  // Residues counted so far.
  const ResidueCounts& residues() const { return residues_; }
  // The record of the atom last returned, blank-padded to 80 characters.
  const std::string& last_record() const { return record_; }

 private:
  bool read_record(std::string& line);
  [[noreturn]] void stop(std::string_view head, const std::string& record) const;
  bool next_is_calpha_atom();
  void start_residue(std::string_view record);
  int hydrogen_count(std::string_view atom_name) const;

  int unit_;
  AtomReadingSetup setup_;
  std::string record_;
  std::string pending_;  // a record read ahead for the dummy-residue test
  bool has_pending_ = false;
  int pending_status_ = 0;
  int accepted_ = 0;
  bool previous_dummy_ = false;
  bool have_residue_ = false;
  int residue_number_ = 0;
  std::string residue_name_;
  std::vector<std::string> dictionary_names_;
  std::vector<int> dictionary_hydrogens_;
  int unknown_ = 0;
  ResidueCounts residues_;
};

// The stop texts of the reader (the record follows them in the message).
inline constexpr const char* record_unreadable = " Error reading string :";
inline constexpr const char* coordinates_unreadable = " Error reading (X,Y,Z) in string :";
inline constexpr const char* b_factor_unreadable = " Error reading Bfactor";
// The log line of an atom of unknown type (the first 26 characters of the record follow).
inline constexpr const char* unknown_atom_warning = "Warning: unknown GROUP/ATOM   in line >";

}  // namespace pelmo
