// The chainpool run driver. Structure k is built from a seed of its own, recorded in the run
// log before its draws, so that the regeneration mode rebuilds any model from the log alone;
// the draws of one model come in a fixed order, and its seed is all that decides it.
#include "chainpool_run.hpp"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "model_building.hpp"         // for ModelBuilder, DomainPlacement
#include "model_output.hpp"           // for model_records, seed_line, size_list_line
#include "num/random.hpp"             // for start_random_sequence
#include "pool_file.hpp"              // for write_pool_s_block, write_pool_curve
#include "sasdata/model_scattering.hpp"  // for modelscat
#include "sequence_domains.hpp"       // for read_sequence, read_domain, check_domain_count
#include "sys/captions.hpp"           // for outinum
#include "sys/clock.hpp"              // for process_clock_seed
#include "sys/command_line.hpp"       // for s_iargc, s_getarg, join_command_arguments
#include "sys/dialogue.hpp"           // for askans, askinum, askdnum, asknam
#include "sys/failure.hpp"            // for fail
#include "sys/file_identity.hpp"      // for same_file, input_replaced_by, input_replaced_text
#include "sys/fixed_text.hpp"         // for trimmed_text, padded_text, printable_text
#include "sys/format.hpp"             // for format_text, list_directed_text, read_list_directed
#include "sys/line_input.hpp"         // for note_refused_answer, say_refused_answer
#include "sys/messages.hpp"           // for i05mes
#include "sys/run_scratch.hpp"        // for run_scratch_file, publish_scratch_file
#include "sys/units.hpp"              // for open_unit, write_line, close_unit, say

namespace pelmo::chainpool {
namespace {

// The channels of a run.
constexpr int marker_unit = 53;
constexpr int log_unit = 56;
constexpr int size_list_unit = 57;
constexpr int pool_unit = 58;
constexpr int earlier_log_unit = 62;

// Switch mode examines the command-line words 2 to 30.
constexpr int last_switch_word = 30;
// The structure number of a regeneration before word 3 is read.
constexpr int no_structure = 15001;
// The limits of the curve questions.
constexpr int max_order_asked = 50;
constexpr double max_s_asked = 1.5;
constexpr int max_points = 101;

// The empty marker read as the one pseudo-domain of a construct without domains, and the name
// every model of a run that keeps none is written under. Both are the run's own scratch files
// while it goes, so that two runs in one folder never read each other's; a run that keeps no
// model leaves its last one under this name when it ends.
constexpr const char* marker_file = "tmp.pdb";

constexpr const char* rule_line = "***  ------------------------------------------------  ***";
constexpr const char* program_line = "***   CHAINPOOL      Wintel/UNIX/Linux version 1.3     ***";
constexpr const char* purpose_line = "***   Random C-alpha models of a flexible protein      ***";
constexpr const char* type_heading = "   Type of models to create";
constexpr const char* log_version_text = "CHAINPOOL  Version 1.3";
constexpr const char* random_type_caption = "Chain type                   ";
constexpr const char* native_type_caption = "Chain type:                  ";
constexpr const char* seed_heading = "Structure number         Seed";

// The parts of the run that the structure loop uses: the sequence with its domains (the
// pseudo-domain when there is none) and the domains' file names.
struct Construct {
  ChainResidues residues;
  std::vector<RigidDomain> domains;
  std::vector<std::string> domain_files;
};

// Whether the name is that of a file (a blank name never is).
bool file_exists(const std::string& name) {
  return !name.empty() && std::filesystem::is_regular_file(name);
}

// The refusal of an output name that leads to a file the run reads.
std::string replaces_input_text(const std::string& output, const std::string& input) {
  return input_replaced_text(printable_text(output), printable_text(input));
}

// The last model of a run that keeps none is left under the marker's name: an input there is
// refused, or it would be lost.
std::string marker_refusal(const std::string& input) {
  return same_file(marker_file, input) ? replaces_input_text(marker_file, input) : std::string();
}

// Where a model named `name` is written and read back while the run goes: a numbered model in
// its place, the one of a run that keeps none in the run's scratch.
std::string working_model_path(const std::string& name, bool keep_models) {
  return keep_models ? name : run_scratch_file(name);
}

// The refusal of the first output of a run (the pool, the size list, the run log, every model
// file) that leads to one of its inputs; empty when there is none.
std::string output_refusal(const RunSettings& settings) {
  std::vector<std::string> inputs = settings.domain_files;
  inputs.push_back(settings.sequence_file);
  std::vector<std::string> outputs = {pool_file_name(settings.extension),
                                      size_list_name(settings.data_file),
                                      run_log_name(settings.extension)};
  const int models = settings.keep_models ? settings.structures : 1;
  for (int k = 1; k <= models; ++k)
    outputs.push_back(model_file_name(k, settings.extension, settings.keep_models));
  for (const std::string& output : outputs) {
    const std::string input = input_replaced_by(output, inputs);
    if (!input.empty()) return replaces_input_text(output, input);
  }
  return {};
}

// The words of the command line: the process's own, or those a caller gives the run.
class CommandWords {
 public:
  explicit CommandWords(const RunOptions& options) {
    if (options.arguments) {
      const std::string line =
          join_command_arguments(*options.arguments, ArgumentQuoting::linux_build);
      for (int n = 1; n <= command_line_word_count(line); ++n) {
        words_.emplace_back(trimmed_text(command_line_word(line, n)));
      }
    } else {
      for (int n = 1; n <= s_iargc(); ++n) words_.emplace_back(trimmed_text(s_getarg(n, 1024)));
    }
  }
  int count() const { return static_cast<int>(words_.size()); }
  // Word n (from 1); blank beyond the count.
  std::string word(int n) const { return n <= count() ? words_[n - 1] : std::string(); }
  // Word n as a value; a word past the program's 50 characters is refused rather than cut,
  // since a cut name would name another file.
  std::string value(int n) const {
    std::string text = word(n);
    if (text.size() > command_word_width) fail(word_too_long_text, text);
    return text;
  }
  // Word n read as a free-format integer.
  int integer(int n, std::string_view after_switch) const {
    const std::string text = value(n);
    int number = 0;
    if (read_list_directed(text, {&number}) != 0) fail(not_a_number_text, after_switch, ": ", text);
    return number;
  }

 private:
  std::vector<std::string> words_;
};

// Word n (1-based) of a line split at blanks; empty when the line has fewer.
std::string line_word(const std::string& line, int n) {
  std::istringstream words(line);
  std::string word;
  for (int i = 0; i < n; ++i) {
    if (!(words >> word)) return {};
  }
  return word;
}

// Columns a..b (1-based) of a line, trimmed.
std::string line_columns(const std::string& line, std::size_t a, std::size_t b) {
  if (line.size() < a) return {};
  return std::string(trimmed_text(std::string_view(line).substr(a - 1, b - a + 1)));
}

// Creates the empty marker (one blank record) and reads it as the construct's pseudo-domain.
void read_marker_domain(Construct& construct) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  const std::string marker = run_scratch_file(marker_file);
  if (open_unit(marker_unit, marker, spec) != io_success) fail(cannot_open_text, marker_file);
  write_line(marker_unit, " ");
  close_unit(marker_unit);
  construct.domains.push_back(read_domain(marker, 1, 0, construct.residues));
}

// Reads the domain files in order, each searched on the sequence behind the one before.
void read_domain_files(const std::vector<std::string>& names, Construct& construct) {
  if (names.empty()) {
    read_marker_domain(construct);
    return;
  }
  for (std::size_t d = 0; d < names.size(); ++d) {
    const int search_start = construct.domains.empty() ? 0 : construct.domains.back().end;
    construct.domains.push_back(
        read_domain(names[d], static_cast<int>(d) + 1, search_start, construct.residues));
    construct.domain_files.push_back(construct.domains.back().file_name);
  }
}

// ---- Dialogue ----

// The rule lines around the program's lines.
void write_banner() {
  for (const char* line : {rule_line, program_line, purpose_line, rule_line}) i05mes(line);
}

// Asks for the chain type until the answer begins with R or N, in either case.
ChainType ask_chain_type() {
  say(type_heading);
  while (true) {
    std::string answer(question_line_length, ' ');
    askans("[R]andom coil (default) or [N]ative-like", "Random", answer);
    const std::string_view typed = trimmed_text(answer);
    const char first = typed.empty() ? ' ' : typed.front();
    if (first == 'R' || first == 'r') return ChainType::random_coil;
    if (first == 'N' || first == 'n') return ChainType::native_like;
    i05mes(unrecognized_answer_text);
    note_refused_answer(std::string(" ") + unrecognized_answer_text);
  }
}

// Asks for a file name of at most 60 characters until the file exists and is not the marker;
// a name is refused with the reason (missing_text and the name for a file that is not there).
std::string ask_existing_file(std::string_view question, std::string_view extension,
                              std::string_view missing_text) {
  while (true) {
    std::string name(log_name_width, ' ');
    asknam(question, extension, name);
    const std::string typed(trimmed_text(name));
    if (!file_exists(typed)) {
      if (!typed.empty()) say_refused_answer(std::string(missing_text) + printable_text(typed));
      continue;
    }
    const std::string refusal = marker_refusal(typed);
    if (refusal.empty()) return typed;
    say_refused_answer(refusal);
  }
}

// Asks for the number of domains until it is 0 to 10.
int ask_domain_count() {
  int count = 0;
  while (true) {
    askinum("Number of domains", count);
    if (count > max_domains) {
      i05mes(max_domains_text);
    } else if (count < 0) {
      say(bad_domain_count_text + std::to_string(count));
    } else {
      return count;
    }
  }
}

// Reads the sequence and the domains as the dialogue asks for them.
Construct ask_construct(RunSettings& settings) {
  Construct construct;
  // A file refused for what it holds is asked for again, as a missing one is.
  while (true) {
    settings.sequence_file = ask_existing_file("Input sequence file name", "seq",
                                               std::string(missing_sequence_text) + ": ");
    try {
      construct.residues = read_sequence(settings.sequence_file);
      break;
    } catch (const RefusedFile& refused) {
      say(refused.what());
    }
  }
  outinum(console_output_unit, "Number of residues read", construct.residues.count());
  const int count = ask_domain_count();
  if (count == 0) read_marker_domain(construct);
  for (int d = 1; d <= count; ++d) {
    say(list_directed_text({"Domain number", d}));
    const int search_start = construct.domains.empty() ? 0 : construct.domains.back().end;
    while (true) {
      const std::string name = ask_existing_file(domain_question, "pdb", no_such_file_text);
      try {
        construct.domains.push_back(read_domain(name, d, search_start, construct.residues));
        break;
      } catch (const RefusedFile& refused) {
        say(refused.what());
      }
    }
    construct.domain_files.push_back(construct.domains.back().file_name);
  }
  settings.domain_files = construct.domain_files;
  return construct;
}

// Asks for the number of structures until it is not 1 and at most 15000.
int ask_structure_count() {
  int count = 10000;
  while (true) {
    askinum("Total number of structures to generate", count);
    if (count == 1) {
      i05mes(one_structure_text);
    } else if (count > max_structures) {
      say(too_many_structures_text + std::to_string(count));
    } else {
      return count;
    }
  }
}

// Keeps the current name when the answer is empty, as the other questions keep their default.
void ask_output_name(std::string_view question, std::string_view extension, std::size_t width,
                     std::string& value) {
  std::string name(width, ' ');
  asknam(question, extension, name);
  const std::string typed(trimmed_text(name));
  if (!typed.empty()) value = typed;
}

// The questions asked once the first model stands: the curve's grid and the output names.
void ask_curve_settings(RunSettings& settings) {
  askinum("Order of harmonics (max. 50)", settings.max_order);
  if (settings.max_order > max_order_asked) {
    i05mes(order_reduced_text);
    settings.max_order = max_order_asked;
  }
  askdnum("Maximum s value", settings.s_max);
  if (settings.s_max > max_s_asked) {
    i05mes(s_max_reduced_text);
    settings.s_max = max_s_asked;
  }
  settings.points = default_point_count(settings.s_max);
  while (true) {
    askinum("Number of points (max. 101)", settings.points);
    if (settings.points > max_points) {
      i05mes(points_reduced_text);
      settings.points = max_points;
    }
    if (settings.points >= 2) break;
    say(too_few_points_text + std::to_string(settings.points));
    settings.points = default_point_count(settings.s_max);
  }
  ask_output_name("Extension of new pdb files", "pdb", extension_width, settings.extension);
  ask_output_name("Experimental data filename", "dat", log_name_width, settings.data_file);
}

// ---- Switches ----

// Reads the switches of words 2 to 30 into the settings.
RunSettings read_switches(const CommandWords& words) {
  RunSettings settings;
  const int count = std::min(words.count(), last_switch_word);
  for (int i = 2; i <= count; ++i) {
    const std::string word = words.word(i);
    if (word == "/seq") {
      settings.sequence_file = words.value(i + 1);
      if (!file_exists(settings.sequence_file)) fail(missing_sequence_text);
    } else if (word == "/mod") {
      const std::string type = words.word(i + 1);
      settings.type = type == "n" || type == "N" ? ChainType::native_like : ChainType::random_coil;
    } else if (word == "/pdb") {
      const int domains = words.integer(i + 1, "/pdb");
      check_domain_count(domains);
      settings.domain_files.clear();
      for (int d = 1; d <= domains; ++d) {
        settings.domain_files.push_back(words.value(i + 1 + d));
        if (!file_exists(settings.domain_files.back())) fail(missing_pdb_text);
      }
    } else if (word == "/ext") {
      settings.extension = words.value(i + 1);
      const std::size_t n = settings.extension.size();
      if (n < 4 || settings.extension.compare(n - 4, 4, ".pdb") != 0) settings.extension += ".pdb";
    } else if (word == "/dat") {
      settings.data_file = words.value(i + 1);
    } else if (word == "/nst") {
      settings.structures = words.integer(i + 1, "/nst");
    } else if (word == "/lm") {
      double ignored = 0.0;
      const std::string value = words.value(i + 1);
      if (read_list_directed(value, {&ignored}) != 0) fail(not_a_number_text, "/lm: ", value);
    } else if (word == "/t" || word == "/T") {
      settings.keep_models = true;
    }
  }
  if (settings.structures > max_structures) fail(too_many_structures_text, settings.structures);
  if (settings.sequence_file.empty()) fail(missing_sequence_text);
  return settings;
}

// ---- The structure loop ----

// Opens a file the run writes, emptied; false when it cannot be opened. It is written under a
// temporary name and takes its own at the end of the run: a run that stops (a full disk, a
// bad model) leaves the file of an earlier run as it was and no part of its own.
bool open_output(int unit, const std::string& name) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::result;
  return open_unit(unit, name, spec) == io_success;
}

// Opens the pool, the size list and the run log; the name of the first that fails, or empty.
std::string open_collecting_files(const RunSettings& settings) {
  for (int unit : {pool_unit, size_list_unit, log_unit}) close_unit(unit);
  const std::pair<int, std::string> files[] = {
      {pool_unit, pool_file_name(settings.extension)},
      {size_list_unit, size_list_name(settings.data_file)},
      {log_unit, run_log_name(settings.extension)}};
  for (const auto& [unit, name] : files) {
    if (!open_output(unit, name)) return name;
  }
  return {};
}

// Structure k's curve into the pool (the grid with the first), its seed line and size line.
void write_curve_lines(const RunSettings& settings, const std::string& model_name, int k,
                       std::int32_t seed) {
  double rg = 0.0, max_size = 0.0;
  std::vector<double> s, intensity;
  int n = settings.points, order = settings.max_order;
  modelscat(model_name, settings.s_max, rg, max_size, s, intensity, n, order,
            ModelScatteringForm::chain_pool);
  if (k == 1) pool::write_pool_s_block(pool_unit, s);
  pool::write_pool_curve(pool_unit, k, intensity);
  write_line(log_unit, seed_line(k, seed));
  write_line(size_list_unit, size_list_line(k, rg, max_size));
}

// The outputs of the first model: in a dialogue the curve questions, then the three
// collecting files with the log header and the first model's file; in a dialogue a file that
// cannot be opened brings the questions back, in a switch run it stops the run.
void open_first_outputs(RunSettings& settings, bool dialogue, const Construct& construct,
                        const std::vector<std::string>& records, const RunOptions& options) {
  while (true) {
    if (dialogue) ask_curve_settings(settings);
    if (const std::string refusal = output_refusal(settings); !refusal.empty()) {
      if (!dialogue) fail(refusal);
      say(refusal);
      continue;
    }
    std::string failed = open_collecting_files(settings);
    if (failed.empty()) {
      const std::string stamp = weekday_stamp_text(options.clock());
      for (const std::string& line : run_log_header(settings, construct.residues.count(),
                                                    construct.domain_files, stamp)) {
        write_line(log_unit, line);
      }
      failed = model_file_name(1, settings.extension, settings.keep_models);
      if (write_model_file(working_model_path(failed, settings.keep_models), records)) return;
    }
    if (!dialogue) fail(cannot_open_text, failed);
  }
}

// The structure loop of a dialogue or switch run, then the collecting files closed in order.
void generate_pool(RunSettings& settings, bool dialogue, Construct& construct,
                   const RunOptions& options) {
  ModelBuilder builder(settings.type);
  std::int32_t generator = clock_seed(options.clock());
  std::vector<DomainPlacement> placements;
  for (int k = 1; k <= settings.structures; ++k) {
    const std::int32_t seed = generator;
    start_random_sequence(seed, generator);
    builder.build(construct.residues, construct.domains, placements, generator, k);
    const auto records = model_records(construct.residues, construct.domains, placements);
    // The first model's questions may change the extension its name is made of.
    if (k == 1) open_first_outputs(settings, dialogue, construct, records, options);
    const std::string name = model_file_name(k, settings.extension, settings.keep_models);
    const std::string path = working_model_path(name, settings.keep_models);
    if (k > 1 && !write_model_file(path, records)) fail(cannot_open_text, name);
    write_curve_lines(settings, path, k, seed);
  }
  for (int unit : {pool_unit, size_list_unit, log_unit}) close_unit(unit);
  if (!settings.keep_models && settings.structures > 0) {
    publish_scratch_file(run_scratch_file(marker_file), marker_file);
  }
}

// A dialogue run: every setting asked, the keep switch from the first word.
void run_dialogue(bool keep_models, const RunOptions& options) {
  write_banner();
  RunSettings settings;
  settings.keep_models = keep_models;
  settings.type = ask_chain_type();
  Construct construct = ask_construct(settings);
  settings.structures = ask_structure_count();
  generate_pool(settings, /*dialogue=*/true, construct, options);
}

// A switch run: nothing asked; the curve at order 15, s max 0.5 and 51 points.
void run_switches(const CommandWords& words, const RunOptions& options) {
  RunSettings settings = read_switches(words);
  // Every name is known here: an output over an input is refused before the marker is made.
  if (const std::string refusal = output_refusal(settings); !refusal.empty()) fail(refusal);
  Construct construct;
  construct.residues = read_sequence(settings.sequence_file);
  read_domain_files(settings.domain_files, construct);
  generate_pool(settings, /*dialogue=*/false, construct, options);
}

// ---- Regeneration ----

// What the regeneration takes from an earlier run's log.
struct EarlierRun {
  RunSettings settings;
  std::int32_t seed = 0;
};

// Reads the next line of the earlier log; a log cut short stops the run.
std::string next_log_line(const std::string& log_name) {
  std::string line;
  if (read_line(earlier_log_unit, line) != io_success) fail(unreadable_log_text, log_name);
  return line;
}

// An integer word of the earlier log; one that is not a number stops the run.
int log_integer(const std::string& text, const std::string& log_name) {
  int value = 0;
  if (read_list_directed(text, {&value}) != 0) fail(unreadable_log_text, log_name);
  return value;
}

// Reads the settings and structure k's seed from the log, in the order of its header.
EarlierRun read_earlier_log(const std::string& log_name, int k) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(earlier_log_unit, log_name, spec) != io_success) fail(missing_log_text);
  EarlierRun run;
  RunSettings& settings = run.settings;
  settings.keep_models = true;
  next_log_line(log_name);
  next_log_line(log_name);
  settings.type = line_word(next_log_line(log_name), 3) == "Native" ? ChainType::native_like
                                                                     : ChainType::random_coil;
  settings.sequence_file = line_columns(next_log_line(log_name), 31, 90);
  log_integer(line_word(next_log_line(log_name), 4), log_name);
  const int domains = log_integer(line_word(next_log_line(log_name), 4), log_name);
  check_domain_count(domains);
  for (int d = 1; d <= domains; ++d) {
    const std::string line = next_log_line(log_name);
    log_integer(line_columns(line, 25, 26), log_name);
    settings.domain_files.push_back(line_columns(line, 31, 90));
  }
  // The extension by its columns, which hold it whole (a word would end at a blank).
  settings.extension = line_columns(next_log_line(log_name), 31, 90);
  next_log_line(log_name);
  next_log_line(log_name);
  std::string line;
  for (int i = 1; i <= k; ++i) {
    if (read_line(earlier_log_unit, line) != io_success) {
      close_unit(earlier_log_unit);
      fail(bad_structure_number_text, k);
    }
  }
  run.seed = log_integer(line_word(line, 2), log_name);
  close_unit(earlier_log_unit);
  return run;
}

// Rebuilds structure k of the run whose log stem is word 2 and writes its numbered file.
void run_regeneration(const CommandWords& words) {
  const std::string structure_word = words.value(3);
  int k = no_structure;
  if (!structure_word.empty() && read_list_directed(structure_word, {&k}) != 0) {
    fail(structure_word_text, structure_word);
  }
  if (k == no_structure) fail(missing_curve_number_text);
  if (k < 1) fail(bad_structure_number_text, k);
  const std::string log_name = "Chainpool" + words.value(2) + ".log";
  if (!file_exists(log_name)) fail(missing_log_text);
  const EarlierRun earlier = read_earlier_log(log_name, k);
  const RunSettings& settings = earlier.settings;
  // Nothing may be asked here: a file the log names but that is gone stops the run.
  if (!file_exists(settings.sequence_file)) fail(missing_sequence_text);
  for (const std::string& name : settings.domain_files) {
    if (!file_exists(name)) fail(missing_pdb_text);
  }
  const std::string name = model_file_name(k, settings.extension, true);
  std::vector<std::string> inputs = settings.domain_files;
  inputs.push_back(settings.sequence_file);
  inputs.push_back(log_name);
  if (const std::string input = input_replaced_by(name, inputs); !input.empty()) {
    fail(replaces_input_text(name, input));
  }
  Construct construct;
  construct.residues = read_sequence(settings.sequence_file);
  read_domain_files(settings.domain_files, construct);
  ModelBuilder builder(settings.type);
  std::int32_t generator = 0;
  start_random_sequence(earlier.seed, generator);
  std::vector<DomainPlacement> placements;
  builder.build(construct.residues, construct.domains, placements, generator, k);
  if (!write_model_file(name, model_records(construct.residues, construct.domains, placements))) {
    fail(cannot_open_text, name);
  }
}

}  // namespace

std::string name_stem(std::string_view name) {
  const std::string_view trimmed = trimmed_text(name);
  return trimmed.size() < 4 ? std::string() : std::string(trimmed.substr(0, trimmed.size() - 4));
}

std::string pool_file_name(std::string_view extension) {
  return "jun" + name_stem(extension) + "00.int";
}

std::string size_list_name(std::string_view data_file) {
  return "Size_list" + name_stem(data_file) + ".txt";
}

std::string run_log_name(std::string_view extension) {
  return "Chainpool" + name_stem(extension) + ".log";
}

std::string model_file_name(int structure, std::string_view extension, bool keep_models) {
  if (!keep_models) return marker_file;
  return format_text("(I5.5,A)", {structure, trimmed_text(extension).substr(0, extension_width)});
}

std::int32_t clock_seed(const LocalClock& clock) {
  constexpr std::int64_t below_int32 = 2147483647;
  return process_clock_seed(
      ((clock.hour * 100 + clock.minute) * 100 + clock.second) * 1000 + clock.millisecond, clock,
      below_int32);
}

int default_point_count(double s_max) {
  return std::min(static_cast<int>(s_max * 100.00000223517424) + 1, max_points);
}

std::vector<std::string> run_log_header(const RunSettings& settings, int residue_count,
                                        const std::vector<std::string>& domain_files,
                                        const std::string& start_stamp) {
  const bool native = settings.type == ChainType::native_like;
  std::vector<std::string> lines = {
      list_directed_text({log_version_text}),
      list_directed_text({"Start:  ", start_stamp}),
      list_directed_text(
          {native ? native_type_caption : random_type_caption, native ? "Native" : "Random"}),
      " Sequence file name           " + padded_text(settings.sequence_file, log_name_width),
      list_directed_text({"Number of residues  ", residue_count}),
      list_directed_text({"Number of domains  ", static_cast<int>(domain_files.size())})};
  for (std::size_t d = 0; d < domain_files.size(); ++d) {
    lines.push_back(format_text("(1X,'Domain number          ',I2,1X,':',2X,A)",
                                {static_cast<int>(d) + 1, padded_text(domain_files[d], log_name_width)}));
  }
  lines.push_back(" Extension of pdb files       " + padded_text(settings.extension, log_name_width));
  lines.push_back(" Experimental data filename   " + padded_text(settings.data_file, log_name_width));
  lines.push_back(list_directed_text({seed_heading}));
  return lines;
}

void run_chainpool(const RunOptions& options) {
  const CommandWords words(options);
  const std::string first = words.word(1).substr(0, 2);
  if (first == "/c" || first == "/C") {
    run_regeneration(words);
  } else if (first == "/l" || first == "/L") {
    run_switches(words, options);
  } else {
    run_dialogue(first == "/t" || first == "/T", options);
  }
}

}  // namespace pelmo::chainpool
