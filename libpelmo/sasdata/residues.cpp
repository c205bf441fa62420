// Hydrogen counts by residue and atom name, looked up by linear search (first match) in the
// residue dictionary, and residue sequences from one-letter text files.
#include "sasdata/residues.hpp"

#include <cctype>

#include "sys/failure.hpp"     // for fail
#include "sys/fixed_text.hpp"  // for padded_text, trimmed_text, printable_text
#include "sys/format.hpp"      // for write_list_directed
#include "sys/strings.hpp"     // for upcase
#include "sys/units.hpp"       // for open_unit, read_line

namespace pelmo {
namespace {

// The unit both sequence readers read on.
constexpr int sequence_unit = 3;
// The message of a sequence file that cannot be opened or read to its end.
constexpr const char* invseq_read_error = " INVSEQ --E- Error opening/reading file ";

}  // namespace

void hydata(std::string_view residue, int& count, std::vector<std::string>& atom_names,
            std::vector<int>& hydrogens) {
  const std::string name = padded_text(residue, 3);
  count = 0;
  atom_names.clear();
  hydrogens.clear();
  for (const ResidueHydrogenRow& row : residue_hydrogen_table()) {
    if (name != row.residue) continue;
    const std::string_view entries = row.entries;
    count = static_cast<int>(entries.size() / 5);
    for (int j = 0; j < count; ++j) {
      atom_names.emplace_back(entries.substr(5 * j, 4));
      hydrogens.push_back(entries[5 * j + 4] - '0');
    }
    return;
  }
}

int invseq(std::string_view file_name, int wanted, std::vector<int>& codes) {
  const std::string name(trimmed_text(file_name));
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(sequence_unit, name, spec) != 0) {
    write_line(console_output_unit, invseq_read_error + name);
    return -1;
  }
  codes.assign(std::max(wanted, 0), unknown_residue_code);
  int substitutions = 0, stored = 0;
  std::string line, upper;
  while (stored < wanted && read_line(sequence_unit, line) == 0) {
    if (line.size() > 256) line.resize(256);
    upper.assign(line.size(), ' ');  // upcase fills a fixed-length text
    upcase(line, upper);
    for (char c : upper.substr(0, line.size())) {
      if (stored >= wanted) break;
      if (is_blank_char(c)) continue;
      const std::size_t at = residue_letters.find(c);
      if (at == std::string_view::npos) {
        write_line(console_output_unit,
                   std::string(" INVSEQ --E- Unknown residue encountered: ") + c);
        write_line(console_output_unit, " WARNING: TYR assumed for unknown residue type ");
        codes[stored++] = unknown_residue_code;
        ++substitutions;
      } else {
        codes[stored++] = static_cast<int>(at) + 1;
      }
    }
  }
  if (stored < wanted) {
    write_line(console_output_unit, " INVSEQ --E- End of file during read ");
    write_list_directed(console_output_unit,
                        {"WARNING: TYR assumed for residues ", stored + 1, " -", wanted});
    substitutions += wanted - stored;
  }
  close_unit(sequence_unit);
  return substitutions;
}

void invseq(std::string_view file_name, std::vector<int>& codes, bool fold_case,
            std::size_t most) {
  codes.clear();
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(sequence_unit, std::string(trimmed_text(file_name)), spec) != io_success) return;
  // Whole lines, however long (a cut at 256 characters would lose residues).
  std::string line;
  while (read_line(sequence_unit, line) == io_success) {
    if (fold_case) upcase(line, line);
    for (char c : line) {
      if (c == ' ') continue;
      const std::size_t at = residue_letters.find(c);
      if (at == std::string_view::npos) {
        close_unit(sequence_unit);
        fail(invseq_unknown_residue, printable_text(std::string_view(&c, 1)));
      }
      codes.push_back(static_cast<int>(at) + 1);
      if (codes.size() > most) {
        close_unit(sequence_unit);
        return;
      }
    }
  }
  close_unit(sequence_unit);
}

int invseq1(std::string_view file_name, int wanted, std::vector<int>& codes) {
  const std::size_t count = static_cast<std::size_t>(std::max(wanted, 1));
  invseq(file_name, codes, /*fold_case=*/false, count - 1);
  if (codes.size() < count) {
    write_line(console_output_unit, std::string(invseq_read_error) +
                                        std::string(trimmed_text(file_name)));
    codes.clear();
    return 1;
  }
  codes.resize(count);
  return 0;
}

}  // namespace pelmo
