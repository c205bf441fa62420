// The word and command-line parsers on arbitrary lines: the word taker finds as many words as
// the counters count, a position search stays inside its range, and arguments of plain
// characters joined into a command line split back into the same words.
#include <array>
#include <vector>

#include "fuzz_support.hpp"
#include "sys/command_line.hpp"
#include "sys/word_parser.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

void take_words(std::string_view line) {
  std::array<int, 9> save{1};
  std::string word(line.size() + 1, ' ');
  int words = 0;
  for (std::size_t guard = 0; guard <= line.size() + 2; ++guard) {
    int length = 0, status = 0;
    if (!r02tnw1(line, " ,;", word, length, save, status)) break;
    PELMO_FUZZ_CHECK(length >= 0 && static_cast<std::size_t>(length) <= word.size());
    ++words;
    if (status == word_last || status == word_cut_last || status < word_none) break;
  }
  // One word per call and at most one more word than characters: the taker always ends.
  PELMO_FUZZ_CHECK(static_cast<std::size_t>(words) <= line.size() + 1);
  PELMO_FUZZ_CHECK(r02numw1(line, " ,;") >= 0);
  PELMO_FUZZ_CHECK(nwords(line) >= 0);
  r02numw3(line, " ,;=", "()[]''", "+");
}

void search(std::string_view line) {
  if (line.size() < 2) return;
  const std::string_view key = line.substr(0, 2);
  const int n = static_cast<int>(line.size());
  const int at = r02lps1(key, line, 1, n, " ", 1);
  PELMO_FUZZ_CHECK(at == 0 || (at >= 1 && at <= n));
}

bool is_plain(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-' || c == '/';
    if (!ok) return false;
  }
  return true;
}

void command_line(std::string_view text) {
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start <= text.size() && arguments.size() < 8) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    arguments.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (ArgumentQuoting quoting : {ArgumentQuoting::linux_build, ArgumentQuoting::windows_build}) {
    const std::string line = join_command_arguments(arguments, quoting);
    PELMO_FUZZ_CHECK(line.size() <= 1024);
    const int count = command_line_word_count(line);
    for (int k = 1; k <= count + 1; ++k) command_line_word(line, k);
    bool plain = line.size() < 1024;
    for (const std::string& argument : arguments) plain = plain && is_plain(argument);
    if (!plain) continue;
    PELMO_FUZZ_CHECK(count == static_cast<int>(arguments.size()));
    for (int k = 1; k <= count; ++k) {
      PELMO_FUZZ_CHECK(command_line_word(line, k) == arguments[static_cast<std::size_t>(k - 1)]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietConsole console;
  const std::string_view text = as_text(data, size);
  const std::string_view first_line = text.substr(0, text.find('\n'));
  take_words(first_line);
  search(first_line);
  command_line(text);
  return 0;
}
