// The descriptive header of a PDB file carried over to a moved copy: the AUTHOR, COMPND and
// SOURCE records that open the file, collected from one unit and written to another.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmo::modelclust {

// How many header records the clustering program keeps.
inline constexpr int header_capacity = 20;

// "READ" (blank-padded, upper case): collects the unbroken run of AUTHOR, COMPND and SOURCE
// records at the unit's position into lines (80 characters each; past the capacity the run is
// read on but not kept) and sets nlines; the first other record is consumed. Any other
// action writes lines 1..nlines as 80-character records. A read error prints its two lines
// and stops the program.
void loahea(std::string_view action, int unit, int& nlines, std::vector<std::string>& lines,
            int capacity = header_capacity);

}  // namespace pelmo::modelclust
