// guinfit: the automatic Guinier analysis of one or more curve files on the command line.
// Everything happens in run_guinfit; main only hands over the arguments and the console, and
// turns memory that ran out into an error line.
#include <iostream>
#include <string>
#include <vector>

#include "guinfit.hpp"               // for run_guinfit
#include "sys/exhausted_memory.hpp"  // for ends_in_exhausted_memory, out_of_memory_text

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv, argv + argc);
  int status = 1;
  // An allocation that cannot be met ends the run as the suite's programs end it, with its
  // error line in guinfit's form.
  if (pelmo::ends_in_exhausted_memory(
          [&] { status = pelmo::guinfit::run_guinfit(arguments, std::cout, std::cerr); })) {
    std::cerr << "Error: " << pelmo::out_of_memory_text << "\n";
    return 1;
  }
  return status;
}
