// The joined command line and its words, raw arguments, keys and values, the keyword integer
// reader and the parameter-line reader.
#include "sys/command_line.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>

#include "sys/failure.hpp"      // for fail
#include "sys/fixed_text.hpp"   // for trimmed_text, padded_text
#include "sys/keyed_words.hpp"  // for r02wordn
#include "sys/line_input.hpp"   // for note_refused_answer
#include "sys/messages.hpp"     // for i05mes
#include "sys/number_text.hpp"  // for r02c2i1, r02c2r1
#include "sys/strings.hpp"      // for r02lpc
#include "sys/sysinf.hpp"       // for sysinf
#include "sys/word_parser.hpp"  // for r02tnw3, r02numw3, r02gel1, r02tnw

namespace pelmo {

namespace {

// The word lists of the command line: blank and comma, apostrophe and double-quote pairs, "=".
constexpr std::string_view line_delimiters = " ,";
constexpr std::string_view line_boundaries = "''\"\"";
constexpr std::string_view command_line_refused =
    " Unmatched quotes in the command line, no word taken: ";
constexpr std::string_view line_linkers = "=";
// Limits the argument text that join_command_arguments and s_getarg0 take, and sizes the buffer
// command_line_word reads into, so the three move together. getargstr does not apply it.
constexpr std::size_t longest_word = 1024;

struct ProcessArguments {
  // Tells "not asked for yet" from "asked for and empty": without it a run with no arguments would
  // be read again from the system at each call.
  bool given = false;
  std::string program;
  std::vector<std::string> arguments;
};

ProcessArguments& process_arguments() {
  static ProcessArguments arguments;
  return arguments;
}

// The process's own arguments from the system, for programs that never passed theirs.
void read_own_arguments(ProcessArguments& into) {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string item;
  bool first = true;
  // The items are separated by NUL, so an empty argument survives as an empty string. Where the
  // file cannot be opened the loop does not run, and the program name and the list stay empty.
  while (std::getline(file, item, '\0')) {
    if (first) {
      into.program = item;
      first = false;
    } else {
      into.arguments.push_back(item);
    }
  }
}

const ProcessArguments& arguments_of_process() {
  ProcessArguments& arguments = process_arguments();
  if (!arguments.given) {
    read_own_arguments(arguments);
    arguments.given = true;
  }
  return arguments;
}

// The kept command line and its word count, built on first use.
struct KeptLine {
  std::string line;
  int word_count = 0;
};

// How this build quotes joined arguments.
constexpr ArgumentQuoting build_quoting() {
#ifdef _WIN32
  return ArgumentQuoting::windows_build;
#else
  return ArgumentQuoting::linux_build;
#endif
}

// Built once and not rebuilt: arguments set after the first call do not reach s_getcl, s_iargc or
// s_getarg, while s_cmdjoin and the raw readers (s_iargc0, s_getarg0, getargstr) do see them.
// set_command_arguments therefore belongs before the first use of any of these.
const KeptLine& kept_line() {
  static const KeptLine kept = [] {
    KeptLine built;
    built.line = join_command_arguments(arguments_of_process().arguments, build_quoting());
    built.word_count = command_line_word_count(built.line);
    // The words of the command line are the run's first answers: a line the word parser
    // refuses leaves the questions to the dialogue, and an input that ends there is a failure.
    if (built.word_count == 0 && significant_length(built.line) > 0) {
      note_refused_answer(std::string(command_line_refused) +
                          std::string(significant_part(built.line)));
    }
    return built;
  }();
  return kept;
}

// Takes at most one quote from each end, and the two need not match: 'abc" becomes abc. The second
// emptiness test matters for a word that is one quote, which the first line has already emptied.
void strip_enclosing_quotes(std::string& word) {
  if (!word.empty() && (word.front() == '"' || word.front() == '\'')) word.erase(0, 1);
  if (!word.empty() && (word.back() == '"' || word.back() == '\'')) word.pop_back();
}

// On the UNIX file system a word with a second "/" names a path.
bool is_unix_path(std::string_view word) {
  // With "/" as a key character, /h has one slash and can still be a key, while /tmp/h has two and
  // is taken as a path. The name in the block is blank-padded, hence the trim.
  if (trimmed_text(sysinf().fsName) != "UNIX") return false;
  const std::size_t first = word.find('/');
  return first != std::string_view::npos && word.find('/', first + 1) != std::string_view::npos;
}

bool file_exists(std::string_view name) {
  // The error_code form makes a name the system cannot look up count as absent instead of
  // throwing.
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(std::string(name)), error);
}

}  // namespace

void set_command_arguments(int argc, const char* const* argv) {
  ProcessArguments& arguments = process_arguments();
  arguments = {};
  arguments.given = true;
  if (argc > 0) arguments.program = argv[0];
  for (int i = 1; i < argc; ++i) arguments.arguments.emplace_back(argv[i]);
}

std::string join_command_arguments(std::span<const std::string> arguments,
                                   ArgumentQuoting quoting) {
  // The comma is one of the line's own delimiters, so the Linux build protects it too. The
  // arguments a,b and c d join as "a,b" "c d" there, and as a,b "c d" in the Windows build.
  const std::string_view quoting_characters = quoting == ArgumentQuoting::linux_build ? " ," : " ";
  std::string line;
  for (const std::string& argument : arguments) {
    std::string text(significant_part(std::string_view(argument).substr(0, longest_word)));
    if (text.find_first_of(quoting_characters) != std::string::npos) text = '"' + text + '"';
    // An empty argument adds this blank but no word, so word numbers in the joined line can fall
    // behind the raw argument numbers: for a, an empty one and b, the raw argument 3 is word 2.
    if (!line.empty()) line += ' ';
    line += text;
  }
  // The limit is applied after quoting, so the added quotes and separators count towards it.
  if (line.size() > longest_joined_line) line.resize(longest_joined_line);
  return line;
}

std::string command_line_word(std::string_view line, int n) {
  if (n < 1) return {};
  std::array<int, 9> save{1};
  std::string word(longest_word, ' '), stack(max_open_boundaries, ' ');
  int length = 0, status = 0;
  r02tnw3(line, n, line_delimiters, line_boundaries, line_linkers, word, length, save, stack,
          status);
  // Status -2 still delivers a word; the other negative ones give an empty result.
  if (status < 0 && status != -2) return {};
  std::string text(trimmed_text(word));
  strip_enclosing_quotes(text);
  // Trimmed a second time because blanks inside the quotes come to the edge once these are gone:
  // "a b " ends as a b.
  return std::string(trimmed_text(text));
}

int command_line_word_count(std::string_view line) {
  if (significant_length(line) == 0) return 0;
  return r02numw3(line, line_delimiters, line_boundaries, line_linkers);
}

std::string s_getcl(std::size_t result_length) {
  return padded_text(kept_line().line, result_length);
}

int s_cmdjoin(std::string& line) {
  // Joined afresh: the arguments may have been given after the kept line was built.
  const std::string joined =
      join_command_arguments(arguments_of_process().arguments, build_quoting());
  assign_fixed(line, joined);
  // Counts the characters that really landed in the text: a join of 30 characters into a text of
  // 20 returns 20.
  return static_cast<int>(std::min(significant_length(joined), line.size()));
}

int s_iargc() { return kept_line().word_count; }

std::string s_getarg(int n, std::size_t result_length) {
  // Numbers below 1 also come back blank, through command_line_word. Word 0 is thus not the
  // program name here, unlike in getargstr and s_getarg0.
  if (n > kept_line().word_count) return std::string(result_length, ' ');
  return padded_text(command_line_word(kept_line().line, n), result_length);
}

int s_iargc0() { return static_cast<int>(arguments_of_process().arguments.size()); }

// Status -2 means the text has no room at all, -1 that there is no argument n, 1 that the argument
// is blank and 0 that it was delivered. A 0 does not tell whether the argument was cut to fit the
// text.
void s_getarg0(std::string& text, int n, int& status) {
  if (text.empty()) {
    status = -2;
    return;
  }
  // Blanked before the range test, so that a caller who ignores status -1 finds blanks and not an
  // earlier argument.
  assign_fixed(text, "");
  const ProcessArguments& arguments = arguments_of_process();
  if (n < 0 || n > static_cast<int>(arguments.arguments.size())) {
    status = -1;
    return;
  }
  std::string argument = n == 0 ? arguments.program : arguments.arguments[n - 1];
  if (argument.size() > longest_word) argument.resize(longest_word);
  std::string_view inner = argument;
  // Unlike strip_enclosing_quotes, this wants a double quote at both ends. The size test keeps a
  // lone quote from serving as both the opening and the closing one.
  if (inner.size() >= 2 && inner.front() == '"' && inner.back() == '"')
    inner = inner.substr(1, inner.size() - 2);
  inner = trimmed_text(inner);
  status = inner.empty() ? 1 : 0;
  assign_fixed(text, inner);
}

void refuse_arguments_longer_than(std::size_t limit) {
  for (const std::string& argument : arguments_of_process().arguments) {
    const std::string_view text = significant_part(argument);
    // An argument of exactly the limit passes, and its trailing blanks are not counted. The
    // program name is not tested.
    if (text.size() > limit) {
      fail(argument_too_long_caption, limit, " characters): ", text);
    }
  }
}

void refuse_arguments_with_line_ends() {
  for (const std::string& argument : arguments_of_process().arguments) {
    if (argument.find_first_of("\n\r") != std::string::npos) {
      fail(argument_line_end_caption, "\"", printable_text(argument), "\"", argument_line_end_tail);
    }
  }
}

// Hands over the argument with its quotes still on. A number out of range looks the same as a
// blank argument; s_getarg0 tells the two apart by its status.
std::string getargstr(int n, std::size_t result_length) {
  const ProcessArguments& arguments = arguments_of_process();
  if (n < 0 || n > static_cast<int>(arguments.arguments.size()))
    return std::string(result_length, ' ');
  return padded_text(n == 0 ? arguments.program : arguments.arguments[n - 1], result_length);
}

bool r02iskey(std::string_view word, std::string_view key_characters) {
  const std::string_view text = trimmed_text(word);
  // Looks at the first character alone: with "-" as key character, -o and -5 are both keys.
  return !text.empty() && key_characters.find(text.front()) != std::string_view::npos;
}

void r02twkv1_unix(std::string_view line, std::string_view delimiters, std::string_view boundaries,
                   std::string_view linkers, std::string_view key_characters,
                   std::span<std::string> keys, std::span<std::string> values, int& key_count,
                   std::span<std::string> words, int& word_count, int& status) {
  SystemBlock& block = sysinf();
  const std::string file_system = block.fsName;
  // is_unix_path reads this shared name, so the swap makes the path test work on any system. It
  // must be put back after the call because the block belongs to the whole process.
  block.fsName = std::string("UNIX").append(sysinf_word_length - 4, ' ');
  r02twkv1(line, delimiters, boundaries, linkers, key_characters, keys, values, key_count, words,
           word_count, status);
  block.fsName = file_system;
}

void r02twkv1(std::string_view line, std::string_view delimiters, std::string_view boundaries,
              std::string_view linkers, std::string_view key_characters,
              std::span<std::string> keys, std::span<std::string> values, int& key_count,
              std::span<std::string> words, int& word_count, int& status) {
  if (significant_length(line) == 0) return;
  key_count = 0;
  word_count = 0;
  bool value_expected = false;
  std::array<int, 9> save{1};
  std::string word(256, ' '), stack(max_open_boundaries, ' ');
  const int positions = static_cast<int>(line.size());
  // The line's length is just an upper bound on the number of words; the usual way out is the
  // parser's negative status, which the caller then finds in status. save and stack carry the
  // parser's place from one word to the next, so they live outside the loop.
  for (int i = 1; i <= positions; ++i) {
    int length = 0;
    r02tnw3(line, i, delimiters, boundaries, linkers, word, length, save, stack, status);
    if (status < 0 && status != -2) return;
    const std::string text(trimmed_text(word));
    // Values and positional words lose their enclosing quotes, as s_getarg's words do, so a
    // quoted file name arrives as the name itself.
    std::string unquoted = text;
    strip_enclosing_quotes(unquoted);
    const int key_room = static_cast<int>(std::min(keys.size(), values.size()));
    // Tested with the quotes still on, so a quoted "-5" can be given as a value. The file test
    // depends on the current folder: an existing file named like a key turns that key into an
    // ordinary word.
    if (r02iskey(text, key_characters) && !is_unix_path(text) && !file_exists(text)) {
      if (key_count < key_room) {
        assign_fixed(keys[key_count], text);
        // Cleared now, since a key followed by another key or by the end of the line gets no value
        // later.
        assign_fixed(values[key_count], "");
        ++key_count;
      }
      value_expected = true;
    } else if (value_expected) {
      if (key_count > 0) assign_fixed(values[key_count - 1], unquoted);
      value_expected = false;
    } else if (word_count < static_cast<int>(words.size())) {
      assign_fixed(words[word_count++], unquoted);
    }
  }
}

// Finds the keyword in the line and converts the word after it. Each failure returns 0, which is
// also a valid value, so callers must look at status.
int r02kwnum(std::string_view line, std::string_view keyword, std::string_view delimiters,
             std::string_view comment_set, int& status) {
  status = kwnum_found;
  line = significant_part(line);
  const int k = static_cast<int>(significant_length(keyword));
  if (significant_length(comment_set) > 0 && !line.empty()) {
    const int p = r02lpc(comment_set, line, 1, static_cast<int>(line.size()), 0);
    if (p == 1) {
      status = kwnum_comment_line;
      return 0;
    }
    // Keeps what stands before the comment: a comment character at position 9 leaves 8 characters,
    // less trailing blanks.
    if (p > 1) line = significant_part(line.substr(0, p - 1));
  }
  // Measured after the comment is gone. For the keyword STEP (k = 4), "STEP 5" has n = 6 and
  // passes, while "STEP5" has n = 5 and is too short.
  const int n = static_cast<int>(line.size());
  // Room for the keyword, one separator and a value of at least one character.
  if (k == 0 || n == 0 || n - 2 < k) {
    status = kwnum_too_short;
    return 0;
  }
  int count = 0, find_status = 0;
  r02wordn(keyword, line, delimiters, case_upper, count, find_status);
  if (count < 1) {
    status = kwnum_absent;
    return 0;
  }
  std::array<int, 9> save{0};
  std::string word(16, ' ');
  int length = 0, word_status = 0;
  // count is the keyword's place among the words: in "SET STEP 5" it is 2, and word 3 is the
  // value.
  if (!r02gel1(line, count + 1, delimiters, word, length, save, word_status) || word_status < -1) {
    status = kwnum_no_value;
    return 0;
  }
  int convert_status = 0;
  const int value = r02c2i1(word, convert_status);
  if (convert_status < 0) {
    status = kwnum_not_integer;
    return 0;
  }
  return value;
}

void get_param(std::string_view line, double& time, int& first, int& last, int& beam,
               double& distance, double& wavelength, double& width, int& status) {
  status = 0;
  std::array<int, 9> save{1};
  std::string word(80, ' ');
  int word_status = 0;
  // Takes word number `wanted` (the words come in order), converting it into the output.
  int taken = 0;
  // Reads forward and leaves the last word taken in `word`, so the wanted numbers must rise from
  // call to call. Passing over a number skips that word unread.
  const auto next_word = [&](int wanted) {
    while (taken < wanted) {
      if (word_status == 1 || word_status == 3) return false;
      int length = 0;
      r02tnw(line, -1, " =", word, length, save, word_status);
      if (word_status == -1) return false;
      ++taken;
    }
    return true;
  };
  const auto real_word = [&](int wanted, double& out) {
    if (!next_word(wanted)) return false;
    int convert_status = 0;
    const double value = r02c2r1(word, convert_status);
    if (convert_status != 0) return false;
    out = value;
    return true;
  };
  const auto integer_word = [&](int wanted, int& out) {
    if (!next_word(wanted)) return false;
    int convert_status = 0;
    const int value = r02c2i1(word, convert_status);
    if (convert_status != 0) return false;
    out = value;
    return true;
  };
  // Words 4, 6, 8 and 10 are labels and are not checked: 1.5 1 90 b=2 d=120.0 w=1.54 s=0.3 gives
  // beam 2 and distance 120.0. The chain stops at the first word that fails, and outputs converted
  // before it keep their new values.
  if (real_word(1, time) && integer_word(2, first) && integer_word(3, last) &&
      integer_word(5, beam) && real_word(7, distance) && real_word(9, wavelength) &&
      real_word(11, width))
    return;
  i05mes("GET_PARAM_MURL -E- Wrong first line format.");
  status = -1;
}

}  // namespace pelmo
