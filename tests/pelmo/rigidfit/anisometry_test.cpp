// Anisometry measures on shapes whose moments are known: a rod (λ1 = λ2, λ3 = 0), a flat disk
// (λ1 = 2λ2 = 2λ3), a cube of atoms (three equal moments), in both measures and directions.
#include "anisometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "sasdata/body_contacts.hpp"

namespace pelmo {
namespace {

using Points = std::vector<std::array<double, 3>>;

Points rod(int axis, double offset_x = 0) {
  Points p;
  for (int i = -10; i <= 10; ++i) {
    std::array<double, 3> a = {offset_x, 0, 0};
    a[axis] += i;
    p.push_back(a);
  }
  return p;
}

Points disk_xy(double offset_x = 0) {  // a ring of 36 atoms: two equal moments in the plane
  Points p;
  for (int i = 0; i < 36; ++i) {
    const double phi = 2 * std::numbers::pi * i / 36;
    p.push_back({offset_x + 10 * std::cos(phi), 10 * std::sin(phi), 0});
  }
  return p;
}

Points cube() {
  Points p;
  for (int x : {-1, 1})
    for (int y : {-1, 1})
      for (int z : {-1, 1}) p.push_back({5.0 + x, -3.0 + y, 2.0 + z});
  return p;
}

// The points split over two bodies, to check that every body's atoms count.
struct Model {
  std::vector<int> count;
  std::vector<double> xyz = std::vector<double>(3 * 2 * body_slot_atoms, 0.0);
  explicit Model(const Points& p) {
    const int half = static_cast<int>(p.size()) / 2;
    count = {half, static_cast<int>(p.size()) - half};
    for (std::size_t i = 0; i < p.size(); ++i) {
      const std::size_t at = i < static_cast<std::size_t>(half) ? i : body_slot_atoms + i - half;
      for (int c = 0; c < 3; ++c) xyz[3 * at + c] = p[i][c];
    }
  }
};

TEST(Anisometry, PrincipalMomentsOfKnownShapes) {
  struct Row {
    Points points;
    double prolate, oblate;
    const char* shape;
  };
  for (const Row& r : {Row{rod(0), 0, 1, "rod"}, Row{rod(2, 30), 0, 1, "rod, moved"},
                       Row{disk_xy(), 0.5, 0, "disk"}, Row{disk_xy(40), 0.5, 0, "disk, moved"},
                       Row{cube(), 0, 0, "cube"}, Row{{}, 0, 0, "no atoms"}}) {
    const Model m(r.points);
    double p = -1, o = -1;
    princax(2, m.count, m.xyz, p, o);
    EXPECT_NEAR(p, r.prolate, 1e-12) << r.shape;
    EXPECT_NEAR(o, r.oblate, 1e-12) << r.shape;
  }
}

TEST(Anisometry, DirectionsAboutTheZAxis) {
  struct Row {
    Points points;
    const char* direction;
    double prolate, oblate;
    const char* shape;
  };
  for (const Row& r : {
           Row{rod(2), "Along   ", 0, 1, "rod along Z"},
           Row{disk_xy(), "Along   ", 0.5, 0, "disk in X-Y"},
           Row{rod(2), "Across  ", 1.5, 1, "rod along Z, wanted across"},
           Row{rod(0), "Across  ", 0, 1, "rod along X"},
           Row{rod(2), "Unknown ", 0, 0, "no direction"},
           Row{Points{{0, 0, 4}, {0, 0, 4}}, "Along   ", 0, 0, "all moments 0"},
       }) {
    const Model m(r.points);
    double p = -1, o = -1;
    anisopen(2, m.count, m.xyz, r.direction, p, o);
    EXPECT_NEAR(p, r.prolate, 1e-12) << r.shape;
    EXPECT_NEAR(o, r.oblate, 1e-12) << r.shape;
  }
  // x and y are measured from the axis: moving the disk along X changes the measure.
  const Model moved(disk_xy(40));
  double p = 0, o = 0;
  anisopen(2, moved.count, moved.xyz, "Along   ", p, o);
  EXPECT_GT(std::fabs(p - 0.5) + o, 0.1);
}

}  // namespace
}  // namespace pelmo
