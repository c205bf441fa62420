// Every library reader of curve files on the same files, held to the one rule of rows: the
// general loaders (loadatf, loadats), the intensity reader (loaint) and the table reader
// (i05rra5). A file of fixed-width fields glued by negative signs reads whole in each, and a
// data row with NaN, an infinity or a value beyond 1e150 among the header lines or in the
// block refuses the file in each, with its line and value named.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "console_capture.hpp"          // for console_text_of
#include "sasdata/curve_files.hpp"      // for loadatf, loadats
#include "sasdata/intensity_files.hpp"  // for loaint
#include "sys/file_question.hpp"        // for i05rra5
#include "sys/units.hpp"                // for open_unit, close_unit

namespace pelmo {
namespace {

using testing::console_text_of;

constexpr int unit = 23;
constexpr int capacity = 64;

enum class Reader { loadatf, loadats, loaint, i05rra5 };
constexpr Reader every_reader[] = {Reader::loadatf, Reader::loadats, Reader::loaint,
                                   Reader::i05rra5};

const char* name_of(Reader reader) {
  switch (reader) {
    case Reader::loadatf: return "loadatf";
    case Reader::loadats: return "loadats";
    case Reader::loaint: return "loaint";
    case Reader::i05rra5: return "i05rra5";
  }
  return "";
}

// The points a reader took (s, I, σ in file order for the loaders that keep it) and its
// console text; ok when it reported success.
struct Read {
  bool ok = false;
  std::vector<double> s, i, sigma;
  std::string console;
};

Read read_with(Reader reader, const std::string& file) {
  Read r;
  std::vector<double> s(capacity), i(capacity), sigma(capacity);
  std::string title(80, ' ');
  int count = 0, columns = 0, status = 99;
  r.console = console_text_of([&] {
    switch (reader) {
      case Reader::loadatf:
        loadatf("READ", unit, file, title, s, i, sigma, capacity, count, columns, 0, status);
        r.ok = status == curve_loaded;
        break;
      case Reader::loadats:
        loadats("READ", unit, file, title, s, i, sigma, capacity, count, columns, 0, status);
        r.ok = status == curve_loaded;
        break;
      case Reader::loaint: {
        double relative_error = 0;
        loaint("READ", unit, file, title, s, i, sigma, capacity, count, relative_error, status);
        r.ok = status == intensity_file_done;
        break;
      }
      case Reader::i05rra5: {
        std::vector<double> values(capacity * 3, 0.0);
        const RealTable table{values, capacity, 3};
        int rows = 0;
        columns = 3;
        OpenSpec spec;
        spec.status = FileStatus::existing;
        spec.read_only = true;
        ASSERT_EQ(open_unit(unit, file, spec), 0);
        i05rra5("READ 2D", unit, table, rows, columns, title, status);
        close_unit(unit);
        r.ok = status == 0;
        count = rows;
        for (int k = 1; k <= rows; ++k) {
          s[k - 1] = table.at(k, 1);
          i[k - 1] = table.at(k, 2);
          sigma[k - 1] = table.at(k, 3);
        }
        break;
      }
    }
  });
  if (r.ok) {
    r.s.assign(s.begin(), s.begin() + count);
    r.i.assign(i.begin(), i.begin() + count);
    r.sigma.assign(sigma.begin(), sigma.begin() + count);
  }
  return r;
}

// A curve of `n` points in "(3(E12.5))" fields as an older desk wrote them, a negative
// intensity filling its field's blank: the values as written are the truth.
struct Written {
  std::vector<double> s, i, sigma;
};

Written write_glued(const std::string& name, int n) {
  Written w;
  std::ofstream out(name);
  out << "SAVED by CURVEDESK from file a.dat\n";
  for (int k = 1; k <= n; ++k) {
    const double s = 0.01 * k, i = (k % 3 == 0 ? -1 : 1) * 2.5 / k, sigma = 0.001 * k;
    char line[64];
    std::snprintf(line, sizeof line, "%12.5E%12.5E%12.5E\n", s, i, sigma);
    out << line;
    w.s.push_back(std::stod(std::string(line, 12)));
    w.i.push_back(std::stod(std::string(line + 12, 12)));
    w.sigma.push_back(std::stod(std::string(line + 24, 12)));
  }
  return w;
}

TEST(CurveReaders, GluedFieldsReadWholeByEveryReader) {
  const Written w = write_glued("glued.dat", 30);
  for (const Reader reader : every_reader) {
    SCOPED_TRACE(name_of(reader));
    const Read r = read_with(reader, "glued.dat");
    ASSERT_TRUE(r.ok) << r.console;
    // loaint sorts by s (already ascending) and keeps |σ|; every σ here is positive.
    EXPECT_EQ(r.s, w.s);
    EXPECT_EQ(r.i, w.i);
    EXPECT_EQ(r.sigma, w.sigma);
  }
}

// The example file's layout: a title, a column heading, then points from line 3.
std::string curve_with(int bad_line, const std::string& bad_row) {
  std::string text = "lysozyme\n   s (1/A)   I(s)   sigma\n";
  for (int line = 3; line <= 40; ++line) {
    text += line == bad_line ? bad_row
                             : std::to_string(0.001 * line) + " " + std::to_string(10.0 / line) +
                                   " 0.01";
    text += "\n";
  }
  return text;
}

TEST(CurveReaders, UnusableRowsRefusedWhereverTheyStand) {
  struct Row {
    int line;
    std::string row;
    std::string refusal;
  } rows[] = {
      // Among the first rows each reader took them for header lines and started behind them.
      {3, "0.003 nan 0.01", " Error: c.dat: line 3: the intensity nan is not a finite number"},
      {4, "0.004 inf 0.01", " Error: c.dat: line 4: the intensity inf is not a finite number"},
      {5, "0.005 3 1e400", " Error: c.dat: line 5: the error 1e400 is not a finite number"},
      {30, "-inf 3 0.01", " Error: c.dat: line 30: s -inf is not a finite number"},
      {6, "0.006 1e308 0.01",
       " Error: c.dat: line 6: the intensity 1e308 is too large (beyond 1e150)"},
      {39, "0.039 NaN 0.01", " Error: c.dat: line 39: the intensity NaN is not a finite number"},
  };
  for (const Row& row : rows) {
    std::ofstream("c.dat") << curve_with(row.line, row.row);
    for (const Reader reader : every_reader) {
      SCOPED_TRACE(std::string(name_of(reader)) + " " + row.row);
      const Read r = read_with(reader, "c.dat");
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.console, row.refusal + "\n");
    }
  }
  // A heading with such a word is no data row.
  std::ofstream("c.dat") << curve_with(40, "nan values end the file");
  for (const Reader reader : every_reader) {
    SCOPED_TRACE(name_of(reader));
    const Read r = read_with(reader, "c.dat");
    EXPECT_TRUE(r.ok) << r.console;
    EXPECT_EQ(r.s.size(), 37u);
  }
}

}  // namespace
}  // namespace pelmo
