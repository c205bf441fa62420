// frameconv: converts frames of KALEP sets into ASCII curve files, the momentum-transfer axis
// taken from an angular axis set chosen in the file dialog or typed; one frame, a series of
// frames of one set, or the first frames of a series of sets, repeated while the user asks.
#pragma once

#include <string_view>

namespace pelmo::frameconv {

inline constexpr std::string_view program_word = "frameconv";
inline constexpr std::string_view axis_dialog_title =
    "             ***  PLEASE SELECT THE ANGULAR AXIS FILE  ***";
inline constexpr std::string_view axis_dialog_filter =
    "Sax files (*.sax),*.sax;Wax files (*.wax),*.wax;ALL files (*.*),*.*";
inline constexpr std::string_view axis_question = "Input file name, angular axis";
inline constexpr std::string_view channel_question = "First and last channels to read";
inline constexpr std::string_view data_question = "Data file (append / if multiple files)";
inline constexpr std::string_view series_question = "Last file number, increment ";
inline constexpr std::string_view series_too_long =
    " FRAMECONV -E- The series goes beyond set number 99999, the last a name can hold";
inline constexpr std::string_view another_question = "Another set of data files ";

// The whole dialogue, from the banner to the closing question.
void run_frameconv();

}  // namespace pelmo::frameconv
