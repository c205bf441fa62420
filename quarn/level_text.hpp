// Tests on command levels and answer words as the package makes them: the first letter in
// upper case, and whether a word begins with given letters, case ignored.
#pragma once

#include <string_view>

namespace pelmo::quarn {

// The upper-case first letter of a level, leading blanks skipped (blank for an empty level).
char first_letter(std::string_view level);

// True when the level (leading blanks skipped) begins with the letters, given in upper case;
// letters of the level compared without case.
bool begins_with(std::string_view level, std::string_view letters);

}  // namespace pelmo::quarn
