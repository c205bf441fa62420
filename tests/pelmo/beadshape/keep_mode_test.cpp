// The Keep mode's list of models: insertion by fVal with alike models kept once, and the final
// list with its deviations and group files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "annealing.hpp"
#include "bead_run_fixture.hpp"
#include "output_files.hpp"
#include "text_files.hpp"

namespace pelmo::beadshape {
namespace {

// The first `flipped` atoms get state 2 and the rest stay 1, so two of these models differ in
// exactly the difference of their flip counts: 50 and 55 flips are 5 atoms apart. `flipped` must
// not exceed `atoms`.
KeptModel model(double f, int flipped, int atoms = 100) {
  KeptModel k;
  k.f = f;
  k.r2 = f / 2;
  k.los = 0.01;
  k.kappa = 1.0;
  k.states.assign(atoms, 1);
  for (int i = 0; i < flipped; ++i) k.states[i] = 2;
  return k;
}

// Scores are copied and never recomputed, so the tests can compare them exactly with the literals
// passed to model().
std::vector<double> scores(const std::vector<KeptModel>& kept) {
  std::vector<double> f;
  for (const KeptModel& k : kept) f.push_back(k.f);
  return f;
}

TEST(KeepMode, Insertion) {
  std::vector<KeptModel> kept;
  keep_model(kept, model(0.5, 0));
  keep_model(kept, model(0.3, 50));
  keep_model(kept, model(0.4, 80));
  EXPECT_EQ(scores(kept), (std::vector<double>{0.3, 0.4, 0.5})) << "sorted by fVal";
  keep_model(kept, model(0.35, 55));
  EXPECT_EQ(scores(kept), (std::vector<double>{0.3, 0.4, 0.5}))
      << "alike (5 atoms apart) a better kept model: not inserted";
  // 65 flips lie 15 atoms from both the 50 and the 80 already kept, so this model counts as
  // distinct and the list grows.
  keep_model(kept, model(0.45, 65));
  EXPECT_EQ(scores(kept), (std::vector<double>{0.3, 0.4, 0.45, 0.5}));
  keep_model(kept, model(0.2, 6));
  EXPECT_EQ(scores(kept), (std::vector<double>{0.2, 0.3, 0.4, 0.45}))
      << "the worse alike model (0.5, 6 atoms apart) is dropped";
  // 30 flips are 24 atoms from the best model and 20 from the next, so nothing is dropped and the
  // new model lands second.
  keep_model(kept, model(0.25, 30));
  EXPECT_EQ(kept.size(), 5u);
  EXPECT_EQ(kept[1].f, 0.25);
}

using pelmo::testing::file_contents;

TEST(KeepMode, FinalListAndGroups) {
  test::PreparedRun p = test::prepare(pelmo::test::sphere_fixture(30.0), "kept", "P1", 'K');
  BeadRun& run = *p.run;
  AnnealingState& state = run.annealing;
  const int n = run.volume.model.count;
  const std::vector<int> first = run.volume.model.current;
  int particles = 0;
  for (int s : first) particles += s == 2;
  // Model 1, a close one (3 atoms apart), and two far ones (every atom flipped) that form a
  // second group; one more beyond 3·fVal of the best is not listed.
  const auto with_flips = [&](double f, int flips) {
    KeptModel k{f, f, 0.01, 1.0, first};
    // 3 - state swaps 1 and 2, which holds only while the starting states are 1 or 2.
    for (int i = 0; i < flips; ++i) k.states[i] = 3 - k.states[i];
    return k;
  };
  // The cut is 3 · 0.01 = 0.03, so 0.05 falls out. The models with n and n - 2 flips differ in two
  // atoms and therefore group together.
  state.kept = {with_flips(0.01, 0), with_flips(0.011, 3), with_flips(0.012, n),
                with_flips(0.013, n - 2), with_flips(0.05, n / 3)};
  state.best = p.current;
  state.best.f = 0.01;
  state.best_states = first;
  state.best_fit = run.amplitudes.intensity[0];
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    run.log.reopen();
    write_final_files(run, state);
    run.log.close();
  }
  const std::string screen = out.str();
  // The range is √0.01 = 0.10000 to √0.013 = 0.11402, the fourth model.
  EXPECT_NE(screen.find(" Final list of     4  DAMs: Sqrt(fVal) from  0.10000   to  0.11402"),
            std::string::npos)
      << screen;
  // Model 3 has all n atoms flipped against model 1, and √0.012 = 0.10954.
  EXPECT_NE(screen.find(" DAM with maximum deviation: #     3  DSQRT(fVal)=  0.10954"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("kept-02.pdb")) << "the second group's first model";
  EXPECT_FALSE(std::filesystem::exists("kept-03.pdb"));
  const std::string group = file_contents("kept-02.pdb");
  EXPECT_NE(group.find(" DAM with maximum deviation: #     3  DSQRT(fVal)=  0.10954"),
            std::string::npos);
  EXPECT_NE(file_contents("kept.log").find("Final list of"), std::string::npos);
  (void)particles;
}

}  // namespace
}  // namespace pelmo::beadshape
