// The known-answer mixture of the fracfit tests, made by tests/pelmo/fracfit/data/
// make_mixture.py with sasmodels (run by /usr/bin/python3) into the working directory: ff.dat,
// mix.dat (noise-free), mixn.dat (1 % seeded noise) and the closed-form truth.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "subprocess.hpp"  // for run_process

namespace pelmo::fracfit::testing {

struct MixtureTruth {
  std::vector<double> fractions;
  double mw_mean = 0, rg_mean = 0;
};

// Writes the files into the current directory; fails the test when python cannot.
inline MixtureTruth make_mixture_files() {
  const auto run = pelmo::testing::run_process(
      "/usr/bin/python3", {std::string(PELMO_TEST_DATA_DIR) + "/make_mixture.py", "."});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  MixtureTruth truth;
  std::ifstream in("truth.txt");
  truth.fractions.resize(3);
  for (double& f : truth.fractions) in >> f;
  in >> truth.mw_mean >> truth.rg_mean;
  EXPECT_TRUE(in) << "truth.txt";
  return truth;
}

}  // namespace pelmo::fracfit::testing
