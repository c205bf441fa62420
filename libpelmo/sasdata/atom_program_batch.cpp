// The shared batch command line of the atomic-model programs. Wildcards are expanded by the
// directory layer, not by a command interpreter, so a file name never reaches a shell.
#include "sasdata/atom_program_batch.hpp"

#include <cctype>
#include <filesystem>

#include "sasdata/multipole_tables.hpp"  // for cfact
#include "sys/captions.hpp"              // for outcstr
#include "sys/clock.hpp"                 // for f_date
#include "sys/command_line.hpp"          // for r02twkv1, s_getcl, refuse_arguments_longer_than
#include "sys/directory.hpp"             // for list_matching_files, delete_files
#include "sys/failure.hpp"               // for fail
#include "sys/fixed_text.hpp"            // for significant_part
#include "sys/format.hpp"                // for format_text
#include "sys/number_text.hpp"           // for r02c2i1, r02c2r1
#include "sys/run_scratch.hpp"           // for run_scratch_file
#include "sys/units.hpp"                 // for write_line, open_unit

namespace pelmo {

namespace {

// Turns a batch command line into keys and words, and the words into a list of models that are
// processed one after another. start_atom_batch has to run first, since it opens the summary unit
// that the later stops and captions write to. The keys then go through the program's table, a
// trailing data word is taken off the words, and list_atom_models checks what is left and writes
// the list file. run_atom_model_list reads that file back, calls the program for each model and
// closes the summary.
std::string upper(std::string_view text) {
  std::string u(text);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The model list is the run's own, in its scratch folder: another run in the folder neither
// replaces nor deletes it.
std::string list_file_of(const AtomProgramWords& words) {
  return run_scratch_file(std::string(words.word) + "_inp.lst");
}

std::string summary_file_of(const AtomProgramWords& words) {
  return std::string(words.word) + "_summary.txt";
}

}  // namespace

// Cuts at the last dot, so "a.b.sav" gives "SAV"; the callers compare with capitals.
std::string atom_word_extension(std::string_view word) {
  const std::size_t dot = word.rfind('.');
  return dot == std::string_view::npos ? std::string() : upper(word.substr(dot + 1));
}

// Needs the summary unit open. The message is written and the unit closed before fail, because
// nothing after fail is reached.
[[noreturn]] void stop_atom_batch(const std::string& message) {
  write_line(atom_summary_unit, message);
  close_unit(atom_summary_unit);
  fail(message);
}

bool start_atom_batch(const AtomProgramWords& words, AtomBatchLine& batch) {
  constexpr std::size_t longest_batch_word = 255;
  // A longer name would arrive cut, and be refused for its cut extension or as missing.
  refuse_arguments_longer_than(longest_batch_word);
  batch.line = std::string(significant_part(s_getcl()));
  // The parser fills fixed-length text, so it gets 32 blank slots of 255 characters for each of
  // the three lists; significant_part later drops the padding.
  std::vector<std::string> keys(32, std::string(longest_batch_word, ' ')), values = keys,
      positional = keys;
  int key_count = 0, word_count = 0, parse_status = 0;
  // Values follow a key after a blank or "=".
  r02twkv1(batch.line, " =", "''\"\"", "", "/-", keys, values, key_count, positional, word_count,
           parse_status);
  // The parser reports success as -1, not 0. The summary is not open yet, so this stop goes to
  // fail directly instead of through stop_atom_batch.
  if (parse_status != -1) fail(words.parser_error, batch.line);
  for (int i = 0; i < key_count; ++i) {
    batch.keys.emplace_back(significant_part(keys[i]));
    batch.values.emplace_back(significant_part(values[i]));
  }
  for (int i = 0; i < word_count; ++i) batch.words.emplace_back(significant_part(positional[i]));
  // The usage text alone is no run: it leaves no summary.
  if (!batch.keys.empty()) {
    // Only the first key is tested: a help key further along the line is passed on to the
    // program's table like any other key.
    const std::string first = upper(batch.keys[0]);
    if (first == "/HELP" || first == "/H" || first == "-HELP" || first == "-H") {
      print_atom_program_usage(words);
      return false;
    }
  }
  OpenSpec append;
  append.position = FilePosition::append;
  append.role = FileRole::log;
  const std::string summary = summary_file_of(words);
  if (open_unit(atom_summary_unit, summary, append) != 0) {
    fail(" Fatal error: cannot open file ", summary);
  }
  std::string stamp(24, ' ');
  f_date(stamp);
  write_line(atom_summary_unit, " ");
  write_line(atom_summary_unit, " Created by " + std::string(words.capitals) + " v. 27 on " + stamp);
  write_line(atom_summary_unit, " ");
  write_line(atom_summary_unit, " Batch: " + batch.line);
  return true;
}

// The key is capitalised, but the value keeps its case because it may be a file name. For "/lmax",
// key_ is "/LMAX" for the messages and name_ is "LMAX" for matching.
AtomBatchKey::AtomBatchKey(int number, std::string key, std::string value)
    : number_(number), key_(upper(key)), value_(std::move(value)) {
  name_ = key_.empty() ? std::string() : key_.substr(1);
}

// Compares just the first `length` characters, after making sure the key has that many. is("LM",
// 2) accepts "LM" and "LMAX" but not "L"; is("DAT", 3) rejects "DA".
bool AtomBatchKey::is(std::string_view word, std::size_t length) const {
  return name_.size() >= length && name_.compare(0, length, word.substr(0, length)) == 0;
}

int AtomBatchKey::integer() const {
  int status = 0;
  const int v = r02c2i1(value_, status);
  if (status != 0) refuse_value();
  return v;
}

double AtomBatchKey::real() const {
  int status = 0;
  const double v = r02c2r1(value_, status);
  if (status != 0) refuse_value();
  return v;
}

void AtomBatchKey::refuse_value() const {
  stop_atom_batch(" Error: Illegal keyword value: \n" +
                  format_text("(' Keyword # ',I3,':  [',A,']  =  [',A,']')",
                              {number_, key_, value_}));
}

void AtomBatchKey::refuse_key() const {
  stop_atom_batch(" Error: unknown keyword: \n" +
                  format_text("(' Keyword # ',I3,':  [',A,']  =  [',A,']')",
                              {number_, key_, value_}));
}

void read_atom_batch_keys(const AtomBatchLine& batch,
                          const std::function<void(const AtomBatchKey&)>& table) {
  for (std::size_t i = 0; i < batch.keys.size(); ++i) {
    // Keys are numbered from 1, as the error messages show them. keys and values are parallel
    // lists filled in pairs by start_atom_batch.
    table(AtomBatchKey(static_cast<int>(i + 1), batch.keys[i], batch.values[i]));
  }
}

bool read_shared_atom_key(const AtomBatchKey& k, SharedAtomKeys& t) {
  if (k.is("LM", 2)) {
    t.grid.lmax = k.integer();
  } else if (k.is("FB", 2)) {
    t.grid.grid_order = k.integer();
  } else if (k.is("NS", 2)) {
    t.grid.points = k.integer();
  } else if (k.is("SM", 2)) {
    t.grid.s_max = k.real();
  } else if (k.is("KP", 2)) {
    // An empty value gives an empty first letter, which is not "N", so a bare key turns keep on. A
    // value such as "no" leaves the flag as it was and does not clear it.
    if (upper(k.value()).substr(0, 1) != "N") t.keep = true;
  } else if (k.is("DAT", 3)) {
    t.data_file = k.value();
    t.fit = true;
    outcstr(atom_summary_unit, "Data file name", t.data_file);
  } else {
    // False hands the key back to the caller, which can try its own keys before refusing it.
    return false;
  }
  return true;
}

// Must run before list_atom_models, which accepts no .dat word among .pdb models. Only the last
// word is looked at, and it is removed once the file is known to exist.
std::string take_atom_data_word(std::vector<std::string>& words) {
  if (words.empty() || atom_word_extension(words.back()) != "DAT") return {};
  const std::string data = words.back();
  if (!std::filesystem::exists(data)) stop_atom_batch(" Error -- File does not exist " + data);
  outcstr(atom_summary_unit, "Data file name", data);
  words.pop_back();
  return data;
}

void take_atom_data_file(std::vector<std::string>& words, std::string& data_file, bool& fit) {
  const std::string data = take_atom_data_word(words);
  // No data word leaves both targets alone, so a file set earlier by the DAT key stays in force; a
  // data word found here replaces it.
  if (data.empty()) return;
  data_file = data;
  fit = true;
}

ProgramOption list_atom_models(const AtomProgramWords& words, std::vector<std::string> names,
                               bool check_save_words) {
  const std::string list_file = list_file_of(words);
  // The old list goes before the words are checked, so a stop on a bad word leaves no earlier list
  // behind.
  delete_files(std::vector<std::string>{list_file});
  std::vector<std::string> models;
  ProgramOption option = ProgramOption::amplitudes;
  if (names.empty()) names.push_back("ALL");
  if (upper(names[0]) == "ALL") {
    if (names.size() > 1) stop_atom_batch(" Error -- Unexpected words encountered ");
    for (const char* pattern : {"*.pdb", "*.ent"}) {
      for (const std::string& f : list_matching_files(pattern)) models.push_back(f);
    }
  } else {
    // The first word decides for the whole list: "a.sav b.pdb" is a restore, and b.pdb is then
    // refused only when check_save_words is set, while "b.pdb a.sav" is refused in either case.
    if (atom_word_extension(names[0]) == "SAV") option = ProgramOption::restore;
    for (const std::string& w : names) {
      const std::string ext = atom_word_extension(w);
      const bool fits = option == ProgramOption::restore ? !check_save_words || ext == "SAV"
                                                         : ext == "PDB" || ext == "ENT";
      if (!fits) stop_atom_batch(" Error -- Wrong extension: " + ext);
      const bool wildcard = w.find_first_of("*?") != std::string::npos;
      if (!wildcard && !std::filesystem::exists(w)) {
        stop_atom_batch(" Error -- File does not exist " + w);
      }
      // A wildcard that matches nothing adds nothing and does not stop here; run_atom_model_list
      // deals with a list that stays empty.
      for (const std::string& f : wildcard ? list_matching_files(w) : std::vector<std::string>{w}) {
        models.push_back(f);
      }
    }
  }
  OpenSpec spec;
  open_unit(atom_work_unit, list_file, spec);
  for (const std::string& n : models) write_line(atom_work_unit, n);
  close_unit(atom_work_unit);
  return option;
}

void run_atom_model_list(const AtomProgramWords& words, ProgramOption option,
                         const std::function<void(const std::string&)>& process) {
  const std::string list_file = list_file_of(words);
  // The list file goes at the end, also when a model stops the run.
  struct ListFileRemover {
    std::string name;
    ~ListFileRemover() { delete_files(std::vector<std::string>{name}); }
  } remover{list_file};
  print_atom_program_banner(words);
  std::vector<std::string> models;
  {
    OpenSpec spec;
    spec.status = FileStatus::existing;
    open_unit(atom_work_unit, list_file, spec);
    std::string name;
    // All names are read and the unit is closed before the first model starts, so processing does
    // not depend on the list staying open. Blank lines are skipped.
    while (read_line(atom_work_unit, name) == 0) {
      if (!significant_part(name).empty()) models.emplace_back(significant_part(name));
    }
    close_unit(atom_work_unit);
  }
  // A data file alone (or wildcards that match nothing) leaves nothing to compute or fit: a run
  // that ended without any result is not a success.
  if (models.empty()) {
    stop_atom_batch(option == ProgramOption::restore ? no_save_file_text : no_pdb_file_text);
  }
  for (const std::string& model : models) {
    print_atom_option_menu(words);
    cfact();
    // Looks again although the words were checked when listed, since a file may vanish while
    // earlier models are running. Save files are left to the program's own reading.
    if (option != ProgramOption::restore && !std::filesystem::exists(model)) {
      stop_atom_batch(" Error -- File does not exist " + model);
    }
    process(model);
  }
  // Reached when every model has returned normally; stop_atom_batch closes the unit itself.
  close_unit(atom_summary_unit);
}

}  // namespace pelmo
