// The process environment as the suite reads it: the value of one variable, trailing blanks
// dropped and cut to the caller's length (pdis reads PELMO and PDIS this way, the optimisation
// package its own settings), and the plain copy into a fixed-length text (s_getenv).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmo {

// Value of the environment variable `name` (trailing blanks dropped), cut to `length`
// characters (at most 1024 looked at); blank when it is missing or the name is blank.
std::string envget(std::string_view name, std::size_t length);

// Fills value (its length kept) with blanks, then with the first characters of the variable
// named by the trimmed name up to its first blank; stays blank when there is no such variable.
void s_getenv(std::string& value, std::string_view name);

}  // namespace pelmo
