// Moving the data set's arrays between the package and its users: block readers that take a
// whole array from the terminal, a data source file or the storage file, and writers that list
// arrays and labelled values. Arrays are stored column by column with a leading dimension;
// element (i, j) (1-based) is array[(i - 1) + (j - 1) * leading_dimension].
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pelmo::quarn {

// Statuses of the block readers besides the token search's.
inline constexpr int block_read = 0;
inline constexpr int block_read_error = 1;
inline constexpr int block_premature_end = 2;
// The changed indicator: values were stored, or a read into the array was attempted.
inline constexpr int array_changed = -1;

// Statuses of r02awl.
inline constexpr int arranged = 0;
inline constexpr int arranged_all_empty = 1;
inline constexpr int arranged_no_room = -1;
inline constexpr int arranged_zero_length = -2;

// The answer column of prompts unless the configuration sets another.
inline constexpr int default_answer_column = 60;

// Reads rows x columns integers (row by row, free format) into the array: at the terminal
// input after the prompt, otherwise after the line found by the token search (tokens and mode
// as i05ftsf; a search failure is returned and nothing read). Status 0, 1 read error, 2 end of
// file inside the values; changed is -1 once a read was attempted.
void i5lia1(std::string_view prompt, std::string_view token, std::string_view token2,
            std::string_view mode, std::string_view file_name, int unit, std::span<int> array,
            int leading_dimension, int rows, int columns, int& changed, int& status,
            int answer_column = default_answer_column);
// The same for reals.
void i5lra1(std::string_view prompt, std::string_view token, std::string_view token2,
            std::string_view mode, std::string_view file_name, int unit, std::span<double> array,
            int leading_dimension, int rows, int columns, int& changed, int& status,
            int answer_column = default_answer_column);
// One integer item of the storage file: the block reader with the data marker as second token,
// searching on from the current position.
void i5liaw(int unit, std::span<int> array, int leading_dimension, int rows, int columns,
            std::string_view token, std::string_view data_marker, int& status);
// The same for reals.
void i5lraw(int unit, std::span<double> array, int leading_dimension, int rows, int columns,
            std::string_view token, std::string_view data_marker, int& status);

// Writes the title line, then each row in lines of 5 values (1PE14.6) and an empty line after
// the row; an output error gives its message and code as status.
void i5wra1(int unit, std::span<const double> array, int leading_dimension, int rows,
            int columns, std::string_view title, int& status);
// The same for integers: lines of 10 values, each a blank and I6.
void i5wia1(int unit, std::span<const int> array, int leading_dimension, int rows, int columns,
            std::string_view title, int& status);
// Writes the title line, then each row as text lines of 80 characters (5 numbers of 6
// significant digits a line, field width 15, separated by ","), an empty line after each row.
// Zero dimensions give their message and status -1; a failed conversion stops the program.
void r02wra1(int unit, std::span<const double> array, int leading_dimension, int rows,
             int columns, std::string_view title, int& status);
// The same for integers: 10 numbers a line, field width 8.
void r2wia1(int unit, std::span<const int> array, int leading_dimension, int rows, int columns,
            std::string_view title, int& status);

// Arranges the first `count` words on the fixed text `line`: word 1 at column 1, word k after a
// separator at column max(end of word k - 1 + 2, (k - 1) * field_width + 1); line_length is the
// last column used. Status 0, 1 all words empty, -1 line too short, -2 zero lengths.
void r02awl(std::span<const std::string> words, int count, char separator, int field_width,
            std::string& line, int& line_length, int& status);

// Writes an empty line, each value on its own line (1PE14.6) indented by 1, 4, ..., 55 blanks
// in turn, and an empty line.
void i05wmd1(int unit, std::span<const double> values, int count);

// Writes one labelled value line: the text, the fill up to the value column, the value
// (r02r2c1 with the widths and layout given; 0 as "0.0") and the name at its column.
void e4msgr(int unit, std::string_view text, std::string_view name, double value,
            int integer_width, int fraction_width, int layout, int value_column, int name_column,
            char fill, int& status);
// Writes one line with two values: the text, the first value followed by the joining text at
// the first column and the second value at the second column.
void e4msgr2(int unit, std::string_view text, double first, std::string_view joining,
             double second, int integer_width, int fraction_width, int layout, int first_column,
             int second_column, char fill, int& status);

// Writes the failure line of a routine: an empty line, the name in 8 columns,
// " -E- FAILURE WITH ERROR CODE " and the code in 5 columns, an empty line.
void e4prval(std::string_view routine, int code);

}  // namespace pelmo::quarn
