// The lines of factorview's banner, log and vector and value files.
#include "factorview_files.hpp"

#include "sys/format.hpp"  // for format_text

namespace pelmo::factorview {

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid and all callers share one copy.
const std::vector<std::string>& banner_lines() {
  static const std::vector<std::string> lines{
      " ---  Plot singular vectors and values for a data file  ---",
      " Usage:",
      "",
      " factorview datafile.dat [/K]",
      "        Keep tempfiles _|",
      "",
      " Requires CURVEPLOT.EXE on the system PATH.",
      ""};
  return lines;
}

// Two lines come back in either case, so a caller can show them without testing the count. Zero
// and negative counts alike mean that no count was found.
std::vector<std::string> result_message_lines(int component_count) {
  if (component_count > 0) return {format_text("(A,I3)", {count_line_start, component_count}), " "};
  return {no_count_line_1, no_count_line_2};
}

namespace {

// The last three entries (a blank, the column heads, an empty line) form the table header.
// log_lines counts back from the end to find them, so a change to these entries needs a matching
// change there.
const std::vector<std::string>& explanation_lines() {
  static const std::vector<std::string> lines{
      "         Non-parametric test for the number of components.",
      "",
      " In this test shapes of left-side singular vectors are tested",
      " for randomness of sequencing positive and negative elements.",
      " The number of components equals the number of singular vectors",
      " which shape is nonrandom (non-noisy).",
      " In this table:",
      " \"No.\":",
      "         ordinal number of the singular vector. All the vectors",
      "         are arranged correspondingly to singular values of the",
      "         data matrix arranged in decreasing order.",
      " \"criterium\":",
      "         testing statistics.",
      "  \"P\":",
      "         confidence level. In the corresponding columns two",
      "         numbers (columnwise pairs) are left and right critical",
      "         values.",
      "",
      "  If the criterium lies outside critical values then the shape",
      "  of the vector is NONrandom.",
      "",
      " ",
      " No.  criterium    P=0.95      P=0.98     P=0.99      P=0.998",
      ""};
  return lines;
}

}  // namespace

std::vector<std::string> log_lines(std::span<const VectorTest> tests, int component_count,
                                   const EvenNoise& even_noise) {
  // This is a copy, because the shared static list must not take up the numbers of one run.
  std::vector<std::string> lines = explanation_lines();
  // The scaling the runs tests read, before the table's header (its blank and header lines).
  const auto header = lines.end() - 3;
  // The insert may move the vector's storage, so header must not be used after this statement.
  lines.insert(header, {" Vector 1 is tested on the curves as read, the others on the",
                        " curves brought to even noise: each point divided by the mean",
                        format_text("(A,F5.2,A)", {" magnitude of its row to the power",
                                                   even_noise.power, ", as the noise of the"}),
                        format_text("(A,I3,A)", {" rows in vectors", even_noise.noise_from,
                                                 " on grows with their magnitude."}),
                        ""});
  for (std::size_t j = 0; j < tests.size(); ++j) {
    const VectorTest& test = tests[j];
    // Vectors are numbered from 1 in the log although tests is indexed from 0.
    lines.push_back(
        format_text("(I3,2X,5(1P,G12.4))", {static_cast<int>(j + 1), test.statistic, test.lower[0],
                                            test.lower[1], test.lower[2], test.lower[3]}));
  }
  lines.emplace_back();
  if (component_count > 0) {
    // Only the count line is taken; the blank second message line stays out of the log.
    lines.push_back(result_message_lines(component_count).front());
  } else {
    lines.emplace_back(no_count_line_1);
    lines.emplace_back(no_count_line_2);
  }
  return lines;
}

// With n = 5 the offsets run 2.0, 1.5, 1.0, 0.5, 0.0, so neighbouring curves lie half a unit
// apart.
double stacking_offset(int j, int n) { return 0.5 * (n - 1 - j); }

// The abscissa must hold at least decomposition.rows values, since the span is indexed without a
// check. The offsets are added only to the written numbers; the decomposition itself stays as it
// was.
std::vector<std::string> vector_file_lines(const std::string& data_name,
                                           std::span<const double> abscissa,
                                           const Decomposition& decomposition) {
  std::vector<std::string> lines{" \"" + data_name + "\" SVD, U-matrix"};
  const int n = decomposition.columns;
  for (int i = 0; i < decomposition.rows; ++i) {
    std::vector<FormatValue> row{abscissa[i]};
    for (int j = 0; j < n; ++j)
      row.emplace_back(decomposition.left_vector(j)[i] + stacking_offset(j, n));
    // The abscissa takes the first of the 50 fields, which leaves room for 49 vectors on one line.
    lines.push_back(format_text("(1X,50(E15.5))", row));
  }
  return lines;
}

std::vector<std::string> value_file_lines(const std::string& data_name,
                                          const Decomposition& decomposition) {
  std::vector<std::string> lines{" \"" + data_name + "\" singular values"};
  for (int j = 0; j < decomposition.columns; ++j)
    lines.push_back(format_text("(1X,I5,E15.5)", {j + 1, decomposition.singular_values[j]}));
  return lines;
}

}  // namespace pelmo::factorview
