// guinfit: the automatic Guinier analysis of one or more curve files on the command line.
// Everything happens in run_guinfit; main only hands over the arguments and the console.
#include <iostream>
#include <string>
#include <vector>

#include "guinfit.hpp"  // for run_guinfit

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv, argv + argc);
  return pelmo::guinfit::run_guinfit(arguments, std::cout, std::cerr);
}
