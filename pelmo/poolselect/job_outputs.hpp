// The files of a poolselect job in its folder GAnnn: the log, the selected-curve-set file, the
// frequency file, the convergence and fit files, the summary, the models of the best curve set
// gathered into pdbs (copied, or rebuilt by chainpool from its run log) and the log's copy in
// the current folder. Every file operation goes through the library, no command interpreter.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "curve_set_search.hpp"  // for CurveSetTable, SearchSettings

namespace pelmo::poolselect {

// The channels of a job's files.
inline constexpr int convergence_unit = 1;
inline constexpr int selected_unit = 2;
inline constexpr int frequency_file_unit = 3;
inline constexpr int fit_unit = 4;
inline constexpr int log_unit = 8;
inline constexpr int model_size_unit = 78;

inline constexpr const char* all_jobs_used_text = "Maximum number of jobs per folder is 999";
// Our own stop for a job file that exists in a folder without its log; the name follows.
inline constexpr const char* job_file_exists_text = " The job file exists already: ";
inline constexpr const char* no_size_list_for_text =
    "No Size_list file was found for construct  ";
// Our own warnings for a model that did not reach the pdbs folder; the file name follows.
inline constexpr const char* model_not_copied_text = " --W- Cannot copy the model file ";
inline constexpr const char* model_not_rebuilt_text = " --W- chainpool did not rebuild the model file ";
inline constexpr const char* model_not_moved_text = " --W- Cannot move the model file ";

// What the job's last steps need to know of the run.
struct JobContext {
  std::string number;              // "001"
  std::string prefix;              // "GA001/"
  std::string experimental_name;   // as typed
  std::string pool_name;           // as typed, without a leading "jun"
  std::string start_stamp;         // 24 characters
  std::string end_stamp;
  std::string chainpool_program;   // the word of the chainpool to start for a rebuild
  std::string program_file;        // the program's own file, for finding chainpool
  bool optional_files = false;
  bool analysis_files = true;
  int pool_count = 0;
};

// Finds the first job number whose log is missing, makes its folder and creates the log, the
// selected-curve-set and the frequency file as new files; returns the number, made_folder true
// when the folder was not there before. All 999 used, or a job file that exists already, stop
// the run. Each job file is written under a temporary name and takes its own when it is closed.
int choose_job_folder(bool& made_folder);

// Takes back what a job that ends early (a stop, the end of the input) made: its files not yet
// closed go with their temporaries, and its folder, when the job made it and it is left empty.
class UnfinishedJob {
 public:
  UnfinishedJob(std::string folder, bool made_folder)
      : folder_(std::move(folder)), made_folder_(made_folder) {}
  UnfinishedJob(const UnfinishedJob&) = delete;
  UnfinishedJob& operator=(const UnfinishedJob&) = delete;
  ~UnfinishedJob();
  // The job ran to its end: everything it made stays.
  void finished() { finished_ = true; }

 private:
  std::string folder_;
  bool made_folder_ = false;
  bool finished_ = false;
};
// Creates the convergence file of the job.
void create_convergence_file(const std::string& prefix, const std::string& number);

// The selected-curve-set block of a cycle (the start line before cycle 1).
void write_selected_block(int cycle, const CurveSetTable& table, const std::string& start_stamp);
// The convergence block of a cycle: the best chi-square of every generation.
void write_convergence_block(int cycle, std::span<const double> generation_best);
// The frequency file: the start line, the header and every curve selected at least once.
void write_frequency_file(const std::string& start_stamp, const std::vector<int>& counts);
// The fit file's header line (87 characters).
std::string fit_header(int best_cycle, double best_chi, const SearchSettings& settings);
// The fit file: the header, the chi of every cycle and the best cycle's three columns.
void write_fit_file(const std::string& path, int best_cycle, double best_chi,
                    const SearchSettings& settings, std::span<const double> cycle_chi,
                    std::span<const double> s, std::span<const double> experimental,
                    std::span<const double> fit);

// The fit file's name inside the job folder: prefix + "profiles" + base + nnn + ".fit".
std::string fit_file_name(const JobContext& job);
// One summary line: the 60-character label and the name right-justified in 30 (cut to 30).
std::string summary_line(const std::string& label, const std::string& name);
// The end time and the summary of the files in the log.
void write_summary(const JobContext& job);
// The PDB suffix of the models: the pool name with its last six characters replaced by ".pdb".
std::string model_suffix(const std::string& pool_name);
// Gathers the distinct models of the best cycle's set into prefix + "pdbs", one log line each.
void place_models(const JobContext& job, int best_cycle, int curves);
// The distribution analysis and the removal of the files not asked for.
void run_analysis(JobContext& job, const SearchSettings& settings);
// Closes the log and copies it into the current folder.
void copy_log(const JobContext& job);

}  // namespace pelmo::poolselect
