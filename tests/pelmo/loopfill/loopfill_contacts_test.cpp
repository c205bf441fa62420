// loopfill on curves its residue model cannot meet exactly: atomscat's curve of lysozyme's CA
// trace (each CA an atom, not a residue with its form factor) with 1 % seeded noise, made a .out
// by autopdis. Such a curve pays for loop residues packed onto the known part or onto each
// other; the returned loops must still keep every residue apart from all others and every link
// near 3.8 Å. Four loops of 8 to 12 residues at four places, four seeds each.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "loopfill_runs.hpp"
#include "program_run_directory.hpp"
#include "reconstruction.hpp"  // for shortest_sound_link, longest_sound_link
#include "subprocess.hpp"      // for run_process
#include "text_files.hpp"      // for file_lines

namespace pelmo::loopfill {
namespace {

using testing::LoopfillAnswers;

// atomscat's curve of the CA lines of examples/lysozyme.pdb on 256 points up to 0.3 Å⁻¹, 1 %
// noise over a background of 1 % of I(0) as trace.dat, and autopdis's trace.out of it.
void write_atom_curve() {
  {
    std::ifstream pdb(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
    std::ofstream out("chain.pdb");
    for (std::string line; std::getline(pdb, line);) {
      if (line.rfind("ATOM", 0) == 0 && line.substr(12, 4) == " CA ") out << line << '\n';
    }
  }
  const std::string bin = PELMO_PROGRAM_DIR;
  const auto scattering = pelmo::testing::run_process(
      bin + "/atomscat", {"chain.pdb", "/sm", "0.3", "/ns", "256", "/kp", "Y"});
  ASSERT_EQ(scattering.exit_status, 0) << scattering.output;
  std::ifstream curve("chain00.int");
  std::string line;
  std::getline(curve, line);  // title
  std::vector<std::array<double, 2>> points;
  while (std::getline(curve, line)) {
    std::istringstream fields(line);
    double s = 0, intensity = 0;
    if (fields >> s >> intensity) points.push_back({s, intensity});
  }
  ASSERT_EQ(points.size(), 256u);
  std::mt19937 random(2047);
  std::normal_distribution<double> gauss(0.0, 1.0);
  {
    std::ofstream out("trace.dat");
    out << "lysozyme CA trace, atomscat's curve with 1 % noise\n";
    const double background = 0.01 * points[0][1];
    for (std::size_t k = 1; k < points.size(); ++k) {
      const double sigma = 0.01 * (points[k][1] + background);
      out << format_text("(3E16.8)", {points[k][0], points[k][1] + sigma * gauss(random), sigma})
          << '\n';
    }
  }
  const auto pdis = pelmo::testing::run_process(bin + "/autopdis", {"trace.dat"});
  ASSERT_EQ(pdis.exit_status, 0) << pdis.output;
}

double distance(const std::vector<double>& xyz, int a, int b) {  // 1-based residues
  double d2 = 0;
  for (int c = 0; c < 3; ++c) d2 += std::pow(xyz[3 * (a - 1) + c] - xyz[3 * (b - 1) + c], 2);
  return std::sqrt(d2);
}

// The residue coordinates of a model file (after its three header lines, before the waters).
std::vector<double> model_residues(const std::string& path) {
  std::vector<double> xyz;
  const std::vector<std::string> lines = pelmo::testing::file_lines(path);
  for (std::size_t i = 3; i < lines.size(); ++i) {
    if (lines[i].size() > 21 && lines[i][21] == 'W') break;
    for (int c = 0; c < 3; ++c) xyz.push_back(std::stod(lines[i].substr(30 + 8 * c, 8)));
  }
  return xyz;
}

// What a returned loop shows: its closest pair with a loop residue, its links (the two to the
// known part included) outside 3.3–4.3 Å, its Rf and its chi.
struct LoopResult {
  double closest = 1e9, rf = 0, chi = 0;
  int bad_links = 0;
  bool sound() const { return closest >= reconstruction::shortest_sound_link && bad_links == 0; }
};

LoopResult loop_result(const std::string& id, int first, int last, int n) {
  LoopResult r;
  const std::vector<double> x = model_residues(id + ".pdb");
  EXPECT_EQ(static_cast<int>(x.size()), 3 * n) << id;
  if (static_cast<int>(x.size()) != 3 * n) return r;
  for (int i = first; i <= last; ++i) {
    for (int j = 1; j <= n; ++j) {
      if (j != i && std::abs(i - j) > 1) r.closest = std::min(r.closest, distance(x, i, j));
    }
  }
  for (int i = first - 1; i <= last; ++i) {
    const double link = distance(x, i, i + 1);
    r.closest = std::min(r.closest, link);
    if (link < reconstruction::shortest_sound_link || link > reconstruction::longest_sound_link) {
      ++r.bad_links;
    }
  }
  const std::vector<std::string> model = pelmo::testing::file_lines(id + ".pdb");
  r.rf = std::stod(model.at(2).substr(model.at(2).find("Rf:") + 3, 8));
  r.chi = pelmo::testing::caption_value(pelmo::testing::file_contents(id + ".log"),
                                        "Final Chi against raw data");
  return r;
}

// The Rf of the true loop under the program's own set-up of the same files (the known part's
// centre is the frame of both).
double true_loop_rf(const std::vector<double>& trace, int first, int last) {
  LoopfillAnswers a;
  a["log"] = "truth.log";
  a["atoms"] = std::to_string(last - first + 1);
  auto r = testing::run_loopfill_in_process(a.text(), false);
  EXPECT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  LoopfillRun& run = *r.run;
  EXPECT_EQ(run.insertion, first - 1);
  std::copy(trace.begin() + 3 * (first - 1), trace.begin() + 3 * last,
            run.xyz.begin() + 3 * (first - 1));
  ModelTerms m;
  compute_full_terms(run, m);
  const double scale = reconstruction::least_squares_scale(run.base, m.scattering.intensity);
  return std::sqrt(reconstruction::r_squared(run.base, scale, m.scattering.intensity));
}

// A loop removed from the trace: the known part in its own file, and the Rf of the true loop in
// the frame of the known part's centre (where the program puts it).
struct RemovedLoop {
  int first = 0, last = 0;
  std::string known;
  double true_rf = 0;
};

RemovedLoop remove_loop(int first, int last, const std::vector<int>& types) {
  RemovedLoop loop{first, last, "known" + std::to_string(first) + ".pdb"};
  std::vector<double> trace;
  std::vector<int> unused;
  testing::lysozyme_trace(trace, unused);
  const int n = static_cast<int>(types.size());
  std::array<double, 3> centre{};
  std::vector<double> known;
  for (int i = 1; i <= n; ++i) {
    if (i >= first && i <= last) continue;
    known.insert(known.end(), trace.begin() + 3 * (i - 1), trace.begin() + 3 * i);
    for (int c = 0; c < 3; ++c) centre[c] += trace[3 * (i - 1) + c];
  }
  const double kept = static_cast<double>(known.size() / 3);
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) trace[3 * i + c] -= centre[c] / kept;
  }
  pelmo::testing::write_ca_file(loop.known, known);
  pelmo::testing::write_ca_file("known.pdb", known);  // the in-process set-up's name
  loop.true_rf = true_loop_rf(trace, first, last);
  return loop;
}

class LoopfillContacts : public pelmo::testing::ProgramRunDirectory {
 protected:
  LoopfillContacts() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/loopfill") {}
};

// The schedule is cut from the defaults' 15000 trials a temperature over about 50 temperatures
// to 4000 over 34 cooled by 0.85, which ends near the same temperature and spring weight; the 16
// runs go at once. Without the refusal of trials that put a residue on another, 10 of these 16
// runs returned residues 1.3–3.2 Å apart, on three of the four loops.
TEST_F(LoopfillContacts, NoResidueSitsOnAnotherOnLoopsOfSeveralPlaces) {
  ASSERT_NO_FATAL_FAILURE(write_atom_curve());
  std::vector<double> trace;
  std::vector<int> types;
  testing::lysozyme_trace(trace, types);
  const int n = static_cast<int>(types.size());
  testing::write_sequence("trace.seq", types);
  std::vector<RemovedLoop> loops;
  for (const auto& [first, last] : {std::pair{17, 24}, {44, 53}, {60, 71}, {100, 107}}) {
    loops.push_back(remove_loop(first, last, types));
  }
  const std::array<int, 4> seeds = {11, 12, 13, 14};
  // Run names of at most six characters, the length of a project identificator.
  auto id_of = [](const RemovedLoop& loop, int seed) {
    return std::to_string(seed % 100) + "_" + std::to_string(loop.first);
  };
  std::vector<pelmo::testing::ProcessRun> runs(loops.size() * seeds.size());
  {
    std::vector<std::jthread> threads;
    for (std::size_t l = 0; l < loops.size(); ++l) {
      for (std::size_t k = 0; k < seeds.size(); ++k) {
        LoopfillAnswers a;
        a.expert = true;
        a["log"] = id_of(loops[l], seeds[k]) + ".log";
        a["known"] = loops[l].known;
        a["atoms"] = std::to_string(loops[l].last - loops[l].first + 1);
        a["factor"] = "0.85";
        a["iterations"] = "4000";
        a["successes"] = "400";
        a["min_successes"] = "4";
        a["steps"] = "34";
        const std::string seed = "PELMO_SEED=" + std::to_string(seeds[k]);
        threads.emplace_back([&runs, slot = l * seeds.size() + k, seed, text = a.text(), this] {
          runs[slot] = pelmo::testing::run_process("/usr/bin/env", {seed, program_file()}, {text});
        });
      }
    }
  }
  for (std::size_t l = 0; l < loops.size(); ++l) {
    const RemovedLoop& loop = loops[l];
    int sound = 0;
    for (std::size_t k = 0; k < seeds.size(); ++k) {
      const pelmo::testing::ProcessRun& p = runs[l * seeds.size() + k];
      ASSERT_EQ(p.exit_status, 0) << p.output.substr(p.output.size() > 2000 ? p.output.size() - 2000
                                                                            : 0);
      const LoopResult r = loop_result(id_of(loop, seeds[k]), loop.first, loop.last, n);
      sound += r.sound();
      std::cout << "loop " << loop.first << "-" << loop.last << " seed " << seeds[k] << ": closest "
                << r.closest << " A, bad links " << r.bad_links << ", Rf " << r.rf << " (true loop "
                << loop.true_rf << "), chi " << r.chi << "\n";
      EXPECT_LE(r.rf, loop.true_rf)
          << "the fit of a returned loop is no worse than the true loop's";
      EXPECT_TRUE(std::isfinite(r.chi)) << id_of(loop, seeds[k]);
    }
    EXPECT_GE(sound, 3) << "loop " << loop.first << "-" << loop.last
                        << ": runs with no residue closer than 3.3 A and every link in 3.3-4.3 A";
  }
}

}  // namespace
}  // namespace pelmo::loopfill
