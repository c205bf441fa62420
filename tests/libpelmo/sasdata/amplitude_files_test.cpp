// Amplitude and shape-coefficient files: round trips, the reductions of order and point count
// with their warnings, the refusal of files that do not fit the tables, and the envelope
// quadrature against the analytic coefficients of a sphere and of cos θ.
#include "sasdata/amplitude_files.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "sasdata/geometry.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

// These tests write amplitude files with loalms and shape files with loflms, read them back and
// compare values, bytes and messages; the last one checks the quadrature that yields the shape
// coefficients. The two routines report trouble differently: loalms sets a status and writes to
// the console, loflms throws a Failure. The order limit set by cfact is shared by the whole
// program, so a test that lowers it puts it back. The files have fixed names in the working
// directory.
constexpr double pi = 3.141592653589793;

// A set of the given order and points with values that single precision keeps exactly.
AmplitudeSet sample_set(int order, int points) {
  AmplitudeSet a(order, points);
  for (int k = 1; k <= points; ++k) {
    // The real part tells the coefficient and the imaginary part the point, so a value read into
    // the wrong place compares unequal.
    for (int j = 1; j <= packed_count(order); ++j) a(j, k) = Complex(j * 0.25, -k * 0.5);
  }
  return a;
}

// Streams for one ConsoleRedirect. They are declared outside the block of the redirect, so the
// text can be read after the console is restored.
struct Console {
  std::istringstream in;
  std::ostringstream out;
};

// Each row writes a file of the given size and reads it into tables that may be smaller. Reading
// has to keep the leading part and report the reduced counts: order 60 becomes 50, and 300 points
// become 256.
TEST(AmplitudeFile, RoundTripAndReductions) {
  struct Row {
    MaxOrder build;
    int order, points, read_order, read_points;
    // A part of the console output, not the whole of it, as one read may give more than one
    // message; the empty text is found in whatever is printed.
    const char* warnings;
    int capacity = max_amplitude_points;  // the program's own point capacity
  };
  const Row rows[] = {
      {MaxOrder::order50, 12, 40, 12, 40, ""},
      {MaxOrder::order50, 60, 3, 50, 3, " LOALMS ---W-: Max. order of harmonics reduced to"},
      {MaxOrder::order20, 30, 300, 20, 256, " LOALMS ---W-: number of points reduced to"},
      {MaxOrder::order20, 20, 150, 20, 101,
       " LOALMS ---W-: number of points reduced to         101\n", 101},
  };
  for (const Row& r : rows) {
    // Has to come before the sets are made, since max_order() gives the size of the set read into
    // and the limit the order is reduced to.
    cfact(r.build);
    std::vector<double> s(std::max(r.points, 256));
    // Multiples of 1/8 up to 37.5 survive the single precision of the file, so the values read
    // back can be compared with ==.
    for (int k = 0; k < r.points; ++k) s[k] = 0.125 * (k + 1);
    AmplitudeSet written = sample_set(r.order, r.points);
    std::string title = "  Lysozyme model    ";
    // The status starts at 9, a value not expected from loalms, so that a 0 has to come from the
    // call. The order and point count go in for WRITE and are replaced by the reduced ones on
    // READ.
    int order = r.order, n = r.points, status = 9;
    loalms("WRITE", 21, "model.alm", title, order, n, s, written, status);
    ASSERT_EQ(status, 0);
    // Filled with stars to show that the reader overwrites the full 80 characters: 14 of the title
    // without its outer blanks and 66 blanks.
    std::string read_title(80, '*');
    std::vector<double> read_s(256, 0.0);
    AmplitudeSet read(max_order(), 256);
    Console console;
    {
      ConsoleRedirect redirect(console.in, console.out);
      loalms("READ", 21, "model.alm", read_title, order, n, read_s, read, status, r.capacity);
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(order, r.read_order);
    EXPECT_EQ(n, r.read_points);
    EXPECT_EQ(read_title, "Lysozyme model" + std::string(66, ' '));
    EXPECT_NE(console.out.str().find(r.warnings), std::string::npos) << console.out.str();
    for (int k = 1; k <= n; ++k) {
      EXPECT_EQ(read_s[k - 1], s[k - 1]);
      // The same j means the same coefficient in both sets although their orders differ, because
      // the packed order puts lower orders first. ASSERT stops at the first difference instead of
      // reporting thousands.
      for (int j = 1; j <= packed_count(order); ++j) ASSERT_EQ(read(j, k), written(j, k));
    }
  }
  // Brings back the larger limit for tests that run later in the same process.
  cfact(MaxOrder::order50);
}

TEST(AmplitudeFile, RecordLayoutByteForByte) {
  // Title " Ab " (T = 2 without its blanks), L = 0, n = 1, s = 0.5, A(1, 1) = (1, −2): four
  // records framed by their 4-byte little-endian lengths, reals in single precision.
  AmplitudeSet a(0, 1);
  a(1, 1) = Complex(1.0, -2.0);
  std::vector<double> s = {0.5};
  std::string title = " Ab ";
  int order = 0, n = 1, status = 9;
  loalms("WRITE", 21, "tiny.alm", title, order, n, s, a, status);
  ASSERT_EQ(status, 0);
  // The length 10 of the second record is 2 title bytes plus two 4-byte integers. The title is
  // stored without blanks or an end mark, so the record before it has to give its length.
  const unsigned char expected[] = {
      4,  0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0,                                  // T
      10, 0, 0, 0, 'A', 'b', 0, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0,           // title, L, n
      4,  0, 0, 0, 0, 0, 0, 0x3f, 4, 0, 0, 0,                               // s = 0.5f
      8,  0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0xc0, 8, 0, 0, 0};            // 1.0f, −2.0f
  std::ifstream in("tiny.alm", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size is passed because the bytes contain zeros, where a C string would end. The four
  // records take 12 + 18 + 12 + 16 = 58 bytes.
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

// Status -1 stands for a file that cannot be opened and -3 for an unknown action. Actions are
// compared by case, so read is refused, while blanks behind READ are accepted further down.
TEST(AmplitudeFile, OpenErrorsAndWrongAction) {
  std::string title(80, ' ');
  int order = 2, n = 1, status = 0;
  std::vector<double> s(256);
  AmplitudeSet a(50, 256);
  struct Row {
    const char* action;
    const char* name;
    int status;
    const char* message;
  };
  const Row rows[] = {
      {"READ", "   ", -1, " LOALMS ---E- Error opening data file \"\".\n"},
      {"READ", "missing.alm", -1, " LOALMS ---E- Error opening data file \"missing.alm\".\n"},
      {"read", "x.alm", -3, " LOALMS ---E-: Called with wrong action code.\n"},
  };
  for (const Row& r : rows) {
    Console console;
    {
      ConsoleRedirect redirect(console.in, console.out);
      loalms(r.action, 21, r.name, title, order, n, s, a, status);
    }
    EXPECT_EQ(status, r.status);
    EXPECT_EQ(console.out.str(), r.message);
  }
  // A file cut short is a fatal record error, status −2.
  std::ofstream("short.alm", std::ios::binary).write("\4\0\0\0\1\0\0\0\4\0\0\0", 12);
  Console console;
  {
    ConsoleRedirect redirect(console.in, console.out);
    // The file holds one complete record, T = 1, so the failure comes from the title record that
    // should follow and not from the first one.
    loalms("READ    ", 21, "short.alm", title, order, n, s, a, status);
  }
  EXPECT_EQ(status, -2);
  EXPECT_EQ(console.out.str(), " LOALMS ---E-: Fatal error in Alms file.\n in file \"short.alm\"\n");
}

// One unformatted record: its bytes between two 4-byte little-endian counts.
std::string framed(const std::string& bytes) {
  std::string count(4, '\0');
  // Lowest byte first, whatever the byte order of the machine: a length of 300 gives 2c 01 00 00.
  for (int b = 0; b < 4; ++b) count[b] = static_cast<char>((bytes.size() >> (8 * b)) & 0xff);
  return count + bytes + count;
}

std::string int32_bytes(std::int32_t v) {
  std::string bytes(4, '\0');
  // Copies the bytes in the machine's own order, which matches the file's on a little-endian
  // machine: -60 gives c4 ff ff ff.
  std::memcpy(bytes.data(), &v, 4);
  return bytes;
}

// Order and point count come straight from the file and set how much is read and where it is
// stored, so a negative one has to be refused before it is used.
TEST(AmplitudeFile, RefusesCountsFromTheFileItCannotHold) {
  // Title "t", then L and n as the file gives them, then one s record of two points.
  auto header = [](std::int32_t order, std::int32_t n) {
    // The parts agree with each other apart from the values under test: T = 1 fits the title "t",
    // and the 8 zero bytes are two single-precision s values for n = 2.
    return framed(int32_bytes(1)) + framed("t" + int32_bytes(order) + int32_bytes(n)) +
           framed(std::string(8, '\0'));
  };
  struct Row {
    const char* what;
    // A std::string and not a C string, because the records contain zero bytes.
    std::string bytes;
  };
  const Row rows[] = {
      {"order -60 (wrote before the set)", header(-60, 2)},
      {"order -70000 (overflowed the packed count)", header(-70000, 2)},
      {"point count -5 (was status 0)", header(2, -5)},
      // A record count of 2 GiB in an 8-byte file: no 2 GiB buffer for the missing bytes.
      {"a record longer than the file", std::string("\xff\xff\xff\x7f\0\0\0\0", 8)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The temporary stream closes at the end of the statement, so the file is complete when loalms
    // opens it.
    std::ofstream("counts.alm", std::ios::binary) << r.bytes;
    std::string title(80, ' ');
    int order = 0, n = 0, status = 9;
    std::vector<double> s(256, -1.0);
    AmplitudeSet a(max_order(), 256);
    Console console;
    {
      ConsoleRedirect redirect(console.in, console.out);
      loalms("READ", 21, "counts.alm", title, order, n, s, a, status);
    }
    EXPECT_EQ(status, alm_bad_record);
    EXPECT_EQ(console.out.str(),
              " LOALMS ---E-: Fatal error in Alms file.\n in file \"counts.alm\"\n");
  }
}

// On Linux /dev/full can be opened, but writing to it fails for lack of space. So few bytes may
// sit in a buffer until it is flushed, so success can be reported only after the flush has been
// checked.
TEST(AmplitudeFile, FullDiskIsAnError) {
  AmplitudeSet a = sample_set(2, 4);
  std::vector<double> s = {0.1, 0.2, 0.3, 0.4};
  std::string title = "full";
  int order = 2, n = 4, status = 9;
  Console console;
  {
    ConsoleRedirect redirect(console.in, console.out);
    loalms("WRITE", 21, "/dev/full", title, order, n, s, a, status);
  }
  EXPECT_EQ(status, alm_bad_record);
  EXPECT_EQ(console.out.str(), " LOALMS ---E-: Fatal error in Alms file.\n in file \"/dev/full\"\n");
}

// A file that cannot be opened gives an empty text, so two missing files would compare equal.
std::string file_text(const std::string& name) {
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ShapeCoefficientFile, WriteReadBack) {
  ShapeCoefficients c;
  c.title = "Envelope of a test body";
  // The file stores K with q = 2K + 3, so 85 is written as 41. For 84 the division drops the half,
  // K = 40, and 83 comes back.
  c.series_count = 85;
  c.order = 1;
  c.count = 2;
  c.r0 = 12.5;
  // The index is l(l + 1)/2 + m: 0 is (0, 0) and 2 is (1, 1). (1, 0) at index 1 stays off and gets
  // no line in the file.
  c.active[0] = c.active[2] = 1;
  c.f[0] = Complex(3.5, 0.0);
  c.f[2] = Complex(-0.125, 0.25);
  // Switch pairs are counted over the coefficients present, not by packed index: pair 1 belongs to
  // (1, 1), whose value stands at f[2].
  c.switches[0] = {1, 0};
  c.switches[1] = {1, 1};
  std::string name = "body.flm";
  loflms("WRITE", 22, name, c);
  // The title takes a field of 77 characters, here 23 of text and 54 blanks.
  EXPECT_EQ(file_text("body.flm"), "Envelope of a test body" + std::string(54, ' ') +
                                       "\n"
                                       "   41    1    2      12.500000\n"
                                       "    0    0       3.500000       0.000000    1    0\n"
                                       "    1    1      -0.125000       0.250000    1    1\n");
  ShapeCoefficients back;
  loflms("READ", 22, name, back);
  EXPECT_EQ(back.series_count, 85);
  EXPECT_EQ(back.order, 1);
  EXPECT_EQ(back.count, 2);
  EXPECT_EQ(back.r0, 12.5);
  EXPECT_EQ(back.active[0] + back.active[1] + back.active[2], 2);
  EXPECT_EQ(back.f[2], Complex(-0.125, 0.25));
  EXPECT_EQ(back.switches[1], (std::array<int, 2>{1, 1}));
  // An even q comes back as the next lower odd number.
  c.series_count = 84;
  loflms("WRITE", 22, name, c);
  loflms("READ", 22, name, back);
  EXPECT_EQ(back.series_count, 83);
}

// A file read and written, then read and written again, gives the same bytes both times, also
// when its title line holds a carriage return: last of the 77 title characters (which the
// reader would take for the line's end the second time), inside them, or beyond them.
TEST(ShapeCoefficientFile, RoundTripWritesTheSameBytesAgain) {
  const std::string titles[] = {std::string(76, 'T') + "\rtail", "Body\r of a test", std::string(80, 'a') + "\r",
                                "plain title"};
  for (const std::string& title : titles) {
    // Binary mode keeps the carriage returns as they are. The numbers are written more loosely
    // than loflms does, 0.5 for 0.500000, so the two files written by loflms are compared and not
    // the source.
    std::ofstream("source.flm", std::ios::binary)
        << title << "\n   41    1    1      12.500000\n    1    0    0.5    -0.25    2    3\n";
    std::string name = "source.flm";
    ShapeCoefficients c;
    loflms("READ", 22, name, c);
    std::string first = "first.flm", second = "second.flm";
    loflms("WRITE", 22, first, c);
    ShapeCoefficients back;
    loflms("READ", 22, first, back);
    EXPECT_EQ(back.title, c.title);
    loflms("WRITE", 22, second, back);
    EXPECT_EQ(file_text("second.flm"), file_text("first.flm"));
    // Skips the 77 title characters, so the line end has to follow exactly there whatever the
    // title held. This also shows that the two equal files are not both empty.
    EXPECT_EQ(file_text("first.flm").substr(77), "\n   41    1    1      12.500000\n"
                                                 "    1    0       0.500000      -0.250000    2    3\n");
  }
}

TEST(ShapeCoefficientFile, ShortCountsRefusalsAndNewName) {
  struct Row {
    const char* body;
    int count;
    // The message of the expected Failure, or a null pointer for a file that has to be read.
    const char* refusal;
  };
  // K = 2000000000 would give q = 4000000003, beyond a 32-bit int. The value -12345678.5 needs 16
  // characters with six decimals, one more than its field of 15.
  const Row rows[] = {
      {"   41    1    1       1.0\n 0 0 1.0 0.0 1 0\n 1 1 2.0 0.0 1 1\n", 1, nullptr},
      {"   41   51    1       1.0\n 0 0 1.0 0.0 1 0\n", 0,
       " LOFLMS ---E-: order or coefficient count beyond the table in file \"bad.flm\""},
      {"   41    1    1       1.0\n 60 2 1.0 0.0 1 0\n", 0,
       " LOFLMS ---E-: coefficient (l, m) outside the table in file \"bad.flm\""},
      {"   41    1 2000       1.0\n 0 0 1.0 0.0 1 0\n", 0,
       " LOFLMS ---E-: order or coefficient count beyond the table in file \"bad.flm\""},
      // What could not be written back the same way: an order above the header's, a pair
      // given twice, a K whose 2K + 3 overflows, a value wider than its field.
      {"   41    1    2       1.0\n 0 0 1.0 0.0 1 0\n 2 1 2.0 0.0 1 1\n", 0,
       " LOFLMS ---E-: coefficient (l, m) outside the table in file \"bad.flm\""},
      {"   41    1    2       1.0\n 1 1 1.0 0.0 1 0\n 1 1 2.0 0.0 1 1\n", 0,
       " LOFLMS ---E-: repeated coefficient (l, m) in file \"bad.flm\""},
      {" 2000000000    1    1       1.0\n 0 0 1.0 0.0 1 0\n", 0,
       " LOFLMS ---E-: series count or length scale beyond the table in file \"bad.flm\""},
      {"   41    1    1       1.0\n 0 0 -12345678.5 0.0 1 0\n", 0,
       " LOFLMS ---E-: coefficient value beyond its field in file \"bad.flm\""},
      {"   41    1    1       nan\n 0 0 1.0 0.0 1 0\n", 0,
       " LOFLMS ---E-: series count or length scale beyond the table in file \"bad.flm\""},
  };
  for (const Row& r : rows) {
    std::ofstream("bad.flm") << "title\n" << r.body;
    std::string name = "bad.flm";
    ShapeCoefficients c;
    if (r.refusal == nullptr) {
      loflms("READ", 22, name, c);
      EXPECT_EQ(c.active[0], 1);
      EXPECT_EQ(c.active[2], 0);  // only count lines are read
      EXPECT_EQ(c.f[2], Complex(0, 0));
      continue;
    }
    // Caught by hand instead of with EXPECT_THROW because the message has to be compared as well;
    // several refusals differ in nothing else.
    try {
      loflms("READ", 22, name, c);
      ADD_FAILURE() << "not refused";
    } catch (const Failure& f) {
      EXPECT_EQ(std::string(f.what()), r.refusal);
    }
  }
  // A missing file asks for another name until one opens.
  std::ofstream("bad.flm") << "title\n" << rows[0].body;
  std::string name = "absent.flm";
  ShapeCoefficients c;
  Console console;
  std::vector<std::string> asked;
  {
    ConsoleRedirect redirect(console.in, console.out);
    // The callback gets the name that failed and returns the next one to try. It runs once here,
    // as bad.flm opens, and the name that worked is handed back through the argument.
    loflms("READ", 22, name, c, [&](const std::string& old) {
      asked.push_back(old);
      return std::string("bad.flm");
    });
  }
  EXPECT_EQ(asked, std::vector<std::string>{"absent.flm"});
  EXPECT_EQ(console.out.str(), " LOASAV: Error  --  cannot open file  absent.flm\n");
  EXPECT_EQ(name.substr(0, 7), "bad.flm");
  // An unknown action ends in a Failure here, where loalms would set a status.
  EXPECT_THROW(loflms("DELETE", 22, name, c), Failure);
}

TEST(ShapeCoefficientFile, SwitchesStayWithTheirCoefficients) {
  // Coefficients out of packed order: each switch pair belongs to its own line's coefficient,
  // and the file written back reads the same.
  std::ofstream("order.flm") << "title\n   41    1    2       1.0\n"
                                " 1 1 2.0 0.5 0 1\n 0 0 1.0 0.0 1 0\n";
  std::string name = "order.flm";
  ShapeCoefficients c;
  loflms("READ", 22, name, c);
  // The line of (1, 1) comes first in the file, yet its pair is stored second: the reader sorts
  // the pairs into packed order, which the writer then follows.
  EXPECT_EQ(c.switches[0], (std::array<int, 2>{1, 0}));  // (0, 0)
  EXPECT_EQ(c.switches[1], (std::array<int, 2>{0, 1}));  // (1, 1)
  name = "order2.flm";
  loflms("WRITE", 22, name, c);
  EXPECT_EQ(file_text("order2.flm"), "title" + std::string(72, ' ') +
                                         "\n"
                                         "   41    1    2       1.000000\n"
                                         "    0    0       1.000000       0.000000    1    0\n"
                                         "    1    1       2.000000       0.500000    0    1\n");
}

TEST(ShapeCoefficientFile, WriterRefusesWhatItsReaderCannotTakeBack) {
  // A set the writer's checks on values and counts can start from: two coefficients present and a
  // count of 2. Each row then changes one thing in a new copy.
  auto sample = [] {
    ShapeCoefficients c;
    c.order = 1;
    c.count = 2;
    c.active[0] = c.active[2] = 1;
    c.f[0] = Complex(1.0, 0.0);
    c.f[2] = Complex(0.5, 0.25);
    c.switches[0] = {1, 0};
    c.switches[1] = {1, 1};
    return c;
  };
  struct Row {
    const char* what;
    std::function<void(ShapeCoefficients&)> change;
    const char* refusal;
  };
  // With six decimals 1.0e8 takes 16 characters, too many for 15. The value -1234567 takes exactly
  // 15 and leaves no blank to part it from the number before it. q = 2000001 gives K = 999999, six
  // digits for a field of five.
  const Row rows[] = {
      {"value wider than F15.6", [](ShapeCoefficients& c) { c.f[2] = Complex(1.0e8, 0); },
       " LOFLMS ---E-: coefficient value beyond its field in file \"w.flm\""},
      {"negative value touching the field before",
       [](ShapeCoefficients& c) { c.f[0] = Complex(-1234567.0, 0); },
       " LOFLMS ---E-: coefficient value beyond its field in file \"w.flm\""},
      {"non-finite value", [](ShapeCoefficients& c) { c.f[0] = Complex(NAN, 0); },
       " LOFLMS ---E-: coefficient value beyond its field in file \"w.flm\""},
      {"count other than the present coefficients", [](ShapeCoefficients& c) { c.count = 3; },
       " LOFLMS ---E-: order or coefficient count beyond the table in file \"w.flm\""},
      {"switch wider than I5", [](ShapeCoefficients& c) { c.switches[1] = {1, 123456}; },
       " LOFLMS ---E-: coefficient value beyond its field in file \"w.flm\""},
      {"q = 2K + 3 beyond I5", [](ShapeCoefficients& c) { c.series_count = 2000001; },
       " LOFLMS ---E-: series count or length scale beyond the table in file \"w.flm\""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Removes what an earlier row or run may have left, so that the check after the refusal tells
    // whether this call made a file.
    std::filesystem::remove("w.flm");
    ShapeCoefficients c = sample();
    r.change(c);
    std::string name = "w.flm";
    try {
      loflms("WRITE", 22, name, c);
      ADD_FAILURE() << "not refused";
    } catch (const Failure& f) {
      EXPECT_EQ(std::string(f.what()), r.refusal);
    }
    // The refusal has to come without leaving a file, so a set that cannot be read back does not
    // end as a partial one.
    EXPECT_FALSE(std::filesystem::exists("w.flm"));
  }
  // A full disk stops the program instead of leaving a cut file behind as a success.
  ShapeCoefficients c = sample();
  std::string name = "/dev/full";
  EXPECT_THROW(loflms("WRITE", 22, name, c), Failure);
}

TEST(ShapeCoefficients, QuadratureOfKnownEnvelopes) {
  // The order limit and the angular grid are set up before the tables are used, since the number
  // of directions below is taken from them.
  cfact(MaxOrder::order50);
  agrid(4, 14);
  const AngularTables& t = angular_tables();
  // One radius for each direction of the grid, in the order of the tables; the second shape is cos
  // θ itself.
  std::vector<double> sphere(t.count, 2.0), tilted(t.count);
  for (int k = 0; k < t.count; ++k) tilted[k] = t.cos_theta[k];
  // f_00 of a constant 2 is 2√(4π); cos θ = √(4π/3)·Y_10.
  EXPECT_NEAR(flmarb(0, 0, sphere).real(), 2 * std::sqrt(4 * pi), 1e-3);
  // The tolerance is wider than for the constant because the sum over the grid approximates the
  // integral. The exact value is about 2.047.
  EXPECT_NEAR(flmarb(1, 0, tilted).real(), std::sqrt(4 * pi / 3), 1e-2);
  // cos θ consists of Y_10 alone, so by orthogonality its other coefficients vanish.
  EXPECT_NEAR(std::abs(flmarb(2, 1, tilted)), 0.0, 1e-2);
  ShapeCoefficients c;
  c.r0 = 2.0;
  // The limit of order 0 leaves just (0, 0), hence the result 1. The coefficient is √(4π), half of
  // what flmarb gives for the same sphere, as for radii divided by r0 = 2.
  EXPECT_EQ(flmshape(sphere, 0, c), 1);
  EXPECT_EQ(c.active[0], 1);
  EXPECT_EQ(c.active[1], 0);
  EXPECT_EQ(c.switches[0], (std::array<int, 2>{1, 0}));
  EXPECT_NEAR(c.f[0].real(), std::sqrt(4 * pi), 1e-3);
  AmplitudeSet a = sample_set(3, 4), b(3, 4);
  almcpy(a, 3, 4, b);
  // Order 3 has 1 + 2 + 3 + 4 = 10 packed coefficients, so (10, 4) is the last element of the set;
  // a copy that stopped short would miss it.
  EXPECT_EQ(b(10, 4), a(10, 4));
}

}  // namespace
}  // namespace pelmo
