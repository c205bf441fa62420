// The front end of neutscat on the shared one: its words and usage text, its keys in their
// order, the positional data word and the loop over the listed models.
#include "neutscat.hpp"

#include <string>
#include <vector>

#include "plot/plot.hpp"                   // for gratyp
#include "sasdata/atom_program_batch.hpp"  // for start_atom_batch, read_atom_batch_keys
#include "sys/captions.hpp"                // for outcstr
#include "sys/failure.hpp"                 // for fail
#include "sys/fixed_text.hpp"              // for padded_text
#include "sys/sysinf.hpp"                  // for sysinf

namespace pelmo::neutscat {

namespace {

// Help text that reaches the shared front end through program_words. The defaults quoted here are
// plain text, separate from the values in Options: "/sm ... default 0.5" and s_max_key = 0.5, for
// example, have to be changed together.
constexpr std::string_view usage_lines[] = {
    " Use in the batch mode: ",
    " neutscat [<Inp_File1>]...[<Inp_FileK>] [<Dat_File>]",
    " [/param1 <param1>]...[/paramN <paramN>] ",
    "",
    "where the arguments Inp_File can be either the",
    "names of a PDB format file (extension .pdb or .ent)",
    "or NEUTSCAT save file (extension .sav). Wildcards",
    "(e.g. m?.sav or 1a*.ent or *.pdb) are permitted, in",
    "which case the program makes a loop over these files",
    "If Inp_File is not specified or Inp_File = all",
    "then all PDB and ENT files will be processed",
    "Dat_File is experimental scattering data file name.",
    "When no experimental file name is given, intensity",
    "is predicted with default parameters (no fitting)",
    "",
    "The following program options can be given as",
    "keys with parameters",
    "/lm   Maximum order of harmonics (default 15)",
    "/fb   Order of Fibonacci grid (default 17)",
    "/sm   Maximum scattering vector (default 0.5)",
    "/ns   # points in computed curve (default 51)",
    "/D2O  D2O fraction (default 1.0)",
    "/un   Angular units (default 1)",
    "/dro  Contrast of hydration shell (0.03 e/A**3)",
    "/per  Perdeuteration of all chains",
    "/res  Resolution file name",
    "/kp   Whether to keep output files other than",
    "      (i)  in fitting mode: *.log and *.fit",
    "      (ii) in prediction mode: *.log, *.alm and *.int",
    "      (default No, i.e. other files will be deleted)",
    "Examples:",
    "",
    "neutscat  6lyz.pdb  /lm 20  /D2O 0.5",
    "for calculation of the scattering intensity",
    "from the PDB file 6lyz.pdb with Lmax = 20, D2O",
    "fraction = 0.5 and without fitting",
    "",
    "neutscat Models/tr*.pdb trd2o.dat /res ill.res",
    "for processing all PDB files in directory",
    "\"/Models\" with the names beginning with \"tr\"",
    "fitting experimental data trd2o.dat using",
    "smearing parameters contained in the resolution",
    "file ill.res",
    "",
    "neutscat2 *.sav exp.dat /un 2",
    "for restoring the scattering intensity from all",
    "sav files in the current directory and fitting",
    "the experimental data in the file exp.dat in which",
    "scattering vector is given in inverse nanometers.",
    "",
};

// The keys of the batch command line into the options, in neutscat's order.
void read_keys(const AtomBatchLine& batch, Options& o) {
  // The shared keys land in these four fields of o, so the chain below handles just neutscat's own
  // keys and can read a shared value back from o at once.
  SharedAtomKeys shared{o.grid, o.keep, o.fit, o.data_file};
  read_atom_batch_keys(batch, [&](const AtomBatchKey& k) {
    if (read_shared_atom_key(k, shared)) {
      // The shared reader has by now put the /sm value in the grid; the copy in s_max_key lets
      // run_batch set it again before a later model.
      if (k.is("SM", 2)) o.s_max_key = o.grid.s_max;
    } else if (k.is("UN", 2)) {
      o.unit = k.integer();
    } else if (k.is("D2O", 3)) {
      const double x = k.real();
      // Both ends are accepted, so 0 and 1 pass, while 1.2 stops the whole run and not just one
      // model.
      if (x < 0 || x > 1) fail("Error: Illegal keyword value: ", k.value());
      o.d2o_fraction = x;
    } else if (k.is("DRO", 3)) {
      o.shell_contrast = k.real();
      // The flag tells an explicit /dro 0 from no key at all, which the value 0 alone could not
      // do.
      o.shell_contrast_given = true;
    } else if (k.is("PER", 3)) {
      // Stored without a range check, unlike /D2O.
      o.perdeuteration = k.real();
    } else if (k.is("RES", 3)) {
      o.resolution_file = k.value();
    } else {
      k.refuse_key();
    }
  });
}

// Keys are read before the positional words are sorted into data file and models, and all models
// then share one Options. If start_atom_batch returns false, nothing is processed and status stays
// as it was, which gives exit status 0.
void run_batch(Options& o, RunStatus& status) {
  o.batch = true;
  AtomBatchLine batch;
  if (!start_atom_batch(program_words, batch)) return;
  read_keys(batch, o);
  std::vector<std::string> positional = batch.words;
  // Has to run before list_atom_models, which would otherwise get the data file name among the
  // models.
  take_atom_data_file(positional, o.data_file, o.fit);
  // A first .sav word selects the restore option; the other words are then not checked.
  o.option = list_atom_models(program_words, positional, false);
  run_atom_model_list(program_words, o.option, [&](const std::string& model) {
    // Options outlives the model and its grid can be changed during a run, so each model starts
    // again from the /sm value or its default.
    o.grid.s_max = o.s_max_key;
    process_model(model, o, status);
  });
}

// Handles a single model and leaves o.batch false, so questions are asked and no summary line is
// written.
void run_dialogue(Options& o, RunStatus& status) {
  o.keep = true;
  const std::string input = start_atom_dialogue(program_words, o.option, o.grid);
  process_model(input, o, status);
}

}  // namespace

// A const object at namespace scope is local to its source file by default; the extern declaration
// in neutscat.hpp gives this one the external linkage that model_run.cpp needs.
const AtomProgramWords program_words{
    "neutscat", "NEUTSCAT", "N E U T S C A T", "   N E U T S C A T    Version 2.7  -- 06/11/09 ",
    " Errors in comand line are encountered: \n", usage_lines};

int run_neutscat(const std::vector<std::string>& arguments) {
  sysinf().cpuName = padded_text("i686", sysinf_word_length);
  Options options;
  RunStatus status;
  std::string backend(2, ' ');
  gratyp(backend);
  // Arguments alone do not select batch mode: with the "QW" backend the dialogue starts even when
  // arguments are given.
  if (!arguments.empty() && backend != "QW") {
    run_batch(options, status);
  } else {
    run_dialogue(options, status);
  }
  // A failed model does not end the loop in run_batch; the flag it leaves in status becomes exit
  // status 1 here.
  return status.failed ? 1 : 0;
}

}  // namespace pelmo::neutscat
