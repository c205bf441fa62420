// How a run that asks for more memory than it can have is told from its other ends: the
// program frame turns it into the program's out-of-memory stop, and guinfit, which does not
// link libpelmo, does the same with this code (it uses only the standard library).
#pragma once

#include <functional>
#include <string_view>

namespace pelmo {

// The text an exhausted allocation stops a program with, unless the program names its own.
inline constexpr std::string_view out_of_memory_text = "Out of memory";

// Runs the body; true when it ended in an allocation that could not be met (std::bad_alloc, or
// std::length_error from a size past what a container can hold), false when it returned.
// Every other exception passes on.
bool ends_in_exhausted_memory(const std::function<void()>& body);

}  // namespace pelmo
