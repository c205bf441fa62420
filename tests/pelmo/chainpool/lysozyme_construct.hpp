// The two-domain lysozyme construct of the chainpool tests and benchmarks: the sequence of examples/
// lysozyme.pdb and its residues 1-40 and 60-129 as two domain files, written into the working
// folder.
#pragma once

#include <fstream>
#include <string>

#include "sasdata/residues.hpp"  // for residue_names, residue_letters
#include "../../support/text_files.hpp"  // for write_text (a path benchmarks find too)

namespace pelmo::testing {

// Writes lysozyme's one-letter sequence and its two domains under the given names.
inline void write_lysozyme_construct(const std::string& sequence_file = "lysozyme.seq",
                                     const std::string& first_file = "first.pdb",
                                     const std::string& second_file = "second.pdb") {
  std::ifstream pdb(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  std::string line, sequence, first, second;
  while (std::getline(pdb, line)) {
    if (line.rfind("ATOM", 0) != 0) continue;
    const int residue = std::stoi(line.substr(22, 4));
    if (line.substr(13, 2) == "CA") {
      for (int c = 0; c < 20; ++c) {
        if (residue_names[c] == line.substr(17, 3)) sequence += residue_letters[c];
      }
    }
    if (residue <= 40) first += line + "\n";
    if (residue >= 60) second += line + "\n";
  }
  write_text(sequence_file, sequence + "\n");
  write_text(first_file, first);
  write_text(second_file, second);
}

}  // namespace pelmo::testing
