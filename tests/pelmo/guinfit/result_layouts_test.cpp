// The result layouts of guinfit byte for byte on hand-made results (the numbers of the bundled
// conalbumin run, the initial values of a failed file, a percentage of exactly 12.5), the
// headers, the choice of layout and the reading of option values.
#include "result_layouts.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "guinfit.hpp"

namespace pelmo::guinfit {
namespace {

// Checks guinfit's output text and its command-line handling without running a fit. In the first
// test, hand-made results go through writeresult into a string stream, and the text must match to
// the last blank and newline; layout_header is compared separately. In the second, argument lists
// go through parse_arguments, and choose_layout picks the layout from the options that come back.
// The tests share no state, so a row can be added to either table on its own.
GuinierResult conalbumin_like() {
  GuinierResult r;
  // The quality in the expected texts is derived from interval_count, first, last_searched, rg and
  // rg_sigma, so changing one of them also changes the 50% and the 0.500503.
  r.interval_count = 228;
  r.first = 17;
  r.last = 37;
  r.first_searched = 2;
  r.last_searched = 84;
  r.aggregated = 1;
  // The digits outrun every layout, so each rounding shows: 31.1 in human, 31.11 in table, 31.1111
  // in csv and ssv.
  r.rg = 31.1111305;
  r.rg_sigma = 3.51261;
  r.i0 = 0.248562;
  r.i0_sigma = 0.00163482;
  return r;
}

// Leaves aggregated at its initial value, which ssv prints as 0 and the human and table layouts
// show by omitting the word.
GuinierResult half_percent() {
  GuinierResult r;
  r.interval_count = 1000;
  r.first = 3;
  r.last = 30;
  r.first_searched = 1;
  r.last_searched = 100;
  // 10, 1.25 and their ratio 0.125 are exact in binary, so the percentage is a true tie and not a
  // value slightly to one side.
  r.rg = 10;
  r.rg_sigma = 1.25;  // 12.5 %: rounded half up to 13, where "%.0f" would give 12
  // Large enough to force exponent form: 1.23e+06 at three digits, 1.23457e+06 at six.
  r.i0 = 1234567;
  r.i0_sigma = 6172.835;  // 0.5 %: 1
  return r;
}

TEST(ResultLayouts, ByteForByte) {
  struct Row {
    Layout layout;
    GuinierResult result;
    const char* name;
    // The point total is last − first + 1, so 17 to 37 gives 21 and the initial 0 to -1 gives 0.
    // The table layout cuts the name to 16 characters and keeps a blank before the newline. For
    // xml, writeresult must leave the stream empty.
    const char* expected;
  };
  // Quality of the first result: 1 − 0.5·84/228 − 17/84 − 3.51261/31.1111305 = 0.50050;
  // of the third: 1 − 0.05 − 0.03 − 0.125 = 0.795.
  const Row rows[] = {
      {Layout::human, conalbumin_like(), "x.dat",
       "Rg   =   31.1 +/- 3.5 (11%)\n"
       "I(0) =   0.249 +/- 0.0016\n"
       "Points   17 to 37 (21 total)\n"
       "Quality: 50%\n"
       "Aggregated.\n"
       "(Searched from point 2 to 84, 228 intervals analysed)\n"},
      {Layout::human, GuinierResult{}, "x.dat",
       "Rg   =   nan +/- nan (nan%)\n"
       "I(0) =   nan +/- nan\n"
       "Points   0 to -1 (0 total)\n"
       "Quality: 0%\n"
       "(Searched from point -1 to -1, 0 intervals analysed)\n"},
      {Layout::human, half_percent(), "x.dat",
       "Rg   =   10 +/- 1.2 (13%)\n"
       "I(0) =   1.23e+06 +/- 6.2e+03\n"
       "Points   3 to 30 (28 total)\n"
       "Quality: 80%\n"
       "(Searched from point 1 to 100, 1000 intervals analysed)\n"},
      {Layout::table, conalbumin_like(), "examples/conalbumin_sans.dat",
       "examples/conalbu 31.11  11%  0.249      1%   17- 37 ( 21)    50% Aggregated. \n"},
      {Layout::table, GuinierResult{}, "nonexist.dat",
       "nonexist.dat       nan nan%  nan      nan%    0- -1 (  0)     0% \n"},
      {Layout::table, half_percent(), "short",
       "short            10.00  13%  1.23e+06   1%    3- 30 ( 28)    80% \n"},
      {Layout::csv, conalbumin_like(), "a b.dat",
       "a b.dat,31.1111,3.51261,0.248562,0.00163482,17,37,0.500503,1\n"},
      {Layout::csv, GuinierResult{}, "f.dat", "f.dat,nan,nan,nan,nan,0,-1,0,0\n"},
      {Layout::ssv, conalbumin_like(), "c.dat",
       "31.1111 3.51261 0.248562 0.00163482 17 37 0.500503 1 c.dat\n"},
      {Layout::ssv, GuinierResult{}, "f.dat", "nan nan nan nan 0 -1 0 0 f.dat\n"},
      {Layout::ssv, half_percent(), "h.dat", "10 1.25 1.23457e+06 6172.84 3 30 0.795 0 h.dat\n"},
      {Layout::xml, conalbumin_like(), "x.dat", ""},
  };
  for (const Row& row : rows) {
    // A fresh stream per row keeps each expected text to one result, with no header in it.
    std::ostringstream out;
    writeresult(out, row.layout, row.name, row.result);
    EXPECT_EQ(out.str(), row.expected) << static_cast<int>(row.layout) << " " << row.name;
  }
  EXPECT_EQ(layout_header(Layout::table),
            "File              Rg  stdev  I(0)    stdev  Guinier points   Quality\n");
  EXPECT_EQ(layout_header(Layout::csv),
            "File,Rg,Rg StDev,I(0),I(0) StDev,First point,Last point,Quality,Aggregated\n");
  EXPECT_EQ(layout_header(Layout::ssv), "");
  EXPECT_EQ(layout_header(Layout::human), "");
}

TEST(CommandLine, OptionValuesAndLayoutChoice) {
  using Args = std::vector<std::string>;
  struct Row {
    Args arguments;
    Layout layout;
    // Words that are not taken as options count as files, even "-x"; with no format or output
    // given, one file selects human and two select table.
    std::size_t files;
    std::int32_t min_interval;
    // Numbers are read up to the first character that does not fit: "1.2abc" gives 1.2, "12.7"
    // gives 12 for the integer option, and "abc" gives 0 instead of the default.
    double smaxrg, sminrg;
  };
  const Row rows[] = {
      {{"a.dat"}, Layout::human, 1, 10, 1.304999, 1.0},
      {{"a.dat", "b.dat"}, Layout::table, 2, 10, 1.304999, 1.0},
      {{"a.dat", "-o"}, Layout::table, 2, 10, 1.304999, 1.0},  // a last option is a file
      {{"-o", "r.csv", "a.dat"}, Layout::csv, 1, 10, 1.304999, 1.0},
      {{"/o", "r.csv", "a.dat"}, Layout::csv, 1, 10, 1.304999, 1.0},
      {{"/output", "r.csv", "a.dat"}, Layout::csv, 1, 10, 1.304999, 1.0},
      {{"-o", "r.csv", "-f", "ssv", "a.dat"}, Layout::ssv, 1, 10, 1.304999, 1.0},
      {{"-o", "r.CSV", "a.dat"}, Layout::table, 1, 10, 1.304999, 1.0},
      {{"--output", "r.xml", "a.dat"}, Layout::xml, 1, 10, 1.304999, 1.0},
      {{"-o", "results", "a.dat"}, Layout::table, 1, 10, 1.304999, 1.0},
      {{"-f", "CSV", "a.dat"}, Layout::human, 1, 10, 1.304999, 1.0},
      {{"-f", "human", "a.dat", "b.dat"}, Layout::table, 2, 10, 1.304999, 1.0},
      {{"/format", "csv", "-f", "table", "a.dat"}, Layout::table, 1, 10, 1.304999, 1.0},
      {{"--mininterval", "abc", "a.dat"}, Layout::human, 1, 0, 1.304999, 1.0},
      {{"/mininterval", "12.7", "--smaxrg", "1.2abc", "/sminrg", "0.5"},
       Layout::table,
       0,
       12,
       1.2,
       0.5},
      {{"--sminrg", "x", "--smaxrg", "-3", "-x", "/o"}, Layout::table, 2, 10, -3, 0},
      {{"-m", "5"}, Layout::table, 2, 10, 1.304999, 1.0},  // no short form: two file names
  };
  for (const Row& row : rows) {
    const GuinfitOptions options = parse_arguments(row.arguments);
    EXPECT_EQ(options.action, Action::run);
    // The failure message uses front(), so every row needs at least one argument.
    EXPECT_EQ(choose_layout(options), row.layout) << row.arguments.front();
    EXPECT_EQ(options.data_files.size(), row.files) << row.arguments.front();
    EXPECT_EQ(options.min_interval, row.min_interval) << row.arguments.front();
    EXPECT_EQ(options.smaxrg, row.smaxrg) << row.arguments.front();
    EXPECT_EQ(options.sminrg, row.sminrg) << row.arguments.front();
  }
  // When help and version are both asked for, the first one wins.
  EXPECT_EQ(parse_arguments({"a.dat", "-h", "-v"}).action, Action::help);
  EXPECT_EQ(parse_arguments({"/version", "--help"}).action, Action::version);
  EXPECT_EQ(parse_arguments({"-o", "-h"}).output, "-h");  // a value is taken whatever it is
}

}  // namespace
}  // namespace pelmo::guinfit
