// The file-name dialog that window programs call before asking for an input file by name, and
// that remembers the last work directory per program. Console builds have no dialog: their
// form returns blank names and the program falls back to the typed question.
#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// Asks for an input file through the system's file dialog. The console form blanks the
// directory and the file name (keeping their lengths) and does nothing else; the caller
// tests the file name for blank.
void asknamqw(int unit, std::string_view program_word, std::string_view prompt,
              std::string_view filter, std::string_view status_word, std::string& directory,
              std::string& file_name);

}  // namespace pelmo
