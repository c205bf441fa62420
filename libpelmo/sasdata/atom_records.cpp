// Record selection and typing of PDB atoms for the scattering engine. Columns are 1-based as in
// the PDB format: 1–6 record name, 13–16 atom name, 17 alternate location, 18–20 residue name,
// 22 chain, 23–26 residue number, 31–54 coordinates, 62–66 B factor. A type is found by
// searching the atom name in the symbol string of three-character fields (position div 3),
// then corrected where a short name matches inside another field.
#include "sasdata/atom_records.hpp"

#include <algorithm>
#include <utility>

#include "sasdata/pdb_io.hpp"            // for read_pdb_coordinates, pdb_file_line
#include "sasdata/residues.hpp"          // for hydata
#include "sasdata/scattering_types.hpp"  // for the symbol strings and named types
#include "sys/failure.hpp"               // for fail
#include "sys/format.hpp"                // for format_text, read_formatted
#include "sys/units.hpp"                 // for read_line, write_line

namespace pelmo {

namespace {

constexpr std::string_view amino_acid_names[] = {"ALA", "ARG", "ASN", "ASP", "CYS",
                                                 "GLN", "GLU", "GLY", "HIS", "ILE",
                                                 "LEU", "LYS", "MET", "PHE", "PRO",
                                                 "SER", "THR", "TRP", "TYR", "VAL"};
constexpr std::string_view nucleotide_names[] = {"  A", "  G", "  C", "  U", "  T", "GTP"};

bool listed(std::string_view name, std::span<const std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Columns a..b (1-based) of an 80-character record.
std::string_view columns(const std::string& record, int a, int b) {
  return std::string_view(record).substr(a - 1, b - a + 1);
}

// The record as the reader holds it: cut or blank-padded to 80 characters.
std::string as_record(std::string_view line) {
  std::string record(line.substr(0, std::min<std::size_t>(80, line.size())));
  record.resize(80, ' ');
  return record;
}

// The stop at a record of the file on the unit: the message, the record and the file.
[[noreturn]] void stop_on_record(int unit, std::string_view prefix, std::string_view head,
                                 const std::string& record) {
  fail(prefix, format_text("(/A,//,1X,A54,//)", {head, record.substr(0, 54)}), pdb_file_line(unit));
}

// The stop of the rigid-body reading: the message, then the record without trailing blanks,
// then the file.
[[noreturn]] void stop_with_record(int unit, std::string_view head, const std::string& record) {
  std::string_view text = record;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::string file = pdb_file_line(unit);
  fail(head, "\n", text, file.empty() ? "" : "\n", file);
}

// Type from the position of a text in the symbol string: int((p + 0.1)·0.3333333).
int type_at(std::string_view symbols, std::string_view text) {
  const std::size_t at = symbols.find(text);
  if (at == std::string_view::npos) return 0;
  const double p = static_cast<double>(at + 1);
  return static_cast<int>((p + 0.1) * static_cast<double>(0.3333333f));
}

std::string right_aligned(std::string_view name) {
  std::string_view core = name;
  while (!core.empty() && core.back() == ' ') core.remove_suffix(1);
  std::string aligned(name.size() - core.size(), ' ');
  aligned += core;
  return aligned;
}

}  // namespace

int element_type_of_name(std::string_view atom_name, Radiation radiation) {
  const std::string name = as_record(atom_name).substr(0, 4);
  const std::string_view symbols =
      radiation == Radiation::xray ? xray_type_symbols : neutron_type_symbols;
  int type = type_at(symbols, name.substr(0, 2));
  if (type == 0 && name[1] != ' ') type = type_at(symbols, name.substr(1, 1));
  if (type == 0 && name[0] != ' ') type = type_at(symbols, name.substr(0, 1));
  if (type == type_phosphorus && name[1] == 'F') type = type_fluorine;
  if (type == type_iron && name.substr(0, 2) != "FE") type = type_fluorine;
  if (type == type_sodium && name[1] == 'H') type = type_hydrogen;
  if (type == type_mercury && name.substr(0, 3) != "HG ") type = type_hydrogen;
  if (radiation == Radiation::neutron) {
    if (type == type_palladium && name.substr(0, 2) != "PD") type = type_deuterium;
    if (type == type_cadmium && name.substr(0, 2) != "CD") type = type_deuterium;
  }
  return type;
}

AtomRecordReader::AtomRecordReader(int unit, AtomReadingSetup setup)
    : unit_(unit), setup_(std::move(setup)) {}

bool AtomRecordReader::read_record(std::string& record) {
  int status = 0;
  std::string line;
  if (has_pending_) {
    has_pending_ = false;
    line = std::move(pending_);
    status = pending_status_;
  } else {
    status = read_line(unit_, line);
  }
  if (status == io_end_of_file) return false;
  record = as_record(line);
  if (status != 0) stop(record_unreadable, record);
  return true;
}

bool AtomRecordReader::next_is_calpha_atom() {
  if (!has_pending_) {
    // An unreadable or missing next record is no C-alpha record; the next read reports it.
    pending_status_ = read_line(unit_, pending_);
    has_pending_ = true;
  }
  if (pending_status_ != 0) return false;
  const std::string next = as_record(pending_);
  return columns(next, 14, 15) == "CA" &&
         (setup_.any_record_continues_trace || columns(next, 1, 4) == "ATOM");
}

void AtomRecordReader::stop(std::string_view head, const std::string& record) const {
  if (setup_.stop_with_whole_record) stop_with_record(unit_, head, record);
  stop_on_record(unit_, "", head, record);
}

void AtomRecordReader::start_residue(std::string_view record) {
  int count = 0;
  residue_name_ = right_aligned(record.substr(17, 3));
  hydata(residue_name_, count, dictionary_names_, dictionary_hydrogens_);
}

int AtomRecordReader::hydrogen_count(std::string_view atom_name) const {
  int added = 0;
  for (std::size_t i = 0; i < dictionary_names_.size(); ++i) {
    if (dictionary_names_[i] == atom_name) added += dictionary_hydrogens_[i];
  }
  return added;
}

bool AtomRecordReader::next(TypedAtom& atom) {
  const bool xray = setup_.radiation == Radiation::xray;
  std::string record;
  while (read_record(record)) {
    if (columns(record, 1, 4) != "ATOM" && columns(record, 1, 6) != "HETATM") continue;
    if (!setup_.all_alternate_locations && record[16] != ' ' && record[16] != 'A') continue;
    const bool hydrogen = record[13] == 'H' || (record[12] == 'H' && columns(record, 13, 15) != "HG ");
    if (hydrogen && !setup_.explicit_hydrogens) continue;
    if (columns(record, 18, 20) == "HOH" || columns(record, 18, 20) == "WAT") continue;
    std::array<double, 3> xyz;
    if (!read_pdb_coordinates(record, xyz)) stop(coordinates_unreadable, record);
    atom = TypedAtom{};
    atom.x = xyz[0] - setup_.centre[0];
    atom.y = xyz[1] - setup_.centre[1];
    atom.z = xyz[2] - setup_.centre[2];

    if (xray && columns(record, 14, 15) == "CA") {
      const bool continues_trace =
          previous_dummy_ && (setup_.trace_across_blocks || accepted_ % atom_block_size != 0);
      atom.dummy_residue = next_is_calpha_atom() || continues_trace;
    }

    int number = 0;
    if (read_formatted(columns(record, 23, 26), "(I4)", {&number}) != 0) {
      stop(record_unreadable, record);
    }
    const bool residue_start = !have_residue_ || number != residue_number_;
    if (residue_start) start_residue(record);
    have_residue_ = true;
    residue_number_ = number;

    const std::string name(columns(record, 13, 16));
    atom.type = element_type_of_name(name, setup_.radiation);
    if (atom.type >= 1 && atom.type <= type_peptide_nh && !setup_.explicit_hydrogens &&
        !dictionary_names_.empty()) {
      atom.type += hydrogen_count(name);
    }
    if (residue_start) {
      if (atom.type == type_nh) atom.type = type_peptide_nh;
      if (atom.dummy_residue) {
        ++residues_.dummy;
      } else if (listed(residue_name_, amino_acid_names)) {
        ++residues_.amino_acids;
      } else if (listed(residue_name_, nucleotide_names)) {
        ++residues_.nucleotides;
      }
    } else if (!xray && residue_name_ == "HIS" && atom.type == type_nh) {
      atom.type = type_half_hydrogen_nh;
    }
    if (!setup_.nucleic && name == " C2*") {
      atom.type = type_ch2;
    } else if (atom.type == 0) {
      ++unknown_;
      atom.type = type_oxygen;
      if (setup_.log_unknown_atoms) {
        write_line(setup_.log_unit, std::string(unknown_atom_warning) + record.substr(0, 26));
      }
    }
    if (!xray) {
      for (std::size_t i = 0; i < setup_.chains.size(); ++i) {
        if (setup_.chains[i] == record[21]) atom.chain = static_cast<int>(i) + 1;
      }
    }
    if (xray && setup_.check_b_factor &&
        atom.x * atom.x + atom.y * atom.y + atom.z * atom.z != 0.0) {
      double b = 0;
      if (read_formatted(columns(record, 62, 66), "(F5.2)", {&b}) != 0) {
        stop_on_record(unit_, b_factor_unreadable, record_unreadable, record);
      }
    }
    previous_dummy_ = atom.dummy_residue;
    ++accepted_;
    record_ = std::move(record);
    return true;
  }
  return false;
}

}  // namespace pelmo
