// The files the refinement programs' benchmarks run on: lysozyme (examples/lysozyme.pdb) and
// its residues 1–80, their order-15 amplitudes on 51 points to 0.5 Å⁻¹ computed from the atoms,
// and a curve of 150 points to 0.45 Å⁻¹, all in a scratch directory that becomes the working
// directory. The programs run from command files with the console captured.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../../../tests/support/amplitude_fixtures.hpp"
#include "bench_folder.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"

namespace pelmo::bench {

// Makes (once) and enters the scratch directory with b.pdb, a.pdb, b15.alm, a15.alm, curve.dat;
// it is kept to the end of the process, as the programs' units stay open into it.
inline void enter_scratch_directory() {
  static const benchmarks::BenchFolder folder("pelmo-refine-bench");
  static const std::filesystem::path dir = [] {
    cfact(MaxOrder::order20);
    const std::filesystem::path& d = folder.path();
    std::filesystem::current_path(d);
    const std::string pdb = std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb";
    std::filesystem::copy_file(pdb, "b.pdb", std::filesystem::copy_options::overwrite_existing);
    {
      std::ifstream in(pdb);
      std::ofstream out("a.pdb");
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("ATOM", 0) == 0 && std::stoi(line.substr(22, 4)) > 80) continue;
        if (line.rfind("HETATM", 0) == 0) continue;
        out << line << '\n';
      }
    }
    std::vector<double> s;
    for (int k = 0; k < 51; ++k) s.push_back(0.01 * k);
    const testing::PointAtoms b = testing::lysozyme_atoms();
    const testing::PointAtoms b_centred =
        testing::placed(b, 0, 0, 0, testing::mean_position(b), {0, 0, 0});
    testing::write_amplitude_file("b15.alm", "b.pdb", 15, s,
                                  testing::direct_amplitudes(b_centred, s, 15));
    testing::PointAtoms a;
    std::ifstream in("a.pdb");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("ATOM", 0) != 0) continue;
      for (int c = 0; c < 3; ++c) a.xyz.push_back(std::stod(line.substr(30 + 8 * c, 8)));
      a.weight.push_back(6);
    }
    const testing::PointAtoms a_centred =
        testing::placed(a, 0, 0, 0, testing::mean_position(a), {0, 0, 0});
    testing::write_amplitude_file("a15.alm", "a.pdb", 15, s,
                                  testing::direct_amplitudes(a_centred, s, 15));
    // A smooth curve: the monomer's own, scaled (the timing does not depend on the fit).
    const std::vector<double> debye = testing::debye_on_steps(b_centred, 0.003, 151);
    std::vector<double> s_data, i_data;
    for (int k = 1; k <= 150; ++k) s_data.push_back(0.003 * k), i_data.push_back(debye[k]);
    testing::write_noisy_curve("curve.dat", s_data, i_data, 11);
    return d;
  }();
  std::filesystem::current_path(dir);
}

// Runs a program's entry with a command file, its console captured; returns the exit status.
inline int run_captured(const std::vector<std::string>& lines,
                        const std::function<void(const std::vector<std::string>&)>& entry,
                        std::string& output) {
  testing::write_lines("bench.cmd", lines);
  std::istringstream in;
  std::ostringstream out;
  int status = 0;
  {
    ConsoleRedirect redirect(in, out);
    status = exit_status_of([&] { entry({"bench.cmd"}); });
  }
  output = out.str();
  return status;
}

}  // namespace pelmo::bench
