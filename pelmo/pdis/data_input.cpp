// Data input and preparation.
#include "data_input.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "error_estimation.hpp"            // for esterr
#include "kernel_table.hpp"                // for the job types
#include "num/bessel.hpp"                  // for bessj1
#include "num/sorting.hpp"                 // for sort3
#include "sasdata/curve_conditioning.hpp"  // for joipts
#include "sys/data_rows.hpp"               // for refused_data_row, leading_numbers
#include "sys/failure.hpp"                 // for fail
#include "sys/fixed_text.hpp"              // for significant_part, padded_text
#include "sys/format.hpp"                  // for write_formatted
#include "sys/run_inputs.hpp"              // for note_run_input
#include "sys/units.hpp"                   // for console_output_unit

namespace pelmo::pdis {

namespace {

// Collects one or two runs in a single DataSet and then reshapes its s, intensity and sigma arrays
// in place, which must keep equal lengths. Run 1 has to be read first, into an empty set: it fixes
// data.first, and points appended beyond that index are what make two_runs() true. Run 2 stays in
// file order until omit_end_points, which puts it in order before the later steps take each run's
// ends as its limits. Errors are completed and dense points joined per run, while the job factor
// and the normalisation go over all points together.
constexpr int block_points = 3;  // ascending points with positive I that start a data block
constexpr int min_job_points = 4;
constexpr std::size_t line_width = 78;

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final newline adds no empty line: "a\nb\n" gives two lines, while "a\n\nb" gives three, the
  // middle one empty.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool is_blank_line(std::string_view line) { return significant_length(line) == 0; }

// The word buffer of a data line, as the curve loaders have it.
constexpr std::size_t word_limit = 128;

// The first `wanted` numbers of a line (glued numbers apart); false when they are not there or
// not numbers.
bool leading_numbers(std::string_view line, int wanted, double* values) {
  return pelmo::detail::leading_numbers(line, std::span<double>(values, wanted), word_limit) ==
         wanted;
}

// The numbers of a line, glued numbers counted apart.
int numbers_in(std::string_view line) { return pelmo::detail::split_line(line, word_limit).count; }

// Index of the first line of the data block (three ascending points, I > 0), or npos. A data
// row before it that holds a number not to compute with stops the run with its line and value:
// skipped as a header line, it moved the start of the block without a word.
std::size_t find_block(const std::vector<std::string>& lines, std::string_view file_name) {
  // since_start counts the lines from the candidate's first point, blank ones included; points
  // counts its data rows only. Both are needed to get back to the first line of the block.
  int since_start = 0, points = 0;
  double last_s = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (is_blank_line(lines[i])) {
      // Blank lines inside a candidate block belong to it.
      if (points > 0) ++since_start;
      continue;
    }
    if (const std::string refusal =
            pelmo::detail::refused_data_row(lines[i], i + 1, file_name, 3, word_limit);
        !refusal.empty()) {
      fail(refusal);
    }
    double v[2] = {};
    // Text, a single number or an intensity that is not positive ends the candidate, and the
    // search starts afresh on the next line.
    if (!leading_numbers(lines[i], 2, v) || !(v[1] > 0)) {
      since_start = points = 0;
      continue;
    }
    // A point that does not ascend may itself begin the block, so it becomes point 1 of a new
    // candidate instead of being dropped. An equal s counts as not ascending.
    if (points > 0 && !(v[0] > last_s)) {
      since_start = points = 1;
    } else {
      ++since_start;
      ++points;
    }
    last_s = v[0];
    if (points == block_points) return i + 1 - since_start;
  }
  return std::string::npos;
}

void write_both(int result_unit, std::string_view format, std::initializer_list<FormatValue> v) {
  write_formatted(console_output_unit, format, v);
  write_formatted(result_unit, format, v);
}

// Sorts points [begin, end) of the data by s, carrying I and σ.
void sort_points(DataSet& data, int begin, int end) {
  const std::size_t n = static_cast<std::size_t>(end - begin);
  sort3(std::span<double>(data.s.data() + begin, n),
        std::span<double>(data.intensity.data() + begin, n),
        std::span<double>(data.sigma.data() + begin, n));
}

void truncate(DataSet& data, int n) {
  data.s.resize(n);
  data.intensity.resize(n);
  data.sigma.resize(n);
}

}  // namespace

RunStatus read_run(std::string_view file_text, int run, int nskip1, DataSet& data,
                   int result_unit, std::string_view file_name) {
  const std::vector<std::string> lines = lines_of(file_text);
  if (lines.empty()) {
    // An empty file holds no data, and says so as one of text only does.
    if (run == 1) write_formatted(console_output_unit, "(A)", {no_data_text});
    return RunStatus::unreadable;
  }
  std::string& title = run == 1 ? data.title1 : data.title2;
  title = lines[0];
  const std::string run_title = " Run title:  " + title;
  write_both(result_unit, "(A)", {significant_part(std::string_view(run_title).substr(
                                     0, std::min(run_title.size(), line_width)))});
  write_formatted(result_unit, "(10X,' ===    Run No  ',I2,'   ==='//)", {run});
  // Points already stored, that is run 1 when run 2 is read; everything from here on belongs to
  // this run and can be taken back.
  const int start = data.points();
  std::size_t line = find_block(lines, file_name);
  // The npos test matters: adding to npos would wrap round to a small index and read header lines
  // as data. Left at npos, the loop below does not run and the run ends as no_data.
  if (line != std::string::npos && run == 1 && nskip1 > 0) {
    // Skips lines of the file, so a blank line within the skipped stretch uses up one of the
    // nskip1.
    line += nskip1;
    write_list_directed(result_unit, {"Number of points omitted at the beginning:", nskip1});
  }
  for (; line < lines.size(); ++line) {
    const std::string& text = lines[line];
    if (is_blank_line(text)) continue;
    const int words = numbers_in(text);
    // The first non-blank line with fewer than two numbers ends the block, so trailing text is not
    // read as data.
    if (words < 2) break;
    double v[3] = {};
    if (const std::string refusal = pelmo::detail::refused_data_row(
            text, line + 1, file_name, words >= 3 ? 3 : 2, word_limit);
        !refusal.empty()) {
      fail(refusal);
    }
    if (!leading_numbers(text, words >= 3 ? 3 : 2, v)) break;
    // An intensity of exactly zero ends the block too. Negative ones are kept here, although
    // find_block wants positive values for the three starting points.
    if (v[1] == 0) break;
    // The limit counts both runs together, and it is tested only once a further point has been
    // read, so a file that just fills the capacity gives no warning.
    if (data.points() == max_data_points) {
      write_formatted(console_output_unit, "(A,I0,A)",
                      {" PDIS --W- Capacity reached, ", max_data_points,
                       " points kept; the file holds more."});
      break;
    }
    data.s.push_back(v[0]);
    data.intensity.push_back(v[1]);
    // With only two numbers on the line v[2] is still 0, which complete_errors takes as a missing
    // error.
    data.sigma.push_back(v[2]);
  }
  const int read = data.points() - start;
  if (read < block_points) {
    // Removes only this run's points; when run 2 fails, run 1 stays as it was.
    truncate(data, start);
    if (run == 1) write_formatted(console_output_unit, "(A)", {no_data_text});
    return RunStatus::no_data;
  }
  if (run == 1) {
    // Set for run 1 only. After run 2 is appended, first still marks the boundary between the
    // runs.
    data.first = data.points();
    sort_points(data, 0, data.first);
    write_formatted(console_output_unit, "(' Number of points in the run is ', I4)",
                    {data.points()});
  }
  return RunStatus::points;
}

RunStatus read_run_file(const std::string& path, int run, int nskip1, DataSet& data,
                        int result_unit) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return RunStatus::unreadable;
  note_run_input(path);
  std::stringstream text;
  text << file.rdbuf();
  if (file.bad()) {
    write_formatted(console_output_unit, "(A)", {read_error_text});
    return RunStatus::unreadable;
  }
  return read_run(text.str(), run, nskip1, data, result_unit, path);
}

bool omit_end_points(DataSet& data, int nskip2, int result_unit) {
  const int n = data.points();
  if (!data.two_runs()) {
    // A negative nskip2 counts as 0, so the number of points cannot grow.
    const int kept = n - std::max(nskip2, 0);
    // Returns before anything is changed, so the data stay whole when too few points would be
    // left.
    if (kept < min_job_points) return false;
    truncate(data, kept);
    data.first = kept;
  } else {
    // Sorted first so that the points cut off are those with the largest s. For 0 or 1 the cut
    // takes the file's own last point instead.
    if (nskip2 >= 2) sort_points(data, data.first, n);
    const int kept = n - std::max(nskip2, 0);
    // A run 2 of 5 points with nskip2 = 3 would keep 2, fewer than 3, so the whole run goes.
    if (kept - data.first < block_points) {
      truncate(data, data.first);  // too few points left: a one-run job
    } else {
      truncate(data, kept);
      // A run kept in file order whose s do not ascend would give a negative spacing.
      if (!std::is_sorted(data.s.begin() + data.first, data.s.end())) {
        sort_points(data, data.first, kept);
      }
    }
  }
  // Catches a run 2 that was dropped from beside a run 1 of only 3 points: read_run accepts 3, but
  // a job needs 4.
  if (data.points() < min_job_points) return false;
  if (nskip2 > 0) {
    write_list_directed(result_unit, {"Number of points omitted at the end:", nskip2});
  }
  write_formatted(console_output_unit, "(' Total number of input data points read is ', I4)",
                  {data.points()});
  write_formatted(console_output_unit, "(' Angular range as read: from ', F8.5, '   to ', F8.5)",
                  {data.s.front(), data.s.back()});
  return true;
}

int ask_skip(ParameterTable& table, std::string_view keyword) {
  int invalid = 0;
  while (true) {
    const std::string answer = table.ctable(keyword, invalid);
    int skip = 0;
    // BN ignores blanks, so "12" padded to four characters reads as 12 and not as 1200.
    if (read_formatted(padded_text(answer, 4), "(BN,I4)", {&skip}) == io_success && skip >= 0) {
      return skip;
    }
    invalid = 1;
  }
}

void write_input_file_line(int unit, std::string_view line) {
  const std::string text = "   *******   " + std::string(line);
  write_formatted(unit, "(A)", {significant_part(text)});
}

void complete_errors(ParameterTable& table, DataSet& data, int result_unit) {
  // Needs at least one point, since the iterator is dereferenced. A single σ of zero or below is
  // enough to send all points of both runs to esterr.
  const double smallest = *std::min_element(data.sigma.begin(), data.sigma.end());
  if (smallest > 0) return;
  write_formatted(console_output_unit, "(A)", {missing_errors_text});
  int invalid = 0;
  const double deviat = table.rtable("DEVIAT", invalid);
  if (deviat > 0) {
    write_formatted(result_unit, "(/' Constant relative error ', F5.2, ' percent is taken'/)",
                    {deviat});
  } else {
    write_formatted(console_output_unit, "(A)", {estimating_errors_text});
    write_formatted(result_unit,
                    "(' Standard deviations are estimated by polynomial smoothing'/)");
  }
  // Called once per run, so that the estimate does not reach across the boundary, where s may jump
  // back.
  auto estimate = [&](int begin, int end) {
    const std::size_t n = static_cast<std::size_t>(end - begin);
    esterr(end - begin, std::span<const double>(data.s.data() + begin, n),
           std::span<const double>(data.intensity.data() + begin, n),
           std::span<double>(data.sigma.data() + begin, n), deviat);
  };
  estimate(0, data.first);
  if (data.two_runs()) estimate(data.first, data.points());
}

void join_dense_points(DataSet& data, int result_unit) {
  const int n = data.points();
  // The test is on the sum: runs of 300 and 100 points stay untouched although the first exceeds
  // 256, while 400 and 200 are both passed to joipts with a limit of 256.
  if (n <= 512) return;
  write_formatted(console_output_unit, "(A)", {joined_points_text});
  DataSet joined;
  joined.title1 = data.title1;
  joined.title2 = data.title2;
  auto join = [&](int begin, int end, int most) {
    const std::size_t count = static_cast<std::size_t>(end - begin);
    std::vector<double> s(count), intensity(count), sigma(count);
    int kept = 0;
    joipts(end - begin, std::span<const double>(data.s.data() + begin, count),
           std::span<const double>(data.intensity.data() + begin, count),
           std::span<const double>(data.sigma.data() + begin, count), most, kept, s, intensity,
           sigma);
    // The buffers have the input's length, but only their first kept entries hold joined points.
    joined.s.insert(joined.s.end(), s.begin(), s.begin() + kept);
    joined.intensity.insert(joined.intensity.end(), intensity.begin(), intensity.begin() + kept);
    joined.sigma.insert(joined.sigma.end(), sigma.begin(), sigma.begin() + kept);
  };
  if (!data.two_runs()) {
    join(0, n, 512);
    joined.first = joined.points();
  } else {
    join(0, data.first, 256);
    // Must stand between the two joins, while joined holds run 1 alone.
    joined.first = joined.points();
    join(data.first, n, 256);
  }
  // Replaced only now, because both joins read from the old data.
  data = std::move(joined);
  write_formatted(result_unit,
                  "(/10X,'To optimize the performance, some input data points '/"
                  "10X,' have been joined. New number of points equals to ',I3/)",
                  {data.points()});
}

// The factor of code 4 is the product of those for codes 2 and 3: 0.1 · 6.2831852 = 0.62831852.
double angular_factor(int code) {
  switch (code) {
    case 2:
      return 0.1;
    case 3:
      return 6.2831852;
    case 4:
      return 0.62831852;
    default:
      return 1.0;
  }
}

int apply_angular_units(ParameterTable& table, DataSet& data, int result_unit) {
  int invalid = 0, code = 0;
  while (true) {
    const std::string answer = table.ctable("ISCALE", invalid);
    const std::string digit = padded_text(answer, 1);
    if (read_formatted(digit, "(BN,I1)", {&code}) == io_success && code >= 1 && code <= 4) break;
    invalid = 1;
  }
  // Code 1 leaves s as it is and writes no message.
  if (code == 1) return code;
  const double factor = angular_factor(code);
  for (double& s : data.s) s *= factor;
  write_both(result_unit, "(' Angular units have been multiplied by', F10.3)", {factor});
  return code;
}

std::string input_file_line(std::string_view input1, std::string_view input2, bool two_runs) {
  std::string line = " Input file(s) : " + std::string(trimmed_text(input1));
  if (two_runs) line += " + " + std::string(trimmed_text(input2));
  return line.substr(0, std::min(line.size(), line_width));
}

void apply_job_factor(int job_type, double rad56, DataSet& data) {
  // Other job types, and cylinders with a zero radius, leave the data alone. The zero test also
  // keeps x = 0 out of the division below.
  const bool factored = job_type == job_flat || job_type == job_rods ||
                        (job_type == job_cylinders && rad56 != 0);
  if (!factored) return;
  const int n = data.points();
  // A first point at s near 0 is left out of the loop: its factor would be about 0 for the flat
  // and rod types, and 0/0 for cylinders at s = 0. It is filled in afterwards.
  const int begin = data.s[0] < 0.0001 ? 1 : 0;
  for (int i = begin; i < n; ++i) {
    const double s = data.s[i];
    // Rods use s itself as the factor, so they need no branch of their own.
    double t = s;
    if (job_type == job_flat) t = s * s;
    if (job_type == job_cylinders) {
      const double x = rad56 * s;
      // Tends to 1 for small x, so the correction fades out towards s = 0 and grows as the
      // amplitude falls.
      const double amplitude = 2 * bessj1(x) / x;
      t = 1 / (amplitude * amplitude);
    }
    // The floor keeps intensity and σ above zero; a negative intensity becomes 1e-20 here.
    data.intensity[i] = std::max(t * data.intensity[i], 1e-20);
    data.sigma[i] = std::max(t * data.sigma[i], 1e-20);
  }
  if (begin == 1 && n > 1) {
    // The skipped first point takes its neighbour's corrected intensity, with a σ 100000 times as
    // large to mark it as practically undetermined. This has to follow the loop, which corrects
    // point 1.
    data.intensity[0] = data.intensity[1];
    data.sigma[0] = 1e5 * data.intensity[1];
  }
}

double normalise(DataSet& data) {
  const double imax = *std::max_element(data.intensity.begin(), data.intensity.end());
  for (double& v : data.intensity) v /= imax;
  for (double& v : data.sigma) v /= imax;
  return imax;
}

double angular_range(const DataSet& data) {
  // Relies on both runs being in ascending order. An overlap counts twice: 0.01 to 0.20 and 0.15
  // to 0.50 give 0.19 + 0.35 = 0.54.
  double range = data.s[data.first - 1] - data.s[0];
  if (data.two_runs()) range += data.s.back() - data.s[data.first];
  return range;
}

}  // namespace pelmo::pdis
