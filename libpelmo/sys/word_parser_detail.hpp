// The parser's view of its three character lists, shared by the parser and the word counters
// of this folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

}  // namespace pelmo::detail
