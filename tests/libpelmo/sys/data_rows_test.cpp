// The one rule of the number files' rows: what is a data row, what its numbers are (glued
// fixed-width fields apart), and the refusal of a data row that holds a number not to compute
// with, wherever it stands.
#include "sys/data_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace pelmo::detail {
namespace {

constexpr std::size_t limit = 128;

TEST(DataRows, WhatIsADataRowAndItsRefusal) {
  struct Row {
    const char* line;
    bool data;            // a data row by the one rule
    std::string refusal;  // as line 7 of "c.dat", wanting s, I and σ
  } rows[] = {
      {"0.01 10 1", true, ""},
      {"0.01,10;1", true, ""},
      {"   s (1/A)        I(s)           sigma", false, ""},
      // Words that C reads as numbers that are not finite keep the row a data row.
      {"0.01 nan 1", true, " Error: c.dat: line 7: the intensity nan is not a finite number"},
      {"-inf 10 1", true, " Error: c.dat: line 7: s -inf is not a finite number"},
      {"0.01 10 1e400", true, " Error: c.dat: line 7: the error 1e400 is not a finite number"},
      {"0.01 1e308 1", true,
       " Error: c.dat: line 7: the intensity 1e308 is too large (beyond 1e150)"},
      {"0.01 -1.5e151", true,
       " Error: c.dat: line 7: the intensity -1.5e151 is too large (beyond 1e150)"},
      // A fourth column is no point value.
      {"0.01 10 1 nan", true, ""},
      // Text with such a word is a header line, and so is a lone number.
      {"nan values follow", false, ""},
      {"Rg 1e400", false, ""},
      {"nan", false, ""},
      {"", false, ""},
      // Fixed-width fields filled by a negative sign meet without a blank.
      {"0.50564E+00-0.16736E-04 0.1E-05", true, ""},
      {"0.50564E+00-0.16736E+400 0.1E-05", false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(is_block_line(split_line(row.line, limit)), row.data);
    EXPECT_EQ(refused_data_row(row.line, 7, "c.dat", 3, limit), row.refusal);
  }
  // Columns past the third are named by their number where a reader wants them.
  EXPECT_EQ(refused_data_row("1 2 3 4 inf", 2, "t.dat", 5, limit),
            " Error: t.dat: line 2: column 5 inf is not a finite number");
}

TEST(DataRows, LeadingNumbersTakeGluedFieldsApart) {
  struct Row {
    const char* line;
    std::vector<double> numbers;  // up to three
  } rows[] = {
      {"0.1 5 0.2", {0.1, 5, 0.2}},
      {"0.50564E+00-0.16736E-04 0.10000E-05", {0.50564, -0.16736e-4, 1e-6}},
      {"0.50564E+00-0.16736E-04-0.10000E-05", {0.50564, -0.16736e-4, -1e-6}},
      // An exponent written without its letter stays one number.
      {"0.10000-149 2.0", {0.1e-149, 2.0}},
      {"0.1 5 text", {0.1, 5}},
      {"0.1 nan 0.2", {0.1}},
      {"s I", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    std::vector<double> values(3, -1);
    const int count = leading_numbers(row.line, values, limit);
    values.resize(static_cast<std::size_t>(count));
    ASSERT_EQ(values.size(), row.numbers.size());
    for (std::size_t k = 0; k < values.size(); ++k) EXPECT_DOUBLE_EQ(values[k], row.numbers[k]);
  }
}

}  // namespace
}  // namespace pelmo::detail

namespace pelmo::detail {
namespace {

// The one test of a value whatever its layout, and the rows of any table named by their columns.
TEST(DataRows, UnusableValuesAreNamedAsWritten) {
  EXPECT_EQ(unusable_value_reason("x", "12.5", 12.5), "");
  EXPECT_EQ(unusable_value_reason("x", "-1e150", -1e150), "");
  EXPECT_EQ(unusable_value_reason("x", "nan", std::nan("")), "x nan is not a finite number");
  EXPECT_EQ(unusable_value_reason("the value", "1e308", 1e308),
            "the value 1e308 is too large (beyond 1e150)");
  EXPECT_EQ(refusal_at_line("m.pdb", 4, ""), "");
  EXPECT_EQ(refusal_at_line("m.pdb", 4, "x nan is not a finite number"),
            " Error: m.pdb: line 4: x nan is not a finite number");
  static constexpr std::string_view names[] = {"l", "m"};
  EXPECT_EQ(unusable_row_text("2 1 1e400 0", 9, "a.flm", names, 4),
            " Error: a.flm: line 9: column 3 1e400 is not a finite number");
  EXPECT_EQ(unusable_row_text("2 inf", 9, "a.flm", names, 4),
            " Error: a.flm: line 9: m inf is not a finite number");
  // Only the wanted words are looked at.
  EXPECT_EQ(unusable_row_text("2 1 0.5 0.25 nan", 9, "a.flm", names, 4), "");
}

}  // namespace
}  // namespace pelmo::detail
