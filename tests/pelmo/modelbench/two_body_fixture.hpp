// The two-body fixture of the bench's tool runs: lysozyme (examples/lysozyme.pdb as lyz.pdb),
// its amplitudes of order 6 about its mean (lyz.alm, titled by lyz.pdb, as the refinement tools
// read it), and the noisy curve (lyz.dat) of it beside a copy shifted by 32 Å along x, made
// once and kept in memory.
#pragma once

#include <filesystem>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

#include "amplitude_fixtures.hpp"

namespace pelmo::modelbench::testing {

// Writes lyz.pdb, lyz.alm and lyz.dat into `folder` (made the first time in a folder of its
// own, kept in memory after).
inline void write_two_body_fixture(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  namespace ts = pelmo::testing;
  static const std::vector<std::pair<std::string, std::string>> files = [] {
    const fs::path f = fs::current_path() / "two_body_fixture";
    fs::remove_all(f);
    fs::create_directories(f);
    const ts::PointAtoms atoms = ts::lysozyme_atoms();
    const ts::PointAtoms centred = ts::placed(atoms, 0, 0, 0, ts::mean_position(atoms), {0, 0, 0});
    std::vector<double> s(51);
    for (int k = 0; k < 51; ++k) s[k] = 0.01 * k;
    ts::write_amplitude_file((f / "lyz.alm").string(), "lyz.pdb", 6, s,
                             ts::direct_amplitudes(centred, s, 6));
    const ts::PointAtoms copy = ts::placed(centred, 0, 0, 0, {0, 0, 0}, {32, 0, 0});
    const std::vector<double> curve = ts::debye_on_steps(ts::joined(centred, copy), 0.005, 61);
    std::vector<double> sd, id;
    for (int k = 1; k <= 60; ++k) sd.push_back(0.005 * k), id.push_back(curve[k]);
    ts::write_noisy_curve((f / "lyz.dat").string(), sd, id, 4711);
    fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb", f / "lyz.pdb");
    std::vector<std::pair<std::string, std::string>> kept;
    for (const char* name : {"lyz.pdb", "lyz.alm", "lyz.dat"}) kept.emplace_back(name, ts::file_text((f / name).string()));
    fs::remove_all(f);
    return kept;
  }();
  for (const auto& [name, text] : files) std::ofstream(folder / name, std::ios::binary) << text;
}

}  // namespace pelmo::modelbench::testing
