// loopfill's trials on the program's own state: the moves, every incremental term against its
// full recomputation after many accepted trials (P1 and P32), the spring weight's rise over the
// temperatures, and the known answer of lysozyme's loop 60–69.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "loopfill_runs.hpp"
#include "program_run_directory.hpp"
#include "sasdata/geometry.hpp"  // for getang2

namespace pelmo::loopfill {
namespace {

using testing::LoopfillAnswers;

double distance(const std::vector<double>& xyz, int a, int b) {  // 1-based residues
  double d2 = 0;
  for (int c = 0; c < 3; ++c) d2 += std::pow(xyz[3 * (a - 1) + c] - xyz[3 * (b - 1) + c], 2);
  return std::sqrt(d2);
}

class LoopfillAnnealing : public pelmo::testing::ProgramRunDirectory {
 protected:
  LoopfillAnnealing() : ProgramRunDirectory("") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    ASSERT_EQ(testing::write_known_answer(60, 69, trace_, types_), 0);
  }
  // Expert answers with the schedule given; the other rows at their defaults.
  static LoopfillAnswers expert(const std::string& iterations, const std::string& steps) {
    LoopfillAnswers a;
    a.expert = true;
    a["atoms"] = "10";
    a["iterations"] = iterations;
    a["successes"] = iterations;
    a["min_successes"] = "0";
    a["steps"] = steps;
    return a;
  }
  std::vector<double> trace_;
  std::vector<int> types_;
};

// Runs accepted trials and compares every kept term with the full computation.
void expect_incremental_equals_full(LoopfillRun& run, int trials) {
  LoopTrial t;
  int accepted = 0;
  // Trials refused before their scoring (a residue on another) change nothing; up to four
  // proposals a trial are made.
  for (int q = 0; q < 4 * trials && accepted < trials; ++q) {
    if (propose_loop_trial(run, t) != LoopTrialOutcome::evaluated) continue;
    accept_loop_trial(run, t);
    ++accepted;
  }
  ASSERT_GT(accepted, trials / 2);
  const ModelTerms kept = run.now;
  const std::vector<double> kept_waters(run.xyz.begin() + 3 * run.residues, run.xyz.end());
  ModelTerms full;
  compute_full_terms(run, full);
  const std::vector<double> full_waters(run.xyz.begin() + 3 * run.residues, run.xyz.end());
  for (std::size_t k = 0; k < full_waters.size(); ++k) {
    ASSERT_NEAR(kept_waters[k], full_waters[k], 1e-10) << "the envelope kept by dirshape, " << k;
  }
  for (std::size_t k = 0; k < full.scattering.intensity.size(); ++k) {
    EXPECT_NEAR(kept.scattering.intensity[k], full.scattering.intensity[k],
                1e-10 * std::abs(full.scattering.intensity[k]));
  }
  const Terms& a = kept.terms;
  const Terms& b = full.terms;
  struct Term {
    double kept, full;
    const char* name;
  };
  for (const Term& term : {Term{a.pot, b.pot, "Pot"}, Term{a.dst, b.dst, "Dst"},
                           Term{a.burial, b.burial, "P_bur"}, Term{a.hyd, b.hyd, "H"},
                           Term{a.bur, b.bur, "B"}, Term{a.loc, b.loc, "Spr"},
                           Term{a.ang, b.ang, "Ang"}, Term{a.dih, b.dih, "Dih"},
                           Term{a.ca_cb, b.ca_cb, "CA-CB"}, Term{a.cb_cb, b.cb_cb, "CB-CB"}}) {
    EXPECT_NEAR(term.kept, term.full, 1e-10 * std::max(1.0, std::abs(term.full))) << term.name;
  }
  for (std::size_t i = 0; i < full.angles.size(); ++i) {
    EXPECT_NEAR(kept.angles[i], full.angles[i], 1e-12) << "angle " << i + 1;
    EXPECT_NEAR(kept.omega[i], full.omega[i], 1e-12) << "dihedral " << i + 1;
  }
  EXPECT_EQ(kept.scattering.pair_distance.size(), full.scattering.pair_distance.size());
  for (std::size_t p = 0; p < full.scattering.pair_distance.size(); ++p) {
    ASSERT_NEAR(kept.scattering.pair_distance[p], full.scattering.pair_distance[p], 1e-12) << p;
  }
}

TEST_F(LoopfillAnnealing, IncrementalEqualsFullInP1AndP32) {
  struct Case {
    const char* symbol;
    int units, known_last, loop_first, loop_last, atoms, trials;
  };
  // P1: the known answer's model with its loop of 10 after residue 59, 500 trials; P32: six
  // units of the first 40 residues with a tail of 5, 150 trials (each moves 12 residues and
  // the waters they carry; kept short for the sanitizer pass).
  for (const Case& c : {Case{"P1", 1, 129, 60, 69, 10, 500}, Case{"P32", 6, 45, 41, 45, 5, 150}}) {
    std::vector<double> known;
    for (int u = 0; u < c.units; ++u) {
      for (int i = 1; i <= c.known_last; ++i) {
        if (i < c.loop_first || i > c.loop_last) {
          known.insert(known.end(), trace_.begin() + 3 * (i - 1), trace_.begin() + 3 * i);
        }
      }
    }
    pelmo::testing::write_ca_file("known.pdb", known);
    std::vector<int> all;
    for (int u = 0; u < c.units; ++u) all.insert(all.end(), types_.begin(), types_.begin() + c.known_last);
    testing::write_sequence("trace.seq", all);
    LoopfillAnswers a = expert("1", "1");
    a["symmetry"] = c.symbol;
    a["atoms"] = std::to_string(c.atoms);
    a["moved"] = "2";
    auto r = testing::run_loopfill_in_process(a.text(), false);
    ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
    LoopfillRun& run = *r.run;
    ASSERT_EQ(run.residues, c.known_last * c.units) << c.symbol;
    expect_incremental_equals_full(run, c.trials);
  }
}

// Two units of four known residues with a tail of 30 inside 1598 waters, 15 residues of each
// unit moved at once: a move changes more envelope radii than the moved list holds; the trial
// is refused after the warning and leaves the model as it was.
TEST_F(LoopfillAnnealing, MovedListPastItsLimitRejectsTheTrial) {
  std::vector<double> known(trace_.begin(), trace_.begin() + 24);
  pelmo::testing::write_ca_file("known.pdb", known);
  LoopfillAnswers a = expert("1", "1");
  a["symmetry"] = "P2";
  a["atoms"] = "30";
  a["order"] = "16";
  a["moved"] = "15";
  auto r = testing::run_loopfill_in_process(a.text(), false);
  ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  LoopfillRun& run = *r.run;
  ASSERT_EQ(run.residues + run.waters, 68 + 1598);
  const std::vector<double> radius = run.radius, xyz = run.xyz;
  const double f = run.now.f;
  LoopTrial t;
  int refused = 0;
  pelmo::testing::ConsoleRun console = pelmo::testing::run_with_answers("", [&] {
    for (int q = 0; q < 10; ++q) {
      const LoopTrialOutcome outcome = propose_loop_trial(run, t);
      if (outcome == LoopTrialOutcome::too_many_moved) {
        ++refused;
        ASSERT_EQ(t.moved.size(), static_cast<std::size_t>(max_moved));
        ASSERT_EQ(run.radius, radius);
      } else if (outcome == LoopTrialOutcome::evaluated) {
        reject_loop_trial(run, t);
      }
    }
  });
  EXPECT_GT(refused, 0);
  EXPECT_NE(console.screen.find(" - Warning: nUpd1 exceeds NUPDMAX"), std::string::npos);
  EXPECT_EQ(run.xyz, xyz);
  EXPECT_EQ(run.now.f, f);
}

TEST_F(LoopfillAnnealing, MovesKeepNeighboursAndTheSphere) {
  LoopfillAnswers a = expert("1", "1");
  a["moved"] = "8";
  auto r = testing::run_loopfill_in_process(a.text(), false);
  ASSERT_EQ(r.status, 0);
  LoopfillRun& run = *r.run;
  // Cut to the most the ten loop residues allow, with a message.
  EXPECT_EQ(run.schedule.moved, 5);
  EXPECT_NE(r.screen.find(" Number of residues to modify reduced to"), std::string::npos);
  std::vector<int> chosen;
  std::vector<double> at;
  for (int q = 0; q < 200; ++q) {
    ASSERT_TRUE(resmove(run, chosen, at));
    ASSERT_EQ(chosen.size(), 5u);
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      EXPECT_EQ(run.fixed[chosen[i] - 1], 0);
      for (std::size_t j = 0; j < i; ++j) EXPECT_GE(std::abs(chosen[i] - chosen[j]), 2);
      const double* x = &at[3 * i];
      EXPECT_LE(std::hypot(x[0], x[1], x[2]), run.rs + 1e-12);
      // 3.8 Å from a neighbour that stays.
      const double before = std::hypot(x[0] - run.xyz[3 * (chosen[i] - 2)],
                                       x[1] - run.xyz[3 * (chosen[i] - 2) + 1],
                                       x[2] - run.xyz[3 * (chosen[i] - 2) + 2]);
      const double after = std::hypot(x[0] - run.xyz[3 * chosen[i]],
                                      x[1] - run.xyz[3 * chosen[i] + 1],
                                      x[2] - run.xyz[3 * chosen[i] + 2]);
      EXPECT_TRUE(std::abs(before - 3.8) < 1e-9 || std::abs(after - 3.8) < 1e-9);
    }
  }
  EXPECT_EQ(most_independent_moves(10), 5);
  EXPECT_EQ(most_independent_moves(9), 5);
}

TEST_F(LoopfillAnnealing, SpringWeightRisesOverTwentyTemperatures) {
  auto r = testing::run_loopfill_in_process(expert("2", "20").text(), true);
  ASSERT_EQ(r.status, 0);
  // The weight rises by 1/√0.9 after each of the 20 temperatures.
  EXPECT_NEAR(r.run->weights.spr / static_cast<double>(0.01f), std::pow(0.9, -10.0), 1e-12);
  EXPECT_EQ(pelmo::testing::times_asked(r.screen, "Max # of annealing steps"), 1);
  // The fit file's header of the last temperature, byte for byte.
  const LoopfillRun& m = *r.run;
  std::ifstream fit("run.fit");
  std::string header;
  std::getline(fit, header);
  EXPECT_EQ(header, format_text("( ' T=', E10.3, ' Rf =', F7.5, '  Hyd:', F6.2, '  Bur:', F6.2, "
                                "' Eng:', F7.2, ' Scale = ', E10.3)",
                                {0.001 * std::pow(0.9, 19), std::sqrt(m.best.r2), m.best.hyd,
                                 m.best.bur, m.best.pot, m.best_scale}));
  EXPECT_NE(r.screen.find(" jAnn:  20"), std::string::npos);
  // The run's own check prints no difference of the kept angles, only the two pairs of the
  // best model's angle terms.
  const std::size_t chi = r.screen.find("Final Chi against raw data-Const");
  const std::size_t end = r.screen.find("    ===== LOOPFILL01 finished");
  ASSERT_NE(chi, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::istringstream check(r.screen.substr(r.screen.find('\n', chi) + 1, end - chi));
  int lines = 0;
  for (std::string line; std::getline(check, line);) {
    if (line.find_first_not_of(' ') != std::string::npos && line.find("=====") == std::string::npos) ++lines;
  }
  EXPECT_EQ(lines, 2) << r.screen.substr(chi, end - chi);
}

// Lysozyme without residues 60–69, the loop rebuilt from the largest gap (after residue 59) with
// a short schedule (24 temperatures from the default start, cooled by 0.8); chi and the chain's
// geometry are checked, the terms and the loop's RMSD to the true loop printed for the record.
TEST_F(LoopfillAnnealing, KnownAnswerLysozymeLoop) {
  LoopfillAnswers a = expert("4000", "24");
  a["successes"] = "400";
  a["factor"] = "0.8";
  const auto start = std::chrono::steady_clock::now();
  auto r = testing::run_loopfill_in_process(a.text(), true);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  const LoopfillRun& m = *r.run;
  ASSERT_EQ(m.insertion, 59);
  ASSERT_EQ(m.residues, 129);
  const std::vector<double>& x = m.best_xyz;
  const double chi = pelmo::testing::caption_value(r.screen, "Final Chi against raw data");
  double shortest = 1e9;
  for (int i = 1; i <= 129; ++i)
    for (int j = 1; j < i; ++j) shortest = std::min(shortest, distance(x, i, j));
  std::vector<double> angles(129, 0.0);
  getang2(129, x, angles);
  int good_angles = 0;
  for (int i = 60; i <= 69; ++i) {
    const double angle = angles[i - 1];
    if (angle >= 80 && angle <= 150) ++good_angles;
  }
  // The RMSD of the loop to the true loop in the known part's frame (no superposition: the known
  // part fixes the frame).
  double rmsd = 0;
  for (int i = 60; i <= 69; ++i) {
    for (int c = 0; c < 3; ++c) rmsd += std::pow(x[3 * (i - 1) + c] - trace_[3 * (i - 1) + c], 2);
  }
  rmsd = std::sqrt(rmsd / 10);
  const Terms& b = m.best;
  std::cout << "loopfill known answer: chi " << chi << ", Rf " << std::sqrt(b.r2) << ", Hyd "
            << b.hyd << ", Bur " << b.bur << ", Eng " << b.pot << ", Ang " << b.ang << ", Dih "
            << b.dih << ", Dst " << b.dst << ", VolCACB " << b.ca_cb << ", VolCBCB " << b.cb_cb
            << ", Spr " << b.loc << ", P_bur " << b.burial << ", loop RMSD " << rmsd
            << " A, shortest CA pair " << shortest << ", loop angles in 80-150: " << good_angles
            << "/10, trials " << m.evaluations << ", " << seconds << " s\n";
  EXPECT_LE(chi, 1.5);
  for (int i = 59; i <= 69; ++i) {
    const double link = distance(x, i, i + 1);
    EXPECT_GE(link, 3.3) << "link " << i << "-" << i + 1;
    EXPECT_LE(link, 4.3) << "link " << i << "-" << i + 1;
  }
  EXPECT_GE(shortest, 3.5);
  EXPECT_GE(good_angles, 8);
}

// The terms of the run's model with the loop residues 60..69 at the given positions.
ModelTerms terms_with_loop(LoopfillRun& run, const std::vector<double>& loop) {
  std::copy(loop.begin(), loop.end(), run.xyz.begin() + 3 * 59);
  ModelTerms m;
  compute_full_terms(run, m);
  const reconstruction::Run& b = run.base;
  m.scale = reconstruction::least_squares_scale(b, m.scattering.intensity);
  m.terms.r2 = reconstruction::r_squared(b, m.scale, m.scattering.intensity);
  return m;
}

// Lysozyme's true loop 60..69 as the current model and, kept as the best under a spring weight
// of 0, the same loop with residue 65 pulled 9 Å away (two open links). The old best is below
// the current model's goal under the risen weight, so a comparison of new goals with the kept
// one would never displace it; scored again under the risen weight it gives way, and the model
// returned has every link within 3.3–4.3 Å.
TEST_F(LoopfillAnnealing, BestKeptUnderEarlyWeightsGivesWayWhenTheyRise) {
  auto r = testing::run_loopfill_in_process(expert("10", "1").text(), false);
  ASSERT_EQ(r.status, 0);
  LoopfillRun& run = *r.run;
  ASSERT_EQ(run.insertion, 59);
  const std::vector<double> closed(trace_.begin() + 3 * 59, trace_.begin() + 3 * 69);
  std::vector<double> open = closed;
  open[3 * 5] += 9.0;
  run.weights.spr = 0;
  const ModelTerms old_best = terms_with_loop(run, open);
  run.best = old_best.terms;
  run.best_f = goal_of(run, old_best.terms);
  run.best_scale = old_best.scale;
  run.best_xyz.assign(run.xyz.begin(), run.xyz.begin() + 3 * (run.residues + run.waters));
  run.now = terms_with_loop(run, closed);
  run.weights.spr = 10;
  run.now.f = goal_of(run, run.now.terms);
  ASSERT_LT(run.best_f, run.now.f) << "the case: the old best would not be displaced";
  ASSERT_GT(goal_of(run, old_best.terms), run.now.f) << "the case: under the risen weight the current model is better";
  const auto open_links = reconstruction::chain_geometry(run.best_xyz, run.residues,
                                                         chain_links(run), std::vector<char>(run.residues, 1));
  EXPECT_EQ(open_links.bad_links.size(), 2u);
  rescore_under_current_weights(run);
  EXPECT_DOUBLE_EQ(run.best_f, run.now.f);
  const auto g = reconstruction::chain_geometry(run.best_xyz, run.residues, chain_links(run),
                                                std::vector<char>(run.residues, 1));
  EXPECT_TRUE(g.bad_links.empty()) << g.longest_link << " " << g.shortest_link;
  EXPECT_GE(g.shortest_link, reconstruction::shortest_sound_link);
  EXPECT_LE(g.longest_link, reconstruction::longest_sound_link);
  EXPECT_EQ(chain_links(run).size(), 11u) << "links 59-60 .. 69-70";
}

// The returned chain's check on a hand-made chain: a 3.8 Å zigzag, one link stretched to 9 Å,
// one residue put 1 Å beside another; the log and the screen name both, the longest link and
// the closest pair are logged.
TEST(ReturnedChainCheck, NamesLinksAndPairsOutOfBounds) {
  std::vector<double> xyz;
  for (int i = 0; i < 8; ++i) xyz.insert(xyz.end(), {3.8 * i * std::cos(0.5), (i % 2) * 3.8 * std::sin(0.5), 0.0});
  for (int c = 0; c < 3; ++c) xyz[3 * 7 + c] = xyz[3 * 6 + c] + (c == 2 ? 9.0 : 0.0);  // link 7-8: 9 Å
  xyz.insert(xyz.end(), {xyz[0], xyz[1] + 1.0, xyz[2]});  // residue 9: 1 Å from residue 1
  std::vector<reconstruction::ChainLink> links;
  for (int i = 0; i + 1 < 8; ++i) links.push_back({i, i + 1});
  const std::vector<char> moved(9, 1);
  const auto g = reconstruction::chain_geometry(xyz, 9, links, moved);
  EXPECT_NEAR(g.longest_link, 9.0, 1e-12);
  EXPECT_EQ(g.longest_at, (reconstruction::ChainLink{6, 7}));
  EXPECT_NEAR(g.shortest_link, 3.8, 1e-12);
  EXPECT_NEAR(g.closest_pair, 1.0, 1e-12);
  EXPECT_EQ(g.closest_at, (reconstruction::ChainLink{0, 8}));
  ASSERT_EQ(g.bad_links.size(), 1u);
  ASSERT_EQ(g.close_pairs.size(), 1u);
  // Pairs of residues the run did not move are not checked.
  const auto unmoved = reconstruction::chain_geometry(xyz, 9, {}, std::vector<char>(9, 0));
  EXPECT_TRUE(unmoved.close_pairs.empty());
}

}  // namespace
}  // namespace pelmo::loopfill
