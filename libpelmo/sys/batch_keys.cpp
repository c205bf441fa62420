// The batch frame: the key/value split through r02twkv1 with the modelling programs'
// separators, the refusal messages, the project identificator and the log cycle.
#include "sys/batch_keys.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "sys/command_line.hpp"  // for r02twkv1
#include "sys/failure.hpp"       // for fail
#include "sys/file_spec.hpp"     // for r02fse
#include "sys/fixed_text.hpp"    // for significant_part
#include "sys/format.hpp"        // for format_text
#include "sys/strings.hpp"       // for upcase
#include "sys/sysinf.hpp"        // for sysinf
#include "sys/units.hpp"         // for open_unit, close_unit, discard_unit

namespace pelmo {
namespace {

// Room of the parser's arrays: keys and words beyond these are dropped by the parser.
constexpr std::size_t parser_slots = 64;
constexpr std::size_t parser_text = 256;

// Only blanks are removed, so a tab at the end stays; an all-blank text gives an empty string.
std::string trimmed(const std::string& text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

}  // namespace

std::string CommandKey::name() const {
  // The introducer is one character, so "/mo" becomes "mo". An empty key has none to remove, and
  // substr(1) on it would throw.
  std::string bare = key.empty() ? key : key.substr(1);
  return trimmed(case_converted(bare, 1));
}

BatchCommandLine split_batch_command_line(std::string_view line) {
  // The parser fills blank-padded texts of fixed length, so all slots must exist with their full
  // width before the call.
  std::vector<std::string> keys(parser_slots, std::string(parser_text, ' '));
  std::vector<std::string> values = keys, words = keys;
  int key_count = 0, word_count = 0, status = 0;
  r02twkv1(line, " =", "''\"\"", " ", "/-", keys, values, key_count, words, word_count, status);
  // A status of -1 is the one accepted ending; anything else stops the run before the arrays are
  // read.
  if (status != -1) fail(command_line_errors, "\n", line);
  BatchCommandLine result;
  // Key and value belong together by index. Trimming removes the padding of the slots, so a key
  // without a value ends up with an empty string.
  for (int i = 0; i < key_count; ++i) result.keys.push_back({trimmed(keys[i]), trimmed(values[i])});
  for (int i = 0; i < word_count; ++i) result.positional.push_back(trimmed(words[i]));
  return result;
}

std::string keyword_line(int number, const CommandKey& key) {
  return format_text("(A,I3,A,A,A,A,A)",
                     {" Keyword # ", number, ":  [", key.key, "]  =  [", key.value, "]"});
}

void refuse_unknown_keyword(int number, const CommandKey& key) {
  fail(unknown_keyword_text, "\n", keyword_line(number, key));
}

void refuse_keyword_value(int number, const CommandKey& key) {
  fail(illegal_value_text, "\n", keyword_line(number, key));
}

bool asks_for_help(const BatchCommandLine& line) {
  // Without this test keys[0] would not exist. Later keys are not looked at, so "/mo 1 /help" does
  // not ask for help.
  if (line.keys.empty()) return false;
  const std::string first = line.keys[0].name();
  return first == "HELP" || first == "H";
}

bool is_integer_word(std::string_view text, long long& value) {
  const std::string t(significant_part(text));
  // Eleven characters hold "-2147483648", and even eleven digits fit in a long long, so stoll
  // below cannot overflow.
  if (t.empty() || t.size() > 11) return false;
  const std::size_t start = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // A lone sign is refused here, because all_of accepts an empty range and stoll would then throw.
  if (start == t.size()) return false;
  if (!std::all_of(t.begin() + static_cast<std::ptrdiff_t>(start), t.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
    return false;
  }
  // The output is written on success alone; after a refusal the caller's value is unchanged.
  value = std::stoll(t);
  return true;
}

bool symmetry_word_ok(const std::string& symbol) {
  if (symbol == "PICO") return true;
  long long value = 0;
  // is_integer_word would accept a sign, so "P-2" and "P+2" are excluded first; the size test
  // keeps symbol[1] valid. "P62" passes with 62, and the number itself is not used.
  return symbol.size() >= 2 && symbol[0] == 'P' && symbol[1] != '-' && symbol[1] != '+' &&
         is_integer_word(symbol.substr(1), value);
}

std::string symmetry_of_key(int number, const CommandKey& key) {
  // Cutting comes before the check, so "p6223" is read as "P622" and "pico2" as "PICO". An empty
  // value fails the check and is refused.
  const std::string value(
      significant_part(case_converted(std::string_view(key.value).substr(0, 4), case_upper)));
  if (!symmetry_word_ok(value)) refuse_keyword_value(number, key);
  return value;
}

std::int32_t seed_of_key(int number, const CommandKey& key) {
  long long value = 0;
  // The range is tested only after the word was read as an integer; the upper bound is the largest
  // std::int32_t, so the cast below keeps the value.
  if (!is_integer_word(key.value, value) || value < 0 || value > 2147483647) {
    refuse_keyword_value(number, key);
  }
  return static_cast<std::int32_t>(value);
}

void require_pdis_file(const std::string& input) {
  const auto dot = input.find_last_of('.');
  // The npos test must come first, since dot + 1 is used as an index. Only the text after the last
  // dot counts: "a.out.txt" is refused.
  if (dot == std::string::npos ||
      significant_part(case_converted(std::string_view(input).substr(dot + 1), case_upper)) !=
          "OUT") {
    fail(" Error -- Wrong file extension ", input);
  }
  // A directory with a matching name is refused too, as it is not a regular file.
  if (!std::filesystem::is_regular_file(input)) fail(" Error -- File does not exist ", input);
}

std::string log_beside(const std::string& input) {
  const auto dot = input.find_last_of('.');
  return (dot == std::string::npos ? input + "." : input.substr(0, dot + 1)) + "log";
}

std::string project_identificator(std::string_view log_name) {
  int length = 0, status = 0;
  // r02fse reports the length of the field separately; the text is cut to it, and a negative
  // length counts as 0 instead of turning into a huge size.
  const std::string name = r02fse(log_name, "NAME", sysinf().fsName, length, status);
  return name.substr(0, static_cast<std::size_t>(std::max(length, 0)));
}

std::string project_prefix(std::string_view log_name) {
  const std::string_view name = significant_part(log_name);
  // The size becomes an int before the subtraction, so short names go negative and clamp to 0
  // instead of wrapping. "model1.log" gives 10 - 4 = 6 and "model1"; "longname.log" gives 8,
  // limited to 6, hence "longna"; "ab" gives an empty prefix.
  const int length = std::clamp(static_cast<int>(name.size()) - 4, 0, 6);
  return std::string(name.substr(0, length));
}

std::string log_name_of_key(std::string_view value) {
  std::string name(value);
  if (name.find('.') == std::string::npos) name += ".log";
  return name;
}

// A run that stops keeps what reached its log; a normal end closes the log itself, so that a
// failure to write its last lines stops the run with the file's name.
RunLog::~RunLog() {
  if (open_) discard_unit(unit_);
}

void RunLog::create(const std::string& path) {
  // A log still open is closed first, because the object has a single unit. The path is kept for
  // reopen.
  close();
  path_ = path;
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::log;
  const int status = open_unit(unit_, path_, spec);
  if (status != 0) fail(" Error opening log file ", path_, ": ", std::strerror(status));
  // Set only after a successful open, so close and the destructor do not touch a unit that was not
  // opened.
  open_ = true;
}

void RunLog::reopen() {
  // Does nothing when the log is already open or create has not been called, so callers need not
  // test for either.
  if (open_ || path_.empty()) return;
  OpenSpec spec;
  // Appending keeps the lines of earlier groups, where create replaces the file.
  spec.position = FilePosition::append;
  spec.role = FileRole::log;
  const int status = open_unit(unit_, path_, spec);
  if (status != 0) fail(" Error opening log file ", path_, ": ", std::strerror(status));
  open_ = true;
}

void RunLog::close() {
  if (!open_) return;
  // Cleared before the unit is closed, so that the destructor does not discard the unit again if
  // close_unit leaves by an exception.
  open_ = false;
  close_unit(unit_);
}

}  // namespace pelmo
