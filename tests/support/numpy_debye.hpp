// The exact Debye sums the scattering tests compare with: a numpy script run on the beads and
// grid files a test wrote into a folder, its intensities read back and the folder removed.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "subprocess.hpp"  // for run_process

namespace pelmo::testing {

// The intensities `script` writes for folder/beads.txt and folder/grid.txt (empty, with the
// script's errors in `errors`, when it fails); the folder is removed either way.
inline std::vector<double> numpy_debye_sum(const std::string& script,
                                           const std::filesystem::path& folder,
                                           std::string& errors) {
  const ProcessRun run = run_process(
      "/usr/bin/python3", {script, (folder / "beads.txt").string(), (folder / "grid.txt").string(),
                           (folder / "intensity.txt").string()});
  std::vector<double> exact;
  errors = run.errors;
  if (run.exit_status == 0) {
    std::ifstream in(folder / "intensity.txt");
    for (double v; in >> v;) exact.push_back(v);
  }
  std::filesystem::remove_all(folder);
  return exact;
}

}  // namespace pelmo::testing
