// Intensity and fit files of a neutron model, byte for byte: the title layout, five values a
// row in the intensity file, three in the fit file, s = 0 restored, and an unwritable path.
#include "sasdata/neutron_output_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pelmo {
namespace {

constexpr int unit = 36;

std::string contents(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(NeutronOutputFiles, IntensityAndFitLayouts) {
  PartialIntensities p;
  p.atoms = {1000, 500};
  p.excluded = {4, 2};
  p.border = {100, 50};
  const std::vector<double> s{0.0, 0.25}, intensity{900, 450}, g{50, 25};
  const NeutronIntensityTitle title{"lysozyme_model.pdb", 0.6404, 1.62, 14.25, 18345};
  ASSERT_TRUE(write_neutron_intensity_file(unit, "neutron.int", title, s, intensity, g, p));
  // 0.0001·50²·4 = 1, 0.0001·0.6404²·100 = 0.0041011216.
  EXPECT_EQ(contents("neutron.int"),
            " Dif/Atom/Shape/Bord lysozyme_mod Dro: 0.6404 Ra: 1.6200 Rg:14.25 Vtot:  18345.\n"
            "  0.000000E+00  0.900000E+03  0.100000E+04  0.100000E+01  0.410112E-02\n"
            "  0.250000E+00  0.450000E+03  0.500000E+03  0.125000E+00  0.205056E-02\n");
  const std::vector<double> ds{static_cast<double>(1e-8f), 0.1}, d{10, 5}, f{9.5, 5.25};
  ASSERT_TRUE(write_neutron_fit_file(unit, "neutron.fit", "lysozyme  Dro: 0.607     ", ds, d, f));
  EXPECT_EQ(contents("neutron.fit"),
            "lysozyme  Dro: 0.607\n"
            "  0.000000E+00  0.100000E+02  0.950000E+01\n"
            "  0.100000E+00  0.500000E+01  0.525000E+01\n");
  EXPECT_FALSE(write_neutron_fit_file(unit, "no/such/dir/neutron.fit", "t", ds, d, f));
  EXPECT_FALSE(
      write_neutron_intensity_file(unit, "no/such/dir/neutron.int", title, s, intensity, g, p));
}

}  // namespace
}  // namespace pelmo
