// The guinfit command line: options in dash and slash forms, the choice of layout, the usage
// and version texts, and the run over the data files with its exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "guinier_search.hpp"  // for the default settings
#include "result_layouts.hpp"  // for Layout

namespace pelmo::guinfit {

// What the command line asks for first.
enum class Action { run, help, version };

// The command line of one run.
struct GuinfitOptions {
  Action action = Action::run;
  std::vector<std::string> data_files;  // in the order given
  std::optional<std::string> output;    // result file; none: the standard output
  std::optional<std::string> format;    // value of the format option as given
  std::int32_t min_interval = default_min_interval;
  double smaxrg = default_smaxrg;
  double sminrg = default_sminrg;
};

// Reads the arguments (without the program name) from left to right; help and version act at
// once, an option's value is the next argument (a last option is a data file name).
GuinfitOptions parse_arguments(const std::vector<std::string>& arguments);
// The layout: by the output name's text after its last "." (csv, xml, else table), or without
// an output file human for one data file and table otherwise; a format option naming csv, ssv,
// table or xml exactly replaces it.
Layout choose_layout(const GuinfitOptions& options);
// The usage text with the program name as invoked.
std::string usage_text(const std::string& program_name);
// The version line, "guinfit 2.0 (r486)" and a newline.
std::string version_text();
// The support address of the usage text; empty unless set when building.
std::string support_address();
// Runs guinfit on argv (program name first); writes results to `out` (or the output file) and
// error lines to `err`; returns the exit status, 0 or 1.
int run_guinfit(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err);

}  // namespace pelmo::guinfit
