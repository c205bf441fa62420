// The run of modelpick: command line and dialogue, the model list, the existence checks and one
// run of the superposition program per pair, its answers in "stackfit.cmd" and its NSD read
// back from "temp.pdb", both in the run's scratch folder, so that two runs in one folder never
// read each other's.
#include "modelpick.hpp"

#include <cctype>
#include <filesystem>
#include <fstream>

#include "chain_outputs.hpp"      // for earlier_chain_outputs
#include "program_frame.hpp"      // for ask_file_name, require_name_field
#include "superposition_run.hpp"  // for run_superposition, superposition_program
#include "sys/captions.hpp"       // for outinum
#include "sys/clock.hpp"          // for fdate
#include "sys/directory.hpp"      // for list_matching_files, delete_files
#include "sys/failure.hpp"        // for fail
#include "sys/held_name.hpp"      // for HeldName, hold_fixed_name
#include "sys/run_inputs.hpp"     // for note_run_input, note_named_file
#include "sys/run_scratch.hpp"    // for run_scratch_file
#include "sys/units.hpp"          // for write_line, read_line, write_result_lines

namespace pelmo::modelpick {
namespace {

constexpr int screen = console_output_unit;
constexpr const char* program_name = "modelpick";
const std::string default_list = "modelpick.inp";
const std::string moved_model = "temp.pdb";
const std::string log_file = "modelpick.log";
const std::string missing_file = " --E- Fatal error: nonexistent file ";

const std::vector<std::string> banner = {
    "",
    " ***   Pairwise superposition of models in PDB format   ***",
    " ***   Command line switches: /b [<Symmetry>]           ***",
    " ***           for batch mode (takes all *.pdb files)   ***",
    " ***       /s for slow (in batch mode),  /h for help    ***",
    " ***   Version              ---  V. 3.1                 ***",
    " ***   Last revised         ---  25/07/2007 19:00       ***",
    "",
};

// Each line is a 50-character field: a longer text shows its first 50 characters.
const std::vector<std::string> help = {
    " MODELPICK superimposes all pairs of the given    ",
    " PDB structures by calling STACKFIT20(or 13 if /s)",
    " and writes a table that helps to select the most ",
    " probable structure and to discard the most       ",
    " divergent models.                                ",
    " The table contains the agreement between pairs   ",
    " and the average agreement of each model with the ",
    " others, expressed as normalized spatial          ",
    " discrepancy (NSD; Kozin & Svergun (2001)         ",
    " J. Appl. Cryst. 34, 33-41).                      ",
    " During superposition, enanthiomorphs are allowed ",
    " and only CA atoms are used to compute NSD.",
    " The model with the lowest average NSD is the most",
    " probable one, the models with the highest average",
    " NSD are outliers.                                ",
    " The table is written to modelpick.log, which can ",
    " be used as input for MODELALIGN.                 ",
    "",
    " MODELPICK requires an input file containing ",
    " the file names, one per line:                    ",
    "      filename1.pdb",
    "      filename2.pdb",
    "      ...",
    "      filenamelast.pdb",
    " Default file name is modelpick.inp",
    " Another list file name can be given as           ",
    "      MODELPICK FILE.NAME",
    " modelpick /b runs a batch mode that makes        ",
    " modelpick.inp from all *.pdb files in the current",
    " directory. A symmetry can be given, as in        ",
    "      modelpick.exe /b P2",
    " NOTE: for many files, Modelpick takes long CPU time ",
    " For BEADSHAPE or BEADCHAIN averaging, about 10 models ",
    " are recommended. Maximum number of models is 50. ",
};
const std::string help_rule(50, '-');

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string& text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

void print_help() {
  write_line(screen, help_rule);
  for (const std::string& line : help) {
    std::string field = line;
    field.resize(50, ' ');
    write_line(screen, field);
  }
  write_line(screen, help_rule);
}

// The files of a listing that an earlier averaging chain wrote (its map, pruned map, seed or
// moved models) are models for this run too; the warning names them, so that an average of
// the models alone is not mistaken for what this run gives.
void warn_of_earlier_chain_outputs(const std::vector<std::string>& names) {
  const std::vector<std::string> earlier = modelrun::earlier_chain_outputs(names);
  if (earlier.empty()) return;
  write_line(screen, " --W- Taken as models, though an earlier averaging run wrote them:");
  for (const std::string& name : earlier) write_line(screen, "      " + name);
  write_line(screen, " --W- Remove them or run in a fresh folder to average the models alone");
}

// The list file made from the files that match a pattern, as the listing commands made it:
// "modelpick.inp" of the working directory for the user, and the run's own copy in its scratch
// folder, which the run reads (another run in the folder may replace the first). Returns the
// path of the own copy.
std::string make_list_file(const std::string& pattern) {
  const std::vector<std::string> names = list_matching_files(pattern);
  warn_of_earlier_chain_outputs(names);
  const std::string own_copy = run_scratch_file(default_list);
  write_result_lines(own_copy, names);
  write_result_lines(default_list, names);
  return own_copy;
}

bool file_exists(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(name, error);
}

// The model names of the list file, read from list_path (the run's own copy of a made list).
std::vector<std::string> read_model_list(const std::string& list_file,
                                         const std::string& list_path) {
  std::ifstream list(list_path);
  if (!list || !file_exists(list_path)) {
    std::string field = list_file;
    field.resize(name_field_length, ' ');
    fail(missing_file, field);
  }
  note_run_input(list_file);
  std::vector<std::string> names;
  std::string line;
  while (names.size() < most_models && std::getline(list, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string name = trimmed(line);
    mapavg::require_name_field(name, name_field_length, "Model file");
    if (!file_exists(name)) fail(missing_file, name);
    write_line(screen, "  File name " + name + " exists");
    note_named_file(name);
    names.push_back(name);
  }
  return names;
}

}  // namespace

const std::vector<std::string>& help_lines() { return help; }

ModelpickOptions parse_arguments(const std::vector<std::string>& words) {
  ModelpickOptions options;
  if (words.empty()) return options;
  options.interactive = false;
  const std::string first = words[0];
  const std::string key = first.substr(0, 2);
  if (key == "/h" || key == "/H") {
    options.help = true;
    return options;
  }
  if (key == "/b" || key == "/B") {
    options.batch = true;
  } else if (first.find_first_of("*?") != std::string::npos) {
    options.pattern = first.find('.') == std::string::npos ? first + ".pdb" : first;
  } else {
    mapavg::require_name_field(first, name_field_length, "List file");
    options.list_file = first;
  }
  if (words.size() >= 2 && (words[1] == "/s" || words[1] == "/S")) options.fast = false;
  const std::string last = upper(words.back());
  if (!last.empty() && last[0] == 'P') {
    options.symmetry = last.substr(0, 4);
    options.symmetry.resize(4, ' ');
    options.fast = false;
  }
  return options;
}

std::vector<std::string> answer_lines(const ModelpickOptions& options,
                                      const std::string& template_name,
                                      const std::string& moved_name,
                                      const std::string& output_name) {
  std::vector<std::string> lines;
  if (!options.fast) lines.push_back(options.symmetry);
  for (const std::string& line : {template_name, std::string("1"), moved_name, std::string("Y"),
                                  output_name, std::string(" "), std::string(" "),
                                  std::string("N")})
    lines.push_back(line);
  return lines;
}

void run_modelpick(const ModelpickOptions& options, const std::string& command_name) {
  for (const std::string& line : banner) write_line(screen, line);
  if (options.help) {
    print_help();
    return;
  }
  // The made list is the user's and the log modelalign's, both by their names: held for the run,
  // so that a second run in the folder never writes them meanwhile.
  std::vector<HeldName> held;
  if (options.batch || !options.pattern.empty())
    held.push_back(hold_fixed_name(default_list, program_name));
  held.push_back(hold_fixed_name(log_file, program_name));
  std::string list_file = options.list_file;
  std::string list_path = list_file;
  if (options.batch) list_path = make_list_file("*.pdb");
  if (!options.pattern.empty()) list_path = make_list_file(options.pattern);
  if (options.interactive) {
    list_file = mapavg::ask_file_name("Input file list", default_list, name_field_length, "List file");
    list_path = list_file;
  }
  // A run that fails leaves no log: not even an earlier run's, which would pass for its own.
  if (list_file != log_file) delete_files(std::vector<std::string>{log_file});
  const std::vector<std::string> names = read_model_list(list_file, list_path);
  if (options.interactive) {
    outinum(screen, " Number of files read: ", static_cast<int>(names.size()));
    write_line(screen, "  ---  Type CR to start (may take long time)  --- ");
    std::string ignored;
    read_line(console_input_unit, ignored);
  }
  if (names.size() < 2)
    fail(" --E- Fatal error: at least two models are needed, found ", names.size());
  const std::string word = modelrun::superposition_program(options.fast, command_name);
  write_line(screen, " cProg: " + word + " < " + modelrun::answer_file);
  const std::size_t n = names.size();
  // The program is told the moved model's whole name, extension included.
  const std::string moved_path = run_scratch_file(moved_model);
  std::vector<double> table(n * n, 0.0);
  for (std::size_t i = 1; i < n; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const double nsd = modelrun::run_superposition(
          word, answer_lines(options, names[i], names[j], moved_path), moved_path,
          "the pair " + names[i] + " and " + names[j], command_name);
      table[i * n + j] = nsd;
      table[j * n + i] = nsd;
    }
  }
  delete_files(std::vector<std::string>{modelrun::scratch_answer_file(), moved_path});
  const Selection selection = select_models(table, n);
  std::string date(24, ' ');
  fdate(date);
  write_selection_log(log_file, list_file, names, table, selection, date);
}

}  // namespace pelmo::modelpick
