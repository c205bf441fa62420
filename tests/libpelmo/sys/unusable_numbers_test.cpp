// Programs run as a user would on inputs with numbers they cannot compute with: a coordinate
// written with an exponent (1e30, inf, 1e308), an atom far from the rest, NaN or 1e308 in a
// curve (among its first rows as well as further on), a form-factor file or a .out table.
// Each run must stop with status 1 and a message naming the file (and the line and value where
// there is one), print no flood of lines, end by itself, and leave its inputs byte for byte
// as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "case_folder.hpp"  // for CaseFolderTest
#include "subprocess.hpp"   // for run_process
#include "text_files.hpp"   // for file_contents, file_lines, write_text

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using testing::file_contents;
using testing::ProcessRun;
using testing::run_process;
using testing::write_text;

// The file with lines first..last (1-based) changed by `edit`.
template <class Edit>
void write_edited(const std::string& from, const std::string& to, int first, int last,
                  Edit edit) {
  const std::vector<std::string> lines = testing::file_lines(from);
  std::string text;
  for (int k = 1; k <= static_cast<int>(lines.size()); ++k) {
    std::string line = lines[static_cast<std::size_t>(k - 1)];
    if (k >= first && k <= last) edit(line);
    text += line + "\n";
  }
  write_text(to, text);
}

// A PDB record with its x field (columns 31–38) replaced, right-aligned.
auto x_field(const std::string& value) {
  const std::string field = std::string(8 - value.size(), ' ') + value;
  return [field](std::string& line) { line.replace(30, 8, field); };
}

// The blank-separated words of a row.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::string w;
  for (char c : line + " ") {
    if (c != ' ') {
      w += c;
    } else if (!w.empty()) {
      words.push_back(w);
      w.clear();
    }
  }
  return words;
}

// The words joined, each after a blank.
std::string row_of(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& each : words) line += " " + each;
  return line;
}

// A blank-separated row with its word `index` (0-based) replaced.
auto word(int index, std::string value) {
  return [index, value](std::string& line) {
    std::vector<std::string> words = words_of(line);
    words[static_cast<std::size_t>(index)] = value;
    line = row_of(words);
  };
}

// A blank-separated row cut to its first two words (s and I of a curve).
void first_two_words(std::string& line) {
  std::vector<std::string> words = words_of(line);
  words.resize(std::min<std::size_t>(words.size(), 2));
  line = row_of(words);
}

// The example curve as a form-factor file of one component: its title, then s and I of each
// point (no column heading, no errors); the point of curve line `nan_line` has NaN as I.
void write_form_factor(const std::string& to, int nan_line) {
  const std::vector<std::string> lines = testing::file_lines("lysozyme_saxs.dat");
  std::string text = lines[0] + "\n";
  for (std::size_t k = 2; k < lines.size(); ++k) {
    std::string line = lines[k];
    first_two_words(line);
    if (static_cast<int>(k) + 1 == nan_line) word(1, "nan")(line);
    text += line + "\n";
  }
  write_text(to, text);
}

struct UnusableCase {
  std::string name;
  std::string program;
  std::vector<std::string> arguments;
  std::string answers;
  std::string expected;  // in the output
  std::string also_expected = {};  // ... and this too, where given
};

// A case is shown by its name in the test list.
void PrintTo(const UnusableCase& c, std::ostream* out) { *out << c.name; }

// A folder of the case's own, entered for the run and removed after it.
class UnusableNumbers : public testing::CaseFolderTest<UnusableCase> {
 protected:
  UnusableNumbers() : CaseFolderTest("unusable") {}
};

// The inputs of every case, made from the bundled examples.
void make_inputs() {
  for (const char* name : {"lysozyme.pdb", "lysozyme_saxs.dat"}) {
    fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/" + name, name);
  }
  write_edited("lysozyme.pdb", "e30.pdb", 350, 350, x_field("1e30"));
  write_edited("lysozyme.pdb", "far.pdb", 350, 350, x_field("99999.9"));
  write_edited("lysozyme.pdb", "inf.pdb", 350, 350, x_field("inf"));
  write_edited("lysozyme.pdb", "big.pdb", 350, 350, x_field("1e308"));
  write_edited("lysozyme.pdb", "nan.pdb", 350, 350, x_field("nan"));
  write_edited("lysozyme_saxs.dat", "nan.dat", 100, 102, word(1, "nan"));
  write_edited("lysozyme_saxs.dat", "big.dat", 100, 100, word(1, "1e308"));
  // The first point row is line 3: NaN in the second leaves one point before it.
  write_edited("lysozyme_saxs.dat", "one.dat", 4, 4, word(1, "nan"));
  // Unusable rows among the first points, where the readers took them for header lines.
  write_edited("lysozyme_saxs.dat", "head3.dat", 3, 3, word(1, "nan"));
  write_edited("lysozyme_saxs.dat", "head5.dat", 5, 5, word(1, "inf"));
  write_edited("lysozyme_saxs.dat", "head30.dat", 30, 30, word(1, "1e400"));
  write_edited("lysozyme_saxs.dat", "head8.dat", 8, 8, word(1, "1e308"));
  // The amplitude tools and the rigid-body fit read the curve from a command file; the
  // questions after it are never reached.
  for (const char* curve : {"head3", "head30", "nan", "big"}) {
    write_text(std::string("rf_") + curve + ".cmd",
               "r.log\n1\n1\n1 1\n" + std::string(curve) + ".dat\n");
    write_text(std::string("pa_") + curve + ".cmd", std::string(curve) + ".dat\n");
  }
  // A curve without errors, with NaN in three rows.
  write_edited("nan.dat", "nan2.dat", 3, 432, first_two_words);
  // The curve line 100 is line 99 of a form-factor file, which has no column heading.
  write_form_factor("ff.dat", 0);
  write_form_factor("nanff.dat", 100);
  // Lists of models for the clustering, the unreadable model among good ones.
  for (const char* value : {"nan", "inf", "big"}) {
    write_text(std::string(value) + ".txt",
               "lysozyme.pdb\n" + std::string(value) + ".pdb\nlysozyme.pdb\n");
  }
}

// pdis's dialogue on a data file: the defaults, no plots, then end of input.
std::string pdis_answers(const std::string& data) {
  return "\n" + data + "\n\n\n\n\n\nn\n\n";
}

TEST_P(UnusableNumbers, StopWithTheFileNamedAndKeepTheInputs) {
  const UnusableCase& c = GetParam();
  make_inputs();
  if (c.name == "fastshape_nan_rows") {
    // A .out file of the example curve, with NaN in three rows of its curve table.
    const ProcessRun made = run_process(std::string(PELMO_PROGRAM_DIR) + "/autopdis",
                                        {"lysozyme_saxs.dat"}, {""});
    ASSERT_EQ(made.exit_status, 0) << made.output;
    write_edited("lysozyme_saxs.out", "l.out", 301, 303, word(1, "nan"));
  }
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::directory_iterator(".")) {
    before[entry.path().filename().string()] = file_contents(entry.path().string());
  }
  const ProcessRun run =
      run_process(std::string(PELMO_PROGRAM_DIR) + "/" + c.program, c.arguments, {c.answers});
  EXPECT_EQ(run.exit_status, 1) << run.output << run.errors;
  EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(c.also_expected), std::string::npos) << run.output;
  // No line per table lookup that falls beyond the table.
  EXPECT_LT(run.output.size(), 20000u);
  for (const auto& [name, bytes] : before) {
    EXPECT_EQ(file_contents(name), bytes) << name << " changed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, UnusableNumbers,
    ::testing::Values(
        UnusableCase{"atomscat_exponent_coordinate", "atomscat", {"e30.pdb"}, "",
                     " ERROR: Error reading (X,Y,Z) in string :", "\n in file e30.pdb"},
        UnusableCase{"neutscat_exponent_coordinate", "neutscat", {"e30.pdb"}, "",
                     " ERROR: Error reading (X,Y,Z) in string :", "\n in file e30.pdb"},
        UnusableCase{"atomscat_far_atom", "atomscat", {"far.pdb"}, "",
                     " Error: far.pdb: the model reaches 99872.4 Angstrom from its centre"},
        UnusableCase{"neutscat_far_atom", "neutscat", {"far.pdb"}, "",
                     " Error: far.pdb: the model reaches 99872.4 Angstrom from its centre"},
        UnusableCase{"axisalign_largest_double", "axisalign", {"big.pdb", "lysozyme.pdb"}, "",
                     "Error reading file big.pdb"},
        UnusableCase{"stackfit13_nan", "stackfit13", {"nan.pdb", "lysozyme.pdb"}, "",
                     "Error reading file nan.pdb"},
        UnusableCase{"fastshape_nan_rows", "fastshape", {"--mode=fast", "-q", "l.out"}, "",
                     " l.out: line 301: J EXP nan is not a finite number"},
        UnusableCase{"pdis_nan_rows", "pdis", {}, pdis_answers("nan.dat"),
                     " Error: nan.dat: line 100: the intensity nan is not a finite number"},
        UnusableCase{"pdis_largest_double", "pdis", {}, pdis_answers("big.dat"),
                     " Error: big.dat: line 100: the intensity 1e308 is too large (beyond 1e150)"},
        // NaN in the second point ended the curve after the first one; the file is refused.
        UnusableCase{"atomscat_nan_second_point", "atomscat", {"lysozyme.pdb", "one.dat"}, "",
                     " Error: one.dat: line 4: the intensity nan is not a finite number",
                     " Error -- Cannot read the data file one.dat"},
        UnusableCase{"formgen_nan_second_point", "formgen", {"one.dat", "lysozyme_saxs.dat"}, "",
                     " Error: one.dat: line 4: the intensity nan is not a finite number",
                     "  Error -- No data read from the curve file one.dat"},
        UnusableCase{"fitrefine_nan", "fitrefine", {"nan.pdb", "lysozyme.pdb"}, "",
                     "Error reading file nan.pdb"},
        UnusableCase{"fitrefine_inf", "fitrefine", {"lysozyme.pdb", "inf.pdb"}, "",
                     "Error reading file inf.pdb"},
        UnusableCase{"fitrefine_largest_double", "fitrefine", {"big.pdb", "lysozyme.pdb"}, "",
                     "Error reading file big.pdb"},
        UnusableCase{"monofit_nan", "monofit", {"nan.pdb", "lysozyme.pdb"}, "",
                     "Error reading file nan.pdb"},
        UnusableCase{"monofit_inf", "monofit", {"inf.pdb", "lysozyme.pdb"}, "",
                     "Error reading file inf.pdb"},
        UnusableCase{"monofit_largest_double", "monofit", {"big.pdb", "lysozyme.pdb"}, "",
                     "Error reading file big.pdb"},
        UnusableCase{"modelclust_nan", "modelclust", {"nan.txt"}, "",
                     "Error reading file nan.pdb"},
        UnusableCase{"modelclust_inf_atomic", "modelclust",
                     {"inf.txt", "/res", "atomic", "/bb", "0"}, "", " input file inf.pdb"},
        UnusableCase{"modelclust_largest_double", "modelclust", {"big.txt"}, "",
                     "Error reading file big.pdb"},
        UnusableCase{"fracfit_nan_form_factor", "fracfit",
                     {"/ff", "nanff.dat", "lysozyme_saxs.dat"}, "",
                     " LOANCUR --E- Not a finite number in line 99 of \"nanff.dat\"."},
        UnusableCase{"fracfit_nan_curve", "fracfit", {"/ff", "ff.dat", "nan2.dat"}, "",
                     " Error: nan2.dat: line 100: the intensity nan is not a finite number"},
        UnusableCase{"fracfit_nan_curve_with_errors", "fracfit", {"/ff", "ff.dat", "nan.dat"},
                     "", " Error: nan.dat: line 100: the intensity nan is not a finite number"},
        UnusableCase{"fracfit_nan_second_point", "fracfit", {"/ff", "ff.dat", "one.dat"}, "",
                     " Error: one.dat: line 4: the intensity nan is not a finite number"},
        UnusableCase{"autopdis_nan_rows", "autopdis", {"nan.dat"}, "",
                     " Error: nan.dat: line 100: the intensity nan is not a finite number"},
        UnusableCase{"autopdis_largest_double", "autopdis", {"big.dat"}, "",
                     " Error: big.dat: line 100: the intensity 1e308 is too large (beyond 1e150)"},
        UnusableCase{"pdis_nan_first_row", "pdis", {}, pdis_answers("head3.dat"),
                     " Error: head3.dat: line 3: the intensity nan is not a finite number"},
        UnusableCase{"pdis_inf_fifth_row", "pdis", {}, pdis_answers("head5.dat"),
                     " Error: head5.dat: line 5: the intensity inf is not a finite number"},
        UnusableCase{"pdis_beyond_doubles_row_30", "pdis", {}, pdis_answers("head30.dat"),
                     " Error: head30.dat: line 30: the intensity 1e400 is not a finite number"},
        UnusableCase{"autopdis_nan_first_row", "autopdis", {"head3.dat"}, "",
                     " Error: head3.dat: line 3: the intensity nan is not a finite number"},
        UnusableCase{"rigidfit_nan_first_row", "rigidfit", {"rf_head3.cmd"}, "\n\n\n\n\n\n",
                     " Error: head3.dat: line 3: the intensity nan is not a finite number"},
        UnusableCase{"rigidfit_beyond_doubles_row_30", "rigidfit", {"rf_head30.cmd"},
                     "\n\n\n\n\n\n",
                     " Error: head30.dat: line 30: the intensity 1e400 is not a finite number"},
        UnusableCase{"rigidfit_nan_rows", "rigidfit", {"rf_nan.cmd"}, "\n\n\n\n\n\n",
                     " Error: nan.dat: line 100: the intensity nan is not a finite number"},
        UnusableCase{"rigidfit_largest_double", "rigidfit", {"rf_big.cmd"}, "\n\n\n\n\n\n",
                     " Error: big.dat: line 100: the intensity 1e308 is too large (beyond 1e150)"},
        UnusableCase{"pairamp_nan_first_row", "pairamp", {"pa_head3.cmd"}, "",
                     " Error: head3.dat: line 3: the intensity nan is not a finite number"},
        UnusableCase{"pairamp_nan_rows", "pairamp", {"pa_nan.cmd"}, "",
                     " Error: nan.dat: line 100: the intensity nan is not a finite number"},
        UnusableCase{"bodyfit_inf_fifth_row", "bodyfit", {"head5.dat", "/b"}, "\n",
                     " Error: head5.dat: line 5: the intensity inf is not a finite number"},
        UnusableCase{"bodyfit_largest_double_eighth_row", "bodyfit", {"head8.dat", "/b"}, "\n",
                     " Error: head8.dat: line 8: the intensity 1e308 is too large (beyond 1e150)"},
        UnusableCase{"bodyfit_nan_rows", "bodyfit", {"nan.dat", "/b"}, "\n",
                     " Error: nan.dat: line 100: the intensity nan is not a finite number"},
        UnusableCase{"volestim_nan_rows", "volestim", {"nan.dat"}, "",
                     " Error: nan.dat: line 100: the intensity nan is not a finite number"}),
    [](const ::testing::TestParamInfo<UnusableCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pelmo
