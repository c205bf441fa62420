// The front end of atomscat on the shared one: its words and usage text, its keys, and the
// two-pass mode of several data files.
#include "atomscat.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "output_files.hpp"                // for log_version_line
#include "plot/plot.hpp"                  // for gratyp
#include "sasdata/atom_program_batch.hpp"  // for start_atom_batch, read_atom_batch_keys
#include "sys/captions.hpp"               // for outcstr
#include "sys/directory.hpp"              // for list_matching_files, delete_files
#include "sys/format.hpp"                 // for write_formatted
#include "sys/run_scratch.hpp"            // for run_scratch_file
#include "sys/shell.hpp"                  // for own_executable, run_program_vector
#include "sys/units.hpp"                  // for write_line, write_result_lines

namespace pelmo::atomscat {

namespace {

constexpr std::string_view usage_lines[] = {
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

std::string upper(std::string_view text) {
  std::string u(text);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The arguments the two passes of several data files get: every accepted key for the first
// pass; /un, /kp, /cs and /dns for the fit passes.
struct PassArguments {
  std::vector<std::string> first, fit;
};

// The keys of the batch command line into the options, in atomscat's order.
void read_keys(const AtomBatchLine& batch, Options& o, PassArguments& passes) {
  SharedAtomKeys shared{o.grid, o.keep, o.fit, o.data_file};
  read_atom_batch_keys(batch, [&](const AtomBatchKey& k) {
    const std::string& value = k.value();
    if (read_shared_atom_key(k, shared)) {
      // a grid key, /kp or /dat
    } else if (k.is("UN", 2)) {
      o.unit = k.integer();
      o.unit_given = true;
    } else if (k.is("DNS", 3)) {
      o.solvent_density = k.real();
    } else if (k.is("DRO", 3)) {
      o.shell_contrast = k.real();
    } else if (k.is("CS", 2)) {
      if (value.empty() || std::string("NnYy").find(value[0]) == std::string::npos) {
        k.refuse_value();
      }
      o.subtract_constant = value[0];
    } else {
      k.refuse_key();
    }
    passes.first.insert(passes.first.end(), {k.key(), value});
    if (k.is("UN", 2)) passes.fit.insert(passes.fit.end(), {"/un", value});
    if (k.is("KP", 2) && o.keep) passes.fit.insert(passes.fit.end(), {"/kp", "Y"});
    if (k.is("CS", 2)) passes.fit.insert(passes.fit.end(), {"/cs", value.substr(0, 1)});
    if (k.is("DNS", 3)) passes.fit.insert(passes.fit.end(), {"/dns", value});
  });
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
  // The data list is the run's own, in its scratch folder, apart from another run's.
  const std::string data_list_file = run_scratch_file("data_inp.lst");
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
  write_result_lines(data_list_file, data);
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

void run_batch(Options& o, RunStatus& status, const std::string& program_path) {
  o.batch = true;
  AtomBatchLine batch;
  if (!start_atom_batch(program_words, batch)) return;
  PassArguments passes;
  read_keys(batch, o, passes);
  std::vector<std::string> positional = batch.words;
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
  take_atom_data_file(positional, o.data_file, o.fit);
  o.option = list_atom_models(program_words, positional, true);
  run_atom_model_list(program_words, o.option, [&](const std::string& model) {
    process_model(model, o, status, summary_unit);
  });
}

void run_dialogue(Options& o, RunStatus& status) {
  o.keep = true;
  const std::string input = start_atom_dialogue(program_words, o.option, o.grid);
  process_model(input, o, status, 0);
}

}  // namespace

const AtomProgramWords program_words{
    "atomscat", "ATOMSCAT", "A T O M S C A T", log_version_line,
    " Errors in command line are encountered:\n", usage_lines};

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
