// The files of a tool's run as the bench's drivers handle them: the answer file written, the
// fit and status files read whole and the old ones removed before a run (the names as the panels hold them, trailing
// blanks included), shared by the two-body and the multi-body drivers.
#pragma once

#include <string>

namespace pelmo::modelbench {

// A file's whole text (empty when it cannot be read).
std::string file_text(const std::string& path);

// Removes a file named by a text with trailing blanks, if it is there.
void remove_file(const std::string& name);

// Creates or replaces an answer file with the text; false when it cannot be written. A file
// that is there is written over and then cut to the text's length rather than emptied first.
bool write_answer_text(const std::string& name, const std::string& text);

// The first line of a text, without its line end.
std::string first_line(const std::string& text);

}  // namespace pelmo::modelbench
