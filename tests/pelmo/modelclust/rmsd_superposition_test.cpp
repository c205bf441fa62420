// The quaternion fit against the best rotation by singular value decomposition, known motions
// and mirror images; the Jacobi solver on a matrix with known eigenvalues; rmsdsup's files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "model_fixtures.hpp"
#include "num/svd.hpp"  // for f05svd
#include "rmsd_superposition.hpp"
#include "sys/failure.hpp"

namespace pelmo::modelclust {
namespace {

using testing::ModelPoint;

// The best rotation of b onto a by SVD of the covariance (Kabsch), determinant sign fixed:
// R (column by column), T and the RMSD.
void kabsch(const std::vector<Point>& a, const std::vector<Point>& b, std::array<double, 9>& r,
            std::array<double, 3>& t, double& rmsd) {
  const int n = static_cast<int>(a.size());
  Point ca{}, cb{};
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      ca[c] += a[i][c] / n;
      cb[c] += b[i][c] / n;
    }
  // H = Σ (b - cb)(a - ca)^T, column by column.
  std::vector<double> h(9, 0.0), w(3), v(9), work(3);
  for (int i = 0; i < n; ++i)
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col)
        h[col * 3 + row] += (b[i][row] - cb[row]) * (a[i][col] - ca[col]);
  int ifail = 0;
  f05svd(h, w, v, work, 3, 3, 3, 3, 1, 1, ifail);
  ASSERT_EQ(ifail, 0);
  // H = U W V^T; R = V diag(1, 1, det) U^T.
  const auto u = [&](int i, int j) { return h[j * 3 + i]; };
  const auto vv = [&](int i, int j) { return v[j * 3 + i]; };
  double rr[3][3];
  for (int sign_pass = 0; sign_pass < 2; ++sign_pass) {
    const double det_sign = sign_pass == 0 ? 1.0 : -1.0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        rr[i][j] = 0;
        for (int k = 0; k < 3; ++k) rr[i][j] += vv(i, k) * (k == 2 ? det_sign : 1.0) * u(j, k);
      }
    const double det = rr[0][0] * (rr[1][1] * rr[2][2] - rr[1][2] * rr[2][1]) -
                       rr[0][1] * (rr[1][0] * rr[2][2] - rr[1][2] * rr[2][0]) +
                       rr[0][2] * (rr[1][0] * rr[2][1] - rr[1][1] * rr[2][0]);
    if (det > 0) break;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[j * 3 + i] = rr[i][j];
  double sum = 0;
  for (int i = 0; i < 3; ++i) {
    t[i] = ca[i];
    for (int j = 0; j < 3; ++j) t[i] -= rr[i][j] * cb[j];
  }
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < 3; ++i) {
      double x = t[i];
      for (int j = 0; j < 3; ++j) x += rr[i][j] * b[k][j];
      sum += (x - a[k][i]) * (x - a[k][i]);
    }
  rmsd = std::sqrt(sum / n);
}

TEST(QuatfitTest, EqualsTheBestRotationBySvdOnNoisyRandomMotions) {
  std::mt19937 random(2024);
  std::uniform_real_distribution<double> uniform(-1, 1);
  std::normal_distribution<double> noise(0, 0.4);
  for (int trial = 0; trial < 20; ++trial) {
    const int n = 5 + trial * 7;
    std::vector<Point> a(n);
    for (Point& p : a) p = {20 * uniform(random), 10 * uniform(random), 6 * uniform(random)};
    const std::vector<ModelPoint> turned =
        testing::moved(a, 3 * uniform(random), 3 * uniform(random), 3 * uniform(random),
                       {30 * uniform(random), 30 * uniform(random), 30 * uniform(random)});
    std::vector<Point> b(turned.begin(), turned.end());
    for (Point& p : b)
      for (double& x : p) x += noise(random);
    std::array<double, 9> r{}, r_svd{};
    std::array<double, 3> t{}, t_svd{};
    double rmsd = 0, rmsd_svd = 0;
    quatfit(a, b, std::vector<int>(n, 1), n, r, t, rmsd);
    kabsch(a, b, r_svd, t_svd, rmsd_svd);
    EXPECT_NEAR(rmsd, rmsd_svd, 1e-10) << "trial " << trial;
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(r[k], r_svd[k], 1e-10) << "trial " << trial;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(t[k], t_svd[k], 1e-9) << "trial " << trial;
  }
}

TEST(QuatfitTest, KnownMotionMirrorImageAndFlags) {
  const std::vector<ModelPoint> body = testing::ellipsoid_body(60, 7);
  std::vector<Point> a(body.begin(), body.end());
  const std::vector<ModelPoint> copy = testing::moved(body, 0, 0, std::numbers::pi / 2, {10, 0, 0});
  std::vector<Point> b(copy.begin(), copy.end());
  const int n = static_cast<int>(a.size());
  std::array<double, 9> r{};
  std::array<double, 3> t{};
  double rmsd = 1;
  quatfit(a, b, std::vector<int>(n, 1), n, r, t, rmsd);
  EXPECT_NEAR(rmsd, 0, 1e-6);  // the square root of a rounding-level eigenvalue
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < 3; ++i) {
      const double x = r[i] * b[k][0] + r[3 + i] * b[k][1] + r[6 + i] * b[k][2] + t[i];
      EXPECT_NEAR(x, a[k][i], 1e-7);
    }
  // The copy turned back by -90° about Z: R is Rz(-90°) (column by column).
  const std::array<double, 9> back{0, -1, 0, 1, 0, 0, 0, 0, 1};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(r[k], back[k], 1e-9);

  std::vector<Point> mirror = a;
  for (Point& p : mirror) p[2] = -p[2];
  quatfit(a, mirror, std::vector<int>(n, 1), n, r, t, rmsd);
  EXPECT_GT(rmsd, 1.0);  // a proper rotation cannot undo a reflection

  // Unflagged atoms are left out: a wild atom flagged 0 does not spoil the fit.
  std::vector<Point> spoiled = b;
  spoiled[3] = {500, 500, 500};
  std::vector<int> flags(n, 1);
  flags[3] = 0;
  quatfit(a, spoiled, flags, n, r, t, rmsd);
  EXPECT_NEAR(rmsd, 0, 1e-6);
}

TEST(JacobiTest, EigenvaluesOfAKnownMatrixSortedDescending) {
  // Q diag(5, -1, 3, 2) Q^T with a rotation Q in the (1, 3) and (2, 4) planes.
  const double c = std::cos(0.3), s = std::sin(0.3);
  const double q[4][4] = {{c, 0, -s, 0}, {0, c, 0, -s}, {s, 0, c, 0}, {0, s, 0, c}};
  const double lambda[4] = {5, -1, 3, 2};
  std::vector<double> a(16, 0.0), d(4), v(16);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) a[i * 4 + j] += q[i][k] * lambda[k] * q[j][k];
  int nrot = 0;
  jacobi(a, 4, 4, d, v, nrot);
  eigsrt(d, v, 4, 4);
  const double expected[4] = {5, 3, 2, -1};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(d[k], expected[k], 1e-12);
  // The eigenvector of 5 is column 1 of Q, up to its sign.
  EXPECT_NEAR(std::abs(v[0 * 4 + 0]), c, 1e-12);
  EXPECT_NEAR(std::abs(v[2 * 4 + 0]), s, 1e-12);
}

TEST(ModelBaseNameTest, ExtensionAfterTheLastDotOfTheFileName) {
  struct Row {
    const char* name;
    const char* base;
  };
  for (const Row& row : {Row{"a.pdb", "a"}, Row{"model.pdb", "model"}, Row{"run.1.pdb", "run.1"},
                         Row{"m1", "m1"}, Row{"dir.x/m2", "dir.x/m2"}, Row{"dir/r.pdb", "dir/r"}}) {
    EXPECT_EQ(model_base_name(row.name), row.base) << row.name;
  }
}

class RmsdsupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("modelclust_rmsd_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, old_;
};

TEST_F(RmsdsupTest, MovedFileSwappedFilesAndCountMismatch) {
  const std::vector<ModelPoint> body = testing::ellipsoid_body(40, 3);
  testing::write_pdb("a.pdb", body);
  testing::write_pdb("b.pdb", testing::moved(body, 0, 0, std::numbers::pi / 2, {10, 0, 0}));
  const double ab = rmsdsup("a.pdb", "b.pdb", 1);
  const double ba = rmsdsup("b.pdb", "a.pdb", 1);
  EXPECT_NEAR(ab, 0, 1e-6);
  EXPECT_NEAR(ba, 0, 1e-6);
  ASSERT_TRUE(std::filesystem::exists("br.pdb"));
  ASSERT_TRUE(std::filesystem::exists("ar.pdb"));
  const std::vector<std::string> lines = testing::lines_of("br.pdb");
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[0].substr(0, 19), " Created by PairSup");
  bool saw_rms = false, saw_atoms = false, saw_separator = false;
  int atoms = 0, first_atom = -1, header_line = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.find("RMS between the reference and transfomed") != std::string::npos) saw_rms = true;
    if (l.rfind(" BB  atoms were used for calculations", 0) == 0) saw_atoms = true;
    if (l.rfind(" -------------------------------------- ", 0) == 0) saw_separator = true;
    if (l.rfind(" Rotation angle", 0) == 0) header_line = static_cast<int>(i);
    if (l.rfind("ATOM", 0) == 0) {
      if (first_atom < 0) first_atom = static_cast<int>(i);
      // Moved onto a: the coordinates of a, occupancy 1.00 and B 20.00.
      const std::string expected = testing::atom_line(atoms + 1, " CA ", body[atoms]);
      EXPECT_EQ(l.substr(30, 36), expected.substr(30, 36)) << l;
      ++atoms;
    }
  }
  EXPECT_TRUE(saw_rms && saw_atoms && saw_separator);
  EXPECT_EQ(atoms, 40);
  ASSERT_GE(header_line, 0);
  // The rotation lines: angle k in columns 7-17 and T(k) in 35-45. Undoing the turn by 90°
  // about Z and the shift (10, 0, 0) takes T = -Rz(-90°)·(10, 0, 0) = (0, 10, 0).
  EXPECT_NEAR(std::stod(lines[header_line + 1].substr(34, 11)), 0.0, 0.01);
  EXPECT_NEAR(std::stod(lines[header_line + 2].substr(34, 11)), 10.0, 0.01);
  EXPECT_NEAR(std::stod(lines[header_line + 3].substr(34, 11)), 0.0, 0.01);
  // Non-atom lines (HEADER, END) come before the atoms.
  EXPECT_LT(static_cast<int>(std::find_if(lines.begin(), lines.end(),
                                          [](const std::string& l) { return l.rfind("END", 0) == 0; }) -
                             lines.begin()),
            first_atom);

  testing::write_pdb("c.pdb", std::vector<ModelPoint>(body.begin(), body.end() - 1));
  const std::string text = testing::console_text_of(
      [] { EXPECT_THROW(rmsdsup("a.pdb", "c.pdb", 1), Failure); });
  EXPECT_NE(text.find(" is different of c.pdb        file = (   39)"), std::string::npos) << text;
}

// "BB " keeps the CA and P atoms and the moved file holds only those; all atoms keep the rest.
TEST_F(RmsdsupTest, BackboneSelectionTakesCaAndPAtoms) {
  const std::vector<ModelPoint> body = testing::ellipsoid_body(15, 5);
  const std::vector<ModelPoint> turned = testing::moved(body, 0.3, 0.2, 0.1, {1, 2, 3});
  const char* names[3] = {" CA ", " CB ", " P  "};
  for (const auto* file : {"x.pdb", "y.pdb"}) {
    std::ofstream out(file);
    out << "COMPND    TEST\n";
    const std::vector<ModelPoint>& points = std::string(file) == "x.pdb" ? body : turned;
    for (int k = 0; k < 15; ++k) out << testing::atom_line(k + 1, names[k % 3], points[k]) << '\n';
    out << "END\n";
  }
  struct Row {
    int selection;
    int atoms;
  };
  for (const Row row : {Row{1, 10}, Row{0, 15}}) {
    // The files hold three decimals: the rounding of F8.3 leaves an RMSD below 1e-3.
    EXPECT_NEAR(rmsdsup("x.pdb", "y.pdb", row.selection), 0, 1e-3);
    const std::vector<std::string> lines = testing::lines_of("yr.pdb");
    int atoms = 0;
    bool compnd = false;
    for (const std::string& l : lines) {
      if (l.rfind("ATOM", 0) == 0) {
        ++atoms;
        if (row.selection == 1) {
          EXPECT_EQ(l.find(" CB "), std::string::npos) << l;
        }
      }
      compnd |= l == "COMPND    TEST" + std::string(66, ' ');
    }
    EXPECT_EQ(atoms, row.atoms);
    EXPECT_TRUE(compnd);  // the header record carried over
  }
}

// Models of more than 50 000 atoms: the warning, and the first 50 000 atoms of each fitted
// and written (the atoms past them would spoil the fit: they are moved differently).
TEST_F(RmsdsupTest, ModelsAboveTheCapacityUseTheirFirstAtoms) {
  std::vector<ModelPoint> body;
  for (int i = 0; i < 50003; ++i)
    body.push_back({(i % 50) * 1.5, (i / 50 % 40) * 1.5 + 0.1 * (i % 7), (i / 2000) * 1.5});
  std::vector<ModelPoint> turned = testing::moved(body, 0.4, -0.2, 1.1, {3, -2, 5});
  for (int i = 50000; i < 50003; ++i) turned[i] = {500.0 + i - 50000, 0, 0};
  testing::write_pdb("big.pdb", body);
  testing::write_pdb("bigturned.pdb", turned);
  double rmsd = -1;
  const std::string text =
      testing::console_text_of([&] { rmsd = rmsdsup("big.pdb", "bigturned.pdb", 0); });
  EXPECT_EQ(text,
            " PAIRSUP -W- Number of atoms in the PDB file too big.\n"
            "          Only 50000 atoms will be taken into account\n");
  EXPECT_NEAR(rmsd, 0, 1e-3);
  int atoms = 0;
  for (const std::string& l : testing::lines_of("bigturnedr.pdb")) atoms += l.rfind("ATOM", 0) == 0;
  EXPECT_EQ(atoms, 50000);
}

}  // namespace
}  // namespace pelmo::modelclust
