// The poolselect run: the start, the three modes' dialogues, the two forms of the pool, the
// cut of the data to the pool's range and the cycles of a selection job with their records.
#include "poolselect.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "job_names.hpp"                // for job_prefix, job_number_text, path_exists
#include "job_outputs.hpp"              // for the job's files
#include "opening.hpp"                  // for opening
#include "pool_file.hpp"                // for read_pool_file, pool_count_line
#include "sasdata/intensity_files.hpp"  // for loaint
#include "size_distribution.hpp"        // for mixy
#include "size_list_logs.hpp"           // for fish
#include "sys/captions.hpp"             // for outcstr, outinum
#include "sys/clock.hpp"                // for process_clock_seed
#include "sys/dialogue.hpp"             // for askans, askinum, asknam
#include "sys/failure.hpp"              // for fail
#include "sys/fixed_text.hpp"           // for significant_text, trimmed_text
#include "sys/format.hpp"               // for format_text, read_formatted, write_list_directed
#include "sys/line_input.hpp"           // for note_refused_answer
#include "sys/messages.hpp"             // for i05mes
#include "sys/shell.hpp"                // for find_suite_program
#include "sys/units.hpp"                // for open_unit, close_unit, read_line, say, write_line

namespace pelmo::poolselect {
namespace {

namespace fs = std::filesystem;

constexpr int data_unit = 7;
constexpr int pool_probe_unit = 10;
constexpr int curve_unit = 11;
constexpr int fit_read_unit = 12;
// Capacity of a typed file name.
constexpr std::size_t name_length = 60;
// Capacity of a yes/no answer.
constexpr std::size_t answer_length = 20;

constexpr const char* banner_rule = "***  ------------------------------------------------  ***";
constexpr const char* banner_lines[] = {
    "***    POOLSELECT     Wintel/UNIX/Linux version 1.3      ***",
    "***                                                      ***",
    "***  Selection of curve sets from a pool of models by    ***",
    "***  a genetic algorithm, with size and Rg analysis      ***",
    "***                                                      ***",
};
constexpr const char* empty_pool_text = " --Error-- The pool holds no curve";
// The screen lines of a job.
constexpr const char* reading_curves_text = "Reading the theoretical curves";
constexpr const char* reading_finished_text = "Reading finished";
constexpr const char* genes_created_text = "Initial genes created";
constexpr const char* starting_text = "Starting Genetic Algorithm";
constexpr const char* change_settings_question = "Do you want to change the settings? (y/n)";

// A yes/no answer with leading blanks dropped; true when it starts with the letter (either case).
bool answer_starts_with(std::string_view question, std::string_view default_answer, char letter) {
  std::string answer(answer_length, ' ');
  askans(question, default_answer, answer);
  const std::string_view typed = trimmed_text(answer);
  return !typed.empty() && (typed.front() == letter || typed.front() == letter - 'A' + 'a');
}

// A typed file name (blank-trimmed).
std::string ask_file_name(std::string_view question, std::string_view extension) {
  std::string name(name_length, ' ');
  asknam(question, extension, name);
  return significant_text(name);
}

// Asks an integer until the check accepts it; the refusal names the accepted range.
void ask_setting(std::string_view question, int& value, int lowest, int highest,
                 std::string_view what) {
  while (true) {
    askinum(question, value);
    if (value >= lowest && value <= highest) return;
    say(format_text("(1X,'--Error-- ',A,' must lie between ',I0,' and ',I0)",
                    {what, lowest, highest}));
  }
}

// The start of every mode: the banner and the mode question.
int ask_mode() {
  say(std::string(" ") + banner_rule);
  for (const char* line : banner_lines) say(std::string(" ") + line);
  say(std::string(" ") + banner_rule);
  say(" Program mode?");
  say(" 0 = Ensemble Optimization (default)   1 = Size/Rg Analysis");
  say(" 2 = Create Size_list file  ");
  int mode = 0;
  while (true) {
    askinum("Enter your option (0-2)", mode);
    if (mode <= 2) return std::max(mode, 0);
    i05mes(mode_range_text);
    note_refused_answer(std::string(" ") + mode_range_text);
  }
}

// The measured curve, asked until a file with at least 16 points is given; σ = 0 becomes
// 3 % of |I|.
MeasuredCurve ask_measured_curve(std::string& name) {
  while (true) {
    name = ask_file_name("Input the experimental data file name", "dat");
    if (!path_exists(name)) {
      i05mes(file_missing_text);
      note_refused_answer(std::string(" ") + file_missing_text);
      continue;
    }
    outcstr(log_unit, "Experimental data file name ", name);
    std::string title(100, ' ');
    std::vector<double> s(max_data_points), intensity(max_data_points), sigma(max_data_points);
    int count = 0, status = 0;
    double relative_error = 0.0;
    loaint("READ SAS", data_unit, name, title, s, intensity, sigma, max_data_points, count,
           relative_error, status);
    if (status != 0 || count < min_data_points) {
      i05mes(few_points_text);
      note_refused_answer(std::string(" ") + few_points_text);
      continue;
    }
    MeasuredCurve data;
    data.s.assign(s.begin(), s.begin() + count);
    data.intensity.assign(intensity.begin(), intensity.begin() + count);
    data.sigma.assign(sigma.begin(), sigma.begin() + count);
    for (std::size_t k = 0; k < data.sigma.size(); ++k) {
      if (data.sigma[k] == 0.0) data.sigma[k] = 0.03 * std::fabs(data.intensity[k]);
    }
    return data;
  }
}

// The angular units: 1/nm data are turned into 1/Å.
void ask_angular_units(MeasuredCurve& data) {
  int units = (data.s.front() > 0.05 || data.s.back() > 1.0) ? 2 : 1;
  say(" Angular units in the input file:");
  say(" (1) 4*pi*sin(theta)/lambda [1/angstrom]");
  do {
    askinum("(2) 4*pi*sin(theta)/lambda [1/nm]", units);
  } while (units != 1 && units != 2);
  if (units == 2) {
    for (double& s : data.s) s *= 0.1;
  }
}

// Where the pool is: its name as typed without "jun", and whether it is one pool file.
struct PoolSource {
  std::string name;
  bool master_file = false;
  // The file read: the "jun" name wins when both exist.
  std::string path() const {
    return path_exists(name) && !path_exists("jun" + name) ? name : "jun" + name;
  }
};

PoolSource ask_pool_source() {
  while (true) {
    PoolSource source;
    source.name = ask_file_name("Input the name of the intensities file", "int");
    if (path_exists(source.name) && source.name.starts_with("jun")) {
      source.name.erase(0, 3);
    }
    source.master_file = path_exists(source.name) || path_exists("jun" + source.name);
    if (!source.master_file) {
      int found = 0, plain_found = 0;
      pool::opening(1, pool_probe_unit, source.name, found, plain_found);
      close_unit(pool_probe_unit);
      if (found != 1) {
        i05mes(no_pool_files_text);
        continue;
      }
    }
    outcstr(log_unit, "Intensities file name", source.name);
    if (source.master_file) {
      write_list_directed(log_unit, {master_file_text});
      i05mes(master_file_text);
    }
    return source;
  }
}

// The settings of a job: the search's and the two file switches.
struct JobSettings {
  SearchSettings search;
  bool optional_files = false;
  bool analysis_files = true;
};

// One integer setting of the advanced mode: its question, its log caption, the name its
// refusal gives it, where it is kept and the range the search holds (the crossings' upper end
// depends on the sets already answered).
struct IntegerSetting {
  const char* question;
  const char* caption;
  const char* refused_name;
  int SearchSettings::*value;
  int lowest;
  int (*highest)(const SearchSettings&);
};

const IntegerSetting integer_settings[] = {
    {"Enter number of generations", "Number of generations", "The number of generations",
     &SearchSettings::generations, 0, [](const SearchSettings&) { return max_generations; }},
    {"Enter number of ensembles", "Number of ensembles", "The number of ensembles",
     &SearchSettings::sets, 2, [](const SearchSettings&) { return max_table_rows / 2; }},
    {"Enter number of curves per ensemble", "Number of curves per ensemble",
     "The number of curves per ensemble", &SearchSettings::curves, 1,
     [](const SearchSettings&) { return max_set_curves; }},
    {"Enter maximum number of mutations per ensemble", "Maximum number of mutations per ensemble",
     "The maximum number of mutations", &SearchSettings::mutations, 0,
     [](const SearchSettings&) { return 1000000000; }},
    {"Enter number of crossings per generation", "Number of crossings per generation",
     "The number of crossings", &SearchSettings::crossings, 0,
     [](const SearchSettings& s) { return max_table_rows - 2 * s.sets; }},
    {"Enter number of times you want the process repeated", "Number of cycles",
     "The number of cycles", &SearchSettings::cycles, 1,
     [](const SearchSettings&) { return 1000; }},
};

// One yes/no switch of the advanced mode: its question and default, the letter that turns it
// from its default, the log caption written when it is on, and where it is kept.
struct SwitchSetting {
  const char* question;
  const char* default_answer;
  char turning_letter;
  const char* caption;
  bool& (*value)(JobSettings&);
};

const SwitchSetting switch_settings[] = {
    {"Do you want to allow repetitions? (y/n)", "Yes", 'N', "Repetitions allowed",
     [](JobSettings& s) -> bool& { return s.search.repetitions; }},
    {"Allow constant subtraction? (y/n)", "Yes", 'N', "Constant subtraction allowed",
     [](JobSettings& s) -> bool& { return s.search.constant; }},
    {"Create optional files? (y/n)", "No", 'Y', "Convergence file is created",
     [](JobSettings& s) -> bool& { return s.optional_files; }},
    {"Create analysis files? (y/n)", "Yes", 'N', "Analysis files will be created",
     [](JobSettings& s) -> bool& { return s.analysis_files; }},
};

// The settings: the defaults, or in advanced mode every one asked, refused outside what the
// search holds, and logged.
JobSettings ask_settings() {
  JobSettings settings;
  if (!answer_starts_with(change_settings_question, "No", 'Y')) {
    write_list_directed(log_unit, {"--Simple mode--"});
    return settings;
  }
  write_list_directed(log_unit, {"--Advanced mode--"});
  for (const IntegerSetting& setting : integer_settings) {
    ask_setting(setting.question, settings.search.*setting.value, setting.lowest,
                setting.highest(settings.search), setting.refused_name);
  }
  for (const SwitchSetting& setting : switch_settings) {
    const bool turned =
        answer_starts_with(setting.question, setting.default_answer, setting.turning_letter);
    // A switch that is on by default goes off on its letter, and the other way round.
    setting.value(settings) = (setting.turning_letter == 'N') != turned;
  }
  for (const IntegerSetting& setting : integer_settings) {
    outinum(log_unit, setting.caption, settings.search.*setting.value);
  }
  for (const SwitchSetting& setting : switch_settings) {
    if (setting.value(settings)) write_list_directed(log_unit, {setting.caption});
  }
  return settings;
}

// The pool of either form, its count line on the screen and in the log.
PoolCurves read_pool(const PoolSource& source) {
  PoolCurves pool;
  if (source.master_file) {
    pool::Pool read = pool::read_pool_file(source.path(), max_grid_points);
    pool = make_pool_curves(std::move(read.s), read.curves);
  } else {
    pool = read_numbered_pool(source.name);
  }
  // The number reader takes "NaN" and "Inf" as written; no fit could rank such a curve.
  if (!pool_is_finite(pool)) fail(non_finite_pool_text);
  const std::string line = curve_count_line(pool.count);
  say(line);
  write_line(log_unit, line);
  return pool;
}

// The mode-0 job.
void run_selection(const PoolselectOptions& options, std::int32_t seed) {
  JobContext job;
  bool made_folder = false;
  job.number = job_number_text(choose_job_folder(made_folder));
  UnfinishedJob unfinished(job_folder(job.number), made_folder);
  job.prefix = job_prefix(job.number);
  job.chainpool_program = chainpool_word(options.program_file);
  job.program_file = options.program_file;
  write_list_directed(log_unit, {"            POOLSELECT  Version 1.3"});
  write_list_directed(log_unit, {"           Ensemble optimization"});
  MeasuredCurve data = ask_measured_curve(job.experimental_name);
  ask_angular_units(data);
  data.weight.resize(data.sigma.size());
  for (std::size_t k = 0; k < data.sigma.size(); ++k) {
    data.weight[k] = 1.0 / std::max(data.sigma[k] * data.sigma[k], 1e-20);
  }
  const PoolSource source = ask_pool_source();
  job.pool_name = source.name;
  const JobSettings job_settings = ask_settings();
  const SearchSettings& settings = job_settings.search;
  job.optional_files = job_settings.optional_files;
  job.analysis_files = job_settings.analysis_files;
  if (job.optional_files) create_convergence_file(job.prefix, job.number);
  i05mes(reading_curves_text);
  const PoolCurves pool = read_pool(source);
  job.pool_count = pool.count;
  if (pool.count < 1) fail(empty_pool_text);
  if (!settings.repetitions && pool.count <= settings.curves) fail(small_pool_text);
  cut_to_pool_range(data, pool.s.front(), pool.s.back());
  if (data.s.size() < 2) fail(few_points_in_range_text);
  i05mes(reading_finished_text);
  job.start_stamp = weekday_stamp_text(options.clock());
  write_list_directed(log_unit, {"Start:  " + job.start_stamp});

  CurveSetSearch search(pool, data, settings, seed);
  std::vector<double> cycle_chi;
  for (int cycle = 1; cycle <= settings.cycles; ++cycle) {
    write_list_directed(console_output_unit, {"CYCLE:", cycle});
    search.create_population();
    i05mes(genes_created_text);
    i05mes(starting_text);
    for (int g = 1; g <= settings.generations; ++g) search.run_generation(g);
    cycle_chi.push_back(search.finish_cycle(cycle));
    write_selected_block(cycle, search.table(), job.start_stamp);
    if (job.optional_files) write_convergence_block(cycle, search.generation_best());
  }

  job.end_stamp = weekday_stamp_text(options.clock());
  write_frequency_file(job.start_stamp, search.selection_counts());
  write_fit_file(job.prefix + fit_file_name(job), search.best_cycle(), search.best_chi(),
                 settings, cycle_chi, data.s, search.best_experimental(), search.best_fit());
  close_unit(convergence_unit);
  close_unit(selected_unit);
  close_unit(frequency_file_unit);
  write_summary(job);
  place_models(job, search.best_cycle(), settings.curves);
  run_analysis(job, settings);
  copy_log(job);
  unfinished.finished();
}

// What mode 1 takes from a fit file's name and header.
struct FitFileFacts {
  std::string job_number, experimental_name;
  int cycles = 0, curves = 0;
};

// Reads the fit file: the job number and experimental file from its name, the number of
// cycles from its "CYCLE:" lines and the curves per set from its header.
bool read_fit_file(const std::string& path, FitFileFacts& facts) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(fit_read_unit, path, spec) != 0) return false;
  const std::string file = fs::path(path).filename().string();
  const std::size_t end = file.size() >= 7 ? file.size() - 7 : 0;
  facts.job_number = file.size() >= 7 ? file.substr(end, 3) : std::string();
  const std::size_t start = file.starts_with("profiles") ? 8 : 0;
  facts.experimental_name = (end > start ? file.substr(start, end - start) : "") + ".dat";
  int cycle_lines = 0;
  std::string line;
  while (read_line(fit_read_unit, line) == 0 && line.starts_with("CYCLE:")) ++cycle_lines;
  facts.cycles = std::max(cycle_lines - 1, 0);
  rewind_unit(fit_read_unit);
  int best = 0, generations = 0, sets = 0, mutations = 0, crossings = 0;
  double chi = 0.0;
  read_line(fit_read_unit, line);
  read_formatted(line, "(6X,I4,5X,F8.3,8X,I5,11X,I4,8X,I4,10X,I3,7X,I4)",
                 {&best, &chi, &generations, &sets, &facts.curves, &mutations, &crossings});
  close_unit(fit_read_unit);
  return true;
}

// Mode 1: one job's analysis after another.
void run_job_analysis() {
  do {
    FitFileFacts facts;
    while (true) {
      std::string name = ask_file_name("Enter the profiles file name", "fit");
      if (!path_exists(name) && name.size() >= 7) {
        const std::string inside = "GA" + name.substr(name.size() - 7, 3) + "/" + name;
        if (path_exists(inside)) name = inside;
      }
      if (read_fit_file(name, facts)) break;
    }
    int pool_count = pool::max_pool_curves;
    mixy(pool_count, "best_curve", facts.job_number, ".txt", ".dat", facts.experimental_name,
         facts.cycles, facts.curves, mixy_analysis_mode);
  } while (answer_starts_with("Do you want to analyze another construct? (y/n)", "No", 'Y'));
}

}  // namespace

std::string version_tag(std::string_view program_file) {
  const std::string name = fs::path(program_file).filename().string();
  const std::size_t dot = name.rfind('.');
  std::string tag;
  if (dot == std::string::npos || dot == 0) {
    tag = name.size() >= 2 ? name.substr(name.size() - 2) : name;
  } else {
    tag = name.substr(dot >= 2 ? dot - 2 : 0);
  }
  return tag.substr(0, 10);
}

std::string chainpool_word(const std::string& program_file) {
  const std::string tagged = "chainpool" + version_tag(program_file);
  return find_suite_program(tagged, program_file).empty() ? std::string("chainpool") : tagged;
}

std::int32_t clock_seed(const LocalClock& clock) {
  constexpr std::int64_t below_int32 = 2147483647;  // its negation is an int32 too
  return -process_clock_seed(clock.hour * 10000000 + clock.minute * 100000 + clock.second * 1000 +
                                 clock.millisecond,
                             clock, below_int32);
}

std::string curve_count_line(int count) { return pool::pool_count_line(count); }

PoolCurves read_numbered_pool(const std::string& suffix) {
  std::vector<std::vector<double>> curves;
  std::vector<double> grid(numbered_file_points);
  int plain_found = 0;
  for (int k = 1; k <= pool::max_pool_curves; ++k) {
    int found = 0;
    pool::opening(k, curve_unit, suffix, found, plain_found);
    if (found != 1) break;
    std::string line;
    if (read_line(curve_unit, line) != 0) fail(wrong_intensities_text);
    std::vector<double> intensities(numbered_file_points);
    for (int i = 0; i < numbered_file_points; ++i) {
      if (read_list_directed(curve_unit, {&grid[i], &intensities[i]}) != 0) {
        close_unit(curve_unit);
        fail(wrong_intensities_text);
      }
    }
    close_unit(curve_unit);
    curves.push_back(std::move(intensities));
  }
  return make_pool_curves(grid, curves);
}

bool pool_is_finite(const PoolCurves& pool) {
  auto finite = [](double v) { return std::isfinite(v); };
  return std::all_of(pool.s.begin(), pool.s.end(), finite) &&
         std::all_of(pool.values.begin(), pool.values.end(), finite);
}

void cut_to_pool_range(MeasuredCurve& data, double first_s, double last_s) {
  std::size_t first = 0;
  while (first < data.s.size() && data.s[first] < first_s) ++first;
  std::size_t end = first;
  while (end < data.s.size() && data.s[end] <= last_s) ++end;
  auto cut = [&](std::vector<double>& v) {
    if (v.empty()) return;
    v = std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(first),
                            v.begin() + static_cast<std::ptrdiff_t>(end));
  };
  cut(data.s);
  cut(data.intensity);
  cut(data.sigma);
  cut(data.weight);
}

void run_poolselect(const PoolselectOptions& options) {
  const std::int32_t seed = clock_seed(options.clock());
  switch (ask_mode()) {
    case 1:
      run_job_analysis();
      break;
    case 2: {
      int count = pool::max_pool_curves;
      fish(pool::max_pool_curves + 1, count, ".txt", "Size_list");
      break;
    }
    default:
      run_selection(options, seed);
  }
}

}  // namespace pelmo::poolselect
