// Runs of loopfill for its tests: the answers of the dialogue in User or Expert mode, the known
// part and the sequence of lysozyme's CA trace, and its curve as loopfill's own forward model
// (typed residues and the waters on their envelope) made a .out by the project's pdis.
#pragma once

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console_capture.hpp"              // for run_with_answers
#include "loopfill.hpp"
#include "loopfill_test_chains.hpp"         // for lysozyme_trace
#include "reconstruction_known_answers.hpp"  // for run_pdis
#include "reconstruction_runs.hpp"          // for fixed_clock, write_ca_file
#include "residue_scattering.hpp"
#include "sasdata/geometry.hpp"             // for agrid, water_directions, default_water_order
#include "sasdata/residues.hpp"             // for residue_letters
#include "sys/format.hpp"                   // for format_text
#include "sys/sysinf.hpp"                   // for fill_sysinf

namespace pelmo::loopfill::testing {

// The answers by row name; rows asked only in Expert mode are left out of a User-mode text.
struct LoopfillAnswers {
  bool expert = false;
  std::map<std::string, std::string> row = {
      {"log", "run.log"}, {"description", "loopfill test"}, {"input", "trace.out"},
      {"known", "known.pdb"}, {"sequence", "trace.seq"}};
  std::string& operator[](const std::string& name) { return row[name]; }
  std::string text() const {
    static const std::vector<std::pair<const char*, bool>> order = {
        {"mode", false}, {"log", false}, {"description", false}, {"input", false},
        {"unit", false}, {"portion", false}, {"knots", true}, {"known", false},
        {"shift", true}, {"packing", false}, {"symmetry", false}, {"insertion", false},
        {"atoms", false}, {"order", false}, {"ra", false}, {"contrast", false},
        {"rs", true}, {"hyd", true}, {"bur", true}, {"pot", true}, {"ang", true},
        {"loop_only", true}, {"dih", true}, {"dst", true}, {"ca_cb", true}, {"cb_cb", true},
        {"spr", true}, {"sequence", false}, {"miyazawa", false}, {"weight", true},
        {"scale", true}, {"fix", true}, {"temperature", true}, {"factor", true},
        {"moved", true}, {"iterations", true}, {"successes", true}, {"min_successes", true},
        {"steps", true}};
    std::string t = expert ? "E\n" : "\n";
    for (const auto& [name, expert_only] : order) {
      if (std::string(name) == "mode" || (expert_only && !expert)) continue;
      const auto at = row.find(name);
      t += (at == row.end() ? "" : at->second) + "\n";
    }
    return t;
  }
};

// The one-letter sequence of types, 60 letters a line.
inline void write_sequence(const std::string& path, const std::vector<int>& types) {
  std::ofstream out(path);
  for (std::size_t i = 0; i < types.size(); ++i) {
    out << residue_letters[types[i] - 1];
    if (i % 60 == 59 || i + 1 == types.size()) out << '\n';
  }
}

// loopfill's forward curve of the residues: the waters on the envelope of the default grid, the
// Debye sum with the residues' form factors times Φ, at 255 points up to s_max with 1 % noise
// over a background of 1 % of I(0); a three-column .dat file. Returns the largest distance.
inline double write_loopfill_curve(const std::string& path, const std::vector<double>& residues,
                                   const std::vector<int>& types, double s_max, unsigned seed) {
  const int n = static_cast<int>(types.size());
  agrid(0, default_water_order(n));
  const std::vector<std::array<double, 3>> directions = water_directions();
  const int waters = static_cast<int>(directions.size()), total = n + waters;
  std::vector<double> xyz = residues, radius;
  xyz.resize(3 * total, 0.0);
  BeadEnvelope shell;
  place_envelope_waters(n, waters, 5.0, directions, xyz, radius, shell);
  std::vector<int> all_types = types;
  all_types.resize(total, 0);
  std::vector<double> grid(256), form_factors, phi, potential(210, 0.0);
  for (int k = 0; k < 256; ++k) grid[k] = k * s_max / 255;
  residue_form_factors(grid, static_cast<double>(0.03f), waters, form_factors, phi);
  const SincLine sinc = sinclin(n * 3.8 * s_max);
  ScatteringState state;
  scatpot(n, total, xyz, radius, all_types, {256, grid, form_factors, potential, &sinc}, state);
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::ofstream out(path);
  out << "lysozyme CA trace, loopfill's forward model with 1 % noise\n";
  const double background = 0.01 * phi[0] * state.intensity[0];
  for (int k = 1; k < 256; ++k) {
    const double value = phi[k] * state.intensity[k];
    const double sigma = 0.01 * (value + background);
    out << format_text("(3E16.8)", {grid[k], value + sigma * gauss(random), sigma}) << '\n';
  }
  return state.largest_distance;
}

// The known-answer files in the frame of the known part's centre: trace.out from the whole trace, known.pdb without residues
// first..last, trace.seq with the whole sequence. Returns pdis's exit status; the trace and its
// types come back.
inline int write_known_answer(int first, int last, std::vector<double>& trace,
                              std::vector<int>& types, double s_max = 0.3) {
  lysozyme_trace(trace, types);
  // The frame of the program: the known part's centre at the origin, where the envelope of the
  // waters is centred.
  std::array<double, 3> centre{};
  int known = 0;
  for (std::size_t i = 0; i < types.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    if (number >= first && number <= last) continue;
    ++known;
    for (int c = 0; c < 3; ++c) centre[c] += trace[3 * i + c];
  }
  for (std::size_t i = 0; i < types.size(); ++i) {
    for (int c = 0; c < 3; ++c) trace[3 * i + c] -= centre[c] / known;
  }
  const double dmax = write_loopfill_curve("trace.dat", trace, types, s_max, 2047);
  write_sequence("trace.seq", types);
  std::vector<double> kept;
  for (std::size_t i = 0; i < types.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    if (number >= first && number <= last) continue;
    kept.insert(kept.end(), trace.begin() + 3 * i, trace.begin() + 3 * i + 3);
  }
  pelmo::testing::write_ca_file("known.pdb", kept);
  return pelmo::testing::run_pdis("trace.dat", "trace.out", std::ceil(dmax));
}

// A run in this process: the state, the status and the screen; set up only, or annealed and
// finished as well.
struct LoopfillInProcess {
  std::unique_ptr<LoopfillRun> run = std::make_unique<LoopfillRun>();
  int status = -1;
  std::string screen;
};
inline LoopfillInProcess run_loopfill_in_process(const std::string& answers, bool whole) {
  LoopfillInProcess r;
  fill_sysinf();
  const pelmo::testing::ConsoleRun console = pelmo::testing::run_with_answers(answers, [&] {
    set_up_loopfill(pelmo::testing::fixed_clock(), *r.run);
    if (!whole) return;
    anneal_loopfill(*r.run);
    finish_loopfill(*r.run);
  });
  r.status = console.status;
  r.screen = console.screen;
  return r;
}

}  // namespace pelmo::loopfill::testing
