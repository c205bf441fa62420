// The run of modelalign: command line and dialogue, the model list (modelpick's selection or a
// plain list), one superposition run per model onto the reference and modelalign.log.
#include "modelalign.hpp"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

#include "program_frame.hpp"      // for ask_file_name, require_name_field
#include "superposition_run.hpp"  // for run_superposition, superposition_program
#include "sys/captions.hpp"       // for outinum
#include "sys/directory.hpp"      // for delete_files
#include "sys/failure.hpp"        // for fail
#include "sys/format.hpp"         // for format_text
#include "sys/held_name.hpp"      // for HeldName, hold_fixed_name
#include "sys/run_inputs.hpp"  // for note_run_input, note_named_file
#include "sys/units.hpp"          // for write_line, read_line, write_result_lines

namespace pelmo::modelalign {
namespace {

constexpr int screen = console_output_unit;
// Each log line is filled with blanks to this length; padded never cuts, so it is a minimum width.
constexpr std::size_t log_line_length = 78;
// Columns here count from 1, so text that must start at column 40 is appended to a string padded
// to 39 characters.
constexpr std::size_t mark_column = 40;      // " !! Reference file", " !! NSD = "
constexpr std::size_t distance_column = 50;  // F7.3
constexpr const char* program_name = "modelalign";
// This name has two roles: the default offered in the dialogue, and the name that makes
// read_model_names parse the list as a ranking instead of a plain list.
const std::string selection_log = "modelpick.log";
const std::string log_file = "modelalign.log";
const std::string missing_file = " --E- Fatal error: nonexistent file ";

const std::vector<std::string> banner_texts = {
    "Align models in PDB format to a reference model",
    "Command line switches:  /b [<Symmetry>]",
    "         for batch mode (input from modelpick.log)",
    "      /s for slow (in batch mode),  /h for help",
    "Version              ---  V. 3.1",
    "Last revised         ---  24/07/2007 19:00",
};

const std::vector<std::string> help = {
    " ----------------------------------------------   ",
    " Given a list of models in PDB format, the        ",
    " program superimposes them  with a                ",
    " reference  model using STACKFIT20 (or 13 if /s) . ",
    " MODELALIGN requires an input file containing         ",
    " the file names to be analyzed in the format      ",
    "    filename1.pdb                                 ",
    "    filename2.pdb                                 ",
    "     ...                                          ",
    "    filenamelast.pdb                              ",
    " The first file is considered to be the reference ",
    " model with which all other models will be        ",
    " aligned. They are written with r added to the    ",
    " name, e.g. filename2r.pdb.                       ",
    " During superposition, enanthiomorphs are allowed ",
    " and only CA atoms are used to compute NSD.       ",
    " (see instructions to MODELPICK).                    ",
    " Default input file name is modelpick.log, and       ",
    " the output file from MODELPICK can be directly used ",
    " as input for MODELALIGN (in this case, the files     ",
    " marked as  --- Discard are skipped).             ",
    " The user can also make the input file for MODELALIGN ",
    " manually (filename maximum 30 characters).       ",
    " The list of aligned files is written in          ",
    " the file modelalign.log, which can be further used   ",
    " as input for MODELAVG.                            ",
    " The input file name can be specified from the    ",
    " command string by calling MODELALIGN FILE.NAME       ",
    " Calling MODELALIGN /b runs a batch mode where        ",
    " the file modelpick.log is read.                     ",
    " One can also specify the symmetry, e.g. by typing",
    " modelalign.exe /b P2                                 ",
    " For BEADSHAPE or BEADCHAIN averaging, 10-15 models     ",
    " are recommended. Maximum number of files is 50   ",
    " ----------------------------------------------   ",
};

std::string upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for non-ASCII letters.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Removes blanks at the end only; leading ones stay. A text of blanks alone finds no last
// character and gives an empty string.
std::string trimmed(const std::string& text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Fills with blanks up to length but never shortens: taking the larger of the two sizes keeps a
// text that is already longer whole.
std::string padded(std::string text, std::size_t length) {
  text.resize(std::max(length, text.size()), ' ');
  return text;
}

// The error_code overload keeps a failed lookup from throwing, so an unreadable path simply counts
// as absent. A directory of that name, or an empty name, also gives false.
bool file_exists(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(name, error);
}

// Columns 23 to 36 of a ranking line of modelpick.log.
std::string mark_of(std::string line) {
  // Bringing the line to exactly 80 characters first lets substr reach offset 22 on a short line,
  // where it would otherwise throw. It also supplies the trailing blanks that the 14-character
  // marks are compared with.
  line.resize(80, ' ');
  return line.substr(22, 14);
}

// Works in two passes over one stream: the first skips everything up to the reference line, the
// second takes names from that line onwards. The reference therefore always comes first in the
// result, which the callers rely on.
std::vector<std::string> read_selection(std::ifstream& list) {
  std::vector<std::string> lines;
  std::string line;
  bool found = false;
  while (std::getline(list, line)) {
    // getline removes only the line feed. A carriage return left by a DOS-style file could land in
    // the mark columns and spoil the comparison, or end up in a name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (mark_of(line) == "--- Reference ") {
      found = true;
      break;
    }
  }
  if (!found) fail(" --E- Fatal error: no reference model in ", selection_log);
  std::vector<std::string> names;
  // The limit counts lines read, not names kept, so discarded lines use it up: the reference and
  // 49 further lines with 5 discards among them give 45 names.
  for (std::size_t read = 0; read < most_models; ++read) {
    // The first turn uses the reference line still held from the search above; reading here at
    // once would lose the reference.
    if (read > 0) {
      if (!std::getline(list, line)) break;
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    if (mark_of(line) == "--- Discard   ") continue;
    // The name occupies the first 20 columns and may be indented, so both ends are stripped. A
    // blank field yields an empty name, which the existence check in read_model_names then stops
    // on.
    std::string name = line.substr(0, std::min<std::size_t>(20, line.size()));
    const std::size_t first = name.find_first_not_of(' ');
    names.push_back(first == std::string::npos ? std::string() : trimmed(name.substr(first)));
  }
  return names;
}

std::vector<std::string> read_plain_list(std::ifstream& list) {
  std::vector<std::string> names;
  std::string line;
  // The count is tested before getline, so no line beyond the limit is consumed. Each line adds
  // one name, a blank one included, so names and lines count alike here.
  while (names.size() < most_models && std::getline(list, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Trailing blanks go before the length check, so padding in the list does not count towards
    // the 30 characters. Leading blanks remain part of the name.
    const std::string name = trimmed(line);
    mapavg::require_name_field(name, name_field_length, "Model file");
    write_line(screen, " " + name);
    names.push_back(name);
  }
  return names;
}

}  // namespace

const std::vector<std::string>& help_lines() { return help; }

// The first word selects help, batch mode or a list file; "/s" is looked for only in the second
// word and a symmetry only in the last, so "/b /s P2" sets both.
ModelalignOptions parse_arguments(const std::vector<std::string>& words) {
  ModelalignOptions options;
  if (words.empty()) return options;
  options.interactive = false;
  const std::string key = words[0].substr(0, 2);
  if (key == "/h" || key == "/H") {
    options.help = true;
    return options;
  }
  if (key != "/b" && key != "/B") {
    mapavg::require_name_field(words[0], name_field_length, "List file");
    options.list_file = words[0];
  }
  if (words.size() >= 2) {
    const std::string second = words[1].substr(0, 2);
    if (second == "/s" || second == "/S") options.fast = false;
  }
  // Upper case lets the symmetry be typed either way: "/b p2" gives "P2  ", cut or filled to four
  // characters. The slow program is chosen with it because answer_lines passes the symmetry only
  // when fast is false.
  const std::string last = upper(words.back());
  if (!last.empty() && last[0] == 'P') {
    options.symmetry = padded(last.substr(0, 4), 4);
    options.fast = false;
  }
  return options;
}

std::vector<std::string> read_model_names(const std::string& list_file) {
  std::ifstream list(list_file);
  // Both tests are needed, since on some systems a directory can be opened as a stream although it
  // is no regular file.
  if (!list || !file_exists(list_file)) fail(missing_file, list_file);
  note_run_input(list_file);
  write_line(screen, " List file: " + list_file);
  // The format is chosen by the exact spelling of the name, not by the content: "./modelpick.log"
  // would be read as a plain list.
  std::vector<std::string> names = list_file == selection_log || list_file == "MODELPICK.LOG"
                                       ? read_selection(list)
                                       : read_plain_list(list);
  // All models are checked before the caller starts a superposition, so a missing one stops the
  // run early rather than halfway through the list.
  for (const std::string& name : names) {
    if (!file_exists(name)) fail(missing_file, name);
    write_line(screen, "  File " + name + " exists");
    note_named_file(name);
  }
  return names;
}

// The answers are positional, so their order and the blank ones matter. A fast run has eight
// lines; a slow one has nine, with the symmetry in front. For the model "m2" the fifth common
// answer is "m2r", the stem of the moved model.
std::vector<std::string> answer_lines(const ModelalignOptions& options,
                                      const std::string& reference, const std::string& model) {
  std::vector<std::string> lines;
  if (!options.fast) lines.push_back(options.symmetry);
  for (const std::string& line :
       {reference, std::string("1"), model, std::string("Y"), model + "r", std::string(),
        std::string(), std::string("N")})
    lines.push_back(line);
  return lines;
}

// Both vectors share the index of the model list. stems must hold at least the reference, as
// stems[0] is read unconditionally; distances[0] is never used.
std::vector<std::string> log_lines(const std::vector<std::string>& stems,
                                   const std::vector<double>& distances) {
  std::vector<std::string> lines;
  lines.push_back(padded(padded(stems[0] + ".pdb", mark_column - 1) + " !! Reference file",
                         log_line_length));
  for (std::size_t i = 1; i < stems.size(); ++i) {
    // For "m2r.pdb" the name is filled to column 39, the 10-character mark takes columns 40 to 49
    // and the number columns 50 to 56. The padding before the number then adds nothing.
    std::string line = padded(stems[i] + "r.pdb", mark_column - 1) + " !! NSD = ";
    line = padded(line, distance_column - 1) + format_text("( F7.3 )", {distances[i]});
    lines.push_back(padded(line, log_line_length));
  }
  return lines;
}

void run_modelalign(const ModelalignOptions& options, const std::string& command_name) {
  write_line(screen, "");
  // A text longer than 46 characters is printed whole and pushes the right-hand frame outwards.
  for (const std::string& text : banner_texts)
    write_line(screen, " ***   " + padded(text, 46) + "   *** ");
  write_line(screen, "");
  if (options.help) {
    for (const std::string& line : help) write_line(screen, line);
    return;
  }
  const std::string list_file =
      options.interactive
          ? mapavg::ask_file_name("Input file name", selection_log, name_field_length, "List file")
          : options.list_file;
  // The answers and the log keep their names for the user and for modelavg: held for the run,
  // as is every moved model, so that a second run in the folder never writes them meanwhile.
  std::vector<HeldName> held;
  for (const std::string& name : {modelrun::answer_file, log_file})
    held.push_back(hold_fixed_name(name, program_name));
  // A run that fails leaves no log: not even an earlier run's, which would pass for its own.
  if (list_file != log_file) delete_files(std::vector<std::string>{log_file});
  // Reading comes after the holds and the removal of the old log. When the list is the log itself,
  // the removal was skipped, so the file is still there to be read.
  const std::vector<std::string> names = read_model_names(list_file);
  std::set<std::string> moved_models;
  // Starts at 1 because the reference is not moved. A model listed twice has one moved name, and
  // the set makes sure it is held only once.
  for (std::size_t i = 1; i < names.size(); ++i) {
    const std::string moved = modelrun::moved_model_name(names[i]);
    if (moved_models.insert(moved).second) held.push_back(hold_fixed_name(moved, program_name));
  }
  outinum(screen, " Number of files read: ", static_cast<int>(names.size()));
  // The first name is the reference, so a list of one leaves no model to superimpose.
  if (names.size() < 2) fail(" MODELALIGN --E-  Nothing to align");
  // Only the dialogue waits here; a batch run has nobody to press the key. What is typed is
  // discarded.
  if (options.interactive) {
    write_line(screen, "  ---  Type CR to start (may take long time)  ---");
    std::string ignored;
    read_line(console_input_unit, ignored);
  }
  std::vector<std::string> stems;
  for (const std::string& name : names) stems.push_back(modelrun::model_stem(name));
  const std::string word = modelrun::superposition_program(options.fast, command_name);
  // Sized like names so that one index serves names, stems and distances; entry 0, the reference,
  // keeps its 0.
  std::vector<double> distances(names.size(), 0.0);
  // Declared outside the loop so that the answers of the last model are still there when the
  // answer file is written afterwards.
  std::vector<std::string> answers;
  for (std::size_t i = 1; i < names.size(); ++i) {
    answers = answer_lines(options, stems[0], stems[i]);
    distances[i] = modelrun::run_superposition(word, answers, modelrun::moved_model_name(names[i]),
                                               "the model " + names[i], command_name);
  }
  // The programs read the run's own answer file; the last answers stay in the directory for
  // the user under the answer file's name.
  write_result_lines(modelrun::answer_file, answers);
  // Written last, once the loop has filled in a distance for every model after the reference.
  write_result_lines(log_file, log_lines(stems, distances));
}

}  // namespace pelmo::modelalign
