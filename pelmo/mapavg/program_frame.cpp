// The banner, the file-name field check and the file question shared by modelavg, mapprune,
// modelseed and the clustering program's averaging.
#include "program_frame.hpp"

#include <algorithm>

#include "sys/failure.hpp"        // for fail
#include "sys/file_question.hpp"  // for i05efnd
#include "sys/units.hpp"          // for write_line

namespace pelmo::mapavg {

void write_framed_banner(const std::vector<std::string>& texts) {
  write_line(console_output_unit, "");
  for (std::string text : texts) {
    text.resize(std::max<std::size_t>(46, text.size()), ' ');
    write_line(console_output_unit, " ***   " + text + "   *** ");
  }
  write_line(console_output_unit, "");
}

void require_name_field(const std::string& name, std::size_t length, std::string_view what) {
  if (name.size() <= length) return;
  fail(" --E- " + std::string(what) + " name is longer than " + std::to_string(length) +
           " characters: ",
       name);
}

std::string ask_file_name(std::string_view question, const std::string& default_name,
                          std::size_t length, std::string_view what) {
  // The answer's field is wider than the name's, so that a longer answer is refused, not cut.
  std::string spec = default_name;
  spec.resize(std::max<std::size_t>(4 * length, 200), ' ');
  int status = 0;
  i05efnd(std::string(question), spec, "", 0, status);
  const std::size_t end = spec.find_last_not_of(' ');
  const std::string name = end == std::string::npos ? "" : spec.substr(0, end + 1);
  require_name_field(name, length, what);
  return name.empty() ? default_name : name;
}

MapProgramOptions parse_map_arguments(const std::vector<std::string>& words,
                                      std::size_t name_length) {
  MapProgramOptions options;
  if (words.empty()) return options;
  options.interactive = false;
  const std::string key = words[0].substr(0, 2);
  if (key == "/h" || key == "/H") {
    options.help = true;
  } else if (key != "/b" && key != "/B") {
    require_name_field(words[0], name_length, "Map file");
    options.map_file = words[0];
  }
  return options;
}

std::string map_to_read(const MapProgramOptions& options, std::size_t name_length) {
  if (!options.interactive) return options.map_file;
  return ask_file_name("DAM name to filter", options.map_file, name_length, "Map file");
}

}  // namespace pelmo::mapavg
