// Where bodymix's problem answers come from: the answer file named by the command-line switch
// whose first two letters after the switch character are "UC" (/ucmd=mix.cmd, -uc=mix.ans),
// "bodymix.ans" when the command line is empty, else the terminal.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pelmo::bodymix {

// The answer file taken when the command line holds no word.
inline constexpr std::string_view default_answer_file = "bodymix.ans";
// The unit the answer file is read on.
inline constexpr int answer_unit = 11;
// The one keyword of the answer-file switch.
inline constexpr std::string_view answer_switch_keyword = "UC";
// Widths of the upper-cased switch buffer and of the answer-file name.
inline constexpr std::size_t switch_buffer_length = 80;
inline constexpr std::size_t answer_name_length = 128;

// The answer-file name the command-line words (each with its switch character) give, the scan
// printing its " -1- ", " nOcc = " and " -2- " lines on the console. The switch is recognised
// in the upper-cased word, the name is taken as typed; empty when words exist but none names
// a file.
std::string answer_file_name(std::span<const std::string> words);

// The file the answer name stands for: the name itself when it exists, else, when the system
// block's file-system word is FAT32 (names without case), the one entry of its folder whose
// name differs only in case; empty when there is none.
std::string existing_answer_file(const std::string& name);

}  // namespace pelmo::bodymix
