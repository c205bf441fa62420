// Placements: the rotation block equals libpelmo's eulrot matrix element by element, Euler
// angles come back from it on a grid and in the degenerate cases, one-axis rotations turn the
// right way, and motion keys only compose a pending motion until the redraw moves the bodies
// once by the product.
#include "placement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "failure_text.hpp"
#include "recording_window_services.hpp"
#include "sasdata/geometry.hpp"
#include "sys/failure.hpp"

namespace pelmo::modelbench {
namespace {

constexpr double pi = std::numbers::pi;

// The angle reduced to [0, 2π).
double reduced(double angle) {
  double a = std::fmod(angle, 2 * pi);
  return a < 0 ? a + 2 * pi : a;
}

// The angular distance of two angles on the circle.
double circle_distance(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 2 * pi);
  return std::min(d, 2 * pi - d);
}

struct BenchFixture : ::testing::Test {
  pelmo::test::RecordingServices services;
  Bench bench{services};
  void SetUp() override { set_start_values(bench.scene); }
  // A body of `count` trace atoms along x plus its centre entry at the end.
  void add_line_body(int count, Vec3 centre) {
    Scene& s = bench.scene;
    const int first = s.lastatom[s.nbody];
    for (int k = 1; k <= count; ++k) {
      s.atxyz[first + k][0] = static_cast<float>(k);
      s.atxyz[first + k][1] = 0.5f * k;
      s.atxyz[first + k][2] = -1.0f;
    }
    const int b = s.nbody + 1;
    s.lastatom[b] = first + count + 1;
    s.bodycen[b] = centre;
    for (int j = 0; j < 3; ++j) s.atxyz[s.lastatom[b]][j] = centre[static_cast<std::size_t>(j)];
    s.ispdb[b] = 1;
    s.nbody = b;
    spanslots(s);
    at(s.bodymat[b], 1, 4) = centre[0];
    at(s.bodymat[b], 2, 4) = centre[1];
    at(s.bodymat[b], 3, 4) = centre[2];
  }
};

TEST_F(BenchFixture, EulerToMatrixIsEulrotRoundedToSinglePrecision) {
  Scene& s = bench.scene;
  s.iactive = 3;
  at(s.bodymat[3], 1, 4) = 7.0f;
  for (const auto& [alpha, beta, gamma] :
       {std::array<double, 3>{0.3, 1.1, 2.0}, {5.9, 0.0, 1.0}, {2.0, pi, 4.0}, {1.0, 2.5, 6.1}}) {
    eulertomatrix(s, alpha, beta, gamma, 0, 0, 0);
    Matrix3 r;
    eulrot(alpha, beta, gamma, r);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        EXPECT_EQ(at(s.bodymat[3], i, j), static_cast<float>(r[3 * (j - 1) + i - 1]))
            << alpha << " " << beta << " " << gamma << " (" << i << "," << j << ")";
    EXPECT_EQ(at(s.bodymat[3], 1, 4), 7.0f);  // the translation keeps its value
    EXPECT_EQ(at(s.bodymat[3], 4, 4), 1.0f);
  }
}

TEST_F(BenchFixture, EulerRoundTripOnAGrid) {
  Scene& s = bench.scene;
  s.iactive = 1;
  // Single precision keeps the block to about 1e-7; arccos near 0 and π loses more.
  for (int ia = 0; ia < 12; ++ia)
    for (int ib = 1; ib < 12; ++ib)
      for (int ig = 0; ig < 12; ++ig) {
        const double alpha = ia * 2 * pi / 12 + 0.01, beta = ib * pi / 12;
        const double gamma = ig * 2 * pi / 12 + 0.02;
        eulertomatrix(s, alpha, beta, gamma, 0, 0, 0);
        double a = 0, b = 0, g = 0;
        matrixtoeuler(s, a, b, g, 1);
        EXPECT_NEAR(b, beta, 2e-6);
        EXPECT_LT(circle_distance(a, alpha), 2e-5) << alpha << " " << beta << " " << gamma;
        EXPECT_LT(circle_distance(g, gamma), 2e-5) << alpha << " " << beta << " " << gamma;
        EXPECT_GE(a, 0.0);
        EXPECT_LT(a, 2 * pi);
        EXPECT_GE(g, 0.0);
        EXPECT_LT(g, 2 * pi);
      }
}

TEST_F(BenchFixture, DegenerateAnglesComeBackAsTheirSumOrDifference) {
  Scene& s = bench.scene;
  s.iactive = 1;
  struct Case {
    double alpha, beta, gamma, expected_alpha, expected_beta;
  } cases[] = {
      {0.5, 0.0, 0.7, 1.2, 0.0},               // β = 0: α + γ
      {5.0, 0.0, 4.0, reduced(9.0), 0.0},      // reduced to [0, 2π)
      {2.0, pi, 0.5, 1.5, pi},                 // β = π: α − γ
      {0.5, pi, 2.0, reduced(-1.5), pi},
  };
  for (const Case& c : cases) {
    eulertomatrix(s, c.alpha, c.beta, c.gamma, 0, 0, 0);
    double a = 0, b = 0, g = 0;
    matrixtoeuler(s, a, b, g, 1);
    EXPECT_NEAR(b, c.expected_beta, 1e-3);
    EXPECT_LT(circle_distance(a, c.expected_alpha), 1e-6) << c.alpha << " " << c.gamma;
    EXPECT_EQ(g, 0.0);
  }
}

TEST_F(BenchFixture, ThresholdsOfTheThreeConversions) {
  // A rotation about y by β with cos β = R33, then a turn of 0.4 about z before it: the
  // degenerate rule gives γ = 0 and α from R12, R22; the regular one gives γ = 0.4 back.
  struct Case {
    double r33;
    bool degenerate;
  } cases[] = {{0.99999999995, true}, {0.9999, false}};
  for (const Case& c : cases) {
    const double beta = std::acos(c.r33);
    Matrix3 r;
    eulrot(0.0, beta, 0.4, r);
    r[8] = c.r33;
    Mat4d m{};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) m[4 * j + i] = r[3 * j + i];
    m[15] = 1.0;
    double a = 0, b = 0, g = 0;
    matrixtoeulerd(m, a, b, g);
    EXPECT_EQ(g == 0.0, c.degenerate) << c.r33 << " matrixtoeulerd";
    // matrixtoeuler on the same block in a body matrix: the single-precision block.
    Scene& s = bench.scene;
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i)
        at(s.bodymat[2], i, j) = static_cast<float>(r[3 * (j - 1) + i - 1]);
    matrixtoeuler(s, a, b, g, 2);
    EXPECT_EQ(g == 0.0, c.degenerate) << c.r33 << " matrixtoeuler";
    if (!c.degenerate) {
      EXPECT_NEAR(g, 0.4, 1e-3);
    }
  }
  // The drivers' conversion adds 6.2831853 to a negative angle, the bench's 2π in double.
  Matrix3 r;
  eulrot(0.0, 1.0, -0.5, r);
  Mat4d m{};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) m[4 * j + i] = r[3 * j + i];
  double a = 0, b = 0, g = 0;
  matrixtoeulerd(m, a, b, g);
  EXPECT_NEAR(g, -0.5 + 6.2831853, 1e-15);
}

TEST_F(BenchFixture, RelativeTransformIsThePlacementInTheFirstFrame) {
  // B = A·X: the placement of B seen from A is X.
  Matrix3 ra, rx;
  eulrot(0.4, 1.2, 2.2, ra);
  eulrot(1.0, 0.8, 0.3, rx);
  const double ta[3] = {3, -2, 5}, tx[3] = {1, 2, -4};
  Mat4d a{}, b{};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      a[4 * j + i] = ra[3 * j + i];
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += ra[3 * k + i] * rx[3 * j + k];
      b[4 * j + i] = sum;
    }
  for (int i = 0; i < 3; ++i) {
    double sum = 0;
    for (int k = 0; k < 3; ++k) sum += ra[3 * k + i] * tx[k];
    a[12 + i] = ta[i];
    b[12 + i] = ta[i] + sum;
  }
  double alpha = 0, beta = 0, gamma = 0;
  std::array<double, 3> t{};
  relativetransform(a, b, alpha, beta, gamma, t);
  EXPECT_NEAR(alpha, 1.0, 1e-12);
  EXPECT_NEAR(beta, 0.8, 1e-12);
  EXPECT_NEAR(gamma, 0.3, 1e-12);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(t[static_cast<std::size_t>(i)], tx[i], 1e-12);
}

TEST_F(BenchFixture, MrotTurnsCounterClockwiseAndRefusesOtherAxes) {
  Mat4 m;
  mrot(m, 3, static_cast<float>(pi / 2));
  const Vec3 y = transform_point(m, {1, 0, 0});
  EXPECT_NEAR(y[0], 0.0f, 1e-7f);
  EXPECT_NEAR(y[1], 1.0f, 1e-7f);
  mrot(m, 1, static_cast<float>(pi / 2));
  const Vec3 z = transform_point(m, {0, 1, 0});
  EXPECT_NEAR(z[2], 1.0f, 1e-7f);
  mrot(m, 2, static_cast<float>(pi / 2));
  const Vec3 x = transform_point(m, {0, 0, 1});
  EXPECT_NEAR(x[0], 1.0f, 1e-7f);
  EXPECT_EQ(pelmo::testing::failure_of([&] { mrot(m, 4, 1.0f); }), "MROT: ILL MODE");
}

TEST_F(BenchFixture, TwoMotionKeysComposeAPendingMotionAndMoveOnceAtTheRedraw) {
  add_line_body(4, {2.5f, 1.25f, -1.0f});
  Scene& s = bench.scene;
  s.iactive = 1;
  s.ingroup[1] = 1;
  const std::vector<float> before(s.atxyz[1], s.atxyz[1] + 15);
  rotategroup(bench, 1, 0.3f);
  shiftgroup(bench, 2.0f, 0.0f, -1.0f);
  // The store is as it was; the pending motion is the product, shift after turn.
  EXPECT_EQ(std::vector<float>(s.atxyz[1], s.atxyz[1] + 15), before);
  EXPECT_EQ(s.pendflag[1], 1);
  Mat4 turn, shift = identity_matrix(), there = identity_matrix(), back = identity_matrix();
  mrot(turn, 1, 0.3f);
  for (int i = 1; i <= 3; ++i) {
    at(there, i, 4) = s.bodycen[1][static_cast<std::size_t>(i - 1)];
    at(back, i, 4) = -s.bodycen[1][static_cast<std::size_t>(i - 1)];
  }
  at(shift, 1, 4) = 2.0f;
  at(shift, 3, 4) = -1.0f;
  Mat4 step, rotation, expected;
  mat4mul(step, turn, back);
  mat4mul(rotation, there, step);
  mat4mul(expected, shift, rotation);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(s.pendmat[1][k], expected[k], 1e-6f) << k;
  // Two trail segments and dots were drawn, nothing else.
  EXPECT_EQ(services.lines, 2);
  applyall(bench);
  EXPECT_EQ(s.pendflag[1], 0);
  for (int e = 1; e <= 4; ++e) {
    const Vec3 moved = transform_point(expected, {before[3 * (e - 1)], before[3 * (e - 1) + 1],
                                                  before[3 * (e - 1) + 2]});
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(s.atxyz[e][j], moved[static_cast<std::size_t>(j)], 1e-5f);
  }
  // The centre entry moved with the atoms and equals bodycen; the matrix followed.
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(s.atxyz[s.lastatom[1]][j], s.bodycen[1][static_cast<std::size_t>(j)]);
    EXPECT_NEAR(at(s.bodymat[1], j + 1, 4), s.bodycen[1][static_cast<std::size_t>(j)], 1e-5f);
  }
  EXPECT_NEAR(s.bodycen[1][0], 4.5f, 1e-5f);  // turned about itself, then shifted by 2
}

}  // namespace
}  // namespace pelmo::modelbench
