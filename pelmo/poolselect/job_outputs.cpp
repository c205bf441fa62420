// The job's files and its last steps. Folders are made, models copied or moved, files deleted
// and chainpool started through the library on the exact paths, never through a command line,
// so names with blanks or shell characters arrive whole; a model that does not reach the pdbs
// folder is reported on the screen and in the log.
#include "job_outputs.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "job_names.hpp"          // for job_prefix, job_number_text, name_base, path_exists
#include "opening.hpp"            // for opening, padded_numbered_name, plain_numbered_name
#include "pool_file.hpp"          // for pool_value_field
#include "size_distribution.hpp"  // for mixy
#include "sys/directory.hpp"      // for delete_files
#include "sys/failure.hpp"        // for fail
#include "sys/fixed_text.hpp"     // for padded_text
#include "sys/format.hpp"         // for format_text, write_formatted, write_list_directed
#include "sys/result_text.hpp"    // for copy_whole_file
#include "sys/run_inputs.hpp"     // for run_input_at
#include "sys/shell.hpp"          // for run_suite_program
#include "sys/units.hpp"          // for open_unit, close_unit, write_line, read_line, say

namespace pelmo::poolselect {
namespace {

namespace fs = std::filesystem;

constexpr int probe_unit = 9;
// The width of the summary's labels and of its name field.
constexpr std::size_t summary_label_width = 60;

// Opens a job file as a new file; one that exists already stops the run.
void create_job_file(int unit, const std::string& path) {
  OpenSpec spec;
  spec.status = FileStatus::fresh;
  spec.role = FileRole::result;
  const int status = open_unit(unit, path, spec);
  if (status == io_file_exists) fail(job_file_exists_text, path);
  if (status != 0) fail(cannot_write_caption, path);
}

// Opens a file for reading only; false when it cannot be.
bool open_for_reading(int unit, const std::string& path) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  return open_unit(unit, path, spec) == 0;
}

// A line on the screen and in the log.
void say_and_log(const std::string& text) {
  say(text);
  write_line(log_unit, text);
}

// Where the models come from.
enum class ModelSource { rebuilt, current_folder, pdbs_folder };

// The model's Rg and maximum size from line m of the size list open on its unit.
void read_model_sizes(int model, double& rg, double& size) {
  rewind_unit(model_size_unit);
  std::string line;
  for (int i = 0; i < model; ++i) {
    if (read_line(model_size_unit, line) != 0) {
      fail(short_size_list_text, unit_file_name(model_size_unit));
    }
  }
  int number = 0;
  if (read_list_directed(line, {&number, &rg, &size}) != 0) {
    fail(short_size_list_text, unit_file_name(model_size_unit));
  }
}

// Stands the selected-curve-set file at the first row of the cycle's block.
void skip_to_cycle_block(int cycle, int curves) {
  std::string line;
  const long long skipped = static_cast<long long>(curves + 5) * (cycle - 1) + 3 + 1;
  for (long long i = 0; i < skipped; ++i) {
    if (read_line(selected_unit, line) != 0) fail(" The selected-curve-set file ends early");
  }
}

}  // namespace

int choose_job_folder(bool& made_folder) {
  for (int job = 1; job <= max_jobs; ++job) {
    const std::string number = job_number_text(job);
    const std::string prefix = job_prefix(number);
    const std::string log_name = prefix + job_folder(number) + ".log";
    if (path_exists(log_name)) continue;
    std::error_code error;
    made_folder = fs::create_directory(job_folder(number), error);
    create_job_file(selected_unit, prefix + "selected_ensem" + number + ".txt");
    create_job_file(frequency_file_unit, prefix + "best_curve" + number + ".txt");
    create_job_file(log_unit, log_name);
    return job;
  }
  fail(" ", all_jobs_used_text);
}

UnfinishedJob::~UnfinishedJob() {
  if (finished_) return;
  for (const int unit : {convergence_unit, selected_unit, frequency_file_unit, fit_unit, log_unit})
    discard_unit(unit);
  std::error_code error;
  if (made_folder_ && fs::is_empty(folder_, error)) fs::remove(folder_, error);
}

void create_convergence_file(const std::string& prefix, const std::string& number) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::result;
  const std::string path = prefix + "convergence" + number + ".txt";
  if (open_unit(convergence_unit, path, spec) != 0) fail(cannot_write_caption, path);
}

void write_selected_block(int cycle, const CurveSetTable& table, const std::string& start_stamp) {
  if (cycle == 1) write_list_directed(selected_unit, {start_stamp});
  write_formatted(selected_unit, "('CYCLE:',2X,I4)", {cycle});
  write_formatted(selected_unit, "('ENSEMBLE',I3,9(3X,I3))",
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  write_list_directed(selected_unit, {" "});
  for (int p = 0; p < table.curves(); ++p) {
    std::vector<FormatValue> row;
    for (int r = 1; r <= shown_sets; ++r) {
      row.emplace_back(table.row(r)[static_cast<std::size_t>(p)]);
    }
    write_formatted(selected_unit, "(6X,10(I5,1X))", row);
  }
  write_list_directed(selected_unit, {" "});
  write_list_directed(selected_unit, {" "});
}

void write_convergence_block(int cycle, std::span<const double> generation_best) {
  write_formatted(convergence_unit, "('cycle:',I4,3X,'GENERATION    Total Chi^2')", {cycle});
  int g = 0;
  for (const double chi_square : generation_best) {
    write_formatted(convergence_unit, "(12X,I5,5X,F14.3)", {++g, chi_square});
  }
}

void write_frequency_file(const std::string& start_stamp, const std::vector<int>& counts) {
  write_list_directed(frequency_file_unit, {start_stamp});
  write_line(frequency_file_unit, "        MODEL     FREQUENCY");
  for (std::size_t m = 1; m < counts.size(); ++m) {
    if (counts[m] != 0) write_list_directed(frequency_file_unit, {static_cast<int>(m), counts[m]});
  }
}

std::string fit_header(int best_cycle, double best_chi, const SearchSettings& settings) {
  return format_text(
      "('CYCLE:',I4,1X,'Chi:',F8.3,1X,'GENER.:',I5,1X,'ENSEMBLES:',I4,1X,'CURVES:',I4,1X,"
      "'MAX_MUT.:',I3,1X,'CROSS:',I4)",
      {best_cycle, best_chi, settings.generations, settings.sets, settings.curves,
       settings.mutations, settings.crossings});
}

void write_fit_file(const std::string& path, int best_cycle, double best_chi,
                    const SearchSettings& settings, std::span<const double> cycle_chi,
                    std::span<const double> s, std::span<const double> experimental,
                    std::span<const double> fit) {
  create_job_file(fit_unit, path);
  write_line(fit_unit, fit_header(best_cycle, best_chi, settings));
  int c = 0;
  for (const double chi : cycle_chi) {
    write_formatted(fit_unit, "('CYCLE:',I4,1X,'Chi-total:',F8.3)", {++c, chi});
  }
  for (std::size_t k = 0; k < experimental.size(); ++k) {
    write_line(fit_unit, pool::pool_value_field(s[k]) + pool::pool_value_field(experimental[k]) +
                             pool::pool_value_field(fit[k]));
  }
  close_unit(fit_unit);
}

std::string fit_file_name(const JobContext& job) {
  return "profiles" + name_base(job.experimental_name) + job.number + ".fit";
}

std::string summary_line(const std::string& label, const std::string& name) {
  // The label is a blank-padded field of its own; a name shorter than the field stands at its
  // right end, a longer one keeps its first 30 characters.
  return format_text("(A60,A30)", {padded_text(label, summary_label_width), name});
}

void write_summary(const JobContext& job) {
  const std::string base = name_base(job.experimental_name);
  const bool size_list = path_exists("Size_list" + base + ".txt");
  write_list_directed(log_unit, {"End:    " + job.end_stamp});
  std::vector<std::string> lines = {
      summary_line(" Files created:", ""),
      summary_line(" Log file ............................................... : ",
                   job_folder(job.number) + ".log"),
      summary_line(" File containing the selection frequency of each model... : ",
                   "best_curve" + job.number + ".txt"),
      summary_line(" Fit to the experimental data ........................... : ",
                   fit_file_name(job))};
  if (size_list) {
    lines.push_back(summary_line(" Radius of gyration distribution ........................ : ",
                                 "Rg_distr" + base + job.number + ".dat"));
  }
  if (job.optional_files) {
    if (size_list) {
      lines.push_back(
          summary_line(" Maximum Size distribution .............................. : ",
                       "Size_distr" + base + job.number + ".dat"));
    }
    lines.push_back(summary_line(" Chi convergence ........................................ : ",
                                 "convergence" + job.number + ".txt"));
    lines.push_back(summary_line(" File showing the best ten ensembles of each cycle ...... : ",
                                 "selected_ensem" + job.number + ".txt"));
  }
  lines.push_back(summary_line(" Files in the pdb folder:", ""));
  lines.push_back(summary_line(" Filename                 Rg   Max.Size", ""));
  for (const std::string& line : lines) write_line(log_unit, line);
}

std::string model_suffix(const std::string& pool_name) {
  const std::size_t kept = pool_name.size() > 6 ? pool_name.size() - 6 : 0;
  return pool_name.substr(0, kept) + ".pdb";
}

void place_models(const JobContext& job, int best_cycle, int curves) {
  const std::string suffix = model_suffix(job.pool_name);
  const std::string stem = name_base(suffix);
  const std::string size_list = "Size_list" + name_base(job.experimental_name) + ".txt";
  const bool sizes = path_exists(size_list) && open_for_reading(model_size_unit, size_list);
  const std::string model_folder = job.prefix + "pdbs";
  std::error_code error;
  fs::create_directory(model_folder, error);
  ModelSource source = ModelSource::rebuilt;
  bool plain = false;
  if (!path_exists("Chainpool" + stem + ".log")) {
    say(" 1" + suffix);
    int found = 0, plain_found = 0;
    pool::opening(1, probe_unit, suffix, found, plain_found);
    close_unit(probe_unit);
    if (found == 1) {
      source = ModelSource::current_folder;
      plain = plain_found == 1;
    } else {
      source = ModelSource::pdbs_folder;
      plain = path_exists("pdbs" + folder_separator() + "1" + suffix);
    }
  }
  if (!open_for_reading(selected_unit, job.prefix + "selected_ensem" + job.number + ".txt")) {
    fail(" Cannot read the selected-curve-set file of job ", job.number);
  }
  skip_to_cycle_block(best_cycle, curves);
  int previous = 0;
  for (int p = 0; p < curves; ++p) {
    std::string line;
    int model = 0;
    if (read_line(selected_unit, line) != 0 || read_list_directed(line, {&model}) != 0) {
      fail(" The selected-curve-set file ends early");
    }
    if (model == previous) continue;
    previous = model;
    double rg = 0.0, size = 0.0;
    if (sizes) read_model_sizes(model, rg, size);
    const std::string name = (plain && source != ModelSource::rebuilt)
                                 ? pool::plain_numbered_name(model, suffix)
                                 : pool::padded_numbered_name(model, suffix);
    const std::string destination = model_folder + folder_separator() + name;
    // The name as its 60-character field holds it, so that A20 takes its first characters.
    const std::string padded_name = padded_text(name, std::max<std::size_t>(name.size(), 60));
    const std::string log_line =
        (source == ModelSource::rebuilt && !sizes)
            ? format_text("(1X,A20)", {padded_name})
            : format_text("(1X,A20,2X,F6.2,3X,F6.2)", {padded_name, rg, size});
    if (source == ModelSource::rebuilt) {
      const int status = run_suite_program(
          {job.chainpool_program, "/c", stem, std::to_string(model)}, job.program_file);
      if (status != 0) {
        say_and_log(model_not_rebuilt_text + name);
      } else {
        // The rebuilt model reaches the models folder through the output service; the one
        // chainpool left here then goes.
        if (copy_whole_file(name, destination)) {
          fs::remove(name, error);
        } else {
          say_and_log(model_not_moved_text + name);
        }
      }
      write_line(log_unit, log_line);
    } else {
      write_line(log_unit, log_line);
      const std::string from =
          source == ModelSource::pdbs_folder ? "pdbs" + folder_separator() + name : name;
      if (!copy_whole_file(from, destination)) say_and_log(model_not_copied_text + from);
    }
  }
  close_unit(selected_unit);
  if (sizes) close_unit(model_size_unit);
}

void run_analysis(JobContext& job, const SearchSettings& settings) {
  if (!job.analysis_files) return;
  const std::string base = name_base(job.experimental_name);
  if (!path_exists("Size_list" + base + ".txt")) {
    say_and_log(std::string(" ") + no_size_list_for_text + base);
    return;
  }
  mixy(job.pool_count, "best_curve", job.number, ".txt", ".dat", job.experimental_name,
       settings.cycles, settings.curves, mixy_after_job);
  if (job.optional_files) return;
  const std::string removed[] = {job.prefix + "Size_distr" + base + job.number + ".dat",
                                 job.prefix + "selected_ensem" + job.number + ".txt"};
  delete_files(removed);
}

void copy_log(const JobContext& job) {
  close_unit(log_unit);
  const std::string name = job_folder(job.number) + ".log";
  errno = 0;
  if (copy_whole_file(job.prefix + name, name)) return;
  // The job's log did not reach the working folder: the run ends with the reason, the
  // system's or the refusal of a name that leads to an input of the run.
  const int error = errno;
  const std::string input = run_input_at(name);
  const std::string reason = !input.empty() ? "it would replace the input file " + input
                             : error != 0   ? std::string(std::strerror(error))
                                            : std::string("write error");
  fail(" Cannot copy the log to ", name, ": ", reason);
}

}  // namespace pelmo::poolselect
