// A beadshape run set up in batch mode on an analytic fixture, with the console captured:
// what the unit tests of the goal function, the moves and the symmetry tables start from.
#pragma once

#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bead_run.hpp"
#include "beadshape.hpp"
#include "pdis_out_fixtures.hpp"
#include "sys/sysinf.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"

namespace pelmo::beadshape::test {

// The positions of the ATOM records of a model file.
inline std::vector<std::array<double, 3>> atom_positions(const std::string& path) {
  std::vector<std::array<double, 3>> atoms;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ATOM  ", 0) != 0) continue;
    atoms.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                     std::stod(line.substr(46, 8))});
  }
  return atoms;
}

struct PreparedRun {
  std::unique_ptr<BeadRun> run = std::make_unique<BeadRun>();
  Score current;
  std::string screen;
};

// Writes the fixture as <stem>.out and sets the run up to the annealing.
inline PreparedRun prepare(const pelmo::test::PdisOutFixture& fixture, const std::string& stem,
                           const std::string& symmetry = "P1", char mode = 'F',
                           std::int32_t seed = 7) {
  pelmo::test::write_pdis_out(stem + ".out", fixture);
  PreparedRun p;
  pelmo::fill_sysinf();  // the file system word that names the output files
  Settings& s = p.run->settings;
  s.dialogue = false;
  s.mode = &mode_of_letter(mode);
  s.symmetry = symmetry;
  s.seed = seed;
  s.input = stem + ".out";
  s.log_name = stem + ".log";
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    p.current = set_up_run(*p.run);
  }
  p.screen = out.str();
  return p;
}

// A dialogue run in this process with the answers as standard input and a fixed seed (the
// dialogue takes its seed from the clock): the screen text and the exit status.
struct DialogueRun {
  int exit_status = -1;
  std::string output;
};
inline DialogueRun run_dialogue(const std::string& answers, std::int32_t seed = 1) {
  pelmo::fill_sysinf();
  DialogueRun result;
  std::istringstream in(answers);
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    result.exit_status = exit_status_of([&] {
      BeadRun run;
      run.settings.dialogue = true;
      run.settings.seed = seed;
      run_beadshape(run);
    });
  }
  result.output = out.str();
  return result;
}

}  // namespace pelmo::beadshape::test
