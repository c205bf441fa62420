// domainlink: rigid domains joined by linkers of dummy residues, refined against the curves
// of constructs. An optional first argument names a command file of answers.
#include <string_view>

#include "domainlink_run.hpp"     // for run_domainlink
#include "sys/command_line.hpp"   // for set_command_arguments
#include "sys/program_frame.hpp"  // for run_program

// domainlink's own words for memory that cannot be had.
constexpr std::string_view memory_allocation_failed = "Memory allocation failed";

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  pelmo::domainlink::Options options;
  options.arguments.assign(argv + 1, argv + argc);
  return pelmo::run_program(
      "domainlink", [&] { pelmo::domainlink::run_domainlink(options); }, memory_allocation_failed);
}
