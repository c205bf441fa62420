// Fixtures of the phasebead tests: a working folder per test, a packed-ball model file with
// every phase allowed, curve, control and master files, the answer file of a run, and a run
// set up (or run to the end) in this process with the console captured.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "phase_run.hpp"
#include "phasebead.hpp"
#include "sasdata/dummy_atom_model.hpp"
#include "sasdata/dummy_atom_records.hpp"
#include "sasdata/search_volumes.hpp"
#include "sys/program_frame.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo::phasebead::test {

// A fresh folder named after the running test, made current for the test's life.
class Workspace {
 public:
  Workspace() : previous_(std::filesystem::current_path()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = previous_ / (std::string(info->test_suite_name()) + "_" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~Workspace() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_, dir_;
};

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// A ball of radius a (Å) packed with beads of radius r, each free in state 2 of the list
// 0, 1, …, phases (the layout volgen writes), its centre at (shift, shift, shift); returns
// the atom count.
inline int write_ball_model(const std::string& path, double a, double r, int phases,
                            std::string symbol = "P1  ", double shift = 0) {
  DummyAtomModel model;
  int n = 0;
  damell(r, n, 20000, model.xyz, a, a, a, symbol);
  model.count = n;
  MateTable mates;
  smmtrzer(symbol, r, model.count, model.xyz, 20000, mates);
  n = model.count;
  model.core.assign(n, 0);
  model.current.assign(n, 2);
  model.allowed.assign(n, phases + 1);
  PhaseList list{};
  for (int k = 0; k <= phases; ++k) list[k] = k;
  model.phases.assign(n, list);
  model.packing_radius = r;
  for (double& v : model.xyz) v += shift;
  std::ofstream out(path);
  out << " Packed ball\n DAM packing radius .......... : " << r << "\n";
  for (int i = 0; i < n; ++i) out << dummy_atom_record(model, i, i + 1, "CA") << "\n";
  return n;
}

// A curve file: a title line and rows s, I (and σ when given).
inline void write_curve(const std::string& path, const std::vector<double>& s,
                        const std::vector<double>& i, const std::vector<double>& sigma = {}) {
  std::ofstream out(path);
  out << " curve\n";
  out.precision(10);
  for (std::size_t k = 0; k < s.size(); ++k) {
    out << s[k] << " " << i[k];
    if (!sigma.empty()) out << " " << sigma[k];
    out << "\n";
  }
}

// The answers of a run, in the order of the dialogue (blank: the default).
struct Answers {
  std::string log = "run.log", description = "test run", master = "run.mst", order = "";
  std::string model = "ball.pdb", symmetry = "", reset = "", radius = "", volume = "";
  std::string preference = "", loose = "", discontiguity = "";
  std::string randomise = "";  // followed by start_model_extra when "N"
  std::string start_model_extra = "";
  std::string fix_overall = "";  // followed by overall_extra when "Y"
  std::string overall_extra = "";
  std::string volume_weight = "", rg_weight = "", centre = "", temperature = "", schedule = "";
  std::string iterations = "200", successes = "20", min_successes = "", steps = "1", plot = "";
  std::string tail = "";

  std::string text() const {
    std::string t;
    for (const std::string* a : {&log, &description, &master, &order, &model, &symmetry, &reset,
                                 &radius, &volume, &preference, &loose, &discontiguity,
                                 &randomise}) {
      t += *a + "\n";
    }
    t += start_model_extra;
    t += fix_overall + "\n";
    t += overall_extra;
    for (const std::string* a : {&volume_weight, &rg_weight, &centre, &temperature, &schedule,
                                 &iterations, &successes, &min_successes, &steps, &plot}) {
      t += *a + "\n";
    }
    return t + tail;
  }
};

inline Options fixed_clock() {
  Options o;
  o.clock = LocalClock{2026, 12, 19, 13, 45, 7, 0};
  return o;
}

// A run set up to the annealing in this process.
struct Prepared {
  std::unique_ptr<Run> run = std::make_unique<Run>();
  int exit_status = -1;
  std::string screen;
};
inline Prepared prepare(const Answers& answers) {
  fill_sysinf();
  Prepared p;
  p.run->options = fixed_clock();
  std::istringstream in(answers.text());
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    p.exit_status = exit_status_of([&] { set_up_run(*p.run); });
  }
  p.screen = out.str();
  return p;
}

// A whole run in this process: exit status and screen text.
struct Finished {
  int exit_status = -1;
  std::string screen;
};
inline Finished run_whole(const Answers& answers) {
  fill_sysinf();
  Finished f;
  std::istringstream in(answers.text());
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    f.exit_status = exit_status_of([&] { run_phasebead(fixed_clock()); });
  }
  f.screen = out.str();
  return f;
}

inline std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace pelmo::phasebead::test
