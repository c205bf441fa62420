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

// The command line of the programs that read an occupancy map (mapprune, modelseed): no word
// asks the questions; "/h" (first two characters, either case) the help text; "/b" the batch
// mode on "modelavg.pdb"; any other word the batch mode on that map, refused when it is longer
// than its field of name_length characters.
struct MapProgramOptions {
  bool interactive = true;
  bool help = false;
  std::string map_file = "modelavg.pdb";
};
MapProgramOptions parse_map_arguments(const std::vector<std::string>& words,
                                      std::size_t name_length);
// The map to read: in interactive mode asked ("DAM name to filter", the options' name as the
// default), else the options' name.
std::string map_to_read(const MapProgramOptions& options, std::size_t name_length);

}  // namespace pelmo::mapavg
