// Prints the command line as the library sees it: the word count, the joined line, each word,
// the raw arguments, and the keys, values and positional words of the line.
#include <string>
#include <vector>

#include "sys/command_line.hpp"
#include "sys/fixed_text.hpp"
#include "sys/format.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"

using namespace pelmo;

int main() {
  return run_program("cmdline", [] {
    const int count = s_iargc();
    write_formatted(console_output_unit, "(1X,A,I3)", {"words", count});
    write_formatted(console_output_unit, "(1X,'line [',A,']')",
                    {significant_part(s_getcl())});
    // Asking a second time shows that reading the line does not use it up.
    write_formatted(console_output_unit, "(1X,'again [',A,']')", {significant_part(s_getcl())});
    // The loop goes one past the count to show that a word beyond the end is blank.
    for (int i = 1; i <= count + 1; ++i)
      write_formatted(console_output_unit, "(1X,'word',I2,' [',A,']')",
                      {i, significant_part(s_getarg(i))});
    write_formatted(console_output_unit, "(1X,A,I3)", {"raw", s_iargc0()});
    for (int i = 1; i <= s_iargc0() + 1; ++i) {
      std::string text(32, ' ');
      // 9 is a marker: the calls are expected to replace it with 0 for an argument, 1 for an empty
      // one and -1 past the last.
      int status = 9;
      s_getarg0(text, i, status);
      write_formatted(console_output_unit, "(1X,'raw',I2,I3,' [',A,']')",
                      {i, status, significant_part(text)});
    }
    std::vector<std::string> keys(4, std::string(64, ' ')), values = keys, words = keys;
    int key_count = 0, word_count = 0, status = 0;
    // Blank and comma separate words, the quotes are given as opening and closing pairs, "="
    // links, and a word starting with "/" or "-" may be a key. Four slots per array bound what can
    // be returned.
    r02twkv1(s_getcl(), " ,", "''\"\"", "=", "/-", keys, values, key_count, words, word_count,
             status);
    for (int i = 0; i < key_count; ++i)
      write_formatted(console_output_unit, "(1X,'key [',A,'] value [',A,']')",
                      {significant_part(keys[i]), significant_part(values[i])});
    for (int i = 0; i < word_count; ++i)
      write_formatted(console_output_unit, "(1X,'positional [',A,']')",
                      {significant_part(words[i])});
  });
}
