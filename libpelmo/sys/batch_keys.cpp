// The batch frame: the key/value split through r02twkv1 with the modelling programs'
// separators, the refusal messages, the project identificator and the log cycle.
#include "sys/batch_keys.hpp"

#include <algorithm>
#include <cstring>

#include "sys/command_line.hpp"  // for r02twkv1
#include "sys/failure.hpp"       // for fail
#include "sys/file_spec.hpp"     // for r02fse
#include "sys/format.hpp"        // for format_text
#include "sys/strings.hpp"       // for upcase
#include "sys/sysinf.hpp"        // for sysinf
#include "sys/units.hpp"         // for open_unit, close_unit

namespace pelmo {
namespace {

// Room of the parser's arrays: keys and words beyond these are dropped by the parser.
constexpr std::size_t parser_slots = 64;
constexpr std::size_t parser_text = 256;

std::string trimmed(const std::string& text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

}  // namespace

std::string CommandKey::name() const {
  std::string bare = key.empty() ? key : key.substr(1);
  return trimmed(case_converted(bare, 1));
}

BatchCommandLine split_batch_command_line(std::string_view line) {
  std::vector<std::string> keys(parser_slots, std::string(parser_text, ' '));
  std::vector<std::string> values = keys, words = keys;
  int key_count = 0, word_count = 0, status = 0;
  r02twkv1(line, " =", "''\"\"", " ", "/-", keys, values, key_count, words, word_count, status);
  if (status != -1) fail(command_line_errors, "\n", line);
  BatchCommandLine result;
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

std::string project_identificator(std::string_view log_name) {
  int length = 0, status = 0;
  const std::string name = r02fse(log_name, "NAME", sysinf().fsName, length, status);
  return name.substr(0, static_cast<std::size_t>(std::max(length, 0)));
}

std::string log_name_of_key(std::string_view value) {
  std::string name(value);
  if (name.find('.') == std::string::npos) name += ".log";
  return name;
}

RunLog::~RunLog() { close(); }

void RunLog::create(const std::string& path) {
  close();
  path_ = path;
  OpenSpec spec;
  spec.status = FileStatus::replace;
  const int status = open_unit(unit_, path_, spec);
  if (status != 0) fail(" Error opening log file ", path_, ": ", std::strerror(status));
  open_ = true;
}

void RunLog::reopen() {
  if (open_ || path_.empty()) return;
  OpenSpec spec;
  spec.position = FilePosition::append;
  const int status = open_unit(unit_, path_, spec);
  if (status != 0) fail(" Error opening log file ", path_, ": ", std::strerror(status));
  open_ = true;
}

void RunLog::close() {
  if (!open_) return;
  close_unit(unit_);
  open_ = false;
}

}  // namespace pelmo
