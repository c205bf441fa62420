// The command monitor: reads commands from the terminal, a command file or its own stack,
// executes them against the data set and returns when the dialogue ends (EXIT, status 0) or a
// command fails in automatic mode (status 1).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "quarn/command_input.hpp"
#include "quarn/data_set.hpp"
#include "quarn/user_problem.hpp"

namespace pelmo::quarn {

// Return statuses of the monitor.
inline constexpr int monitor_exit = 0;
inline constexpr int monitor_failure = 1;

// The number of levels of a command line (their length: level_length).
inline constexpr int level_count = 6;
using Levels = std::array<std::string, level_count>;

// Runs the monitor over the data set set up by the start-up; returns 0 after EXIT, 1 after a
// failure or a command read error in automatic mode.
int e4mon1(DataSet& data, UserProblem& problem);

// Writes " " + the text to dwUnit and, in interactive mode when dwUnit is another unit, to the
// terminal as well; an empty text writes nothing.
void e04mes(const DataSet& data, std::string_view text);

// Splits a command line into its six levels (separators blank, comma and semicolon; a word
// beginning with "!!" and all after it dropped), each level_length characters; level 1
// left-justified.
Levels split_levels(std::string_view line);

}  // namespace pelmo::quarn
