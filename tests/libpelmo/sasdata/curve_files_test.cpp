// Curve files: the bundled SANS curve, files with long headers, comment lines, blank lines in
// the block, CRLF ends and semicolons; the SAS filter, the capacity and bad-line warnings, the
// refused action word, the e15.7 writer byte for byte and its read-back round trip; loaint;
// the points that are not finite, refused with their line.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "sasdata/curve_conditioning.hpp"
#include "sasdata/curve_file_lines.hpp"
#include "sasdata/curve_files.hpp"
#include "sys/units.hpp"
#include "sys/word_parser.hpp"

namespace pelmo {
namespace {

constexpr int unit = 21;

void write_file(const std::string& name, const std::string& content) {
  std::ofstream(name, std::ios::binary) << content;
}

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A loaded curve with the console text the loader wrote.
struct Loaded {
  std::string title = std::string(40, ' ');
  std::vector<double> s, i, sigma;
  int count = 0, columns = 0, header = -1, status = 99;
  std::string console;
};

enum class Loader { loadatf, loadatfmy, loadats };

Loaded load(const std::string& file, const std::string& action = "READ", int capacity = 64,
            int requested = 0, Loader loader = Loader::loadatf, int sort_mode = 0) {
  Loaded r;
  r.s.assign(static_cast<std::size_t>(std::max(capacity, 1)), -7);
  r.i = r.sigma = r.s;
  r.count = requested;
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect console(in, out);
    switch (loader) {
      case Loader::loadatf:
        loadatf(action, unit, file, r.title, r.s, r.i, r.sigma, capacity, r.count, r.columns,
                sort_mode, r.status);
        break;
      case Loader::loadatfmy:
        loadatfmy(action, unit, file, r.title, r.s, r.i, r.sigma, capacity, r.count, r.columns,
                  r.header, sort_mode, r.status);
        break;
      case Loader::loadats:
        loadats(action, unit, file, r.title, r.s, r.i, r.sigma, capacity, r.count, r.columns,
                sort_mode, r.status);
        break;
    }
  }
  r.console = out.str();
  return r;
}

std::string trimmed(const std::string& text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The loaders cut lines in place by the rule of the word taker r02tnw1: the same words.
TEST(CurveFiles, WordsAsTheWordTakerCutsThem) {
  const std::string lines[] = {"1 2 3",     "  1.5e-3,\t2 ;3  ", "1,,2",  "1, ,2", "a b,",
                               ";",         "1 ;",              "",      "   ",    "x;y z",
                               "1.0  2.0 ! c", ",1",            "1 2,3;4",
                               ", ,",       "a ,, b",           "a\t;\tb ,", " ;; ",   "x\r"};
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    std::vector<std::string> taker, ours;
    std::array<int, 9> save{};
    save[0] = parser_start;
    std::string word(128, ' ');
    int length = 0, status = 0;
    while (r02tnw1(line, " ,;", word, length, save, status)) {
      taker.push_back(word.substr(0, length));
    }
    detail::for_each_word(line, [&](std::string_view w) {
      ours.emplace_back(w);
      return true;
    });
    EXPECT_EQ(ours, taker);
  }
}

// A file an older fixed-width writer left with negative intensities and errors right after
// the number before them: every loader reads each point whole, without a warning, and a word
// that is no run of numbers stays one word.
TEST(CurveFiles, FieldsGluedByAnOlderWriterReadWhole) {
  const std::string name = "glued.dat";
  std::ofstream(name) << "SAVED by CURVEDESK from file a.dat\n"
                         "  0.10000E-01 0.50000E+00 0.10000E-01\n"
                         "  0.20000E-01-0.16736E-04 0.20000E-01\n"
                         "  0.30000E-01-0.25000E+01-0.30000E-01\n"
                         "  0.40000E-01 0.40000E+00 0.40000E-01\n"
                         "  0.50000E-01-0.10000-149 0.50000E-01\n";
  for (const Loader loader : {Loader::loadatf, Loader::loadatfmy, Loader::loadats}) {
    const Loaded r = load(name, "READ", 64, 0, loader);
    EXPECT_EQ(r.status, curve_loaded);
    EXPECT_EQ(r.console, "");
    ASSERT_EQ(r.count, 5);
    EXPECT_EQ(r.columns, 3);
    const std::vector<double> i{0.5, -0.16736e-4, -2.5, 0.4, -0.1e-149};
    const std::vector<double> sigma{0.01, 0.02, -0.03, 0.04, 0.05};
    for (int k = 0; k < 5; ++k) {
      EXPECT_DOUBLE_EQ(r.s[k], 0.01 * (k + 1));
      EXPECT_DOUBLE_EQ(r.i[k], i[k]);
      EXPECT_DOUBLE_EQ(r.sigma[k], sigma[k]);
    }
  }
  std::vector<std::string> words;
  detail::for_each_word("pH7-8 2020-01-05 1.5-3 0.5E+00-0.25E+00", [&](std::string_view w) {
    words.emplace_back(w);
    return true;
  });
  EXPECT_EQ(words, (std::vector<std::string>{"pH7-8", "2020-01-05", "1.5-3", "0.5E+00", "-0.25E+00"}));
  std::remove(name.c_str());
}

TEST(CurveFiles, BundledSansCurve) {
  const std::string file = std::string(PELMO_SOURCE_DIR) + "/examples/conalbumin_sans.dat";
  const Loaded r = load(file, "READ SAS", 2048, 0, Loader::loadatfmy);
  EXPECT_EQ(r.status, curve_loaded);
  EXPECT_EQ(r.count, 395);  // 397 lines less the title and the column captions
  EXPECT_EQ(r.columns, 3);
  EXPECT_EQ(r.header, 2);
  EXPECT_EQ(trimmed(r.title), "Conalbumin in solution, SANS, SANS2D (Sa");
  EXPECT_EQ(r.s[0], 5.5e-3);
  EXPECT_EQ(r.i[0], 4.613364e-01);
  EXPECT_EQ(r.sigma[0], 1.088944e-01);
  EXPECT_EQ(r.s[394], 3.995e-01);
  EXPECT_EQ(r.sigma[394], 4.119116e-03);
  EXPECT_EQ(r.console, "");
}

TEST(CurveFiles, BlockDetectionTitlesAndFilters) {
  std::string long_header;
  for (int k = 1; k <= 20; ++k) long_header += "Header line " + std::to_string(k) + "\n";
  struct Row {
    const char* what;
    std::string content;
    const char* action;
    int status, count, columns;
    std::string title;
    std::vector<double> s;  // all s values read
    std::string console;
  };
  const std::string data3 = "0.01 10 1\n0.02 9 1\n0.03 8 1\n";
  const Row rows[] = {
      {"20-line header", long_header + "1 2 3\n" + data3, "READ", 0, 4, 3, "Header line 1",
       {1, 0.01, 0.02, 0.03}, ""},
      {"comment line as first header line, comments inside the first data lines",
       "\n! sample A\nq I err\n0.01 10 1\n! note\n\n0.02 9 1\n   \n0.03 8 1\n0.04 7 1\n",
       "READ", 0, 1, 3, "! sample A", {0.01},
       " LOADATF --W- Unreadable line inside the data block, 1 points kept.\n"},
      {"blank lines inside the block", "t\n0.01 10\n\n0.02 9\n\n\n0.03 8\n\n0.04 7\n",
       "READ", 0, 4, 2, "t", {0.01, 0.02, 0.03, 0.04}, ""},
      {"CRLF line ends", "title\r\n0.01 10 1\r\n0.02 9 1\r\n0.03 8 1\r\n", "READ", 0, 3, 3,
       "title", {0.01, 0.02, 0.03}, ""},
      {"semicolons and commas", "t\n0.01;10;1\n0.02; 9; 1\n0.03 , 8 , 1\n", "READ", 0, 3, 3,
       "t", {0.01, 0.02, 0.03}, ""},
      {"two numeric lines are no block", "t\n1 2\n3 4\n", "READ", -1, 0, 0, "", {},
       " LOADATF --E- No data lines recognized.\n"},
      {"word and number, single number end a run",
       "t\n1 2\n3 4\nrun 5\n6 7\n8\n9 10\n11 12\n13 14\n", "READ", 0, 3, 2, "t", {9, 11, 13},
       ""},
      {"a line of another count starts a new run", "t\n1 2\n3 4\n5 6 7\n8 9 10\n11 12 13\n",
       "READ", 0, 3, 3, "t", {5, 8, 11}, ""},
      {"no header: READ SAS keeps the first point", data3, "READ SAS", 0, 3, 3,
       "? Data from nohdr.dat", {0.01, 0.02, 0.03}, ""},
      {"SAS filter", "t\n-0.01 10 1\n0.01 0 1\n0.02 5 0\n0.03 8 1\n0.04 7 1\n", "read sas", 0,
       2, 3, "t", {0.03, 0.04}, ""},
      {"without SAS nothing is dropped", "t\n-0.01 10 1\n0.01 0 1\n0.02 5 0\n", "READ", 0, 3,
       3, "t", {-0.01, 0.01, 0.02}, ""},
      {"the rest of a line ignored", "t\n1 2 3\n4 5 6\n7 8 9\n13 14 15 16\n", "READ", 0, 4, 3,
       "t", {1, 4, 7, 13}, ""},
      // A missing σ was once taken from the next line, which lost that point without a word.
      {"a line missing a value is a bad line", "t\n1 2 3\n4 5 6\n7 8 9\n10 11\n12 99 1\n",
       "READ", 0, 3, 3, "t", {1, 4, 7},
       " LOADATF --W- Unreadable line inside the data block, 3 points kept.\n"},
      // A data row with a number not to compute with refuses the file with its line and
      // value, wherever it stands (it ended the block, or made the points before it header
      // lines, with no more than a warning).
      {"a nan line inside the block", "t\n1 2\n3 4\n5 6\nnan 7\n9 10\n", "READ", -6, 0, 2,
       "t", {}, " Error: curve.dat: line 5: s nan is not a finite number\n"},
      {"two non-finite lines, then the block again",
       "t\n1 2\n3 4\n5 6\n7 inf\n-INF 1e400\n9 1\n", "READ", -6, 0, 2, "t", {},
       " Error: curve.dat: line 5: the intensity inf is not a finite number\n"},
      {"a nan line among the first lines", "t\n1 2\nnan nan\n5 6\n7 8\n", "READ", -6, 0, 0,
       "t", {}, " Error: curve.dat: line 3: s nan is not a finite number\n"},
      {"a nan line before the first lines", "t\nnan 1\n1 2\n3 4\n5 6\n", "READ", -6, 0, 0,
       "t", {}, " Error: curve.dat: line 2: s nan is not a finite number\n"},
      {"a footer ends the block without a warning", "t\n1 2\n3 4\n5 6\nEND\n", "READ", 0, 3, 2,
       "t", {1, 3, 5}, ""},
      {"a bad line inside the block warns", "t\n1 2\n3 4\n5 6\n7 x\n9 10\n", "READ", 0, 3, 2,
       "t", {1, 3, 5}, " LOADATF --W- Unreadable line inside the data block, 3 points kept.\n"},
      {"missing file", "", "READ", -5, 0, 0, "", {},
       " LOADATF --E- Cannot open data file \"absent.dat\".\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string file = "curve.dat";
    if (row.status == curve_cannot_open) {
      file = "absent.dat";
    } else if (row.content == data3) {
      file = "nohdr.dat";
    }
    if (row.status != curve_cannot_open) write_file(file, row.content);
    const Loaded r = load(file, row.action);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.count, row.count);
    EXPECT_EQ(r.columns, row.columns);
    if (row.status == 0) {
      EXPECT_EQ(trimmed(r.title), row.title);
    }
    EXPECT_EQ(std::vector<double>(r.s.begin(), r.s.begin() + r.count), row.s);
    EXPECT_EQ(r.console, row.console);
  }
}

// The points the loaders end the block at, refused with the file and the line: NaN, an
// infinity or a value beyond 1e150 in s, I or σ of a line of the block, found as the loaders
// find the block (its header and what follows its end are no points).
TEST(CurveFiles, UnusablePointsOfTheBlockNamed) {
  const std::string block = "t\n0.01 10 1\n0.02 9 1\n\n0.03 8 1\n\n";
  struct Row {
    const char* what;
    std::string content;
    std::string refusal;
  } rows[] = {
      {"usable points", block + "0.04 7 1\n", ""},
      {"NaN as I after blank lines", block + "0.04 nan 1\n0.05 6 1\n",
       " Error: bad.dat: line 7: the intensity nan is not a finite number"},
      {"NaN after a comment line, where the loaders end the block",
       "t\n0.01 10 1\n0.02 9 1\n0.03 8 1\n! note\n0.04 nan 1\n", ""},
      {"NaN after a line short of a value", "t\n1 2 3\n4 5 6\n7 8 9\n10 11\n12 nan 1\n", ""},
      {"an infinite s", block + "-inf 7 1\n",
       " Error: bad.dat: line 7: s -inf is not a finite number"},
      {"an exponent beyond the doubles as σ", block + "0.04 7 1e400\n",
       " Error: bad.dat: line 7: the error 1e400 is not a finite number"},
      {"a value too large to square", block + "0.04 7 2e150\n",
       " Error: bad.dat: line 7: the error 2e150 is too large (beyond 1e150)"},
      {"NaN among the first points", "t\n0.01 10\nnan nan\n0.03 8\n0.04 7\n",
       " Error: bad.dat: line 3: s nan is not a finite number"},
      // A data row is data wherever it stands, also among the header lines.
      {"NaN in a row of the header", "nan 1\nq I\n0.01 10\n0.02 9\n0.03 8\n",
       " Error: bad.dat: line 1: s nan is not a finite number"},
      {"NaN in a row of the header, as text", "nan here\nq I\n0.01 10\n0.02 9\n0.03 8\n", ""},
      {"NaN after the block's end", block + "END\n0.04 nan 1\n", ""},
      {"NaN beyond the columns of the block", "t\n1 2\n3 4\n5 6\n7 8 nan\n", ""},
      {"no block", "t\n1 nan\n",
       " Error: bad.dat: line 2: the intensity nan is not a finite number"},
      {"no block, no data row", "t\nq nan\n", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    write_file("bad.dat", row.content);
    EXPECT_EQ(unusable_curve_point(unit, "bad.dat"), row.refusal);
    EXPECT_FALSE(unit_is_open(unit));
  }
  EXPECT_EQ(unusable_curve_point(unit, "absent.dat"), "");
  std::remove("bad.dat");
}

TEST(CurveFiles, CapacityRequestsAndLineByLine) {
  std::string content = "t\n";
  for (int k = 1; k <= 10; ++k) content += std::to_string(k) + " " + std::to_string(20 - k) + "\n";
  write_file("ten.dat", content);
  // Stopping at the capacity with more points in the file warns; a request does not.
  Loaded r = load("ten.dat", "READ", 4);
  EXPECT_EQ(r.status, curve_loaded);
  EXPECT_EQ(r.count, 4);
  EXPECT_EQ(r.console, " LOADATF --W- Capacity reached, 4 points kept; the file holds more.\n");
  r = load("ten.dat", "READ", 8, 5);
  EXPECT_EQ(r.count, 5);
  EXPECT_EQ(r.console, "");
  r = load("ten.dat", "READ", 10);
  EXPECT_EQ(r.count, 10);
  EXPECT_EQ(r.console, "");
  // A negative request can only end at the capacity: status −2 with count = capacity.
  r = load("ten.dat", "READ", 3, -1);
  EXPECT_EQ(r.status, curve_capacity_reached);
  EXPECT_EQ(r.count, 3);
  // The points kept at the capacity are still sorted when asked (the sort follows the read
  // whatever stopped it), and the status stays −2.
  write_file("down.dat", "t\n5 1\n4 2\n3 3\n2 4\n1 5\n");
  r = load("down.dat", "READ", 3, -1, Loader::loadatf, sort_by_s);
  EXPECT_EQ(r.status, curve_capacity_reached);
  ASSERT_EQ(r.count, 3);
  EXPECT_EQ(std::vector<double>(r.s.begin(), r.s.begin() + 3), (std::vector<double>{3, 4, 5}));
  EXPECT_EQ(std::vector<double>(r.i.begin(), r.i.begin() + 3), (std::vector<double>{3, 2, 1}));
  // A capacity below 1 stores nothing: −2 at the first point, the arrays untouched.
  for (int capacity : {0, -1}) {
    SCOPED_TRACE(capacity);
    r = load("ten.dat", "READ", capacity);
    EXPECT_EQ(r.status, curve_capacity_reached);
    EXPECT_EQ(r.count, capacity);
    EXPECT_EQ(r.s[0], -7);
  }
  // loadats: a line of another word count ends the data; a block without a kept point is
  // count 0 and status 0.
  write_file("ats.dat", "t\n1 2\n3 4\n5 6\n7 8 9\n10 11\n");
  r = load("ats.dat", "READ", 64, 0, Loader::loadats);
  EXPECT_EQ(r.status, curve_loaded);
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.console, " LOADATS --W- Unreadable line inside the data block, 3 points kept.\n");
  write_file("zero.dat", "t\n1 0\n2 0\n3 0\n");
  r = load("zero.dat", "READ SAS", 64, 0, Loader::loadats);
  EXPECT_EQ(r.status, curve_loaded);
  EXPECT_EQ(r.count, 0);
  // A curve of zeros (a curve less itself) is refused by what it is, not as a bad file; a file
  // whose points are all dropped for other reasons still is one.
  r = load("zero.dat", "READ SAS");
  EXPECT_EQ(r.status, curve_read_error);
  EXPECT_EQ(r.console, " LOADATF --E- All intensities are zero in \"zero.dat\".\n");
  write_file("dropped.dat", "t\n-1 2\n2 0\n-3 4\n");
  r = load("dropped.dat", "READ SAS");
  EXPECT_EQ(r.status, curve_read_error);
  EXPECT_EQ(r.console, " LOADATF --E- Error I/O with \"dropped.dat\".\n");
  r = load("zero.dat", "READ");
  EXPECT_EQ(r.status, curve_loaded);
  EXPECT_EQ(r.count, 3);
}

TEST(CurveFiles, SortAndMergeOnRead) {
  write_file("unsorted.dat", "t\n0.3 3 1\n0.1 1 1\n0.2 2 1\n0.1 3 1\n");
  Loaded r = load("unsorted.dat", "READ", 64, 0, Loader::loadatf, 1);
  EXPECT_EQ(std::vector<double>(r.s.begin(), r.s.begin() + r.count),
            (std::vector<double>{0.1, 0.1, 0.2, 0.3}));
  r = load("unsorted.dat", "READ", 64, 0, Loader::loadatf, 2);
  ASSERT_EQ(r.count, 3);
  EXPECT_EQ(r.i[0], 2);                       // mean of 1 and 3
  EXPECT_EQ(r.sigma[0], std::sqrt(2.0) / 2);  // sqrt(σ1² + σ2²)/2
}

TEST(CurveFiles, WriterLayoutAndRoundTrip) {
  std::string title = "Sample curve" + std::string(20, ' ');
  std::vector<double> s{0.01234567, 0.5, 12.0}, i{1.0e5, -2.5, 3.0e-12}, sigma{0.1, 0, 1.0};
  int count = 3, columns = 3, status = 99;
  loadatf("WRITE", unit, "out3.dat", title, s, i, sigma, 3, count, columns, 0, status);
  EXPECT_EQ(status, curve_loaded);
  EXPECT_EQ(read_file("out3.dat"),
            "Sample curve\n"
            "  0.1234567E-01  0.1000000E+06  0.1000000E+00\n"
            "  0.5000000E+00 -0.2500000E+01  0.0000000E+00\n"
            "  0.1200000E+02  0.3000000E-11  0.1000000E+01\n");
  columns = 2;
  loadatf("write", unit, "out2.dat", title, s, i, sigma, 3, count, columns, 0, status);
  EXPECT_EQ(read_file("out2.dat"),
            "Sample curve\n"
            "  0.1234567E-01  0.1000000E+06\n"
            "  0.5000000E+00 -0.2500000E+01\n"
            "  0.1200000E+02  0.3000000E-11\n");
  // Read back and written again: the same bytes.
  for (const char* name : {"out3.dat", "out2.dat"}) {
    Loaded r = load(name, "READ", 8);
    ASSERT_EQ(r.status, curve_loaded);
    EXPECT_EQ(r.count, 3);
    r.title.resize(12);
    loadatf("WRITE", unit, "again.dat", r.title, r.s, r.i, r.sigma, 8, r.count, r.columns, 0,
            status);
    EXPECT_EQ(read_file("again.dat"), read_file(name));
  }
  // A count above the capacity writes the capacity's points, and sorts no point beyond them
  // (the two entries behind the capacity must stay out of the file).
  {
    std::vector<double> s5{0.3, 0.1, 0.2, 0.0, 0.0}, i5{3, 1, 2, 9, 9};
    int count5 = 5, columns5 = 2;
    loadatf("WRITE", unit, "cut.dat", title, std::span(s5.data(), 3), std::span(i5.data(), 3),
            std::span(i5.data(), 3), 3, count5, columns5, sort_by_s, status);
    EXPECT_EQ(status, curve_loaded);
    EXPECT_EQ(read_file("cut.dat"),
              "Sample curve\n"
              "  0.1000000E+00  0.1000000E+01\n"
              "  0.2000000E+00  0.2000000E+01\n"
              "  0.3000000E+00  0.3000000E+01\n");
    EXPECT_EQ(s5[3], 0.0);
    EXPECT_EQ(i5[4], 9);
  }
  // Nothing to write, and an action that is neither a read nor a write.
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect console(in, out);
    count = 0;
    loadatf("WRITE", unit, "none.dat", title, s, i, sigma, 3, count, columns, 0, status);
    EXPECT_EQ(status, curve_no_output_lines);
    count = 3;
    columns = 0;
    loadatf("WRITE", unit, "none.dat", title, s, i, sigma, 3, count, columns, 0, status);
    EXPECT_EQ(status, curve_no_output_columns);
    columns = 3;
    loadatf("UPDATE", unit, "out3.dat", title, s, i, sigma, 3, count, columns, 0, status);
    EXPECT_EQ(status, curve_wrong_action);
    // A full disk fails only at the close: an error, not a success (it was status 0).
    loadatf("WRITE", unit, "/dev/full", title, s, i, sigma, 3, count, columns, 0, status);
    EXPECT_EQ(status, curve_read_error);
  }
  EXPECT_EQ(out.str(),
            " LOADATF --E- Zero number of output data lines\n"
            " LOADATF --E- Zero number of output data columns\n"
            " LOADATF --E- Called with wrong action.\n"
            " LOADATF --E- Error I/O with \"/dev/full\".\n");
  EXPECT_EQ(read_file("out3.dat").substr(0, 13), "Sample curve\n");  // not rewritten
  EXPECT_FALSE(std::ifstream("none.dat").good());
}

}  // namespace
}  // namespace pelmo
