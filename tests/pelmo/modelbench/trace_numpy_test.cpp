// The bench's trace against numpy: the start-up on lysozyme and a fragment of it, body 2 turned
// and shifted with the keys, then the whole scene turned; trace_numpy.py reads the PDB files
// itself, turns the CA atoms with numpy as the keys compose the motions, checks the bodies'
// Euler angles and shifts against the z-y-z rotation about the reader's centre, projects the
// atoms with the view's mapping and finds every traced segment in the draw log within a pixel;
// the information panel's centres and angles are checked against the numpy motions as well.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../qwin/window_session.hpp"  // for run_session
#include "key_loop.hpp"
#include "panels.hpp"
#include "startup.hpp"
#include "placement.hpp"
#include "subprocess.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;

// The residues 1..20 of a PDB file, as a file of its own.
void write_fragment(const std::string& from, const std::string& to) {
  std::ifstream in(from);
  std::ofstream out(to);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) != 0 || line.size() < 26) continue;
    if (std::stoi(line.substr(22, 4)) <= 20) out << line << '\n';
  }
}

TEST(BenchTraceTruth, KeyMotionsAndTheDrawnTraceAgreeWithNumpy) {
  const fs::path folder = fs::current_path() / "trace_numpy";
  fs::create_directories(folder);
  const std::string lysozyme = std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb";
  const std::string fragment = (folder / "fragment.pdb").string();
  write_fragment(lysozyme, fragment);
  const std::string parameters = (folder / "parameters.txt").string();
  // The bench's own start-up on the two files (a 1024 × 768 screen: the frame 945 × 708, the
  // three-dimensional window at its first zoom size), then the keys.
  const std::vector<int> codes = {'2', 224, 72, 224, 72, 224, 72, 224, 116, 224, 116,
                                  '0', 224, 75, loop_end_code};
  std::deque<int> keys(codes.begin(), codes.end());
  const auto run = pelmo::testing::run_session("", [&] {
    Bench bench(*window_services());
    modelbench(bench, {lysozyme, fragment}, [&] {
      const int c = keys.front();
      keys.pop_front();
      return c;
    });
    const Scene& s = bench.scene;
    ASSERT_EQ(s.nbody, 2);
    const PixelSize window = bench.graphics.size();
    std::ofstream out(parameters);
    out.precision(9);
    out << lysozyme << '\n' << fragment << '\n';
    out << window.width << ' ' << window.height << ' ' << s.viewpixw << ' ' << s.viewpixh << ' '
        << s.scenesize << ' ' << s.angstep << ' ' << s.spacestep << '\n';
    for (int b = 1; b <= 2; ++b) {
      double alpha = 0, beta = 0, gamma = 0;
      matrixtoeuler(bench.scene, alpha, beta, gamma, b);
      out << alpha << ' ' << beta << ' ' << gamma << ' ' << at(s.bodymat[b], 1, 4) << ' '
          << at(s.bodymat[b], 2, 4) << ' ' << at(s.bodymat[b], 3, 4) << '\n';
    }
    // The information panel's lines of the two bodies.
    for (int b = 1; b <= 2; ++b) out << body_line(s, b) << '\n';
  });
  ASSERT_EQ(run.status, 0);
  const std::string trace = (folder / "trace.txt").string();
  std::ofstream(trace) << run.trace;
  const auto python = pelmo::testing::run_process(
      "/usr/bin/python3", {std::string(PELMO_SOURCE_DIR) + "/tests/pelmo/modelbench/trace_numpy.py",
                           parameters, trace});
  EXPECT_EQ(python.exit_status, 0) << python.output << python.errors;
  fs::remove_all(folder);
}

}  // namespace
}  // namespace pelmo::modelbench
