// Coordinate mates of the icosahedral and cubic groups: 60, 12 and 24 distinct images, closed
// under the group's turns, in the order of the library's group routines and in the slots of
// both placement rules; the refusals.
#include "coordinate_mates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "sasdata/amplitude_motion.hpp"  // for the group axes
#include "sasdata/body_contacts.hpp"     // for body_slot_atoms
#include "sasdata/geometry.hpp"
#include "sasdata/symmetry.hpp"
#include "console_capture.hpp"

namespace pelmo {
namespace {

constexpr int atoms = 12;

std::vector<double> cluster() {
  std::vector<double> p;
  for (int i = 0; i < atoms; ++i) {
    p.push_back(9.0 + 1.7 * std::cos(1.3 * i));
    p.push_back(4.0 + 1.5 * std::sin(0.9 * i + 0.2));
    p.push_back(6.0 + 1.1 * std::cos(2.1 * i + 0.5));
  }
  return p;
}

const double* at(const std::vector<double>& xyz, int slot, int i) {
  return &xyz[3 * (static_cast<std::size_t>(slot - 1) * body_slot_atoms + i)];
}

// The slot holding an image equal (1e-9 Å) to the given atom list, or 0.
int matching_slot(const std::vector<double>& xyz, const std::vector<int>& slots,
                  const std::vector<double>& image) {
  for (int s : slots) {
    bool same = true;
    for (int i = 0; i < atoms && same; ++i) same = dist2(at(xyz, s, i), &image[3 * i]) < 1e-18;
    if (same) return s;
  }
  return 0;
}

TEST(CoordinateMates, DistinctImagesClosedUnderTheGroup) {
  struct Row {
    std::string symbol;
    int images;
    MatePlacement rule;
    int isub, place;
  };
  Matrix3 five{}, three_ico{}, three_cub{}, two_y{}, four_z{};
  axisrot(0, 0, 2 * std::numbers::pi / 5, five);
  axisrot(icosahedral_threefold_theta, icosahedral_axis_phi, 2 * std::numbers::pi / 3, three_ico);
  axisrot(cubic_diagonal_theta, cubic_diagonal_phi, 2 * std::numbers::pi / 3, three_cub);
  axisrot(std::numbers::pi / 2, std::numbers::pi / 2, std::numbers::pi, two_y);
  axisrot(0, 0, std::numbers::pi / 2, four_z);
  for (const Row& r : {Row{"PICO", 60, MatePlacement::stride, 2, 2},
                       Row{"PICO", 60, MatePlacement::first_slot, 1, 2},
                       Row{"P23 ", 12, MatePlacement::stride, 1, 1},
                       Row{"P432", 24, MatePlacement::first_slot, 2, 3}}) {
    const int slots_needed = 2 + 2 * r.images;
    std::vector<double> xyz(3 * static_cast<std::size_t>(slots_needed) * body_slot_atoms, 0.0);
    const std::vector<double> one = cluster();
    std::copy(one.begin(), one.end(), xyz.begin() + 3 * (r.isub - 1) * body_slot_atoms);
    std::string symbol = r.symbol;
    if (r.symbol == "PICO") {
      icosymca(atoms, xyz, r.isub, r.place, r.rule);
    } else {
      cubsymca(symbol, atoms, xyz, r.isub, r.place, r.rule);
    }
    EXPECT_EQ(symbol, r.symbol);
    std::vector<int> slots = {r.isub};
    for (int k = 1; k < r.images; ++k)
      slots.push_back(r.rule == MatePlacement::stride ? r.isub + k * r.place : r.place + k - 1);
    // Mate k is atoms k·N + 1 .. (k + 1)·N of the library's group routine.
    std::vector<double> group = one;
    group.resize(3 * 60 * atoms);
    std::string g = r.symbol;
    int count = atoms;
    if (r.symbol == "PICO") {
      icosym(g, count, 60 * atoms, group);
    } else {
      cubsym(g, count, 60 * atoms, group);
    }
    for (int k = 1; k < r.images; ++k) {
      const std::vector<double> image(group.begin() + 3 * k * atoms,
                                      group.begin() + 3 * (k + 1) * atoms);
      ASSERT_EQ(matching_slot(xyz, {slots[k]}, image), slots[k]) << r.symbol << " " << k;
    }
    // Distinct, and every generator maps every image onto an image.
    for (int a = 0; a < r.images; ++a)
      for (int b = 0; b < a; ++b)
        ASSERT_GT(dist2(at(xyz, slots[a], 0), at(xyz, slots[b], 0)), 1e-6) << r.symbol;
    const std::vector<Matrix3> generators =
        r.symbol == "PICO" ? std::vector<Matrix3>{five, three_ico}
        : r.symbol == "P23 " ? std::vector<Matrix3>{two_y, three_cub}
                             : std::vector<Matrix3>{four_z, three_cub};
    for (const Matrix3& turn : generators) {
      for (int s : slots) {
        std::vector<double> image(3 * atoms);
        for (int i = 0; i < atoms; ++i) apply_matrix(turn, at(xyz, s, i), &image[3 * i]);
        ASSERT_NE(matching_slot(xyz, slots, image), 0) << r.symbol << " slot " << s;
      }
    }
  }
}

TEST(CoordinateMates, Refusals) {
  std::vector<double> xyz(3 * 2 * body_slot_atoms, 1.0);
  const std::vector<double> before = xyz;
  std::vector<std::string> symbols;
  const std::string text = testing::console_text_of([&] {
    icosymca(5001, xyz, 1, 1, MatePlacement::stride);
    for (auto [symbol, n] : {std::pair<std::string, int>{"P4  ", 10}, {"PICO", 10},
                             {"P23 ", 25001}}) {
      cubsymca(symbol, n, xyz, 1, 1, MatePlacement::stride);
      symbols.push_back(symbol);
    }
  });
  EXPECT_EQ(symbols, (std::vector<std::string>{"P1  ", "P1  ", "P1  "}));
  EXPECT_EQ(xyz, before);
  EXPECT_EQ(text,
            " IcoSym --E-: number of atoms exeeds      300000\n"
            " CubSymCA --E-: Symmetry is not supported: P4  \n"
            " CubSymCA --E-: Symmetry is not supported: PICO\n"
            " CubSymCA --E-: number of atoms exeeds      300000\n");
}

}  // namespace
}  // namespace pelmo
