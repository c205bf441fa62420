// The phase lines of bodymix's result files for each body type, with and without the reduced
// deviation, written out from their record formats (I2,A3,nF9.2,I5[,F12.4]).
#include "result_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mixture_model.hpp"

namespace pelmo::bodymix {
namespace {

TEST(ResultFiles, PhaseLines) {
  struct Case {
    int type;
    std::vector<double> values;
    bool with_chi;
    std::string line;
  };
  const Case cases[] = {
      {sphere_type, {0.3, 5, 2, 30, 1, 3, 32, 0.5}, false,
       " 1SPH     0.30     5.00     2.00    30.00     1.00     3.00    32.00     0.50    1"},
      {cylinder_type, {0.5, 0, 1, 20, 1, 2, 100}, true,
       " 1CYL     0.50     0.00     1.00    20.00     1.00     2.00   100.00    1      1.2346"},
      {dumbbell_type, {1, 0, 1, 12.345, 1, 0}, false,
       " 1DMB     1.00     0.00     1.00    12.35     1.00     0.00    1"},
      // The ellipsoid has no distribution type.
      {ellipsoid_type, {0.7, 20, 2}, true, " 1ELL     0.70    20.00     2.00      1.2346"},
  };
  for (const Case& c : cases) {
    Phase p;
    p.type = c.type;
    p.disttype = 1;
    for (std::size_t j = 0; j < c.values.size(); ++j) p.value[j] = c.values[j];
    EXPECT_EQ(phase_line(1, p, c.with_chi, 1.23456), c.line);
  }
  // Phases without type write no line; the numbers of the others stay their table places.
  MixtureModel model;
  model.phase_count = 3;
  model.phases[0].type = ellipsoid_type;
  model.phases[2].type = ellipsoid_type;
  const std::vector<std::string> lines = phase_lines(model, false, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(0, 5), " 3ELL");
}

}  // namespace
}  // namespace pelmo::bodymix
