// The transformation panel's actions on the scene: relative and absolute shifts of one body and
// of the whole scene, the centre of rotation on a residue, and Apply without a single atomic
// body (the beep and the box, nothing drawn).
#include "transform_panel.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "bench_session.hpp"
#include "scene_fixtures.hpp"

namespace pelmo::modelbench {
namespace {

using testing::add_atomic_body;
using testing::bench_session;

// Body b's entries (atoms and centre).
std::vector<Vec3> entries(const Scene& s, int b) {
  std::vector<Vec3> e;
  for (int k = s.lastatom[b - 1] + 1; k <= s.lastatom[b]; ++k) e.push_back({s.atxyz[k][0], s.atxyz[k][1], s.atxyz[k][2]});
  return e;
}

void expect_near(const std::vector<Vec3>& a, const std::vector<Vec3>& b, float tolerance, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t k = 0; k < a.size(); ++k)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(a[k][j], b[k][j], tolerance) << what << " entry " << k << " " << j;
}

// Two copies of one body: what one press of a motion does to one, twice as much does to the
// other.
const std::vector<Vec3> atoms = {{1, 2, 3}, {4, -1, 2}, {-2, 0, 5}};
const Vec3 centre = {1, 0.5f, 3};

void twin_bodies(Bench& bench) {
  add_atomic_body(bench, atoms, centre, 10.0f);
  add_atomic_body(bench, atoms, centre, 10.0f);
}

void set_motion(Scene& s, double x, double y, double z, double a, double b, double g) {
  s.tx0 = x, s.ty0 = y, s.tz0 = z, s.talpha = a, s.tbeta = b, s.tgamma = g;
}

void on_body(Scene& s, int b) { s.iactive = s.ibodypanel = b; }

TEST(TransformPanel, RelativeShifts) {
  bench_session("", [](Bench& bench) {
    Scene& s = bench.scene;
    twin_bodies(bench);
    on_body(s, 1);
    const std::vector<Vec3> start = entries(s, 1);
    set_motion(s, 0, 0, 0, 0, 0, 0);
    shiftrelative(bench);
    expect_near(entries(s, 1), start, 1e-5f, "six zeros");
    // Beta 180: x − c becomes (−, +, −) about the centre (1, 0.5, 3).
    set_motion(s, 0, 0, 0, 0, 180, 0);
    shiftrelative(bench);
    std::vector<Vec3> flipped;
    for (const Vec3& p : start) flipped.push_back({2 - p[0], p[1], 6 - p[2]});
    expect_near(entries(s, 1), flipped, 1e-4f, "beta 180");
    shiftrelative(bench);
    expect_near(entries(s, 1), start, 1e-4f, "beta 180 twice");
    // Relative twice doubles: (2, 0, 1) and (10°, 20°, 5°) twice on body 1 equal about the
    // composed motion once; the shift sums and the centre follows it.
    set_motion(s, 2, 0, 1, 10, 0, 0);
    shiftrelative(bench);
    shiftrelative(bench);
    on_body(s, 2);
    set_motion(s, 4, 0, 2, 20, 0, 0);
    shiftrelative(bench);
    expect_near(entries(s, 1), entries(s, 2), 1e-4f, "twice doubles");
    EXPECT_NEAR(s.bodycen[1][0], centre[0] + 4, 1e-5);
    EXPECT_NEAR(at(s.bodymat[1], 3, 4), centre[2] + 2, 1e-5);
  });
}

TEST(TransformPanel, AbsoluteShifts) {
  bench_session("", [](Bench& bench) {
    Scene& s = bench.scene;
    twin_bodies(bench);
    on_body(s, 1);
    set_motion(s, 0, 0, 0, 0, 40, 0);
    shiftrelative(bench);  // body 1 turned first: Absolute undoes its orientation
    set_motion(s, 5, -3, 2, 30, 60, 90);
    shiftabsolute(bench);
    const std::vector<Vec3> once = entries(s, 1);
    shiftabsolute(bench);
    expect_near(entries(s, 1), once, 1e-4f, "absolute twice repeats");
    // Body 2 never turned, placed with the same values, stands where body 1 does.
    on_body(s, 2);
    shiftabsolute(bench);
    expect_near(entries(s, 2), once, 1e-4f, "the placement does not depend on the past");
    EXPECT_EQ(s.bodycen[1], (Vec3{5, -3, 2}));
    // The whole scene: every centre at X.
    s.iactive = s.whole_scene();
    s.ibodypanel = 0;
    set_motion(s, -7, 1, 0.5, 0, 0, 0);
    shiftabsolute(bench);
    for (int b = 1; b <= 2; ++b) {
      EXPECT_EQ(s.bodycen[b], (Vec3{-7, 1, 0.5f})) << b;
      const float* entry = s.atxyz[s.lastatom[b]];
      EXPECT_NEAR(entry[0], -7, 1e-4) << b;
    }
  });
}

TEST(TransformPanel, CentreOfRotationOnAResidue) {
  bench_session("", [](Bench& bench) {
    Scene& s = bench.scene;
    twin_bodies(bench);
    on_body(s, 1);
    // Residue 2: the centre moves to atom 2; a turn about it leaves atom 2 in place.
    s.centreres[1] = 2;
    ASSERT_TRUE(setcentre(bench));
    EXPECT_EQ(s.bodycen[1], atoms[1]);
    EXPECT_EQ(at(s.bodymat[1], 1, 4), atoms[1][0]);
    set_motion(s, 0, 0, 0, 35, 50, 70);
    shiftrelative(bench);
    expect_near({entries(s, 1)[1]}, {atoms[1]}, 1e-5f, "the chosen residue stays");
    EXPECT_GT(std::abs(entries(s, 1)[0][0] - atoms[0][0]), 0.1f);
    // Residue 0 (or one beyond the body) puts the centre back at the centre entry, field 0;
    // residue n, the centre entry itself, keeps its number.
    for (int r : {0, 9, 4}) {
      s.centreres[1] = r;
      ASSERT_TRUE(setcentre(bench));
      const float* entry = s.atxyz[s.lastatom[1]];
      EXPECT_EQ(s.bodycen[1], (Vec3{entry[0], entry[1], entry[2]})) << r;
      EXPECT_EQ(s.centreres[1], r == 4 ? 4 : 0) << r;
    }
  });
}

TEST(TransformPanel, ApplyWithoutASingleAtomicBody) {
  const auto run = bench_session("box -> ok\nbox -> ok\n", [](Bench& bench) {
    Scene& s = bench.scene;
    testing::add_surface_body(bench, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                              {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}, {0.25f, 0.25f, 0.25f}, 4.0f);
    on_body(s, 1);
    const Vec3 before = s.bodycen[1];
    EXPECT_FALSE(setcentre(bench));
    EXPECT_EQ(s.bodycen[1], before);
    s.ibodypanel = 0;  // the whole scene
    EXPECT_FALSE(setcentre(bench));
  });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(run.lines("beep 4000 500").size(), 2u) << run.trace;
  EXPECT_EQ(run.lines("box \" MODELBENCH \" \" A single PDB body must be active to define center!\"").size(), 2u);
  EXPECT_EQ(testing::draws(run, "").size(), 0u) << run.trace;
}

}  // namespace
}  // namespace pelmo::modelbench
