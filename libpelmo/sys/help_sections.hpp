// Sections of a program's help text file: a marker line "%%%" followed by the section's title
// (anything may follow the title) opens a section, which runs to the next line starting with
// "%%%" or to the end of the file. Lines are 80-character records.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <string_view>

namespace pelmo {

// The marker that opens and closes a help section.
inline constexpr std::string_view help_section_marker = "%%%";

// The next record of a help file: the line without its CR, cut after column 80; false at the end.
bool next_help_record(std::istream& in, std::string& line);
// Reads on to the marker line of the title ("%%%" and the title from column 4, compared over
// the title's length); false when the file ends first.
bool find_help_section(std::istream& in, std::string_view title);
// Hands each line of the section after its marker to `show` as " " + the line without trailing
// blanks; after every page_lines lines calls `pause`. The section ends at the next marker line
// or at the end of the file, either of which completes it.
void copy_help_section(std::istream& in, int page_lines,
                       const std::function<void(const std::string&)>& show,
                       const std::function<void()>& pause);

}  // namespace pelmo
