// The real clusterfit on the bench's answers: lysozyme split into residues 1–60 (fixed) and
// 61–129 (moving), amplitudes computed exactly from their atoms, data the noisy Debye curve of
// the whole. A Compute of the arrangement shown leaves both bodies where they are; a Refine
// from one grid step off brings the moving body back, its trace atoms on clusterfit's model.
#include <gtest/gtest.h>

#include <filesystem>

#include "cluster_fit.hpp"
#include "cluster_fixture.hpp"
#include "pdb_bodies.hpp"
#include "recording_window_services.hpp"
#include "sys/shell.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;
using Point = std::array<double, 3>;

class ClusterFitProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    here_ = fs::current_path();
    folder_ = here_ / "cluster_fit_program";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::current_path(folder_);
    const pelmo::testing::PointAtoms a = testing::write_fragment("frag1", 1, 60);
    const pelmo::testing::PointAtoms b = testing::write_fragment("frag2", 61, 129);
    testing::write_debye_data("whole.dat", pelmo::testing::joined(a, b));
    Scene& scene = bench.scene;
    set_start_values(scene);
    for (const char* name : {"frag1", "frag2"}) {
      const std::string file = std::string(name) + ".pdb";
      scene.bodyfile[scene.nbody + 1] = file;
      int status = 0;
      loadpdb(bench, file, status);
      scene.malmfile[scene.nbody] = name;
    }
    scene.ingroup[1] = 0;
    scene.ingroup[2] = 1;
    scene.iactive = 2;
    scene.mdatafile = "whole.dat";
    scene.mfitfile = "whole.fit";
    scene.spacestep = 1.0;
    scene.angstep = 5.0;
  }
  void TearDown() override {
    fs::current_path(here_);
    fs::remove_all(folder_);
  }
  ClusterStatus run(ClusterRun kind) {
    EXPECT_EQ(cluster_refusal(bench.scene), "");
    EXPECT_TRUE(write_cluster_answers(cluster_answers(bench.scene, kind), cluster_answer_file));
    std::string error;
    EXPECT_EQ(run_program_vector(cluster_command(std::string(PELMO_PROGRAM_DIR) + "/"), error), 0)
        << error;
    return read_cluster_status(cluster_status_file, bench.scene.nbody);
  }
  std::vector<Point> trace(int b) const {
    const Scene& s = bench.scene;
    std::vector<Point> atoms;
    for (int k = s.lastatom[b - 1] + 1; k < s.lastatom[b]; ++k)
      atoms.push_back({s.atxyz[k][0], s.atxyz[k][1], s.atxyz[k][2]});
    return atoms;
  }
  pelmo::test::RecordingServices services;
  Bench bench{services};
  fs::path here_, folder_;
};

void expect_near(const std::vector<Point>& a, const std::vector<Point>& b, double tolerance,
                 const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t k = 0; k < a.size(); ++k)
    for (std::size_t j = 0; j < 3; ++j) ASSERT_NEAR(a[k][j], b[k][j], tolerance) << what << k;
}

TEST_F(ClusterFitProgram, ComputeLeavesTheArrangementAndRefineFindsItAgain) {
  ASSERT_EQ(bench.scene.nbody, 2);
  const std::vector<Point> truth1 = trace(1), truth2 = trace(2);
  Scene& s = bench.scene;
  const Vec3 c = s.bodycen[2];
  // A Compute scores the arrangement shown: body 2 turned by angles that are no whole degrees
  // comes back where it stands (whole degrees would turn it by up to 1°, some 0.3 Å out here).
  apply_refined_placements(s, {std::nullopt, RefinedPlacement{{30.7, 40.3, 50.9}, {c[0], c[1], c[2]}}});
  const std::vector<Point> shown = trace(2);
  const ClusterStatus compute = run(ClusterRun::compute);
  ASSERT_TRUE(placements_complete(bench.scene, compute)) << compute.message;
  apply_refined_placements(bench.scene, compute.placements);
  expect_near(trace(1), truth1, 1e-3, "compute, fixed body ");
  expect_near(trace(2), shown, 1e-3, "compute, group body ");
  // One grid step off in x, then Refine.
  apply_refined_placements(s, {std::nullopt, RefinedPlacement{{0, 0, 0}, {c[0] - 1.0, c[1], c[2]}}});
  const ClusterStatus refine = run(ClusterRun::refine);
  ASSERT_TRUE(placements_complete(s, refine)) << refine.message;
  apply_refined_placements(s, refine.placements);
  std::string message;
  const auto model = read_cluster_model("whole.pdb", message);
  ASSERT_TRUE(model) << message;
  ASSERT_EQ(model->size(), 2u);
  std::vector<Point> model2;
  for (const auto& p : (*model)[1].trace) model2.push_back(p);
  expect_near(trace(2), model2, 0.01, "refine against the model file ");
  expect_near(trace(2), truth2, 0.01, "refine against the truth ");
  expect_near(trace(1), truth1, 1e-3, "refine, fixed body ");
}

}  // namespace
}  // namespace pelmo::modelbench
