// The five library routines of the curve plotter: the text of an axis tick label, a search
// in an ordered table from a guess, the removal of one element from a list of texts, the
// check of a file specification and the replacement of tabs in a line.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::curveplot {

// The label of tick i (from 1) of first + (i − 1)·step, shown times 10^−p with d decimals
// below 1 and d − 1 from 1 on (fixed form, three digits before the point); a value within
// √ε·step of 0 is exactly 0. The tick value, the label's length and r02r2c1's status come back.
void j06ctic(int i, double& value, std::string& label, int& length, int p, double first,
             double step, int d, int& status);

// The index k (from 1) with x(k) <= v < x(k+1) on an ascending table (the mirror on a
// descending one), 1 before the first and n at or beyond the last entry; the search starts at
// the guess k, so slowly moving values take one or two comparisons.
void m01bsrc2(std::span<const double> x, int n, double v, int& k);

// Removes element i (from 1) of the first n texts, moving the later ones down; status −1 and
// the message for a count below 1 or a position outside 1..n.
void m01rmch1(std::vector<std::string>& list, int& n, int i, int& status);

// The specification split and composed again in the form of the file system ("FAT",
// "FAT32", "UNIX", "VMS"); a negative status of the split leaves it as it was.
void r02ckfs(std::string& spec, std::string_view fs_word, int& status);

// Each tab of the text (its declared length is its size) becomes t blanks, the text behind it
// moving right within the declared length; t is 1 when the text has no room or t < 1. The
// length without trailing blanks afterwards comes back.
int r02t2s1(std::string& text, int t);

}  // namespace pelmo::curveplot
