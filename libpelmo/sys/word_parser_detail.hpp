// The parser's view of its three character lists, shared by the parser and the word counters
// of this folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sys/word_parser.hpp"  // for r02gel, parser_start, max_open_boundaries

namespace pelmo::detail {

// Delimiter, boundary and linker lists, each cut to a limit and trimmed; a blank list is the
// blank alone. The blank is a soft delimiter when the delimiter list holds it.
struct ParserLists {
  ParserLists(std::string_view delimiter_list, std::string_view boundary_list,
              std::string_view linker_list, std::size_t limit);
  // The list as the parser reads it: the first `limit` characters, trailing blanks dropped.
  static std::string prepared_list(std::string_view list, std::size_t limit);
  // True for a non-blank member of the delimiter list.
  bool is_hard(char c) const;
  // True for a blank when the blank delimits words.
  bool is_soft(char c) const;
  // True for a non-blank member of the linker list.
  bool is_linker(char c) const;
  // False when a non-blank character stands in two lists.
  bool unique() const;

  std::string delimiters;
  std::string boundaries;
  std::string linkers;
  bool blank_is_soft;
};

// What r02gel carries from one call to the next through one line, as a fresh line starts it.
struct GelRun {
  int state = parser_start;
  int count = 0;
  int position = 0;
  int start = 0;
  int depth = 0;
  int length = 0;
  char current = ' ';
  char previous = ' ';
  std::string stack = std::string(max_open_boundaries, ' ');
};

// One call of r02gel on the run's state; returns its word status (`status`, the value the
// status holds on entry, comes back unchanged from a parser in its failed state).
inline int next_gel_word(GelRun& run, std::string_view line, int wanted,
                         std::string_view delimiters, std::string_view boundaries,
                         std::string_view linkers, std::string& word, int status) {
  r02gel(line, wanted, delimiters, boundaries, linkers, 0, word, run.length, run.count, run.start,
         run.position, run.current, run.previous, run.state, run.depth, run.stack, status);
  return status;
}

}  // namespace pelmo::detail
