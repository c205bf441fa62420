// The data-file library of guinfit: choice of reader by extension, line reduction and number
// lines, numeric-block detection, the .dat, .fit/.fir, .int and pdis .out readers on small
// fixture files, and the .dat writer byte for byte and as a round trip.
#include "curve_readers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "data_document.hpp"
#include "guinfit_text.hpp"

namespace pelmo::guinfit {
namespace {

// Runs the curve readers on fixture files and on tables of literal rows, then reads back what the
// .dat writer put on disk. Fixtures come from data_dir, while written files land in the working
// directory. Documents are flattened by points_of and properties_of into plain vectors, so one
// comparison covers values, order and repeats, with doubles compared exactly. A document also
// carries its own cursors for properties and blocks, so in the walking tests a first_ or docblock
// call has to come before the next_ calls that continue from it.
const std::string data_dir = PELMO_TEST_DATA_DIR;

using Points = std::vector<std::vector<double>>;
using Properties = std::vector<std::pair<std::string, std::string>>;

// Gives {s, intensity, sigma} per point in stored order. The comparison has no tolerance, so the
// expected tables must hold decimals that parse to the same double as the file's text; a missing
// error column is expected as sigma 0.
Points points_of(const DataBlock& block) {
  Points points;
  for (const DocPoint& p : block.points) points.push_back({p.s, p.intensity, p.sigma});
  return points;
}

// Keeps order and duplicate keys, which a map would lose: "parent" occurs twice in
// header_block.dat and both entries must be seen.
Properties properties_of(const DataDoc& document) {
  Properties properties;
  for (const DocProperty& p : document.properties) properties.push_back({p.key, p.value});
  return properties;
}

// The check is non-fatal because gtest's ASSERT macros need a function returning void. After a
// failed load the document is still returned and the caller's own checks run on it.
std::unique_ptr<DataDoc> load(const std::string& name) {
  std::unique_ptr<DataDoc> document = doccreate();
  EXPECT_EQ(docload(*document, data_dir + "/" + name), 0) << name;
  return document;
}

// A file that cannot be opened yields an empty string, so a missing output shows up as a text
// mismatch in the caller.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ReaderChoice, ByExtensionOrFormat) {
  // Here expected is nullptr where no reader applies. The format is optional because no format and
  // an empty one are separate inputs.
  struct Row {
    const char* name;
    std::optional<std::string_view> format;
    CurveReader expected;
  };
  // A non-empty format decides alone: "-" with "dat" gets a reader, and a.dat with "txt" gets
  // none, without falling back to the extension. An empty format counts as not given. Case is
  // ignored in both, and a dot in a directory name, as in dir.dat/file, is no extension.
  const Row rows[] = {
      {"a.dat", std::nullopt, readdat},  {"A.DAT", std::nullopt, readdat},
      {"a.fit", std::nullopt, readfit},  {"a.FIR", std::nullopt, readfit},
      {"a.int", std::nullopt, readint},  {"dir.x/a.out", std::nullopt, readout},
      {"a.dat2", std::nullopt, nullptr}, {"noext", std::nullopt, nullptr},
      {"-", std::nullopt, nullptr},      {"-", "dat", readdat},
      {"a.txt", "FIT", readfit},         {"a.dat", "", readdat},
      {"a.dat", "txt", nullptr},         {"dir.dat/file", std::nullopt, nullptr},
  };
  for (const Row& row : rows)
    EXPECT_EQ(readerbyext(row.name, row.format), row.expected) << row.name;
  // The .dat extension has a writer in either case; .fit can be read but has no writer, which is
  // also why docsave to x.fit returns -1 below.
  EXPECT_EQ(writerbyext("x.DAT", std::nullopt), writedat);
  EXPECT_EQ(writerbyext("x.fit", std::nullopt), nullptr);
  std::unique_ptr<DataDoc> document = doccreate();
  // Two different failures share the status -1: here no reader fits the extension, next the reader
  // is found but the file does not exist. The second leaves the system's error text in load_error.
  EXPECT_EQ(docload(*document, "curve.dat2"), -1);
  EXPECT_EQ(docload(*document, "missing_file.dat"), -1);
  EXPECT_EQ(document->load_error, "No such file or directory");
  EXPECT_EQ(docsave(*document, "x.fit"), -1);
}

TEST(LineText, TrimlineNumberLinesAndValueAfter) {
  // The line is cut at the first "!" and leading spaces are dropped, but blanks before the "!"
  // stay: "   abc ! comment" becomes "abc " with its trailing space.
  const std::pair<const char*, const char*> trims[] = {
      {"   abc ! comment", "abc "},
      {"      ", ""},
      {"! all comment", ""},
      {"\tx", "\tx"},  // only the space character is blank here
      {"a!b!c", "a"},
      {"", ""},
  };
  for (const auto& [line, expected] : trims) EXPECT_EQ(trimline(line), expected) << line;

  struct NumberRow {
    const char* line;
    bool number_line;
    std::size_t width;
  };
  // The whole line must consist of plain decimal fields separated by blanks or tabs. Forms that
  // strtod would take, such as nan and 0x10, are refused, as are a Fortran d exponent, a comma and
  // an exponent without digits. One bad field makes the whole line text with width 0.
  const NumberRow numbers[] = {
      {"1 2 3", true, 3},     {"1.0e-02 -5 +3.", true, 3},
      {" .5\t5.  ", true, 2}, {"1 2 x", false, 0},
      {"nan 1", false, 0},    {"1,2", false, 0},
      {"", false, 0},         {"1e", false, 0},
      {"1.0d0", false, 0},    {"0x10", false, 0},
      {"-", false, 0},        {"2.5E+03", true, 1},
  };
  for (const NumberRow& row : numbers) {
    // Starts at a value no row expects, so a refused line passes only if the function really sets
    // the width to 0.
    std::size_t width = 99;
    EXPECT_EQ(is_number_line(row.line, &width), row.number_line) << row.line;
    EXPECT_EQ(width, row.width) << row.line;
  }
  // Reading stops at the first field that is not a number, so the 5 after "trailing" is not
  // collected.
  EXPECT_EQ(leading_numbers("0.7 4 1 trailing 5"), (std::vector<double>{0.7, 4, 1}));
  EXPECT_EQ(leading_numbers("text 1 2"), std::vector<double>{});

  struct ValueRow {
    const char* line;
    const char* label;
    const char* expected;
  };
  // The value is the first blank-delimited field after the label, which is why "which" is not part
  // of 0.912. A label at the end of the line and an absent label both give an empty string.
  const ValueRow values[] = {
      {"Reciprocal space: Rg =   15.23     , I(0) =", "Rg =", "15.23"},
      {"Reciprocal space: Rg =   15.23     , I(0) =", "I(0) =", ""},
      {"Total  estimate : 0.912  which", ":", "0.912"},
      {"no label here", "Rg =", ""},
      {"VERSION 4.6", "VERSION", "4.6"},
  };
  for (const ValueRow& row : values) EXPECT_EQ(valueafter(row.line, row.label), row.expected);
}

// Header and data need not add up to the input: lines after a confirmed run belong to neither.
// With title, six number lines, "end" and "1 2", the split is 1 and 6, and the last two lines are
// dropped.
TEST(NumericBlock, RunsOfNumberLines) {
  using Lines = std::vector<std::string>;
  struct Row {
    Lines lines;
    std::size_t header, data;
  };
  const Lines six = {"1 2", "1 2", "1 2", "1 2", "1 2", "1 2"};
  // Takes its first argument by value, so six can be reused unchanged in several rows.
  auto join = [](Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // A short run broken by another line is given up, but its start is remembered as the fallback.
  // In {"t", "1 2 3", "x", "1 2", "1 2"} the run at index 1 breaks at "x" and a new one opens at
  // index 3, giving 3 and 2. In {"t", "1 2", "x"} nothing opens later, so the data starts at index
  // 1 and runs to the end, "x" included: 1 and 2.
  const Row rows[] = {
      {join({"title"}, six), 1, 6},                        // confirmed to the end
      {join(join({"title"}, six), {"end", "1 2"}), 1, 6},  // ends at the text line
      {join(join({"t"}, six), {"1 2 3", "1 2"}), 1, 6},    // ends at another width
      {{"t", "1 2", "1 2", "1 2", "1 2", "1 2"}, 1, 5},    // unconfirmed: to the end
      {{"t", "1 2 3", "x", "1 2", "1 2"}, 3, 2},           // the last run opened
      {{"t", "1 2", "x"}, 1, 2},                           // discarded, still last
      {{"only text", "more text"}, 0, 2},                  // none opened: all lines
      {join({"t", "1 2 3", "4 5 6", "text"}, six), 4, 6},  // the text opens no run
      {{}, 0, 0},
  };
  for (const Row& row : rows) {
    const CurveLines split = split_at_numeric_block(row.lines);
    EXPECT_EQ(split.header.size(), row.header) << row.lines.size();
    EXPECT_EQ(split.data.size(), row.data) << row.lines.size();
  }
}

TEST(DatReader, HeaderPropertiesAndBlocks) {
  struct Row {
    const char* file;
    Properties properties;
    Points points;  // of block "data", id 1; empty for no block
  };
  // Property order is part of the expectation. "lysozyme " keeps the blank that stood before "c=",
  // and the concentration stays text, "5.0", rather than becoming a number.
  const Row rows[] = {
      {"header_block.dat",
       {{"parent", "first.dat"},
        {"parent", "second.dat"},
        {"sample-description", "lysozyme "},
        {"sample-concentration", "5.0"},
        {"sample-concentration-unit", "mg/ml"},
        {"sample-code", "L1"}},
       {{0.01, 100, 1.0},
        {0.02, 90, 1.1},
        {0.03, 80, 1.2},
        {0.04, 70, 1.3},
        {0.05, 60, 1.4},
        {0.06, 50, 1.5},
        {0.07, 40, 1.6}}},
      // Upper-case extension, five data lines only (no confirmed block), no σ column.
      {"five_lines.DAT",
       {},
       {{0.01, 5, 0}, {0.02, 4, 0}, {0.03, 3, 0}, {0.04, 2, 0}, {0.05, 1, 0}}},
      // Four columns: σ from column 3; a second header line starting with "c=" gives nothing.
      {"four_columns.dat",
       {{"parent", "only.dat"}},
       {{0.01, 5, 0.1},
        {0.02, 4, 0.2},
        {0.03, 3, 0.3},
        {0.04, 2, 0.4},
        {0.05, 1, 0.5},
        {0.06, 1, 0.6}}},
      {"five_columns.dat", {}, {}},
      // A numeric line followed by other text ends the block.
      {"runs.dat",
       {},
       {{0.1, 10, 1}, {0.2, 9, 1}, {0.3, 8, 1}, {0.4, 7, 1}, {0.5, 6, 1}, {0.6, 5, 1}}},
  };
  for (const Row& row : rows) {
    std::unique_ptr<DataDoc> document = load(row.file);
    EXPECT_EQ(properties_of(*document), row.properties) << row.file;
    DataBlock* block = docblock(*document, 1);
    // An empty points list stands for a file that gives no block at all, so the lookup must return
    // null and there is nothing further to compare.
    if (row.points.empty()) {
      EXPECT_EQ(block, nullptr) << row.file;
      continue;
    }
    ASSERT_NE(block, nullptr) << row.file;
    EXPECT_EQ(block_name(block), "data");
    EXPECT_EQ(points_of(*block), row.points) << row.file;
  }
}

TEST(FitAndIntReaders, BlocksByWidth) {
  // The fit column of all three files, without errors.
  const Points fit = {{0.1, 11, 0}, {0.2, 9.5, 0}, {0.3, 8.2, 0},
                      {0.4, 7.1, 0}, {0.5, 6.0, 0}, {0.6, 5.1, 0}};
  // names and points run in parallel: entry k of both describes block k of the document.
  struct Row {
    const char* file;
    std::vector<std::string> names;
    std::vector<Points> points;
  };
  // Three columns leave no room for errors, so both blocks get sigma 0. In the wider files the
  // errors go to "data", while "fit" keeps sigma 0.
  const Row rows[] = {
      {"three.fit",
       {"data", "fit"},
       {{{0.1, 10, 0}, {0.2, 9, 0}, {0.3, 8, 0}, {0.4, 7, 0}, {0.5, 6, 0}, {0.6, 5, 0}},
        fit}},
      {"four.fir",
       {"data", "fit"},
       {{{0.1, 10, 1}, {0.2, 9, 1}, {0.3, 8, 1}, {0.4, 7, 1}, {0.5, 6, 1}, {0.6, 5, 1}},
        fit}},
      // Width 5: σ from column 4, the fit from column 3.
      {"five.fit",
       {"data", "fit"},
       {{{0.1, 10, 1}, {0.2, 9, 1}, {0.3, 8, 1}, {0.4, 7, 1}, {0.5, 6, 1}, {0.6, 5, 1}},
        fit}},
  };
  for (const Row& row : rows) {
    std::unique_ptr<DataDoc> document = load(row.file);
    // Fatal, because the loop below indexes the document's blocks by the expected count.
    ASSERT_EQ(block_count(*document), row.names.size()) << row.file;
    for (std::size_t k = 0; k < row.names.size(); ++k) {
      EXPECT_EQ(document->blocks[k].name, row.names[k]) << row.file;
      // Both blocks carry id 1, so they are checked by position; a lookup by id would stop at
      // "data".
      EXPECT_EQ(document->blocks[k].id, 1);
      EXPECT_EQ(points_of(document->blocks[k]), row.points[k]) << row.file << " " << k;
    }
  }
  std::unique_ptr<DataDoc> model = load("model.int");
  const std::vector<std::string> names = {"final", "atomic", "excluded volume", "hydration shell"};
  ASSERT_EQ(block_count(*model), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(model->blocks[k].name, names[k]);
    EXPECT_EQ(model->blocks[k].id, 1);
    ASSERT_EQ(model->blocks[k].points.size(), 6u);
  }
  EXPECT_EQ(model->blocks[2].points[1].intensity, 28);  // excluded volume, second line
  EXPECT_EQ(model->blocks[3].points[5].sigma, 0);
  // All four blocks share id 1 as well, so the lookup returns the first one, "final".
  EXPECT_EQ(points_of(*docblock(*model, 1)).front(), (std::vector<double>{0.01, 100, 0}));
}

TEST(OutReader, MarkersPropertiesAndBlocks) {
  std::unique_ptr<DataDoc> document = load("pdis_run.out");
  // Values are kept as the text found in the file, so "0.123E+03" is not reformatted. The list is
  // compared in order, not as a set.
  const Properties expected = {
      {"creator", "PDIS"},
      {"creator-version", "4.6"},
      {"leading-points-omitted", "3"},
      {"trailing-points-omitted", "0"},
      {"parent", "lyzexp.dat"},
      {"condition-r-min-zero", "true"},
      {"condition-r-max-zero", "true"},
      {"warning-dmax*smin-greater-than-pi", "true"},
      {"highest-alpha-theor", "0.123E+03"},
      {"current-alpha", "0.456E+01"},
      {"total-estimate", "0.912"},
      {"reciprocal-space-rg", "15.23"},
      {"reciprocal-space-I0", "0.5981E+02"},
      {"real-space-rg", "15.19"},
      {"real-space-I0", "0.5975E+02"},
  };
  EXPECT_EQ(properties_of(*document), expected);
  ASSERT_EQ(block_count(*document), 3u);
  // "data" and "fit" share id 1; a search for id 1 finds "data" first. The blank line before
  // the distribution header adds no point.
  DataBlock* data = docblock(*document, 1);
  EXPECT_EQ(block_name(data), "data");
  EXPECT_EQ(points_of(*data), (Points{{0.01, 59, 1}, {0.02, 56, 1}, {0.03, 51, 1}}));
  // Continues from the block that docblock found above. Another docblock call in between would
  // move the starting point of this search.
  DataBlock* fit = next_block_with_id(*document, 1);
  EXPECT_EQ(block_name(fit), "fit");
  EXPECT_EQ(points_of(*fit), (Points{{0.01, 58.8, 0}, {0.02, 56.0, 0}, {0.03, 51.1, 0}}));
  EXPECT_EQ(next_block_with_id(*document, 1), nullptr);
  // A fresh lookup by id succeeds even though the previous walk has just run off the end.
  DataBlock* distribution = docblock(*document, 2);
  EXPECT_EQ(block_name(distribution), "distance distribution");
  EXPECT_EQ(points_of(*distribution), (Points{{0, 0, 0}, {5, 1, 0.1}, {10, 2, 0.15}}));
  // The accessors accept a null block, answering -1 for the id and 0 for the number of points.
  EXPECT_EQ(block_id(nullptr), -1);
  EXPECT_EQ(point_count(nullptr), 0u);
}

TEST(DocumentWalk, CursorsAndKeys) {
  std::unique_ptr<DataDoc> document = load("header_block.dat");
  EXPECT_EQ(property_count(*document), 6u);
  // Sets the property cursor at the first match; the next two calls move on from there, to the
  // second parent and then to null.
  EXPECT_EQ(first_property_with_key(*document, "parent")->value, "first.dat");
  EXPECT_EQ(next_property_with_key(*document, "parent")->value, "second.dat");
  EXPECT_EQ(next_property_with_key(*document, "parent"), nullptr);
  EXPECT_EQ(first_property_with_key(*document, "Parent"), nullptr);  // case-sensitive
  // Takes key, value, document, whereas add_property in the writer test takes the document first.
  addproperty("extra", "1", *document);
  EXPECT_EQ(next_property(*document), nullptr);  // appending clears the cursor
  DataBlock* block = first_block(*document);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(first_point(*block)->s, 0.01);
  EXPECT_EQ(next_point(*block)->s, 0.02);
  EXPECT_EQ(next_block(*document), nullptr);
  // Releases the document and nulls the caller's pointer, so block must not be used after this
  // line.
  docfree(document);
  EXPECT_EQ(document, nullptr);
}

TEST(DatWriter, ByteForByteAndRoundTrip) {
  std::unique_ptr<DataDoc> document = doccreate();
  add_property(*document, "parent", "a.dat");
  add_property(*document, "parent", "b.dat");
  add_property(*document, "sample-description", "lysozyme");
  add_property(*document, "sample-concentration", "5.0");
  add_property(*document, "sample-concentration-unit", "mg");
  add_property(*document, "sample-code", "L1");
  // The reference is used again after the round trip; it stays usable because no further block is
  // added to this document.
  DataBlock& block = add_block(*document, "data", 1);
  add_point(block, 0.01, 123.456, 0.5);
  add_point(block, 0.02, 1.5e-7, 0);
  ASSERT_EQ(docsave(*document, "writer_round_trip.dat"), 0);
  // Both parents are joined on one line, and the sample properties share the second. Numbers have
  // six decimals in exponent form, so 123.456 becomes 1.234560e+02, and a sigma of 0 is still
  // written out.
  EXPECT_EQ(file_text("writer_round_trip.dat"),
            "Parent(s): a.dat b.dat\n"
            "Sample: lysozyme c= 5.0    mg Code: L1\n"
            "  1.000000e-02   1.234560e+02   5.000000e-01\n"
            "  2.000000e-02   1.500000e-07   0.000000e+00\n");
  // Reading it back gives the same properties and points (two data lines: no confirmed run),
  // except that the description keeps the blank before "c=" (the reader trims leading blanks
  // only).
  std::unique_ptr<DataDoc> again = doccreate();
  ASSERT_EQ(docload(*again, "writer_round_trip.dat"), 0);
  Properties expected = properties_of(*document);
  // Index 2 is the description, after the two parents.
  expected[2].second = "lysozyme ";
  EXPECT_EQ(properties_of(*again), expected);
  // Exact equality holds because these values have at most seven significant digits, which the
  // six-decimal exponent form keeps in full.
  EXPECT_EQ(points_of(*docblock(*again, 1)), points_of(block));

  // A document without properties still gets a header: one empty line before the data.
  std::unique_ptr<DataDoc> bare = doccreate();
  add_point(add_block(*bare, std::nullopt, 1), 1, 2, 3);
  ASSERT_EQ(writedat(*bare, "writer_bare.dat"), 0);
  EXPECT_EQ(file_text("writer_bare.dat"), "\n  1.000000e+00   2.000000e+00   3.000000e+00\n");
  EXPECT_EQ(writedat(*bare, "no_such_directory/x.dat"), -1);
}

TEST(NumberFormat, AgreesWithPrintfConversions) {
  // Includes values at the edges of the conversions. 0.5 and 2.5 are exact ties for %.0f. 99.95
  // rounds up into another power of ten: %.3g gives 100, while %.2g switches to 1e+02.
  const double values[] = {0,    1,   -1,  31.1111305, 0.000123456, 1.5e-5, 123456789,
                           12.5, 0.5, 2.5, 1e21,       -0.004567,   99.95,  0.00163482};
  for (double value : values) {
    char expected[512];
    const std::pair<const char*, std::string> cases[] = {
        {"%.3g", format_general(value, 3)}, {"%.2g", format_general(value, 2)},
        {"%.6g", format_general(value, 6)}, {"%.0f", format_fixed(value, 0)},
        {"%.2f", format_fixed(value, 2)},   {"%.6e", format_exponent(value, 6)},
    };
    for (const auto& [conversion, text] : cases) {
      std::snprintf(expected, sizeof expected, conversion, value);
      EXPECT_EQ(text, expected) << conversion << " " << value;
    }
  }
  // Kept out of the table because printf may write a negative not-a-number as "-nan"; the
  // formatter is expected to drop the sign.
  EXPECT_EQ(format_general(-std::nan(""), 3), "nan");
  EXPECT_EQ(format_fixed(std::nan(""), 0), "nan");
  EXPECT_EQ(align_right("ab", 5), "   ab");
  EXPECT_EQ(align_left("ab", 5), "ab   ");
  // Text longer than the width is returned whole, so a wide value pushes a column out of line
  // instead of losing characters.
  EXPECT_EQ(align_right("abcdef", 3), "abcdef");
}

}  // namespace
}  // namespace pelmo::guinfit
