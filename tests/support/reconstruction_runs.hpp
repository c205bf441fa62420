// Runs of the reconstruction programs in the test's own process: a fixed clock (13:45:07, so
// the seed is 134507) and processor time, the curve of a distance-distribution file made from
// lysozyme's C-alpha trace, the known structure as CA records, and the answers of the
// dialogue in User or Expert mode.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"     // for run_with_answers
#include "pdis_out_fixtures.hpp"   // for cloud_fixture, write_pdis_out
#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "reconstruction.hpp"      // for run_reconstruction, Options
#include "sys/format.hpp"          // for format_text
#include "sys/sysinf.hpp"          // for fill_sysinf

namespace pelmo::testing {

// The fixed clock and processor time of a test run.
inline reconstruction::Options fixed_clock() {
  reconstruction::Options o;
  o.clock = [] { return LocalClock{2026, 12, 19, 13, 45, 7, 0}; };
  o.cpu_seconds = [](int mode) { return mode == 0 ? 0.0 : 1.5; };
  return o;
}

// The C-alpha positions of examples/lysozyme.pdb, 3 per residue, Å.
inline std::vector<double> lysozyme_ca() {
  std::ifstream in(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  std::vector<double> xyz;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ATOM", 0) == 0 && line.size() > 54 && line.substr(12, 4) == " CA ") {
      for (int c = 0; c < 3; ++c) xyz.push_back(std::stod(line.substr(30 + 8 * c, 8)));
    }
  }
  return xyz;
}

// CA records of the points (a standard PDB file: no flag fields).
inline void write_ca_file(const std::string& path, const std::vector<double>& xyz) {
  std::ofstream out(path);
  for (std::size_t i = 0; i < xyz.size() / 3; ++i) {
    out << format_text("('ATOM  ',I5,'  CA  ALA A',I4,4X,3F8.3,'  1.00 20.00')",
                       {static_cast<int>(i + 1), static_cast<int>(i + 1), xyz[3 * i],
                        xyz[3 * i + 1], xyz[3 * i + 2]})
        << '\n';
  }
}

// The .out file of the lysozyme trace's pair histogram (Dmax about 45 Å).
inline test::PdisOutFixture lysozyme_curve() {
  return test::cloud_fixture(lysozyme_ca(), 120, 0.3, 1000.0);
}

// The answers of a User-mode run, one per question in the order asked.
struct UserAnswers {
  std::string mode, log = "run.log", input = "curve.out", description = "reconstruction test",
                    unit, portion, known = "known.pdb", symmetry, loop, order, rg;
  // tailgrow's contact answers after the loop question (one line each), none for unitrecon.
  std::vector<std::string> contacts;
  std::string text() const {
    std::string t;
    for (const std::string* a : {&mode, &log, &input, &description, &unit, &portion, &known,
                                 &symmetry, &loop}) {
      t += *a + "\n";
    }
    for (const std::string& c : contacts) t += c + "\n";
    return t + order + "\n" + rg + "\n";
  }
};

// The answers of an Expert-mode run: questions 1 to 34 of the dialogue (index = number − 1).
struct ExpertAnswers {
  std::vector<std::string> answer = std::vector<std::string>(34, "");
  ExpertAnswers() {
    answer[0] = "E";
    answer[1] = "run.log";
    answer[2] = "curve.out";
    answer[3] = "expert test";
    answer[7] = "known.pdb";
  }
  // tailgrow's contact answers after the loop question (11).
  std::vector<std::string> contacts;
  std::string& operator[](int question) { return answer[question - 1]; }
  std::string text() const {
    std::string t;
    for (std::size_t q = 0; q < answer.size(); ++q) {
      t += answer[q] + "\n";
      if (q == 10) {
        for (const std::string& c : contacts) t += c + "\n";
      }
    }
    return t;
  }
};

// A whole run of the program on the answers: exit status and screen.
inline ConsoleRun run_reconstruction_with(const reconstruction::ReconstructionProgram& program,
                                          const std::string& answers) {
  fill_sysinf();
  return run_with_answers(answers,
                          [&] { reconstruction::run_reconstruction(program, fixed_clock()); });
}

// The text of a file ("" when missing).
inline std::string text_of_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A test's own folder with the lysozyme curve (curve.out) and the first 40 residues of the
// trace as the known structure (known.pdb).
class ReconstructionRunDirectory : public ProgramRunDirectory {
 protected:
  ReconstructionRunDirectory() : ProgramRunDirectory("") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    test::write_pdis_out("curve.out", lysozyme_curve());
    std::vector<double> trace = lysozyme_ca();
    trace.resize(3 * 40);
    write_ca_file("known.pdb", trace);
  }
};

// A run in this process: set up and annealed, and finished when asked; its state, exit status,
// screen and run time.
struct InProcessRun {
  std::unique_ptr<reconstruction::Run> run = std::make_unique<reconstruction::Run>();
  int status = -1;
  std::string screen;
  double seconds = 0;
};
inline InProcessRun run_in_process(const reconstruction::ReconstructionProgram& program,
                                   const std::string& answers, bool finish = false) {
  InProcessRun r;
  fill_sysinf();
  const auto start = std::chrono::steady_clock::now();
  const ConsoleRun console = run_with_answers(answers, [&] {
    reconstruction::set_up_run(program, fixed_clock(), *r.run);
    reconstruction::anneal(*r.run);
    if (finish) reconstruction::finish(*r.run);
  });
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.status = console.status;
  r.screen = console.screen;
  return r;
}

// The number of the last caption line of the screen that starts with the caption.
inline double caption_value(const std::string& screen, const std::string& caption) {
  const std::size_t at = screen.rfind(caption);
  if (at == std::string::npos) return -1;
  return std::stod(screen.substr(screen.find(": ", at) + 2));
}

// True when the screen shows the question: its text, the dots and the default in "< >".
inline bool asked(const std::string& screen, const std::string& prompt) {
  for (std::size_t at = screen.find(prompt); at != std::string::npos;
       at = screen.find(prompt, at + 1)) {
    std::size_t k = at + prompt.size();
    while (k < screen.size() && (screen[k] == '.' || screen[k] == ' ')) ++k;
    if (k < screen.size() && screen[k] == '<') return true;
  }
  return false;
}

// How often the screen shows the question.
inline int times_asked(const std::string& screen, const std::string& prompt) {
  int count = 0;
  for (std::size_t at = screen.find(prompt); at != std::string::npos;
       at = screen.find(prompt, at + 1)) {
    std::size_t k = at + prompt.size();
    while (k < screen.size() && (screen[k] == '.' || screen[k] == ' ')) ++k;
    if (k < screen.size() && screen[k] == '<') ++count;
  }
  return count;
}

}  // namespace pelmo::testing
