// What the averaging programs share around their computations: the framed banner, the check
// that refuses a file name longer than its field (a cut name could be another file's) and the
// question that asks for one with its default.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::mapavg {

// An empty line, each text framed as " ***   " text "   *** " (texts padded to 46 characters),
// and an empty line, on the console.
void write_framed_banner(const std::vector<std::string>& texts);

// Stops the program (" --E- <what> name is longer than <length> characters: " and the name)
// when the name does not fit its field.
void require_name_field(const std::string& name, std::size_t length, std::string_view what);

// Asks for a file name through the file question with the default shown; a blank answer
// keeps the default, a name longer than its field is refused as above.
std::string ask_file_name(std::string_view question, const std::string& default_name,
                          std::size_t length, std::string_view what);

}  // namespace pelmo::mapavg
