// The annealing driver and its step on a small sphere run in the test process: the status
// lines, the success count in symmetry mates, the start temperature, a move that would empty
// the particle, the candidate bookkeeping, a one-temperature anneal, the anisometry penalty
// and the diagnostic scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "class_commandline_arguments_impl.hpp"
#include "class_configuration_impl.hpp"
#include "class_fastshape_impl.hpp"
#include "class_pdis_impl.hpp"
#include "pdis_out_fixtures.hpp"
#include "scratch_path.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"
#include "util_die.hpp"
#include "util_init_random_seed.hpp"
#include "util_rgl.hpp"

namespace pelmo::fastshape {
namespace {

namespace fs = std::filesystem;

struct small_run {
  fs::path dir;
  commandline_arguments args;
  pdis_file data;
  configuration config;
  std::unique_ptr<fastshape_run> run = std::make_unique<fastshape_run>();
  std::istringstream in;
  std::ostringstream out;
  std::unique_ptr<ConsoleRedirect> redirect;

  explicit small_run(const char* group, double radius = 4.0) {
    redirect = std::make_unique<ConsoleRedirect>(in, out);
    dir = testing::scratch_path("run");
    fs::create_directories(dir);
    const std::string file = (dir / "sphere.out").string();
    pelmo::test::write_pdis_out(file, pelmo::test::sphere_fixture(25.0, 60, 0.3));
    args.quiet = true;
    args.prefix = (dir / "small").string();
    args.symmetry = *symmetry_from_word(group);
    pdis_read(data, file, unit_undefined);
    configuration_init(config, args, data);
    config.atom_radius = radius;
    config.harmonics = 6;
    config.seed = 17;
    config.max_steps = 1;
    config.max_iterations = 300;
    config.max_successes = 60;
    config.min_successes = 1;
    config.schedule_factor = 0.9;
    config.weighting = weighting_emphasised_porod;
    fastshape_init(*run, args, config, data);
  }
  ~small_run() {
    redirect.reset();
    fs::remove_all(dir);
  }
};

TEST(FastshapeDriver, StartParticleReachesTheTargetRg) {
  small_run s("p1");
  fastshape_run& run = *s.run;
  EXPECT_GE(run.model.rg(phase_particle), run.target_rg);
  EXPECT_EQ(run.points, s.config.knots);
  EXPECT_EQ(run.s_grid.front(), 0.0);
  EXPECT_DOUBLE_EQ(run.s_grid.back(), s.config.s_max - s.config.s_min);
  EXPECT_EQ(run.s_exp.size(), s.data.curve.size());
  // The accepted record follows the model: same particle count, same inertia.
  EXPECT_EQ(run.current->graph.atoms(), run.model.particle_count());
  EXPECT_EQ(run.current->graph.components(), 1);
  EXPECT_EQ(run.current->inertia.count, run.model.particle_count());
  EXPECT_NEAR(inertia_tensor_rg(run.current->inertia), run.model.rg(), 1e-9);
  // The looseness sum equals the terms of all particle atoms.
  double looseness = 0;
  for (dummy_atom* a : run.model.particle_atoms()) looseness += fastshape_atom_looseness(run.model, *a);
  EXPECT_NEAR(run.current->looseness, looseness, 1e-9);
  const std::string log = [&] {
    std::ifstream in(s.dir / "small.log");
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  }();
  EXPECT_NE(log.find("Annealing procedure status ....................... : warming up\n"
                     "Initial Rg penalty "),
            std::string::npos);
  EXPECT_TRUE(fs::exists(s.dir / "small.in"));
}

TEST(FastshapeDriver, StepsLeaveTheModelAndCountSuccessesInMates) {
  small_run s("p3");
  fastshape_run& run = *s.run;
  const int before = run.model.particle_count();
  const double goal = run.current->goal;
  fastshape_step(run, *run.candidates[0]);
  EXPECT_EQ(run.model.particle_count(), before);  // the step flips and flips back
  EXPECT_EQ(run.current->goal, goal);
  EXPECT_GE(run.candidates[0]->evaluations, 3);
  const dummy_atom* moved = run.candidates[0]->atom;
  const bool joining = moved->phase == phase_solvent;
  run.successes = 0;
  fastshape_accept(run, 0);
  EXPECT_EQ(run.successes, 3);
  int real_mates = 0;
  for (const dummy_atom* m : moved->mates) real_mates += m != run.model.void_atom();
  EXPECT_EQ(run.model.particle_count(), before + (joining ? 1 : -1) * (1 + real_mates));
  fastshape_sync_candidates(run);
  EXPECT_EQ(run.candidates[0]->evaluations, 0);
  EXPECT_EQ(run.candidates[0]->goal, run.current->goal);
  EXPECT_EQ(run.candidates[0]->amplitude.source, run.current->amplitude.values.data());
}

// The particle count every atom keeps of its neighbours agrees with a count over the list after
// moves taken back and moves kept, with mates changing along (P3) and without (P1).
TEST(FastshapeDriver, ParticleNeighbourCountsFollowTheMoves) {
  for (const char* group : {"p1", "p3"}) {
    small_run s(group);
    fastshape_run& run = *s.run;
    auto check = [&](int step) {
      for (const dummy_atom* a : run.model.atoms()) {
        ASSERT_EQ(dummy_atom_particle_neighbours(*a), a->neighbours.size(phase_particle))
            << group << " atom " << a->id << " after step " << step;
        for (const dummy_atom* m : a->mates) {
          if (m == run.model.void_atom()) continue;
          ASSERT_EQ(dummy_atom_particle_neighbours(*m), m->neighbours.size(phase_particle))
              << group << " mate " << m->id << " after step " << step;
        }
      }
    };
    check(0);
    int kept = 0;
    for (int step = 1; step <= 200; ++step) {
      fastshape_step(run, *run.candidates[0]);
      if (step % 3 == 0) {
        fastshape_accept(run, 0);
        ++kept;
      }
      fastshape_sync_candidates(run);
      if (step % 20 == 0) check(step);
    }
    EXPECT_GT(kept, 60) << group;
  }
}

TEST(FastshapeDriver, StartTemperatureLeavesTheAcceptedState) {
  small_run s("p1");
  fastshape_run& run = *s.run;
  const int particle = run.model.particle_count();
  const double goal = run.current->goal;
  const auto amplitudes = run.current->amplitude.values;
  fastshape_start_temperature(run);
  EXPECT_GT(run.temperature, 0.0);
  EXPECT_EQ(run.model.particle_count(), particle);
  EXPECT_EQ(run.current->goal, goal);
  EXPECT_EQ(run.current->amplitude.values, amplitudes);
  EXPECT_GE(run.evaluations, 1000);  // every trial counted, at least one evaluation each
}

TEST(FastshapeDriver, RemovingTheLastParticleAtomScoresTheLargestDouble) {
  small_run s("p1");
  fastshape_run& run = *s.run;
  // Take the particle away down to one atom by forced moves, then try the last one.
  while (run.model.particle_atoms().size() > 1) {
    fastshape_step(run, *run.candidates[0], run.model.particle_atoms().get(1));
    fastshape_accept(run, 0);
    fastshape_sync_candidates(run);
  }
  fastshape_step(run, *run.candidates[0], run.model.particle_atoms().get(1));
  EXPECT_EQ(run.candidates[0]->goal, 1.7976931348623157e308);
  EXPECT_EQ(run.candidates[0]->discrepancy, 1.7976931348623157e308);
  // The Metropolis rule never takes it.
  const int particle = run.model.particle_count();
  init_random_seed(1);
  fastshape_metropolis(run);
  EXPECT_EQ(run.model.particle_count(), particle);
}

TEST(FastshapeDriver, OneTemperatureWritesNoStepModel) {
  small_run s("p1");
  fastshape_run& run = *s.run;
  fastshape_anneal(run, s.config);
  EXPECT_EQ(run.step, 2);
  EXPECT_FALSE(fs::exists(s.dir / "small-1.pdb"));
  EXPECT_EQ(run.fitted.values, run.current->curve.values);
  // The temperature ended when one counter passed its bound.
  EXPECT_TRUE(run.successes > run.max_successes || run.evaluations > run.max_iterations);
  fastshape_write_output(run, s.config, s.data);
  EXPECT_TRUE(fs::exists(s.dir / "small-1.pdb"));
  EXPECT_TRUE(fs::exists(s.dir / "small.fir"));
}

TEST(FastshapeDriver, FitAgainstTheDataNeedsTwoMeasuredRows) {
  small_run s("p1");
  fastshape_run& run = *s.run;
  intensity_copy(run.fitted, run.current->curve);
  // All measured intensities but one read as extrapolated rows (J exp 0).
  pdis_file data = s.data;
  for (std::size_t k = 0; k + 1 < data.curve.size(); ++k) data.curve[k][1] = 0.0;
  data.curve[data.curve.size() - 2][1] = 5.0;
  fastshape_write_fir(run, s.config, data);
  EXPECT_FALSE(fs::exists(s.dir / "small.fir"));
  // A zero error and a zero I reg are floored, never written as inf or NaN.
  pdis_file zeros = s.data;
  zeros.curve[3][2] = 0.0;
  zeros.curve[4][4] = 0.0;
  fastshape_write_fir(run, s.config, zeros);
  std::ifstream in(s.dir / "small.fir");
  std::stringstream text;
  text << in.rdbuf();
  const std::string fir = text.str();
  for (const char* bad : {"nan", "NaN", "inf", "Inf"}) EXPECT_EQ(fir.find(bad), std::string::npos) << bad;
  // The zero error makes the fit infinitely bad: the header's field overflows to stars.
  EXPECT_EQ(fir.substr(0, 59), "   sExp  |  iExp |  Err | iFit(+Const) | SQRT(Chi)=********");
  EXPECT_EQ(fir.find('*', 60), std::string::npos);
}

TEST(FastshapeDriver, StatusLines) {
  small_run s("p1");
  fastshape_run& run = *s.run;
  run.step = 7;
  run.temperature = 2.74e-5;
  run.successes = 601;
  run.total_evaluations = 1153;
  run.cpu_start = 0;
  run.cpu_last = 3725.9;
  annealing_record record;
  record.discrepancy = 0.0025;
  record.goal = 0.01;
  record.looseness = 0.5 * run.model.particle_count();
  record.rg_penalty = 0.25;
  record.center_penalty = 1.5;
  record.anisometry_penalty = 0;
  const auto lines = fastshape_status_lines(run, record);
  const std::string counts = std::to_string(run.model.particle_count()) + "/" +
                             std::to_string(run.model.tree().count());
  EXPECT_EQ(lines[0], "Step:    7, T: 0.274E-04, " + counts +
                          ", Succ: 601, Eval: 1153, CPU: 01:02:05");
  EXPECT_EQ(lines[1], " Rf: 0.0500, Los: 0.50, Rg: 0.25, Cen: 1.50, Ani: 0.00, Fit: 0.1000");
}

TEST(FastshapeDriver, AnisometryPenaltyAndItsChecks) {
  EXPECT_EQ(anisometry_penalty(anisometry_oblate, 4, 3, 2), 0.0);  // l2 = (l1 + l3) / 2
  EXPECT_EQ(anisometry_penalty(anisometry_prolate, 4, 3, 2), 0.0);
  EXPECT_DOUBLE_EQ(anisometry_penalty(anisometry_oblate, 4, 4, 0), 2 * (4.0 / 4 - 0.5));
  EXPECT_DOUBLE_EQ(anisometry_penalty(anisometry_prolate, 4, 0, 0), 3 * 0.5);
  EXPECT_EQ(anisometry_penalty(anisometry_unknown, 4, 0, 0), 0.0);
  auto text = [](auto&& f) {
    try {
      f();
    } catch (const Failure& failure) {
      return std::string(failure.what());
    }
    return std::string("(no stop)");
  };
  EXPECT_EQ(text([] { anisometry_penalty(anisometry_unknown, 1, 2, 0); }),
            " assertation failure: anisometry penalty, eigenvalues: l3");
  EXPECT_EQ(text([] { anisometry_penalty(anisometry_prolate, 3, 2, -1); }),
            " assertation failure: anisometry penalty, eigenvalues: l1");
  EXPECT_EQ(text([] { anisometry_penalty(anisometry(7, "odd"), 3, 2, 1); }),
            " internal_error: unknown anisometry");
}

TEST(FastshapeDriver, DiagnosticScripts) {
  small_run s("p1");
  fastshape_run& run = *s.run;
  const std::string script = rgl_script_of_list(run.model.particle_atoms().to_array());
  EXPECT_EQ(script.substr(0, 25), " library(rgl)\n data <- c(");
  EXPECT_NE(script.find(" )\n rgl.lines(matrix(data, ncol=3, byrow=TRUE))\n"), std::string::npos);
  std::vector<int> labels(run.model.tree().count(), 0);
  for (dummy_atom* a : run.model.particle_atoms()) labels[a->id - 1] = 1;
  rgl_write(run.model, (s.dir / "ok.R").string(), labels);
  EXPECT_TRUE(fs::exists(s.dir / "ok.R"));
  // A labelled independent solvent atom stops with code 2; a particle atom whose particle
  // neighbour carries no label with code 3.
  auto stop_code = [&](const std::vector<int>& l) {
    try {
      rgl_write(run.model, (s.dir / "bad.R").string(), l);
    } catch (const StatusStop& stop) {
      return stop.status();
    }
    return 0;
  };
  std::vector<int> solvent_label(labels.size(), 0);
  for (dummy_atom* a : run.model.atoms()) {
    if (a->phase == phase_solvent) {
      solvent_label[a->id - 1] = 1;
      break;
    }
  }
  EXPECT_EQ(stop_code(solvent_label), 2);
  std::vector<int> lone_label(labels.size(), 0);
  lone_label[0] = 1;  // atom 1, the first particle atom, has particle neighbours
  EXPECT_EQ(stop_code(lone_label), 3);
}

}  // namespace
}  // namespace pelmo::fastshape
