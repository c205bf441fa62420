// The mantissa writer of the real-to-text conversion on the worked examples of its rules:
// trailing zeros kept or dropped by the sign of the format code, the point dropped for the
// codes below -1, the leading zero and a sign already in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/number_format.hpp"  // for r2c_expres

namespace pelmo {
namespace {

TEST(MantissaWriterTest, WorkedExamples) {
  struct Row {
    std::vector<int> digits;
    int iexp, format, lead;
    std::string start;  // the text before the call
    std::string expected;
  };
  const std::vector<Row> rows = {
      {{1, 2, 5, 0}, 2, 1, 0, "", "12.50"},
      {{1, 2, 5, 0}, 2, -1, 0, "", "12.5"},
      {{1, 2, 0, 0}, 2, -1, 0, "", "12.0"},  // one zero stays after the point
      {{1, 2, 0, 0}, 2, -2, 0, "", "12"},    // the point itself dropped
      {{5, 0, 0, 0}, -1, 1, 1, "", "0.05000"},
      {{5, 0, 0, 0}, -1, -1, 1, "", "0.05"},
      {{5, 0, 0, 0}, -1, 1, 1, "-", "-0.05000"},
  };
  for (const Row& row : rows) {
    std::string text = row.start;
    text.resize(20, ' ');
    const int pos = r2c_expres(text, static_cast<int>(row.digits.size()), row.iexp, row.digits,
                               row.format, row.lead);
    ASSERT_GE(pos, 1);
    // A blank start position 1 (no sign, format not 0) is not written: the text starts at 1.
    EXPECT_EQ(text.substr(0, pos), row.expected)
        << "iexp " << row.iexp << " format " << row.format << " start '" << row.start << "'";
  }
}

}  // namespace
}  // namespace pelmo
