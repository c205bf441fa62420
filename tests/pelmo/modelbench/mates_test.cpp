// The symmetry mates and the homodimer copy: point-group symbols accepted and refused, the
// images of the operations against the half-turns they are (analytic), the capacity refusal,
// and the extra bodies the renderer builds, with what they leave alone when they do not fit.
#include "mates.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "recording_window_services.hpp"
#include "rendering.hpp"
#include "scene_fixtures.hpp"

namespace pelmo::modelbench {
namespace {

void expect_near(const Point3d& a, const Point3d& b, const char* what) {
  for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(a[j], b[j], 1e-12) << what << " " << j;
}

TEST(BenchSymmetry, SymbolsAcceptedAndRefused) {
  struct Case {
    const char* symbol;
    bool accepted;
    int images;  // of one point
    const char* stored;
  } cases[] = {
      {"P2  ", true, 1, "P2  "},  {"P222", true, 3, "P222"}, {"P62 ", true, 11, "P62 "},
      {"p3  ", true, 2, "P3  "},  {"P1  ", true, 0, "P1  "}, {"P7  ", false, 0, "P7  "},
      {"Q2  ", false, 0, "Q2  "}, {"P23 ", false, 0, "P23 "}, {"P12 ", false, 0, "P12 "},
      {"P6x ", true, 5, "P6X "},  {"", false, 0, ""},
  };
  for (const Case& c : cases) {
    std::string sym = c.symbol;
    int nout = -1, flag = 0;
    std::vector<Point3d> out;
    symmates(1, {{1.0, 2.0, 3.0}}, sym, 20000, nout, out, flag);
    EXPECT_EQ(flag == 0, c.accepted) << c.symbol;
    EXPECT_EQ(sym, c.stored) << c.symbol;
    EXPECT_EQ(nout, c.accepted ? c.images : -1) << c.symbol;
  }
}

TEST(BenchSymmetry, OperationsAreTheHalfTurnsTheyShouldBe) {
  const Point3d p{1.0, 2.0, 3.0};
  int nout = 0, flag = 0;
  std::string p2 = "P2";
  std::vector<Point3d> out;
  symmates(1, {p}, p2, 20000, nout, out, flag);
  ASSERT_EQ(nout, 1);
  expect_near(out[0], {-1.0, -2.0, 3.0}, "P2 half-turn about z");
  std::array<Point3d, 30> images{};
  std::string p222 = "P222";
  symmatept(p, p222, nout, images, flag);
  ASSERT_EQ(nout, 3);
  expect_near(images[0], {-1.0, -2.0, 3.0}, "about z");
  expect_near(images[1], {1.0, -2.0, -3.0}, "about x");
  expect_near(images[2], {-1.0, 2.0, -3.0}, "about y");
  EXPECT_EQ(images[3], (Point3d{0, 0, 0}));
  // P62: five turns about z by multiples of 60°, each keeping z and the distance to the axis.
  std::string p62 = "P62";
  symmatept(p, p62, nout, images, flag);
  ASSERT_EQ(nout, 11);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(images[static_cast<std::size_t>(k)][2], 3.0, 1e-12);
    EXPECT_NEAR(std::hypot(images[static_cast<std::size_t>(k)][0], images[static_cast<std::size_t>(k)][1]),
                std::sqrt(5.0), 1e-12);
  }
  for (int k = 5; k < 11; ++k) EXPECT_NEAR(images[static_cast<std::size_t>(k)][2], -3.0, 1e-12);
}

TEST(BenchSymmetry, ImagesBeyondTheCapacityAreRefused) {
  std::vector<Point3d> points(100, Point3d{1, 0, 0}), out;
  int nout = 7, flag = 0;
  std::string sym = "P62";
  symmates(100, points, sym, 1099, nout, out, flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(nout, 7);
  flag = 0;
  symmates(100, points, sym, 1100, nout, out, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(nout, 1100);
}

struct MateScene : ::testing::Test {
  pelmo::test::RecordingServices services;
  Bench bench{services};
  void SetUp() override {
    set_start_values(bench.scene);
    clearbodies(bench.scene);
    bench.graphics.attach({200, 200});
  }
};

TEST_F(MateScene, HomodimerCopyOfBodyOne) {
  testing::add_atomic_body(bench, {{1, 2, 3}, {4, 5, 6}}, {2, 3, 4});
  Scene& s = bench.scene;
  s.matemode = homodimer_mates;
  phrbvi(bench, 2, 2, 1);
  ASSERT_EQ(s.nbody, 2);
  EXPECT_EQ(s.lastatom[2], 6);
  const float* copy = s.atxyz[4];
  EXPECT_EQ((Vec3{copy[0], copy[1], copy[2]}), (Vec3{-1, 2, -3}));
  EXPECT_EQ(s.bodycen[2], (Vec3{-2, 3, -4}));
  EXPECT_FLOAT_EQ(at(s.bodymat[2], 1, 1), -1.0f);
  EXPECT_FLOAT_EQ(at(s.bodymat[2], 3, 3), -1.0f);
  EXPECT_FLOAT_EQ(at(s.bodymat[2], 1, 4), -2.0f);
}

// A body above the copy stays while the copy ends where it did; a copy of another length would
// overwrite its entries, so the scene then ends at the copy.
TEST_F(MateScene, HomodimerRebuildKeepsABodyAboveOfTheSameExtent) {
  testing::add_atomic_body(bench, {{1, 2, 3}, {4, 5, 6}}, {2, 3, 4});
  Scene& s = bench.scene;
  s.matemode = homodimer_mates;
  phrbvi(bench, 2, 2, 1);
  testing::add_atomic_body(bench, {{7, 8, 9}}, {7, 8, 9});
  ASSERT_EQ(s.nbody, 3);
  phrbvi(bench, 2, 2, 1);
  EXPECT_EQ(s.nbody, 3);
  EXPECT_EQ(s.lastatom[3], 8);
  EXPECT_FLOAT_EQ(s.atxyz[7][0], 7.0f);
  s.lastatom[2] = 5;
  phrbvi(bench, 2, 2, 1);
  EXPECT_EQ(s.nbody, 2);
  EXPECT_EQ(s.lastatom[2], 6);
}

TEST_F(MateScene, NoHomodimerOfASurfaceBodyOrPastTheStore) {
  Scene& s = bench.scene;
  testing::add_surface_body(bench, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
                            {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}}, {0, 0, 0});
  s.matemode = homodimer_mates;
  phrbvi(bench, 1, 2, 1);
  EXPECT_EQ(s.nbody, 1);
  EXPECT_EQ(s.ispdb[1], 0);
  clearbodies(s);
  std::vector<Vec3> atoms(10000, Vec3{1, 1, 1});  // 10 001 entries with the centre
  testing::add_atomic_body(bench, atoms, {1, 1, 1});
  phrbvi(bench, 2, 2, 1);
  EXPECT_EQ(s.nbody, 1);
}

TEST_F(MateScene, SymmetryMatesFollowTheBodiesAndStayInTheStore) {
  Scene& s = bench.scene;
  testing::add_atomic_body(bench, {{1, 2, 3}}, {0, 0, 0});
  testing::add_atomic_body(bench, {{4, 5, 6}}, {4, 5, 6});
  s.matemode = symmetry_mates;
  s.nsymbase = 2;
  s.symgroup = "p2  ";
  phrbvi(bench, 2, 2, 2);
  ASSERT_EQ(s.nbody, 3);
  EXPECT_EQ(s.symgroup, "P2  ");
  EXPECT_EQ(s.lastatom[3], 8);  // 4 entries and their 4 images
  const float* image = s.atxyz[5];
  EXPECT_FLOAT_EQ(image[0], -1.0f);
  EXPECT_FLOAT_EQ(image[1], -2.0f);
  EXPECT_FLOAT_EQ(image[2], 3.0f);
  EXPECT_EQ(s.iactive, 1);
  // A group whose images would pass the store builds nothing.
  s.nbody = 2;
  s.symgroup = "P62 ";
  std::vector<Vec3> atoms(1700, Vec3{1, 1, 1});
  clearbodies(s);
  testing::add_atomic_body(bench, atoms, {1, 1, 1});
  s.nsymbase = 1;
  phrbvi(bench, 2, 2, 1);
  EXPECT_EQ(s.nbody, 1);
  // A refused symbol likewise.
  s.symgroup = "P7  ";
  phrbvi(bench, 2, 2, 1);
  EXPECT_EQ(s.nbody, 1);
}

}  // namespace
}  // namespace pelmo::modelbench
