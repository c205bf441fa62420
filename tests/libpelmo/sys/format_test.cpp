// Formatted and list-directed output of the format layer, byte for byte. Expected texts are what
// gfortran 12 writes for the same format and values (small Fortran programs run once by hand;
// the last column of a row names another source where there is one).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "sys/failure.hpp"
#include "sys/format.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

// One row of the output table. A row passes when format_text, given the format and the values,
// returns exactly the expected text, blanks included. The source column takes no part in the
// comparison and is printed only when a row fails, so changing it cannot change a result.
struct OutputCase {
  std::string format;
  // One list can mix integers, reals, logicals and texts, in the order the format's data
  // descriptors take them. It may be empty for formats made only of literals and positioning.
  std::vector<FormatValue> values;
  std::string expected;  // records joined by '\n'
  const char* source;
};

TEST(FormatOutput, TableOfFormatsAndValues) {
  // Field width decides how an infinity is spelled: eight columns hold "Infinity", while the
  // negative one would need nine and shortens to "-Inf". Three columns cannot hold "-Inf" either,
  // so that row expects stars.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Some rows sit on a rounding edge. Under G12.4, 0.099996 rounds to 0.1000 at four digits and so
  // gets the F form, while 9999.5 rounds up to 10000, leaves the F range and prints as 0.1000E+05.
  // A scale factor stays in force for later descriptors: in (1P,E12.4,F8.3) it also turns 1.5 into
  // 15.000. When values outlast the format, reversion opens a new record, so (2I3) with five
  // values gives three records.
  const std::vector<OutputCase> cases = {
      // F: ties to even on the exact binary value, leading zero kept unless too narrow
      {"(F5.2)", {0.125}, " 0.12", "gfortran"},
      {"(F5.2)", {0.375}, " 0.38", "gfortran"},
      {"(F5.2)", {-0.125}, "-0.12", "gfortran"},
      {"(F3.0)", {2.5}, " 2.", "gfortran"},
      {"(F6.3)", {0.5}, " 0.500", "gfortran"},
      {"(F6.3)", {-0.0001}, "-0.000", "gfortran"},
      {"(F4.3)", {0.5}, ".500", "gfortran"},
      {"(F5.3)", {-0.5}, "-.500", "gfortran"},
      {"(F4.1)", {123.0}, "****", "gfortran"},
      {"(F8.3)", {-0.0}, "  -0.000", "gfortran"},
      {"(F8.3)", {1.7976931348623157e308}, "********", "gfortran"},
      {"(F15.7)", {1.0e-5}, "      0.0000100", "gfortran"},
      {"(F10.4)", {0.1}, "    0.1000", "gfortran"},
      {"(F0.3,'|',I0,'|',F0.0)", {0.5, -12, 2.0}, ".500|-12|2.", "gfortran"},
      {"(F8.3)", {inf}, "Infinity", "gfortran"},
      {"(F8.3)", {-inf}, "    -Inf", "gfortran"},
      {"(F3.0)", {-inf}, "***", "gfortran"},
      {"(F4.0)", {inf}, " Inf", "gfortran"},
      {"(E12.4)", {nan}, "         NaN", "gfortran"},
      {"(3F8.3)", {1.0, -2.5, 1000.0}, "   1.000  -2.5001000.000", "gfortran"},
      // E and D: mantissa 0.d, three-digit exponents without the letter
      {"(E15.7)", {0.01234567}, "  0.1234567E-01", "gfortran"},
      {"(E15.7)", {0.1234567e-100}, "  0.1234567-100", "gfortran"},
      {"(E15.7)", {1.0e100}, "  0.1000000+101", "gfortran"},
      {"(E15.7)", {1.0e-100}, "  0.1000000E-99", "gfortran"},
      {"(E15.7)", {0.0}, "  0.0000000E+00", "gfortran"},
      {"(E15.7)", {9.99999999}, "  0.1000000E+02", "gfortran"},
      {"(E15.7)", {-1.0e-5}, " -0.1000000E-04", "gfortran"},
      {"(E10.3)", {0.125}, " 0.125E+00", "gfortran"},
      {"(E8.3)", {-0.1}, "********", "gfortran"},
      {"(E9.3)", {12345.0}, "0.123E+05", "gfortran"},
      {"(E9.2)", {-12345.0}, "-0.12E+05", "gfortran"},
      {"(E12.4E3)", {1.5}, " 0.1500E+001", "gfortran"},
      {"(D15.7)", {0.01234567}, "  0.1234567D-01", "gfortran"},
      // wide fields show the exact binary value
      {"(E50.40)", {0.1}, "    0.1000000000000000055511151231257827021182E+00", "gfortran"},
      {"(F30.20)", {0.1}, "        0.10000000000000000555", "gfortran"},
      {"(1PE30.20)", {-1.0 / 3.0}, "   -3.33333333333333314830E-01", "gfortran"},
      {"(I30.25)", {-123}, "    -0000000000000000000000123", "gfortran"},
      {"(I5.600,E9.600)", {1, 1.0}, "**************", "a field wider than any record we build"},
      // the scale factor: E gets k digits before the point, F is multiplied by 10^k
      {"(1P,E12.4)", {0.01234567}, "  1.2346E-02", "gfortran"},
      {"(1P,E12.4,F8.3)", {0.01234567, 1.5}, "  1.2346E-02  15.000", "gfortran"},
      {"(1PE12.4)", {0.1}, "  1.0000E-01", "gfortran"},
      {"(1PD12.4)", {123.0}, "  1.2300D+02", "gfortran"},
      {"(-1P,E12.4)", {1.5}, "  0.0150E+02", "gfortran"},
      {"(2P,E12.4)", {1.5}, "  15.000E-01", "gfortran"},
      {"(2P,F8.3)", {1.5}, " 150.000", "gfortran"},
      {"(1P,E12.4)", {0.0}, "  0.0000E+00", "gfortran"},
      // G: F form with four trailing blanks inside [0.1, 10^d), else E
      {"(G12.4)", {0.01234567}, "  0.1235E-01", "gfortran"},
      {"(G12.4)", {1.5}, "   1.500    ", "gfortran"},
      {"(G12.4)", {12345.0}, "  0.1234E+05", "gfortran"},
      {"(G12.4)", {0.0}, "   0.000    ", "gfortran"},
      {"(G12.4)", {9999.5}, "  0.1000E+05", "gfortran"},
      {"(G12.4)", {0.09999}, "  0.9999E-01", "gfortran"},
      {"(G12.4)", {0.099996}, "  0.1000    ", "gfortran"},
      {"(1P,G12.4)", {1.5}, "   1.500    ", "gfortran"},
      {"(G10.3)", {1.0e10}, " 0.100E+11", "gfortran"},
      {"(G12.4E3)", {1.5}, "  1.500     ", "gfortran"},
      {"(G6.2)", {1234.0}, "******", "gfortran"},
      {"(G15.7)", {123456.7}, "   123456.7    ", "gfortran"},
      {"(G15.7)", {1234567.7}, "   1234568.    ", "gfortran"},
      {"(G15.7)", {1.0e-5}, "  0.1000000E-04", "gfortran"},
      // I, L, A
      {"(I5.3)", {-7}, " -007", "gfortran"},
      {"(I2)", {123}, "**", "gfortran"},
      {"(I5.0,'|',I3.0)", {0, 1}, "     |  1", "gfortran"},
      {"(SP,I4,F7.2,SS,I4)", {5, 1.5, 5}, "  +5  +1.50   5", "gfortran"},
      {"(10I8)", {1, 2, 3}, "       1       2       3", "gfortran"},
      {"(I4,I4)", {std::size_t{12}, -3L}, "  12  -3", "sizes and longs are integers"},
      {"(L3)", {true}, "  T", "gfortran"},
      {"(A3)", {"abcdef"}, "abc", "gfortran"},
      {"(A6,'|')", {"ab"}, "    ab|", "gfortran"},
      {"( A )", {"  text  "}, "  text  ", "gfortran"},
      {"(1X,A,I5,F8.3)", {"n", 42, 3.14159}, " n   42   3.142", "gfortran"},
      // positioning, literals, Hollerith
      {"(I3,5X)", {5}, "  5", "gfortran"},
      {"(I3,5X,'|')", {5}, "  5     |", "gfortran"},
      {"(T5,A,TL2,A,TR3,A)", {"xy", "z", "w"}, "    zy  w", "gfortran"},
      {"(A,T2,A)", {"abcdef", "XY"}, "aXYdef", "gfortran"},
      {"(A,T20)", {"abc"}, "abc", "gfortran"},
      {"(A,T20,A)", {"abc", "d"}, "abc                d", "gfortran"},
      {"('it''s',3Hab )", {}, "it'sab ", "gfortran"},
      {"(\"say \"\"x\"\"\")", {}, "say \"x\"", "gfortran"},
      {"(3HABC,2X,A)", {"q"}, "ABC  q", "gfortran"},
      {"(2X)", {}, "", "gfortran"},
      {"('ab',3X)", {}, "ab", "gfortran"},
      // records, stops, groups and reversion
      {"(' text',I3/)", {}, " text", "Fortran: output stops at the first data descriptor"},
      {"(I3,' text')", {5}, "  5 text", "gfortran"},
      {"(I3/)", {5}, "  5\n", "gfortran"},
      {"(' a',I3,' b',I3)", {5}, " a  5 b", "gfortran"},
      {"(I3,:,'x',I3)", {5}, "  5", "gfortran"},
      {"(2I3)", {1, 2, 3, 4, 5}, "  1  2\n  3  4\n  5", "gfortran"},
      {"(I2,(2I3))", {1, 2, 3, 4, 5, 6}, " 1  2  3\n  4  5\n  6", "gfortran"},
      {"(I2,2(I3,1X))", {1, 2, 3, 4, 5, 6}, " 1  2   3\n  4   5\n  6", "gfortran"},
      {"(2(I2,'-'))", {1, 2, 3}, " 1- 2-\n 3-", "gfortran"},
      {"((I2,'-'),I3)", {1, 2, 3, 4, 5}, " 1-  2\n 3-  4\n 5-", "gfortran"},
      {"(1X,A,2/,A)", {"a", "b"}, " a\n\nb", "gfortran"},
      {"('no data')", {1, 2}, "no data", "a format without data takes nothing"},
      // formats as the suite's routines write them
      {"(4H ROW,I3,2X,3D12.4/(9X,3D12.4))", {7, 1.0, 2.5e-3, -3.0e10, 4.0, 5.0},
       " ROW  7    0.1000D+01  0.2500D-02 -0.3000D+11\n           0.4000D+01  0.5000D+01",
       "gfortran"},
      {"(F6.2,','F6.2,','F6.2,',')", {1.0, 2.0, 3.0}, "  1.00,  2.00,  3.00,", "gfortran"},
      {"(1X, 8A1, 5H.. V(, I2, 3H) =, D15.7)",
       {"a", "b", "c", "d", "e", "f", "g", "h", 12, 0.5}, " abcdefgh.. V(12) =  0.5000000D+00",
       "gfortran"},
      {"(/' The value ', E10.3, ' is taken'/)", {1234.5}, "\n The value  0.123E+04 is taken\n",
       "gfortran"},
      {"(A6, I5, 6X, A3, 1X, A1, I4)", {"ATOM  ", 17, "CA ", "A", 5},
       "ATOM     17      CA  A   5", "gfortran"},
      {"(48H COVARIANCE = SCALE * H**-1 * (J**T * J) * H**-1/)", {},
       " COVARIANCE = SCALE * H**-1 * (J**T * J) * H**-1\n", "gfortran"},
      {"(A,i3,5(A))", {"n=", 5, "a", "b"}, "n=  5ab", "gfortran"},
      {"( 3F8.3, 2F6.2, 2I2, 1X, 6I1 )", {1.0, 2.0, 3.0, 0.5, 0.25, 1, 2, 1, 0, 1, 0, 1, 1},
       "   1.000   2.000   3.000  0.50  0.25 1 2 101011", "gfortran"},
  };
  for (const OutputCase& c : cases) {
    // The vector is wrapped in a span because the row holds its values in a container, where other
    // calls pass a brace list. EXPECT rather than ASSERT lets the remaining rows run after a
    // mismatch.
    EXPECT_EQ(format_text(c.format, std::span<const FormatValue>(c.values)), c.expected)
        << c.format << " (" << c.source << ")";
  }
}

// Reals over twelve decades through sixteen formats, against what gfortran wrote for them
// (data/make_gfortran_edit_cases.py made the file).
TEST(FormatOutput, AgreesWithGfortranOnManyValues) {
  // The directory macro must expand to a string literal, because it is joined to the file name by
  // adjacent-literal concatenation.
  std::ifstream file(PELMO_TEST_DATA_DIR "/gfortran_edit_cases.txt");
  // Without this stop a file that did not open would skip the loop and show up only as a wrong
  // count at the end.
  ASSERT_TRUE(file) << "missing fixture";
  std::string line;
  int count = 0;
  while (std::getline(file, line)) {
    // Each line holds three fields parted by tabs: the bits of the double in hexadecimal, the
    // format, and the expected text.
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = line.find('\t', tab1 + 1);
    // One check covers both tabs. If the first is absent, tab1 is npos, tab1 + 1 wraps to 0, and
    // the second search scans the whole line and finds nothing either.
    ASSERT_NE(tab2, std::string::npos) << line;
    // The value travels as its bit pattern, so no decimal conversion can shift it before it is
    // formatted.
    const std::uint64_t bits = std::stoull(line.substr(0, tab1), nullptr, 16);
    double x = 0;
    // Copying the bytes reinterprets the pattern without breaking the aliasing rules, which a
    // pointer cast would do. It relies on double being 64 bits wide.
    std::memcpy(&x, &bits, sizeof x);
    // The length leaves out both tabs: with tabs at 16 and 24 the format is the 7 characters from
    // 17 to 23.
    const std::string format = line.substr(tab1 + 1, tab2 - tab1 - 1);
    // Everything after the second tab is expected output, so leading and trailing blanks in the
    // fixture count and must survive any edit of that file.
    EXPECT_EQ(format_text(format, {x}), line.substr(tab2 + 1)) << format << " of " << x;
    ++count;
  }
  // 2608 rows in all. A truncated fixture would otherwise pass on the rows it still has, so this
  // number must change along with the file.
  EXPECT_EQ(count, 163 * 16);
}

TEST(FormatOutput, RecordsAndAdvance) {
  const std::vector<FormatValue> values = {1, 2, 3};
  // One descriptor and three values: each reversion starts a new record and writes the literal
  // again.
  FormattedRecords r = format_records("(' n=',I2)", values);
  EXPECT_EQ(r.records, (std::vector<std::string>{" n= 1", " n= 2", " n= 3"}));
  EXPECT_TRUE(r.advance);
  // The $ descriptor clears advance, but the text is still returned as a record.
  r = format_records("(' Answer: ',$)", {});
  EXPECT_EQ(r.records, (std::vector<std::string>{" Answer: "}));
  EXPECT_FALSE(r.advance);
  // a text holding a line end stays one record
  const std::vector<FormatValue> text = {"a\nb"};
  // The count is taken from the record list because a text joined with line ends could not tell
  // this one record from two.
  EXPECT_EQ(format_records("(A)", text).records.size(), 1u);
}

TEST(FormatOutput, WritesRecordsOnTheConsole) {
  std::istringstream in;
  std::ostringstream out;
  // The redirect must exist before the writes and outlive them, since it is what brings the output
  // for unit 6 into the string stream. The input stream stays empty because nothing is read.
  ConsoleRedirect redirect(in, out);
  // The slash ends the first record, and the blank from each 1X remains in the output as an
  // ordinary character.
  EXPECT_EQ(write_formatted(6, "(1X,A,I3/1X,A)", {"first", 7, "second"}), 0);
  EXPECT_EQ(write_formatted(6, "(' Prompt: ',$)"), 0);
  // There is a line end after each of the first two records but none after the prompt, whose $
  // holds the line open.
  EXPECT_EQ(out.str(), " first  7\n second\n Prompt: ");
}

TEST(FormatOutput, MalformedFormatsFail) {
  // In order: an unclosed group, an unknown descriptor, F without a width, an unclosed literal, a
  // surplus parenthesis and a zero repeat count.
  for (const char* bad : {"(I5", "(Q5)", "(F)", "('abc)", "(I5))", "(0I5)"}) {
    EXPECT_THROW(format_text(bad, {1}), Failure) << bad;
  }
  // Repeat counts multiply through the groups, tabs count their columns: bounded, as is the
  // exponent width (E5.1E10 overflowed the digit arithmetic, the nested counts and the tabs
  // wrote without end).
  struct Refusal {
    const char* format;
    // Compared as a whole, so the wording, the quoted format and the column, counted from 1, are
    // all fixed by these rows.
    const char* message;
  };
  // The counts multiply with the size of the item: 1000 * 1000 * 2 is 2,000,000 for the 2X and 2I5
  // rows, and 1000 * 99999 for the tab. The accepted formats further down reach exactly 1,000,000.
  for (const Refusal& r :
       {Refusal{"(1000000(1000000('x')))",
                "Format error (repeat counts too large) in \"(1000000(1000000('x')))\" at column 18"},
        Refusal{"(1000(1000(2X)))",
                "Format error (repeat counts too large) in \"(1000(1000(2X)))\" at column 14"},
        Refusal{"(1000(1000(2I5)))",
                "Format error (repeat counts too large) in \"(1000(1000(2I5)))\" at column 15"},
        Refusal{"(1000(T99999,''/))",
                "Format error (repeat counts too large) in \"(1000(T99999,''/))\" at column 13"},
        Refusal{"(E15.7E10)", "Format error (bad exponent width) in \"(E15.7E10)\" at column 10"}}) {
    try {
      format_text(r.format, {1.0});
      // Reached only when nothing was thrown. Without it an accepted format would pass unnoticed,
      // as the message check sits in the handler.
      ADD_FAILURE() << r.format;
    } catch (const Failure& f) {
      EXPECT_EQ(std::string(f.what()), r.message);
    }
  }
  // The bound itself is allowed.
  EXPECT_EQ(format_text("(1000(1000('')))"), "");
  // The closing bar is needed because trailing X positions alone write no blanks. It makes the
  // length one more than the million skipped columns.
  EXPECT_EQ(format_text("(1000(1000X),'|')").size(), 1000001u);
  // Each pass puts the bar in column 1000 and the slash adds a line end, giving 1001 characters a
  // thousand times over.
  EXPECT_EQ(format_text("(1000(T1000,'|'/))").size(), 1000u * 1001u);
  // Nine exponent digits are accepted where ten were refused above, and the result fills the 16
  // columns exactly.
  EXPECT_EQ(format_text("(E16.3E9)", {1.5}), "0.150E+000000001");
}

TEST(FormatOutput, ManyFormatTextsKeepWorking) {
  // Formats composed at run time: the per-thread cache starts again when full, and every
  // format still gives its text (the first ones again after the cache was emptied).
  for (int round = 0; round < 2; ++round) {
    // Every width makes a different format text, so a round asks for 5000 separate formats and the
    // second round asks for the same ones again.
    for (int width = 1; width <= 5000; ++width) {
      const std::string format = "(I" + std::to_string(width) + ")";
      const std::string text = format_text(format, {7});
      // The field width is the whole record, so the length shows which format was really applied.
      // ASSERT ends the test at the first mismatch instead of reporting thousands, and it also
      // guarantees a non-empty text for back() below.
      ASSERT_EQ(text.size(), static_cast<std::size_t>(width)) << format;
      ASSERT_EQ(text.back(), '7') << format;
    }
  }
}

// List-directed output against gfortran 12's "print *" of the same items.
struct ListCase {
  // The C++ type matters here as well as the value: 0.1 and 0.1f select different layouts.
  std::vector<FormatValue> values;
  std::string expected;
};

TEST(ListDirectedOutput, GfortranLayouts) {
  // A double shows 17 significant digits and a float 9, so 0.1f appears as 0.100000001. A default
  // integer takes 12 columns with its leading blank, a 64-bit one 21. Neighbouring texts join
  // without a separator, as in "defg". The blanks after fixed-form reals belong to the layout and
  // must stay in the expected strings, and an empty list gives an empty text without the leading
  // blank.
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
