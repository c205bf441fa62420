// The element editor of LOAD: sets all elements, a range of rows, or single elements of an
// item from the command's value words, asking at the terminal for what is missing; and the
// reader of one integer item.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pelmo::quarn {

// Statuses of the editors: 0 done (or nothing to do), 1 a fault (with its message), or the
// block reader's status when the whole array was read.
inline constexpr int edit_done = 0;
inline constexpr int edit_fault = 1;

// Where an edited item comes from when it is read whole, and how the dialogue runs.
struct EditSource {
  std::string_view token;
  std::string_view token2;
  std::string_view file_name;
  std::string_view search_mode;
  int unit = 5;
  int operation_mode = 0;
  int answer_column = 60;
};

// The real editor: the value words start at words[first_value - 1] (1-based index); `defined`
// is the item's definition flag; `separators` split the answers to its questions.
void i5lra2(std::span<double> array, int leading_dimension, int rows, int columns,
            std::string_view prompt_text, std::span<std::string> words, int word_count,
            int first_value, std::string_view separators, int defined, const EditSource& source,
            int& changed, int& status);
// The integer editor, the same for integer items.
void i5lia2(std::span<int> array, int leading_dimension, int rows, int columns,
            std::string_view prompt_text, std::span<std::string> words, int word_count,
            int first_value, std::string_view separators, int defined, const EditSource& source,
            int& changed, int& status);

// One integer item: the value word (one beginning with "A" counts as blank) or, when the value
// is then 0, a read of the item ("Enter " + prompt + ":"). A value word that is not an integer
// returns its conversion status in automatic mode.
void i5lel(int& value, std::string_view prompt_text, std::string_view value_word,
           const EditSource& source, int& changed, int& status);

}  // namespace pelmo::quarn
