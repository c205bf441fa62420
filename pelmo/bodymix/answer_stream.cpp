// The answer-file switch scan and the look-up of the answer file.
#include "answer_stream.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "sys/fixed_text.hpp"     // for padded_text
#include "sys/format.hpp"         // for write_list_directed
#include "sys/keyword_match.hpp"  // for r02kwmatch
#include "sys/strings.hpp"        // for r02case, case_upper
#include "sys/sysinf.hpp"         // for sysinf
#include "sys/units.hpp"          // for console_output_unit

namespace pelmo::bodymix {
namespace {

namespace fs = std::filesystem;

// The second word of the buffer with "=" as the only separator, trailing blanks dropped.
std::string value_after_equals(std::string_view buffer) {
  const std::size_t equals = buffer.find('=');
  if (equals == std::string_view::npos) return {};
  std::string_view rest = buffer.substr(equals + 1);
  rest = rest.substr(0, rest.find('='));
  const std::size_t last = rest.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(rest.substr(0, last + 1));
}

bool equal_without_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string answer_file_name(std::span<const std::string> words) {
  if (words.empty()) return std::string(default_answer_file);
  const std::array<std::string, 1> table = {padded_text(answer_switch_keyword, answer_name_length)};
  for (const std::string& word : words) {
    std::string buffer = padded_text(word.size() > 1 ? std::string_view(word).substr(1) : "",
                                switch_buffer_length);
    r02case(buffer, case_upper);
    write_list_directed(console_output_unit, {" -1- " + buffer});
    std::string key = buffer.substr(0, 2);
    int matches = 0, key_length = 0;
    r02kwmatch(key, table, 1, matches, key_length);
    write_list_directed(console_output_unit, {" nOcc = ", matches});
    if (matches != kwmatch_unique) continue;
    write_list_directed(console_output_unit, {" -2- " + buffer});
    if (buffer.compare(0, 2, answer_switch_keyword) != 0) continue;
    // The switch's letters are matched without case; the name is the one typed, whole (an
    // absolute path may be longer than the shown buffer).
    std::string name = value_after_equals(word.size() > 1 ? std::string_view(word).substr(1) : "");
    if (!name.empty()) return name;
  }
  return {};
}

std::string existing_answer_file(const std::string& name) {
  if (name.empty()) return {};
  std::error_code error;
  if (fs::is_regular_file(name, error)) return name;
  if (sysinf().fsName.compare(0, 5, "FAT32") != 0) return {};
  const fs::path path(name);
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) &&
        equal_without_case(it->path().filename().string(), path.filename().string()))
      return (path.has_parent_path() ? folder / it->path().filename() : it->path().filename())
          .string();
  }
  return {};
}

}  // namespace pelmo::bodymix
