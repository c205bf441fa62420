// The save file of an atomic model: a round trip of every field, the fifth record of a neutron
// model, and the refusals (a four-record file where five are expected, a file cut short, an
// order above 50).
#include "sasdata/atom_model_data.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sasdata/geometry.hpp"
#include "sasdata/multipole_tables.hpp"

namespace pelmo {
namespace {

// Builds a small model in memory, writes it to save files and reads them back, so the writer and
// the reader are checked against each other. The same model goes out with and without a contrast
// record, and passing a contrast pointer to the reader makes that record mandatory. The second
// test starts from a good neutron file, then shortens it or raises the order, and expects a false
// return instead of a partly accepted model.
constexpr int unit = 34;

ModelData small_model() {
  ModelData m;
  m.pdb_name = "models/two chains.pdb";
  m.lmax = 2;
  m.grid_order = 10;
  // Must run before the next line, which takes the direction count from the angular tables set up
  // here.
  agrid(m.lmax, m.grid_order);
  m.directions = angular_tables().count;
  m.points = 3;
  m.s_max = 0.5;
  m.s = {0.0, 0.25, 0.5};
  m.a = AmplitudeSet(m.lmax, m.points);
  m.c = AmplitudeSet(m.lmax, m.points);
  m.b = AmplitudeSet(m.lmax, m.points);
  for (int k = 1; k <= m.points; ++k) {
    for (int j = 1; j <= packed_count(m.lmax); ++j) {
      // In a and b the pair (j, k) can be recovered from the value, so swapped or shifted indices
      // in the file show up as a mismatch.
      m.a(j, k) = Complex(j + 0.5 * k, -j);
      // For j = k = 1 this gives 100, the Re C_00(0) from which the round trip expects a displaced
      // volume of about 444.29; displaced_volume itself is not set here.
      m.c(j, k) = Complex(100.0 * j / k, 0.25);
      m.b(j, k) = Complex(-k, 1.0 / j);
    }
  }
  m.atom_count = 1001;
  m.electron_rg = 13.9;
  m.mass = 14300;
  m.geometry = {15.1, 18000, 4200, 48, 16.3, 5100, 17.2};
  m.envelope_radius = 24.5;
  m.shape_rg = 14.6;
  return m;
}

TEST(ModelSaveFile, RoundTripWithAndWithoutTheNeutronRecord) {
  const ModelData m = small_model();
  const NeutronSaveRecord contrast{0.5, 0.15};
  ASSERT_TRUE(write_model_save_file(unit, "neutron_model.sav", m, &contrast));
  ASSERT_TRUE(write_model_save_file(unit, "xray_model.sav", m));
  ModelData back;
  NeutronSaveRecord read_contrast;
  ASSERT_TRUE(read_model_save_file(unit, "neutron_model.sav", back, &read_contrast));
  EXPECT_EQ(read_contrast.d2o_fraction, 0.5);
  EXPECT_EQ(read_contrast.nonexchanged_nh, 0.15);
  EXPECT_EQ(back.pdb_name, m.pdb_name);
  EXPECT_EQ(back.s, m.s);
  EXPECT_EQ(back.atom_count, m.atom_count);
  EXPECT_EQ(back.geometry.shell_volume, m.geometry.shell_volume);
  EXPECT_EQ(back.shape_rg, m.shape_rg);
  for (int k = 1; k <= m.points; ++k) {
    for (int j = 1; j <= packed_count(m.lmax); ++j) {
      // Exact comparison is intended: 1/3 in b has no finite binary form, so the doubles must come
      // back bit for bit.
      EXPECT_EQ(back.a(j, k), m.a(j, k));
      EXPECT_EQ(back.c(j, k), m.c(j, k));
      EXPECT_EQ(back.b(j, k), m.b(j, k));
    }
  }
  // V_d = √2·π·Re C_00(0).
  EXPECT_NEAR(back.displaced_volume, 4.442882938158366 * 100.0, 1e-9);
  ModelData xray;
  EXPECT_TRUE(read_model_save_file(unit, "xray_model.sav", xray));
  // A neutron run refuses the four records of an X-ray model.
  EXPECT_FALSE(read_model_save_file(unit, "xray_model.sav", xray, &read_contrast));
}

TEST(ModelSaveFile, RefusesCutAndOutOfRangeFiles) {
  ModelData m = small_model();
  const NeutronSaveRecord contrast{1.0, 0.1};
  ASSERT_TRUE(write_model_save_file(unit, "whole.sav", m, &contrast));
  std::ifstream in("whole.sav", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ModelData back;
  NeutronSaveRecord c;
  for (std::size_t cut : {std::size_t{0}, std::size_t{10}, bytes.size() / 2, bytes.size() - 3}) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream("cut.sav", std::ios::binary) << bytes.substr(0, cut);
    EXPECT_FALSE(read_model_save_file(unit, "cut.sav", back, &c)) << cut;
  }
  EXPECT_FALSE(read_model_save_file(unit, "absent.sav", back, &c));
  m.lmax = 51;
  // The sets grow with the order so that the write succeeds and the refusal falls to the reader.
  m.a = m.b = m.c = AmplitudeSet(51, m.points);
  ASSERT_TRUE(write_model_save_file(unit, "order51.sav", m, &contrast));
  EXPECT_FALSE(read_model_save_file(unit, "order51.sav", back, &c));
}

}  // namespace
}  // namespace pelmo
