// The front end of atomscat: banner, option menu, the dialogue of one model and the batch
// command line with its list of models.
#include "atomscat.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "plot/plot.hpp"                  // for gratyp
#include "sasdata/multipole_tables.hpp"   // for cfact
#include "sys/captions.hpp"               // for outcstr
#include "sys/clock.hpp"                  // for f_date
#include "sys/command_line.hpp"           // for r02twkv1, s_getcl
#include "sys/dialogue.hpp"               // for askinum, asknam
#include "sys/directory.hpp"              // for list_matching_files, delete_files
#include "sys/failure.hpp"                // for fail
#include "sys/fixed_text.hpp"             // for significant_part
#include "sys/format.hpp"                 // for write_formatted
#include "sys/number_text.hpp"            // for r02c2i1, r02c2r1
#include "sys/shell.hpp"                  // for run_program_vector
#include "sys/units.hpp"                  // for write_line, open_unit

namespace pelmo::atomscat {

namespace {

constexpr const char* model_list_file = "atomscat_inp.lst";
constexpr const char* summary_file = "atomscat_summary.txt";

std::string upper(std::string_view text) {
  std::string u(text);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string extension_of(std::string_view word) {
  const std::size_t dot = word.rfind('.');
  return dot == std::string_view::npos ? std::string() : upper(word.substr(dot + 1));
}

void banner() {
  const std::string rule = " ***  " + std::string(48, '-') + "  *** ";
  auto framed = [](std::string_view text) {
    std::string line = " ***  " + std::string(text);
    line.resize(54, ' ');
    return line + "  *** ";
  };
  write_line(console_output_unit, "");
  write_line(console_output_unit, rule);
  write_line(console_output_unit, framed("A T O M S C A T   Wintel/UNIX/Linux version 2.7"));
  write_line(console_output_unit, framed("Version (LMAX=50) for small and wide angles"));
  write_line(console_output_unit, framed("Last revised  ---  05/11/09 12:00"));
  write_line(console_output_unit, rule);
  write_line(console_output_unit, "");
}

void option_menu() {
  const char* rule = " ------------------------------------------------ ";
  write_line(console_output_unit, rule);
  write_line(console_output_unit, "                 Program options :       ");
  write_line(console_output_unit, " 0 - evaluate scattering amplitudes and envelope ");
  write_line(console_output_unit, " 1 - evaluate only envelope and Flms ");
  write_line(console_output_unit, " 2 - read ATOMSCAT information from a .sav file ");
  write_line(console_output_unit, "  Type atomscat /help for batch mode use");
  write_line(console_output_unit, rule);
  write_line(console_output_unit, "");
}

const std::vector<std::string> usage_lines = {
    " Use in the batch mode: ",
    " atomscat [<Inp_File1>]...[<Inp_FileK>] [<Dat_File>]",
    " [/param1 <param1>]...[/paramN <paramN>] ",
    "",
    "where the arguments Inp_File can be either the",
    "names of a PDB format file (extension .pdb or .ent)",
    "or ATOMSCAT save file (extension .sav). Wildcards",
    "(e.g. m?.sav or 1a*.ent or *.pdb) are permitted, in",
    "which case the program makes a loop over these files",
    "If Inp_File is not specified or Inp_File = all",
    "then all PDB and ENT files will be processed",
    "Dat_File is experimental scattering data file name.",
    "When no experimental file name is given the intensity",
    "is predicted with default parameters (no fitting)",
    "",
    "The following program options can be given as",
    "keys with parameters",
    "/lm   Maximum order of harmonics (default 15)",
    "/fb   Order of Fibonacci grid (default 17)",
    "/sm   Maximum scattering vector (default 0.5)",
    "/ns   # points in computed curve (default 51)",
    "/un   Angular units (default 1)",
    "/dns  Solvent density (default 0.334 e/A**3)",
    "/dro  Contrast of hydration shell (0.03 e/A**3)",
    "/kp   Whether to keep output files other than",
    "      (i)  in fitting mode: *.log and *.fit",
    "      (ii) in prediction mode: *.log, *.alm and *.int",
    "      (default No, i.e. other files will be deleted)",
    "/cs   Constant subtraction <Y>es/<N>o (default no)",
    "",
    "Examples:",
    "",
    "atomscat 6lyz.pdb  /lm 20",
    "for calculation of the scattering intensity",
    "from the PDB file 6lyz.pdb with Lmax = 20 and",
    "without fitting",
    "",
    "atomscat mod*.pdb exp.dat /un 2",
    "for processing all PDB files with the names",
    "beginning with \"mod\" and fitting experimental",
    "data exp.dat in which scattering vector is",
    "given in inverse nanometers.",
    "",
    "atomscat *.sav lyzexp.dat",
    "for restoring the scattering intensity from all",
    "sav files in the current directory and fitting",
    "the experimental data in the file lyzexp.dat",
};

void print_usage() {
  std::size_t width = 0;
  for (const std::string& l : usage_lines) width = std::max(width, l.size() + 1);
  for (const std::string& l : usage_lines) {
    std::string line = l.empty() || l[0] != ' ' ? " " + l : l;
    line.resize(width, ' ');
    write_line(console_output_unit, line);
  }
}

// Writes a stop message on the screen and in the summary file, and stops.
[[noreturn]] void stop_batch(const std::string& message) {
  write_line(summary_unit, message);
  close_unit(summary_unit);
  fail(message);
}

std::string key_line(int number, const std::string& key, const std::string& value) {
  return format_text("(' Keyword # ',I3,':  [',A,']  =  [',A,']')", {number, key, value});
}

// The keys of the batch command line into the options.
// The arguments the two passes of several data files get: every accepted key for the first
// pass; /un, /kp, /cs and /dns for the fit passes.
struct PassArguments {
  std::vector<std::string> first, fit;
};

void read_keys(std::span<const std::string> keys, std::span<const std::string> values, int count,
               Options& o, PassArguments& passes) {
  for (int i = 0; i < count; ++i) {
    const std::string key = upper(significant_part(keys[i]));
    const std::string value(significant_part(values[i]));
    const std::string name = key.substr(1);
    auto bad_value = [&] {
      write_line(summary_unit, " Error: Illegal keyword value: ");
      stop_batch(" Error: Illegal keyword value: \n" + key_line(i + 1, key, value));
    };
    auto integer = [&](int& target) {
      int status = 0;
      const int v = r02c2i1(value, status);
      if (status != 0) bad_value();
      target = v;
    };
    auto real = [&](double& target) {
      int status = 0;
      const double v = r02c2r1(value, status);
      if (status != 0) bad_value();
      target = v;
    };
    auto is = [&](const char* word, std::size_t length) {
      return name.compare(0, length, word) == 0 && name.size() >= length;
    };
    if (is("LM", 2)) {
      integer(o.lmax);
    } else if (is("FB", 2)) {
      integer(o.grid_order);
    } else if (is("NS", 2)) {
      integer(o.points);
    } else if (is("UN", 2)) {
      integer(o.unit);
      o.unit_given = true;
    } else if (is("SM", 2)) {
      real(o.s_max);
    } else if (is("DNS", 3)) {
      real(o.solvent_density);
    } else if (is("DRO", 3)) {
      real(o.shell_contrast);
    } else if (is("KP", 2)) {
      if (upper(value).substr(0, 1) != "N") o.keep = true;
    } else if (is("DAT", 3)) {
      o.data_file = value;
      o.fit = true;
      outcstr(summary_unit, "Data file name", o.data_file);
    } else if (is("CS", 2)) {
      if (value.empty() || std::string("NnYy").find(value[0]) == std::string::npos) bad_value();
      o.subtract_constant = value[0];
    } else {
      write_line(summary_unit, " Error: unknown keyword: ");
      stop_batch(" Error: unknown keyword: \n" + key_line(i + 1, key, value));
    }
    passes.first.insert(passes.first.end(), {key, value});
    if (is("UN", 2)) passes.fit.insert(passes.fit.end(), {"/un", value});
    if (is("KP", 2) && o.keep) passes.fit.insert(passes.fit.end(), {"/kp", "Y"});
    if (is("CS", 2)) passes.fit.insert(passes.fit.end(), {"/cs", value.substr(0, 1)});
    if (is("DNS", 3)) passes.fit.insert(passes.fit.end(), {"/dns", value});
  }
}

// The output stem of a model word as the first pass names its saves: the file name without
// directory and extension (wildcards kept), three leading "pdb" or "PDB" removed.
std::string model_stem(const std::string& word) {
  std::string stem = std::filesystem::path(word).filename().string();
  const std::size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem.erase(dot);
  if (stem.rfind("pdb", 0) == 0 || stem.rfind("PDB", 0) == 0) stem.erase(0, 3);
  return stem;
}

// Removes the model's own earlier saves: stem, two digits, ".sav", in the working directory.
void delete_old_saves(const std::string& stem) {
  std::vector<std::string> saves;
  for (const std::string& f : list_matching_files(stem + "??.sav")) {
    const std::string digits = f.substr(f.size() - 6, 2);
    if (std::isdigit(static_cast<unsigned char>(digits[0])) &&
        std::isdigit(static_cast<unsigned char>(digits[1]))) {
      saves.push_back(f);
    }
  }
  delete_files(saves);
}

// The program's own executable, for the passes.
std::string own_executable(const std::string& program_path) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? program_path : self.string();
}

// Runs one pass and reports a pass that did not start or did not end with status 0.
void run_pass(const std::vector<std::string>& argv, RunStatus& status) {
  std::string error_text;
  const int code = run_program_vector(argv, error_text);
  if (code != 0) {
    write_formatted(console_output_unit, "(A,I6,1X,A)",
                    {" Error -- A pass ended with status ", code, error_text});
    status.failed = true;
  }
}

// Several data files: one pass computes every model and keeps its files, then one pass per
// data file fits the saved amplitudes.
void run_two_passes(const std::vector<std::string>& positional, const PassArguments& passes,
                    const std::string& program, RunStatus& status) {
  close_unit(summary_unit);
  constexpr const char* data_list_file = "data_inp.lst";
  delete_files(std::vector<std::string>{data_list_file});
  std::vector<std::string> first = {program}, fit = {program}, data;
  first.insert(first.end(), passes.first.begin(), passes.first.end());
  for (const std::string& w : positional) {
    if (upper(w).find(".DAT") != std::string::npos) {
      for (const std::string& f : list_matching_files(w)) data.push_back(f);
    } else {
      first.push_back(w);
      const std::string stem = model_stem(w);
      fit.push_back(stem + "??.sav");
      delete_old_saves(stem);
    }
  }
  {
    OpenSpec spec;
    open_unit(work_unit, data_list_file, spec);
    for (const std::string& d : data) write_line(work_unit, d);
    close_unit(work_unit);
  }
  first.insert(first.end(), {"/kp", "Y"});
  fit.insert(fit.end(), passes.fit.begin(), passes.fit.end());
  run_pass(first, status);
  for (const std::string& d : data) {
    std::vector<std::string> argv = fit;
    argv.push_back(d);
    run_pass(argv, status);
  }
  delete_files(std::vector<std::string>{data_list_file});
}

// Expands the model words into the list file; returns the program option of the list.
ProgramOption list_models(std::vector<std::string> words) {
  delete_files(std::vector<std::string>{model_list_file});
  std::vector<std::string> names;
  ProgramOption option = ProgramOption::amplitudes;
  if (words.empty()) words.push_back("ALL");
  if (upper(words[0]) == "ALL") {
    if (words.size() > 1) stop_batch(" Error -- Unexpected words encountered ");
    for (const char* pattern : {"*.pdb", "*.ent"}) {
      for (const std::string& f : list_matching_files(pattern)) names.push_back(f);
    }
  } else {
    if (extension_of(words[0]) == "SAV") option = ProgramOption::restore;
    for (const std::string& w : words) {
      const std::string ext = extension_of(w);
      const bool fits = option == ProgramOption::restore ? ext == "SAV" : ext == "PDB" || ext == "ENT";
      if (!fits) stop_batch(" Error -- Wrong extension: " + ext);
      const bool wildcard = w.find_first_of("*?") != std::string::npos;
      if (!wildcard && !std::filesystem::exists(w)) stop_batch(" Error -- File does not exist " + w);
      for (const std::string& f : wildcard ? list_matching_files(w) : std::vector<std::string>{w}) {
        names.push_back(f);
      }
    }
  }
  OpenSpec spec;
  open_unit(work_unit, model_list_file, spec);
  for (const std::string& n : names) write_line(work_unit, n);
  close_unit(work_unit);
  return option;
}

void run_batch(Options& o, RunStatus& status, const std::string& program_path) {
  o.batch = true;
  const std::string line(significant_part(s_getcl()));
  std::vector<std::string> keys(32, std::string(255, ' ')), values = keys, words = keys;
  int key_count = 0, word_count = 0, parse_status = 0;
  // Values follow a key after a blank or "=".
  r02twkv1(line, " =", "''\"\"", "", "/-", keys, values, key_count, words, word_count,
           parse_status);
  if (parse_status != -1) {
    fail(" Errors in command line are encountered:\n", line);
  }
  OpenSpec append;
  append.position = FilePosition::append;
  if (open_unit(summary_unit, summary_file, append) != 0) {
    fail(" Fatal error: cannot open file ", summary_file);
  }
  std::string stamp(24, ' ');
  f_date(stamp);
  write_line(summary_unit, " ");
  write_line(summary_unit, " Created by ATOMSCAT v. 27 on " + stamp);
  write_line(summary_unit, " ");
  write_line(summary_unit, " Batch: " + line);
  if (key_count > 0) {
    const std::string first = upper(significant_part(keys[0]));
    if (first == "/HELP" || first == "/H" || first == "-HELP" || first == "-H") {
      print_usage();
      close_unit(summary_unit);
      return;
    }
  }
  PassArguments passes;
  read_keys(keys, values, key_count, o, passes);
  std::vector<std::string> positional;
  for (int i = 0; i < word_count; ++i) positional.emplace_back(significant_part(words[i]));
  int data_words = 0;
  bool data_wildcard = false;
  for (const std::string& w : positional) {
    if (upper(w).find(".DAT") != std::string::npos) {
      ++data_words;
      data_wildcard = data_wildcard || w.find_first_of("*?") != std::string::npos;
    }
  }
  if (data_words >= 2 || data_wildcard) {
    run_two_passes(positional, passes, own_executable(program_path), status);
    return;
  }
  if (!positional.empty() && extension_of(positional.back()) == "DAT") {
    const std::string data = positional.back();
    if (!std::filesystem::exists(data)) stop_batch(" Error -- File does not exist " + data);
    o.data_file = data;
    o.fit = true;
    outcstr(summary_unit, "Data file name", o.data_file);
    positional.pop_back();
  }
  o.option = list_models(positional);
  // The list file goes at the end, also when a model stops the run.
  struct ListFileRemover {
    ~ListFileRemover() { delete_files(std::vector<std::string>{model_list_file}); }
  } remover;
  banner();
  std::vector<std::string> models;
  {
    OpenSpec spec;
    spec.status = FileStatus::existing;
    open_unit(work_unit, model_list_file, spec);
    std::string name;
    while (read_line(work_unit, name) == 0) {
      if (!significant_part(name).empty()) models.emplace_back(significant_part(name));
    }
    close_unit(work_unit);
  }
  for (const std::string& model : models) {
    option_menu();
    cfact();
    if (o.option != ProgramOption::restore && !std::filesystem::exists(model)) {
      stop_batch(" Error -- File does not exist " + model);
    }
    process_model(model, o, status, summary_unit);
  }
  close_unit(summary_unit);
}

void run_dialogue(Options& o, RunStatus& status) {
  banner();
  o.keep = true;
  int option = 0;
  while (true) {
    option_menu();
    askinum("Enter your option", option);
    if (option >= 0 && option <= 2) break;
  }
  o.option = static_cast<ProgramOption>(option);
  cfact();
  std::string name(255, ' ');
  if (o.option == ProgramOption::restore) {
    asknam("Save file name", "sav", name);
  } else {
    asknam("Brookhaven file name", "pdb", name);
  }
  std::string input(significant_part(name));
  if (o.option != ProgramOption::restore) {
    while (true) {
      if (!std::filesystem::exists(input)) fail(" Error -- File does not exist ", input);
      if (can_read(input)) break;
      name.assign(255, ' ');
      asknam("Brookhaven file name", "pdb", name);  // exists but cannot be opened: ask again
      input = std::string(significant_part(name));
    }
  }
  if (o.option != ProgramOption::restore) {
    askinum(" Maximum order of  harmonics ", o.lmax);
    if (o.lmax >= 21) {
      o.grid_order = 18;
      o.s_max = 1.0;
    }
    askinum(" Order of Fibonacci grid     ", o.grid_order);
  }
  process_model(input, o, status, 0);
}

}  // namespace

int run_atomscat(const std::vector<std::string>& arguments, const std::string& program_path) {
  Options options;
  RunStatus status;
  std::string backend(2, ' ');
  gratyp(backend);
  if (!arguments.empty() && backend != "QW") {
    run_batch(options, status, program_path);
  } else {
    run_dialogue(options, status);
  }
  return status.failed ? 1 : 0;
}

}  // namespace pelmo::atomscat
