// The molecular parameters of a neutron model and their report, and the two radii of
// gyration of the composed curve.
#include "sasdata/neutron_model_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "sys/units.hpp"

namespace pelmo {
namespace {

constexpr int log_unit = 35;
constexpr double sqrt2_pi = 4.442882938158366;

TEST(NeutronModelReport, ParametersAndTheirLines) {
  // V_d = 18000 Å³ and Δρ_p = 2.5 in D2O: Re A_00(0) = (2.5 + 6.404)·0.01·V_d/(√2·π).
  const double vd = 18000, rho_s = 6.404;
  const NeutronMolecularParameters p = neutron_molecular_parameters(
      14300, (2.5 + rho_s) * 0.01 * vd / sqrt2_pi, vd / sqrt2_pi, 1000, rho_s);
  EXPECT_NEAR(p.displaced_volume, vd, 1e-9);
  EXPECT_NEAR(p.particle_contrast, 2.5, 1e-12);
  EXPECT_NEAR(p.atomic_radius, std::cbrt(3 * 18.0 / (4 * 3.141592653589793)), 1e-7);
  EXPECT_NEAR(p.dry_volume, 1.2120206670083618 * 14300, 1e-9);
  ResidueCounts residues;
  residues.amino_acids = 129;
  ASSERT_EQ(open_unit(log_unit, "neutron_model_report.log"), 0);
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect console(in, out);
    report_neutron_molecular_parameters(log_unit, 14300, p, residues);
  }
  close_unit(log_unit);
  const std::string lines =
      " Displaced volume: 0.1800E+05   Average atomic rad.:  1.626    \n"
      " Solvent density :  6.404       Particle contrast  :  2.500    \n";
  EXPECT_EQ(out.str(), " Molecular weight: 0.1430E+05   Dry volume         : 0.1733E+05\n" +
                           lines + " Number of residuals :             129\n");
  std::ifstream log("neutron_model_report.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), {});
  EXPECT_EQ(logged, " Molecular Weight: 0.1430E+05   Dry volume         : 0.1733E+05\n" + lines +
                        " Number of residuals :               129\n");
}

TEST(NeutronModelReport, RadiiOfGyration) {
  // A Guinier curve of Rg 15 Å gives 15 from its slope; a rising one a negative radius.
  const double s2 = 0.01;
  EXPECT_NEAR(rg_from_slope(1.0, std::exp(-s2 * s2 * 225 / 3), s2), 15.0, 1e-9);
  EXPECT_NEAR(rg_from_slope(1.0, std::exp(s2 * s2 * 225 / 3), s2), -15.0, 1e-9);
  // Without shell and excluded volume the total radius is the atoms' own.
  EXPECT_NEAR(neutron_total_rg(400, 0, 0, 400, 14.2, 0, 0, 0, 0), 14.2, 1e-12);
  // Amplitude-weighted mean square: (20·Rg_a² − 0.01·96·15·Rg_sh² + 0.01·0.6·30·Rg_b²)/√I.
  const double expected =
      std::sqrt(std::fabs(20 * 14.0 * 14.0 - 0.96 * 15 * 15.0 * 15.0 + 0.18 * 18.0 * 18.0) / 7);
  EXPECT_NEAR(neutron_total_rg(400, 225, 900, 49, 14, 15, 18, 0.6, 96), expected, 1e-12);
  // A forward intensity of 0 (or an empty model) gives both radii 0, not a division by 0.
  EXPECT_EQ(neutron_total_rg(400, 225, 900, 0, 14, 15, 18, 0.6, 96), 0.0);
  EXPECT_EQ(neutron_total_rg(0, 0, 0, 0, 14, 15, 18, 0.6, 96), 0.0);
  EXPECT_EQ(rg_from_slope(0.0, 0.5, s2), 0.0);
  EXPECT_EQ(rg_from_slope(0.0, 0.0, s2), 0.0);
}

}  // namespace
}  // namespace pelmo
