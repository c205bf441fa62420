// Data input of pdis: one or two measured runs read from text files (title, the data block
// found by three ascending points, the points the user omits), and their preparation for the
// transform: missing errors, joining of dense data, angular units, the job type's factor and
// the normalisation by the largest intensity.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "parameter_table.hpp"  // for ParameterTable

namespace pelmo::pdis {

// Most points of all runs together.
inline constexpr int max_data_points = 2048;

struct DataSet {
  std::vector<double> s, intensity, sigma;  // all runs: run 1 first
  int first = 0;                            // points of run 1 (N1)
  std::string title1, title2;

  int points() const { return static_cast<int>(s.size()); }
  bool two_runs() const { return points() > first; }
};

inline constexpr std::string_view no_data_text = " No data found on the first data file.";
inline constexpr std::string_view read_error_text = " Error reading data file, please check it.";
inline constexpr std::string_view missing_errors_text =
    " Warning: standard deviations are not fully specified ";
inline constexpr std::string_view estimating_errors_text =
    " Estimating standard deviations. Please wait ...";
inline constexpr std::string_view joined_points_text =
    " *** Input data points joined to optimize the performance ";

// What reading one run gave.
enum class RunStatus { points, no_data, unreadable };

// Reads run 1 (with nskip1 lines omitted at the block start) or run 2 from the text of a data
// file and appends its points; the title and omission lines go to the screen and the result
// unit. Run 1 is sorted by s and its count reported. A run of fewer than 3 points has no data.
// A point with a value that is not finite, or too large to compute with, stops the program
// with the file's name and the line.
RunStatus read_run(std::string_view file_text, int run, int nskip1, DataSet& data,
                   int result_unit, std::string_view file_name = {});
// Reads the file and then the run; an unopenable file is unreadable.
RunStatus read_run_file(const std::string& path, int run, int nskip1, DataSet& data,
                        int result_unit);
// Omits nskip2 points at the end (of run 1, or of run 2 sorted first when nskip2 is 2 or more;
// a run 2 left out of order is sorted after the removal). A run left with fewer than 3 points
// has no data: run 2 is dropped, run 1 gives false. Then the totals line and the range line.
bool omit_end_points(DataSet& data, int nskip2, int result_unit);

// NSKIP1 or NSKIP2 asked as text and read from its first four characters ("(BN,I4)"); an
// unreadable or negative answer is asked again without default.
int ask_skip(ParameterTable& table, std::string_view keyword);
// Writes "   *******   " and the input-file line without trailing blanks.
void write_input_file_line(int unit, std::string_view line);

// Missing errors: DEVIAT asked when the smallest σ is not positive, then esterr per run.
void complete_errors(ParameterTable& table, DataSet& data, int result_unit);
// Joins points beyond 512 (one run) or 256 per run (two runs) with joipts.
void join_dense_points(DataSet& data, int result_unit);
// ISCALE asked as one digit 1..4; s multiplied by its factor (2: 0.1, 3: 6.2831852,
// 4: 0.62831852). Returns the code.
int apply_angular_units(ParameterTable& table, DataSet& data, int result_unit);
// The angular factor of an ISCALE code (1 for code 1).
double angular_factor(int code);
// " Input file(s) : " INPUT1 and " + " INPUT2 for two runs, cut to 78 characters.
std::string input_file_line(std::string_view input1, std::string_view input2, bool two_runs);
// The job type's factor on I and σ (JOBTYP 3: s², 4: s, 5 with RAD56 ≠ 0: 1/(2J1(Rs)/(Rs))²).
void apply_job_factor(int job_type, double rad56, DataSet& data);
// Divides I and σ by the largest intensity and returns it (Imax).
double normalise(DataSet& data);
// The total angular range Δs of the runs.
double angular_range(const DataSet& data);

}  // namespace pelmo::pdis
