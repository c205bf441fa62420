// The parameter table of pdis: built-in rows, the questions ctable and rtable with their help
// block, and tabini, which overlays the rows by the job blocks of the keyword file pdis.cfg.
#include "parameter_table.hpp"

#include <cmath>
#include <cstdlib>

#include "sys/environment.hpp"  // for envget
#include "sys/failure.hpp"     // for fail, InputEnded
#include "sys/fixed_text.hpp"  // for padded_text, trimmed_text
#include "sys/format.hpp"      // for write_formatted, read_formatted, read_list_directed
#include "sys/line_input.hpp"  // for read_record, strip_comment
#include "sys/units.hpp"       // for console units, io_success

namespace pelmo::pdis {

namespace {

// Holds the parameters of a job and settles where each value comes from. The built-in rows give
// defaults, tabini overlays them with one block of pdis.cfg per call, and ctable and rtable then
// return a configured value at once or put the question on the console. The row's status decides
// between these: configured, default_ (asked with a default) or unknown (asked without). Answers
// are written back into the row and become the default of the next job. tabini has to run before
// the questions of a job, or the file's values for it are not yet in the rows.
struct BuiltinRow {
  std::string_view keyword;
  char type;
  std::string_view value;
  std::string_view prompt;
  std::string_view help;
};

constexpr std::string_view slit_height_ah_help =
    "Height of the projection of sample slit in detector plane";
constexpr std::string_view slit_height_lh_help =
    "Height of the detector slit in momentum transfer units";
constexpr std::string_view slit_width_aw_help =
    "Width of the projection of sample slit in detector plane";
constexpr std::string_view slit_width_lw_help =
    "Width of the detector slit (or detector resolution)";
constexpr std::string_view fwhm_help =
    "Full-Width-Half-Maximum of wavelength distribution, relative";
constexpr std::string_view spot_help =
    "2D primary beam profile [+ wavelength profile if FWHM=0 ]";

// The rows in table order; a blank default leaves the row without default (status "U").
constexpr BuiltinRow builtin_table[] = {
    {"PRINTER", 'C', "postscr", "Printer type", "Valid combinations: EPSON09, EPSON24, HPPCL"},
    {"EXPERT", 'C', "none", "File containing expert parameters",
     "ASCII table with expected values, variances and weights"},
    {"INPUT1", 'C', "", "Input data, first file",
     "ASCII file with experimental data: s, i(s), er(s)"},
    {"INPUT2", 'C', "none", "Input data, second file",
     "The second data set, which will be merged to the first one"},
    {"NSKIP1", 'I', "0", "No of start points to skip",
     "Number of points to skip in the beginning of data stream"},
    {"NSKIP2", 'I', "0", "No of end points to omit",
     "Number of points to skip at the end of the data stream"},
    {"OUTPUT", 'C', "pdis.out", "Output file",
     "Output data will be written in ASCII form onto this file"},
    {"ISCALE", 'C', "1", "Angular scale (1/2/3/4)",
     "1/2: 4*pi*sin(th)/lam[Ang/nm]; 3/4: 2*sin(th)/lam[Ang/nm]"},
    {"DEVIAT", 'R', "0.0", "Default input errors level",
     "Relative error in percent; 0 means automatic estimation"},
    {"COEF", 'R', "0.0", "Coefficient for the second run",
     "To merge the second run it will be multiplied by COEF"},
    {"LKERN", 'C', "No", "Kernel already calculated       (Y/N)",
     "\"Y\" if the kernel for this settings has already been saved"},
    {"JOBTYP", 'I', "0", "Type of system        (0/1/2/3/4/5/6)",
     "mono, poly/sph, poly/arb, leaf, rod, poly/cyl, poly/shell"},
    {"RMIN", 'R', "0.0", "Rmin for evaluating p(r)",
     "Lower boundary of the range where non-zero p(r) is expected"},
    {"RMAX", 'R', "", "Rmax for evaluating p(r)",
     "Upper boundary of the range where non-zero p(r) is expected"},
    {"LZRMIN", 'C', "Yes", "Zero condition at r=rmin        (Y/N)",
     "If \"Y\", p(rmin) will be fixed to zero"},
    {"LZRMAX", 'C', "Yes", "Zero condition at r=rmax        (Y/N)",
     "If \"Y\", p(rmax) will be fixed to zero"},
    {"FORFAC", 'C', "", "Form factor file for JOB=2",
     "User-supplied form factor for polydispersity calculation"},
    {"KERNEL", 'C', "kern.bin", "Kernel-storage file name",
     "Binary file containing real space range and design matrix"},
    {"RAD56", 'R', "0.0", "Cylinder radius  / relative thickness",
     "JOB=5: R of cylinder, JOB=6: Del(R)/R of shell; 0  inf.small"},
    {"IDET", 'I', "0", "Experimental setup            (0/1/2)",
     "0:no smearing, 1:1D-det. slits; 2:2D-det, circular average"},
    {"NREAL", 'I', "51", "Number of points in real space",
     "p(r) is specified on NREAL knots; CR accepts the default"},
    {"ALPHA", 'R', "0.0", "Initial ALPHA",
     "Negative:no search, 0:search+dialogue, positive: no dialogue"},
    {"FWHM1", 'R', "0.0", "FWHM for the first run", fwhm_help},
    {"FWHM2", 'R', "0.0", "FWHM for the second run", fwhm_help},
    {"AH1", 'R', "0.0", "Slit-height parameter AH (first  run)", slit_height_ah_help},
    {"AH2", 'R', "0.0", "Slit-height parameter AH (second run)", slit_height_ah_help},
    {"LH1", 'R', "0.0", "Slit-height parameter LH (first  run)", slit_height_lh_help},
    {"LH2", 'R', "0.0", "Slit-height parameter LH (second run)", slit_height_lh_help},
    {"AW1", 'R', "0.0", "Slit-width  parameter AW (first  run)", slit_width_aw_help},
    {"AW2", 'R', "0.0", "Slit-width  parameter AW (second run)", slit_width_aw_help},
    {"LW1", 'R', "0.0", "Slit-width  parameter LW (first  run)", slit_width_lw_help},
    {"LW2", 'R', "0.0", "Slit-width  parameter LW (second run)", slit_width_lw_help},
    {"SPOT1", 'C', "", "Beam profile file (first run)", spot_help},
    {"SPOT2", 'C', "", "Beam profile file (second run)", spot_help},
    {"PLOINP", 'C', "Yes", "Plot input data                 (Y/N)",
     "Answer \"Y\" if you want to plot the raw data"},
    {"PLOALPH", 'C', "Yes", "Plot alpha distribution         (Y/N)",
     "Answer \"Y\" if you want to plot the alpha distribution"},
    {"PLORES", 'C', "Yes", "Plot results                    (Y/N)",
     "Answer \"Y\" if you want to plot the solution"},
    {"EVAERR", 'C', "Yes", "Evaluate errors                 (Y/N)",
     "If \"Y\",  the propagated errors in p(r) are estimated"},
    {"PLOERR", 'C', "Yes", "Plot p(r) with errors           (Y/N)",
     "Answer \"Y\" to plot the p(r) with propagated errors"},
    {"NEXTJOB", 'C', "No", "Next data set           (Yes/No/Same)",
     "N:exit, Y:new set, new conditions, S:new set, old conditions"},
};
// Together with the next check this catches a row lost, doubled or moved while the table is
// edited.
static_assert(std::size(builtin_table) == 40, "pdis has forty parameters");
static_assert(builtin_table[20].keyword == "NREAL" && builtin_table[20].value == "51");

// The built-in default is stored in 8 characters.
constexpr std::size_t builtin_default_width = 8;
constexpr std::size_t title_width = 77;
// One line for each parameter. Refused lines count as well, so a block ends after forty lines even
// if NEXTJOB never comes.
constexpr std::size_t block_line_limit = 40;
constexpr std::string_view configuration_name = "pdis.cfg";
constexpr std::string_view answer_comment_set = "!";

std::string to_string(std::string_view text) { return std::string(text); }

// One answer line of the console; comment lines are read past, end of input ends the run.
std::string read_answer_line() {
  // The prompts end without a new line, so they could otherwise stay in the buffer while the
  // program already waits for the answer.
  flush_unit(console_output_unit);
  while (true) {
    std::string line;
    const int io_status = read_record(console_input_unit, line);
    // Must not pass for a blank answer: rtable repeats its question on a blank one and would loop
    // without end on closed input.
    if (io_status == io_end_of_file) throw InputEnded();
    if (io_status != io_success) fail(" Error reading the answer");
    int length = static_cast<int>(significant_length(line));
    int status = 0;
    // Works on length and status in place; only the first length characters of the line are kept
    // as the answer.
    strip_comment(line, answer_comment_set, length, status);
    if (status == line_comment) continue;
    return std::string(significant_part(std::string_view(line).substr(0, length)));
  }
}

// Despite the name, trailing blanks go as well, so a text of blanks becomes empty.
std::string left_trimmed(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && is_blank_char(text[first])) ++first;
  return std::string(significant_part(text.substr(first)));
}

bool is_blank_text(std::string_view text) { return significant_length(text) == 0; }

void write_invalid(std::string_view keyword) {
  write_formatted(console_output_unit, "(A,A)", {invalid_parameter_text, keyword});
}

// A free-format real as a list-directed read takes it from the answer.
bool read_free_real(std::string_view text, double& value) {
  double read_value = 0;
  if (read_list_directed(text, {&read_value}) != io_success) return false;
  // Assigned only after a successful read; on failure the caller's variable keeps its value.
  value = read_value;
  return true;
}

}  // namespace

namespace detail {

// Takes the text between the first '[' and the first ']', blanks included: a line with "[ 51 ]"
// gives " 51 ". On false the value is not touched.
bool bracketed_value(std::string_view line, std::string& value) {
  const std::size_t open = line.find('[');
  const std::size_t close = line.find(']');
  if (open == std::string_view::npos || close == std::string_view::npos) return false;
  // The bracket may open at the ninth character at the earliest, which leaves room for the
  // keyword, and must enclose at least two characters: "[51]" passes, "[5]" does not. The second
  // test also refuses a ']' that stands before the '['.
  if (open < 8 || close < open + 3) return false;
  value = std::string(line.substr(open + 1, close - open - 1));
  return true;
}

// Reads the whole text as a single field by making the format as wide as the text: "0.25" is read
// with (BN,E4.0). The .0 puts no decimals into a number without a point, so "51" stays 51; BN has
// blanks ignored.
bool read_table_number(std::string_view text, double& value) {
  // An empty text would ask for a field of width 0, so it becomes one blank.
  const std::string field = text.empty() ? std::string(" ") : std::string(text);
  const std::string format = "(BN,E" + std::to_string(field.size()) + ".0)";
  double read_value = 0;
  if (read_formatted(field, format, {&read_value}) != io_success) return false;
  value = read_value;
  return true;
}

}  // namespace detail

std::vector<ParameterRow> builtin_rows() {
  std::vector<ParameterRow> rows;
  rows.reserve(std::size(builtin_table));
  for (const BuiltinRow& builtin : builtin_table) {
    ParameterRow row;
    row.keyword = padded_text(builtin.keyword, keyword_width);
    row.type = builtin.type;
    // Padded twice: first to the width of a built-in default, then to the width of the row, so
    // that answers and defaults share one layout.
    row.value = padded_text(padded_text(builtin.value, builtin_default_width), value_width);
    row.prompt = padded_text(builtin.prompt, prompt_width);
    row.help = padded_text(builtin.help, help_width);
    // Decides the first question: a row with a blank default, such as RMAX, is asked without one.
    row.status = is_blank_text(builtin.value) ? RowStatus::unknown : RowStatus::default_;
    rows.push_back(std::move(row));
  }
  return rows;
}

ParameterTable::ParameterTable() : rows_(builtin_rows()) {}

ParameterTable::ParameterTable(std::vector<ParameterRow> rows) : rows_(std::move(rows)) {}

// Returns the position counted from 1, with 0 for a keyword that is not in the table; callers
// subtract 1 for the index. Trailing blanks do not matter, but upper and lower case do.
int ParameterTable::itable(std::string_view keyword) const {
  const std::string_view wanted = significant_part(keyword);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (significant_part(rows_[i].keyword) == wanted) return static_cast<int>(i) + 1;
  }
  return 0;
}

// For keywords fixed in the program, such as NEXTJOB in read_block; an unknown one stops the run.
// The reference points into rows_.
ParameterRow& ParameterTable::row(std::string_view keyword) {
  const int index = itable(keyword);
  if (index == 0) fail(invalid_parameter_text, keyword);
  return rows_[index - 1];
}

// invalid carries a refusal back into the table: the caller sets it nonzero when the last value
// would not do and asks again. The keyword is then reported, invalid is cleared and the row loses
// its default, so a refused value, even one from the file, is not offered or returned a second
// time.
ParameterRow& ParameterTable::row_for_question(std::string_view keyword, int& invalid) {
  const int index = itable(keyword);
  // A keyword outside the table is the caller's fault: a fatal stop with its message.
  if (index == 0) fail(invalid_parameter_text, keyword);
  ParameterRow& row = rows_[index - 1];
  if (invalid != 0) {
    write_invalid(row.keyword);
    invalid = 0;
    row.status = RowStatus::unknown;
  }
  return row;
}

void ParameterTable::show_help(const ParameterRow& row) const {
  write_formatted(console_output_unit, "(A)", {help_separator_text});
  write_formatted(console_output_unit, "('      Parameter  ',A,'   Type  ',A1,'   Default value    ',A)",
                  {row.keyword, std::string(1, row.type), row.value.substr(0, shown_default_width)});
  write_formatted(console_output_unit, "(6X,A)", {row.help});
  write_formatted(console_output_unit, "(A)", {help_separator_text});
}

// Asks with the value as default until the answer is not "?"; a blank answer gives the value.
std::string ParameterTable::ask_with_default(ParameterRow& row) {
  // When nobody can answer, the exception names the parameter that had no configured value,
  // instead of waiting at the console.
  if (unattended_) throw UnattendedQuestion(std::string(significant_part(row.keyword)));
  while (true) {
    write_formatted(console_output_unit, "(1X,A,' [ ',A,'] : ',$)",
                    {row.prompt, row.value.substr(0, shown_default_width)});
    const std::string answer = read_answer_line();
    if (!answer.empty() && answer.front() == '?') {
      show_help(row);
      continue;
    }
    // The default itself is the answer here; the row is not changed.
    if (is_blank_text(answer)) return left_trimmed(row.value);
    const std::string kept = left_trimmed(answer);
    // A longer answer serves this question only; the default keeps its 25 characters.
    if (kept.size() <= value_width) row.value = padded_text(kept, value_width);
    return kept;
  }
}

// Asks without default until the answer is not "?".
std::string ParameterTable::ask_without_default(ParameterRow& row) {
  if (unattended_) throw UnattendedQuestion(std::string(significant_part(row.keyword)));
  while (true) {
    write_formatted(console_output_unit, "(1X,A,17X,': ',$)", {row.prompt});
    const std::string answer = read_answer_line();
    if (!answer.empty() && answer.front() == '?') {
      show_help(row);
      continue;
    }
    // A blank answer comes back as an empty string and is kept as such; a caller that cannot use
    // it refuses it through invalid at the next call.
    const std::string kept = left_trimmed(answer);
    if (kept.size() <= value_width) {
      row.value = padded_text(kept, value_width);
      // From now on the row has a default, so the next job shows this answer in brackets instead
      // of an open question.
      row.status = RowStatus::default_;
    }
    return kept;
  }
}

// The configured value is returned without a word on the console; only the two other states lead
// to a question. The text is not checked here, which leaves that to the caller.
std::string ParameterTable::ctable(std::string_view keyword, int& invalid) {
  ParameterRow& row = row_for_question(keyword, invalid);
  switch (row.status) {
    case RowStatus::configured:
      return to_string(trimmed_text(row.configured_value));
    case RowStatus::default_:
      return ask_with_default(row);
    case RowStatus::unknown:
      break;
  }
  return ask_without_default(row);
}

// Tries the sources in turn: configured value, answer with default, then the open question until a
// finite number comes. A source that fails is reported and sets the row to unknown, so control
// falls through to the next stage.
double ParameterTable::rtable(std::string_view keyword, int& invalid) {
  ParameterRow& row = row_for_question(keyword, invalid);
  double value = 0;
  if (row.status == RowStatus::configured) {
    if (detail::read_table_number(trimmed_text(row.configured_value), value)) {
      // read_block tests only that a number can be read, so NaN or ∞ from the file gets this far.
      // It stops the run, while an unreadable text leads to a question.
      if (!std::isfinite(value)) refuse_configured_value(row, not_finite_text);
      return value;
    }
    write_invalid(row.keyword);
    row.status = RowStatus::unknown;
  }
  // NaN and ∞ read as numbers, but no job computes with them: refused like unreadable answers.
  if (row.status == RowStatus::default_) {
    // ask_with_default has already stored the text when it is tested here; setting the row to
    // unknown below keeps a bad one from being offered as default again.
    const std::string text = ask_with_default(row);
    if (detail::read_table_number(text, value) && std::isfinite(value)) {
      if (text.size() <= value_width) row.value = padded_text(text, value_width);
      return value;
    }
    write_invalid(row.keyword);
    row.status = RowStatus::unknown;
  }
  // ask_without_default has the same guard, but this loop asks on its own and needs it too. It is
  // reached with an unknown row or after a value was refused above.
  if (unattended_) throw UnattendedQuestion(std::string(significant_part(row.keyword)));
  while (true) {
    write_formatted(console_output_unit, "(1X,A,17X,': ',$)", {row.prompt});
    const std::string answer = read_answer_line();
    // A blank answer reads no number: the question comes again.
    if (is_blank_text(answer)) continue;
    // A "?" does not read as a number either, so it needs no case of its own: the help appears and
    // the question is repeated.
    if (!read_free_real(answer, value) || !std::isfinite(value)) {
      show_help(row);
      continue;
    }
    // The caller gets the full value, but the default for the next time is the number as E12.4
    // writes it: 0.123456 is kept as 0.1235E+00.
    row.value = padded_text(format_text("(BN,E12.4)", {value}), value_width);
    row.status = RowStatus::default_;
    return value;
  }
}

// Ends the run through fail, naming the keyword and the text as it stood in the file. The reason
// is joined directly to the sentence, so it must bring its own leading blank or punctuation.
void refuse_configured_value(const ParameterRow& row, std::string_view reason) {
  fail(" PDIS -F- ", significant_part(row.keyword), " [ ", trimmed_text(row.configured_value),
       " ] of the configuration file", reason);
}

// Called once per job. The first call opens the file and reads the first block, which leaves the
// mode at 1; the second reads the next block and makes it 2, and so on. In dialogue mode the call
// does nothing and the questions take over.
void ParameterTable::tabini(std::string_view system_word) {
  if (mode_ == table_mode_fresh) {
    first_tabini(system_word);
  } else if (mode_ >= 1) {
    // At the end of the file read_block has switched to dialogue mode itself, and adding one would
    // spoil that.
    if (read_block()) ++mode_;
  }
}

// Looks in the working directory first, then in a directory that depends on the start of the
// system word. The flag tells first_tabini which of the two it was; it is also false when no file
// was found.
bool ParameterTable::open_configuration(std::string_view system_word,
                                        bool& in_working_directory) {
  in_working_directory = true;
  configuration_.open(std::string(configuration_name));
  if (configuration_.is_open()) {
    configuration_file_ = std::string(configuration_name);
    return true;
  }
  in_working_directory = false;
  std::string directory;
  // Only the first letters are compared, so words such as "IBMMSC" belong here.
  if (system_word.substr(0, 3) == "IBM") {
    const std::string pelmo = envget("PELMO", 200);
    // With PELMO set to C:\P the file is sought as C:\P\Doc\Pdis\pdis.cfg.
    directory = pelmo.empty() ? std::string("c:\\Pelmo\\") : pelmo + "\\Doc\\Pdis\\";
  } else if (system_word.substr(0, 3) == "VAX") {
    directory = "PDIS:";
  } else if (system_word.substr(0, 4) == "UNIX") {
    directory = envget("PDIS", 200);
  }
  if (directory.empty()) return false;
  // The failed first open left the stream in its error state, which is reset before the second
  // attempt.
  configuration_.clear();
  configuration_.open(directory + std::string(configuration_name));
  // The name is recorded only for a file that did open, so it never points to a place that was
  // merely tried.
  if (configuration_.is_open()) configuration_file_ = directory + std::string(configuration_name);
  return configuration_.is_open();
}

// The first line of the file is a title, shown but not searched for a keyword; the blocks begin
// with the second. Without a file the program goes on in dialogue mode, which is no error.
void ParameterTable::first_tabini(std::string_view system_word) {
  bool in_working_directory = false;
  if (!open_configuration(system_word, in_working_directory)) {
    write_formatted(console_output_unit, "(A)", {no_configuration_text});
    mode_ = table_mode_dialogue;
    return;
  }
  std::string title;
  if (!std::getline(configuration_, title)) {
    if (configuration_.bad()) {
      write_list_directed(console_output_unit,
                          {"Error reading", 1, "th line of configuration file"});
      return;
    }
    read_block();  // at once at the end of the file: dialogue mode, NEXTJOB "No"
    return;
  }
  configuration_line_ = 1;
  // A file with CR LF line ends would otherwise carry the CR into the console output.
  if (!title.empty() && title.back() == '\r') title.pop_back();
  write_formatted(console_output_unit, "(/1X,A)", {padded_text(title, title_width)});
  // When the file ends within the first block there is no listing and no offer, since the program
  // is already in dialogue mode.
  if (!read_block()) return;
  list_configured_values();
  // A file from the common directory may not be meant for this run, so the user may drop its
  // values; one in the working directory is used without asking.
  if (!in_working_directory) offer_dialogue_mode();
}

// Overlays the rows with the lines up to NEXTJOB and returns true for a block that ended there or
// at the line limit. Rows the block does not name keep what an earlier block gave them, so a later
// block need list only what changes. False means the file ended first.
bool ParameterTable::read_block() {
  // The mode counts blocks from 1: the first block raises it to 1, and for later ones it stays
  // until tabini adds one.
  mode_ = mode_ >= 1 ? mode_ : 1;
  for (std::size_t n = 0; n < block_line_limit; ++n) {
    std::string line;
    if (!std::getline(configuration_, line)) {
      mode_ = table_mode_dialogue;
      // With no block left the jobs end by default: NEXTJOB is asked again, with "No" offered,
      // whatever an earlier block had set. Values already read from an incomplete block stay
      // configured.
      ParameterRow& next_job = row("NEXTJOB");
      next_job.status = RowStatus::default_;
      next_job.value = padded_text("No", value_width);
      return false;
    }
    ++configuration_line_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The keyword must start in the first column, since only the blanks behind it are disregarded.
    const int index = itable(std::string_view(line).substr(0, keyword_width));
    std::string value;
    double number = 0;
    // The order matters: index is tested before it is used, and bracketed_value fills value before
    // the number test reads it. Rows of type C take any text; the others need a readable number.
    const bool good = index != 0 && detail::bracketed_value(line, value) &&
                      (rows_[index - 1].type == 'C' || detail::read_table_number(value, number));
    if (!good) {
      write_list_directed(console_output_unit,
                          {"Error reading", configuration_line_, "th line of configuration file"});
      // A bad line is reported and passed over; its row keeps its former state and the rest of the
      // block still counts.
      continue;
    }
    ParameterRow& row = rows_[index - 1];
    // Empty brackets filled with blanks leave the row alone, so that parameter is still asked for
    // or keeps its earlier value.
    if (!is_blank_text(value)) {
      row.status = RowStatus::configured;
      row.configured_value = to_string(trimmed_text(value));
    }
    if (significant_part(row.keyword) == "NEXTJOB") break;
  }
  return true;
}

void ParameterTable::list_configured_values() const {
  std::vector<std::string> texts;
  for (const ParameterRow& row : rows_) {
    texts.push_back(row.keyword);
    texts.push_back(padded_text(row.configured_value, value_width));
  }
  const std::vector<FormatValue> items(texts.begin(), texts.end());
  // The format serves two rows to a line and starts again until the items run out: forty rows give
  // eighty texts on twenty lines.
  write_formatted(console_output_unit, "( 2(1X, A7, 5X, A25) )", items);
}

void ParameterTable::offer_dialogue_mode() {
  write_formatted(console_output_unit, "(A,$)", {dialogue_or_continue_text});
  const std::string answer = read_answer_line();
  // An empty answer has no first character to look at; the blank put in its place means
  // "continue".
  const char choice = answer.empty() ? ' ' : answer.front();
  if (choice != 'D' && choice != 'd') return;
  // The values read from the file are dropped; the rows keep their built-in defaults.
  for (ParameterRow& row : rows_) {
    // Only configured rows change; a row without default remains an open question.
    if (row.status == RowStatus::configured) row.status = RowStatus::default_;
    row.configured_value = "...";
  }
  // Later calls of tabini then leave the file alone, so its further blocks are not read.
  mode_ = table_mode_dialogue;
}

// The word is padded because the names below are written with a trailing blank and compared as a
// whole, unlike the prefixes in open_configuration. A word that matches none of them gets the last
// region.
PlotRegion gralim(std::string_view system_word) {
  const std::string word = padded_text(system_word, keyword_width);
  if (word == "IBMMSC ") return {0.1, 0.1, 0.8, 0.8};
  if (word == "VAXGKS ") return {0.02, 0.02, 0.95, 0.95};
  if (word == "VAXGHO ") return {0.2, 0.15, 1.0, 0.7};
  return {0.0, 0.0, 0.9, 0.9};
}

}  // namespace pelmo::pdis
