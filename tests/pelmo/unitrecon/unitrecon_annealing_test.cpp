// unitrecon's annealing in the test's own process: after a step of random accepted and rejected
// moves every incremental quantity equals its full computation from the final model (P1 with
// two residues per move, P3 with one), the mates are the images of the first unit, and the model
// file reads back with its residues, without its waters, and with its fixed residues kept.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "program_run_directory.hpp"
#include "reconstruction_runs.hpp"
#include "sasdata/symmetry.hpp"  // for gensymate
#include "sys/units.hpp"         // for open_unit
#include "unitrecon.hpp"

namespace pelmo::unitrecon {
namespace {

using pelmo::testing::ExpertAnswers;
using RunState = reconstruction::Run;

class UnitreconAnnealing : public pelmo::testing::ReconstructionRunDirectory {
 protected:
  // Sets up and anneals one step of `iterations` trials.
  std::unique_ptr<RunState> anneal_step(const std::string& symmetry, const std::string& loop,
                                        const std::string& moved, int iterations,
                                        const std::string& known = "known.pdb") {
    ExpertAnswers a;
    a[8] = known;
    a[10] = symmetry;
    a[11] = loop;
    a[28] = "0.01";
    a[30] = moved;
    a[31] = std::to_string(iterations);
    a[32] = std::to_string(iterations);
    a[33] = "0";
    a[34] = "1";
    auto r = pelmo::testing::run_in_process(unitrecon_program(), a.text());
    EXPECT_EQ(r.status, 0) << r.screen;
    return std::move(r.run);
  }
};

// Every incremental quantity of the current model against its full computation.
void expect_current_equals_full(RunState& run) {
  const int n = run.residues + run.waters;
  std::vector<double> distances, intensity(run.knots);
  debyehist(reconstruction::beads_of(run), run.tables, distances, intensity);
  for (int k = 0; k < run.knots; ++k) {
    EXPECT_NEAR(run.intensity[k], intensity[k], 1e-12 * std::abs(intensity[0])) << k;
  }
  ASSERT_EQ(run.distances.size(), distances.size());
  for (std::size_t p = 0; p < distances.size(); ++p) {
    ASSERT_NEAR(run.distances[p], distances[p], 1e-9) << p;
  }
  ChainState chain;
  reconstruction::histpen(run.residues, distances, chain);
  EXPECT_NEAR(run.his, chain.his, 1e-12 * chain.his);
  EXPECT_NEAR(run.bnd, chain.bnd, 1e-12 * std::max(1.0, chain.bnd));
  for (int i = 0; i < run.residues; ++i) EXPECT_EQ(run.chain.shell_count[i], chain.shell_count[i]);
  int graphs = 0;
  EXPECT_DOUBLE_EQ(run.dis, reconstruction::discontiguity(run, chain, graphs));
  EXPECT_DOUBLE_EQ(run.loc, reconstruction::local_discontiguity(run, chain));
  reconstruction::ChainGyration g;
  double per = 0;
  reconstruction::cenupd(run.residues / run.nsym, run.nloop, run.xyz, reconstruction::cenupd_full,
                         {}, {}, run.rg0, g, per);
  EXPECT_NEAR(run.per, per, 1e-12);
  // The shell: every water at the radius the shell of the current residues gives.
  std::vector<double> radius_before(run.radius.begin(), run.radius.begin() + n);
  std::vector<double> xyz_before(run.xyz.begin(), run.xyz.begin() + 3 * n);
  reconstruction::place_waters(run);
  for (int j = run.residues; j < n; ++j) {
    EXPECT_NEAR(run.radius[j], radius_before[j], 1e-9) << "water " << j;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(run.xyz[3 * j + c], xyz_before[3 * j + c], 1e-9);
  }
  const double scale = reconstruction::least_squares_scale(run, run.intensity);
  EXPECT_NEAR(run.scale, scale, 1e-12 * scale);
  const double f = reconstruction::r_squared(run, scale, run.intensity) +
                   reconstruction::penalty_sum(run, chain.his, chain.bnd, run.dis, run.loc, per);
  EXPECT_NEAR(run.f, f, 1e-10);
}

TEST_F(UnitreconAnnealing, IncrementalEqualsFullAfterRandomMoves) {
  struct Case {
    const char* symmetry;
    const char* loop;
    const char* moved;
  };
  for (const Case c : {Case{"P1", "8", "2"}, Case{"P3", "5", "1"}}) {
    SCOPED_TRACE(c.symmetry);
    auto run = anneal_step(c.symmetry, c.loop, c.moved, 500);
    EXPECT_EQ(run->evaluations, 500);
    expect_current_equals_full(*run);
    // Mates: the images of the first unit.
    const int unit = run->residues / run->nsym;
    std::vector<double> images(3 * run->residues, 0.0);
    std::copy(run->xyz.begin(), run->xyz.begin() + 3 * unit, images.begin());
    gensymate(run->symmetry, unit, run->residues, images);
    for (int i = unit; i < run->residues; ++i) {
      for (int k = 0; k < 3; ++k) ASSERT_NEAR(run->xyz[3 * i + k], images[3 * i + k], 1e-9) << i;
    }
  }
}

// A move whose list of changed beads passes the limit is rejected after the warning: the model
// keeps its state, and such trials are not evaluated.
TEST_F(UnitreconAnnealing, MoveListPastItsLimitIsRejected) {
  reconstruction::ReconstructionProgram narrow = unitrecon_program();
  narrow.max_moved = 3;
  ExpertAnswers a;
  a[11] = "6";
  a[28] = "0.01";
  a[31] = "200";
  a[32] = "200";
  a[33] = "0";
  a[34] = "1";
  auto r = pelmo::testing::run_in_process(narrow, a.text());
  RunState* run = r.run.get();
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.screen.find(" - Warning: nUpd1 exceeds NUPDMAX\n"), std::string::npos);
  EXPECT_LT(run->evaluations, 200);
  expect_current_equals_full(*run);
}

// The model file of a run read back: residues up to the first water, the fixed ones of the
// known part kept with no new loop.
TEST_F(UnitreconAnnealing, ModelFileReadsBack) {
  auto first = anneal_step("P1", "5", "1", 50);
  const std::string model = pelmo::testing::text_of_file("run.pdb");
  EXPECT_EQ(std::count(model.begin(), model.end(), '\n'),
            5 + first->residues + first->waters) << model.substr(0, 400);
  EXPECT_NE(model.find("  WAT "), std::string::npos);
  std::filesystem::copy_file("run.pdb", "again.pdb");
  OpenSpec spec;
  spec.status = FileStatus::existing;
  ASSERT_EQ(open_unit(3, "again.pdb", spec), 0);
  DummyAtomModel read;
  loadam("READ", 3, 2900, read, DummyRecordRule::dummy_residues);
  close_unit(3);
  // The waters are H records: only the residues (CA, graph flag 2) are read.
  EXPECT_EQ(read.count, first->residues);
  EXPECT_EQ(read.current[first->residues - 1], 2);
  for (int i = 0; i < first->residues; ++i) {
    EXPECT_EQ(read.core[i], i < 40 ? 1 : 0) << i;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(read.xyz[3 * i + c], first->best.xyz[3 * i + c], 5e-4);
  }
  auto second = anneal_step("P1", "0", "1", 20, "again.pdb");
  EXPECT_EQ(second->n_read, first->residues) << "the waters are dropped";
  EXPECT_EQ(second->nfixed, 40);
  EXPECT_EQ(second->nloop, 5);
  for (int i = 0; i < second->residues; ++i) EXPECT_EQ(second->flags.core[i], i < 40 ? 1 : 0);
}

}  // namespace
}  // namespace pelmo::unitrecon
