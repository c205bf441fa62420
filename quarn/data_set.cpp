// The data set's start state, its limits and the comments of the status elements.
#include "quarn/data_set.hpp"

#include <algorithm>
#include <cassert>

namespace pelmo::quarn {

namespace {

// Fills the places of elements without a meaning of their own. Each must keep its entry in the
// table below, because a comment is found by position alone.
constexpr std::string_view reserved = "--- Reserved ---";

// The comments of elements 1..105 as the status listing prints them.
constexpr std::array<std::string_view, status_elements> status_comments = {
    "problem code: 1:19=TEST, 20=USER's",            // 1
    "method of minimization being executed",         // 2
    "method of minimization executed",               // 3
    "operation mode: 0=INTERACTIVE, 1=AUTO",         // 4
    "computation mode: 0=RUN, 1=CONTINUE",           // 5
    "terminal output stopping mode: 0=NO, 1=YES",    // 6
    "message level: 0=NO MESSAGES",                  // 7
    "derivative estimation scheme (0:3)",            // 8
    "local termination checking mode (0:4)",         // 9
    "overall termination checking mode (0:1)",       // 10
    "tolerance multiplier switch: 0=OFF, 1=ON",      // 11
    "hessian condition limit switch: 0=OFF, 1=ON",   // 12
    reserved, reserved, reserved, reserved, reserved, reserved, reserved,  // 13-19
    "I/O channel for data saving",                   // 20
    "command file is open",                          // 21
    "source data file is open",                      // 22
    "output file is open",                           // 23
    reserved, reserved, reserved, reserved, reserved, reserved,  // 24-29
    "number of performed function evaluations",      // 30
    "number of performed iterations",                // 31
    "number of performed gradient estimations",      // 32
    "maximum number of function evaluations",        // 33
    "maximum number of search iterations",           // 34
    "total number of problem variables",             // 35
    "number of problem variables to be varied",      // 36
    "function value",                                // 37
    "argument values",                               // 38
    "absolute values of initial search steps",       // 39
    "rel/abs argument tolerance to be attained",     // 40
    "rel/abs function tolerance to be attained",     // 41
    "tolerance multiplier switch",                   // 42
    "values of argument deviate for Monte-Carlo",    // 43
    "upper bound on hessian condition number",       // 44
    "function computation noise (rel/abs)",          // 45
    reserved,                                        // 46
    "rel/abs values of finite-differences",          // 47
    "gradient at the current point",                 // 48
    "approximation to Hessian diagonal",             // 49
    "approximation to Hessian matrix",               // 50
    "lower bounds on variables",                     // 51
    "upper bounds on variables",                     // 52
    "maximum abs. step length for linear search",    // 53
    "argument scaling factors",                      // 54
    "simple bounds usage mode",                      // 55
    "number of variable for coordinate descent",     // 56
    "argument values are scaled",                    // 57
    "number of terms in a vector target function",   // 58
    "direction vector",                              // 59
    "hessian eigenvalues",                           // 60
    "hessian eigenvectors (columnwise)",             // 61
    reserved, reserved, reserved,                    // 62-64
    "temperature for simulated annealing",           // 65
    "number of tries per temperature",               // 66
    "temperature scedule factor",                    // 67
    reserved, reserved, reserved, reserved, reserved, reserved, reserved, reserved,  // 68-75
    reserved, reserved, reserved, reserved, reserved, reserved, reserved, reserved,  // 76-83
    reserved, reserved, reserved, reserved, reserved, reserved, reserved, reserved,  // 84-91
    reserved, reserved, reserved, reserved, reserved,                                // 92-96
    "first seed for random generators",              // 97
    "second seed for random generators",             // 98
    "number of randoms to skip",                     // 99
    reserved,                                        // 100
    "activator of a dialogue designed in \"USERF\"", // 101
    "type of the USERF function",                    // 102
    "change the user's function type",               // 103
    "USERF output level",                            // 104
    "reserved for use in USERF",                     // 105
};
// The array's fixed size catches surplus entries but not missing ones, which would move every
// later comment up by one. These two checks pin elements 67 and 97 (indexes 66 and 96), so a shift
// ahead of either stops the build. They compare the exact text, so a change of wording in the
// table must be made here too.
static_assert(status_comments[66] == "temperature scedule factor");
static_assert(status_comments[96] == "first seed for random generators");

// The message level from which the terminal stopping mode is turned on.
constexpr int stopping_message_level = 3;

// A name counts as blank when it is empty or holds only spaces; any other name is kept whole, with
// its spaces.
void give_default(std::string& name, std::string_view fallback) {
  if (name.find_first_not_of(' ') == std::string::npos) name = std::string(fallback);
}

}  // namespace

// Elements are numbered from 1 and the table from 0, so k = 35 reads index 34, "total number of
// problem variables". Keeping k within 1..105 is the caller's duty: the assert is gone in builds
// with NDEBUG, and the array access itself does not check.
std::string_view status_comment(int k) {
  assert(k >= 1 && k <= status_elements);
  return status_comments[static_cast<std::size_t>(k - 1)];
}

// Resets the status elements and the mode only. Vectors, matrices, file names and settings keep
// their contents, but the elements that mark items as defined become 0, and so does nVar, which
// must be set again before a problem is used.
void start_state(DataSet& data) {
  // Has to come first, since it would wipe out the values other than 0 set below.
  data.iStat.fill(0);
  data.stat(st::message_level) = 1;
  data.stat(st::first_seed) = 123;
  data.stat(st::second_seed) = 0;
  // The mode is held outside iStat, so the fill does not reach it; setting it here keeps it in
  // step with element 4, where 0 also means interactive.
  data.MODEE4 = interactive_mode;
}

// Names set earlier, by preset_package or from quarn.ini, pass through unchanged, so this can be
// called repeatedly without harm.
void apply_default_file_names(DataSet& data) {
  give_default(data.command_file, default_command_file);
  give_default(data.source_file, default_source_file);
  give_default(data.output_file, default_output_file);
  give_default(data.storage_file, default_storage_file);
  // The directory already ends in a backslash, so plain joining gives the full path. The joined
  // string is a temporary, but it lives until the call returns, and give_default copies it.
  give_default(data.help_file, std::string(default_help_directory) + std::string(help_file_stem));
}

bool set_variable_count(DataSet& data, int n) {
  // The vector items have exactly 128 entries, so 128 is accepted and 129 refused; 0 is refused
  // too, as it stands for "not defined".
  if (n < 1 || n > max_variables) return false;
  // Only element 35 changes. The count of free variables in element 36 still belongs to the old
  // nVar until count_free_variables is called.
  data.stat(st::variables) = n;
  return true;
}

// A non-zero iFixer entry means the variable is varied, 0 that it is held. With nVar 4 and entries
// 1, 0, 1, 1 the result is 3; entries beyond nVar are ignored, and an nVar of 0 gives 0.
int count_free_variables(DataSet& data) {
  // Element 35 can also be written directly through stat(), past the check in set_variable_count,
  // so the clamp keeps the end of the count inside iFixer.
  const int n = std::clamp(data.nVar(), 0, max_variables);
  const int count = static_cast<int>(
      std::count_if(data.iFixer.begin(), data.iFixer.begin() + n, [](int f) { return f != 0; }));
  data.stat(st::free_variables) = count;
  return count;
}

// The level is stored as given, without a range check. Stopping is switched on but not off here:
// going to level 3 and back to 1 leaves element 6 at 1, until start_state or a direct write clears
// it.
void set_message_level(DataSet& data, int level) {
  data.stat(st::message_level) = level;
  if (level >= stopping_message_level) data.stat(st::terminal_stopping) = 1;
}

}  // namespace pelmo::quarn
