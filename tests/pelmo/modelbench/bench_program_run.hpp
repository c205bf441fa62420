// The real modelbench run in a test's own folder with a private suite directory: lysozyme and
// its residues 1..20 (fragment.pdb) written there, the program started from that folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "subprocess.hpp"
#include "window_build_runs.hpp"

namespace pelmo::modelbench::testing {

class BenchProgramRun : public pelmo::testing::WindowBuildRun {
 protected:
  // Lysozyme and its residues 1..20 in the test's folder.
  void write_bodies() {
    namespace fs = std::filesystem;
    const std::string lysozyme = std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb";
    fs::copy_file(lysozyme, dir() / "lysozyme.pdb");
    std::ifstream in(lysozyme);
    std::ofstream out(dir() / "fragment.pdb");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("ATOM", 0) == 0 && line.size() > 26 && std::stoi(line.substr(22, 4)) <= 20)
        out << line << '\n';
  }
  pelmo::testing::ProcessRun run_bench(const std::vector<std::string>& arguments) {
    namespace fs = std::filesystem;
    const fs::path here = fs::current_path();
    fs::current_path(dir());
    pelmo::testing::ProcessRun run =
        pelmo::testing::run_process(program_path("modelbench"), arguments, {""});
    fs::current_path(here);
    return run;
  }
};

}  // namespace pelmo::modelbench::testing
