// List-directed output of the format layer, byte for byte against gfortran 12's "print *" of the
// same items (double, real, integer, integer(8), logical and character items).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/format.hpp"

namespace pelmo {
namespace {

// Passes lists of mixed items through list_directed_text and compares the whole returned string
// with the expected one. A case is one output list, so its string also fixes what stands between
// neighbouring items; blanks count, trailing ones too. The C++ type of an item picks its layout:
// 1.5 and 1.5f in one case come out with different digits and widths.
struct ListCase {
  std::vector<FormatValue> values;
  std::string expected;
};

TEST(ListDirectedOutput, GfortranLayouts) {
  // An int takes 12 columns and a long long 21. A character item gets a blank after a number but
  // none after another character item, hence "5 defg".
  const std::vector<ListCase> cases = {
      {{5}, "           5"},
      {{"abc", 5, "def", "g"}, " abc           5 defg"},
      {{1.5, 1.5f}, "   1.5000000000000000        1.50000000    "},
      {{0.1, 0.1f, -0.1},
       "  0.10000000000000001       0.100000001     -0.10000000000000001     "},
      {{1.0e10, 1.0e-10, 123456789.0, 1.0e16},
       "   10000000000.000000        1.0000000000000000E-010   123456789.00000000        "
       "10000000000000000.     "},
      {{1.0e10f, 1.0e-10f, 1234567.0f, 0.0f, 0.0},
       "   1.00000000E+10   1.00000001E-10   1234567.00       0.00000000       "
       "0.0000000000000000     "},
      {{true, false, 3}, " T F           3"},
      {{12345678901LL, -7}, "          12345678901          -7"},
      {{1.0e100, 1.0e-100, -1.5e-300},
       "   1.0000000000000000E+100   1.0000000000000000E-100  -1.5000000000000001E-300"},
      {{0.5f, 99999.0f, 100000.0f, 0.01f, 0.001f},
       "  0.500000000       99999.0000       100000.000       9.99999978E-03   "
       "1.00000005E-03"},
      {{"x", true}, " x T"},
      {{}, ""},
  };
  for (const ListCase& c : cases) {
    EXPECT_EQ(list_directed_text(std::span<const FormatValue>(c.values)), c.expected);
  }
}

}  // namespace
}  // namespace pelmo
