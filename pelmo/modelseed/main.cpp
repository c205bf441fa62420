// modelseed: the start model from an occupancy map; run_modelseed does the work.
#include <string>
#include <vector>

#include "modelseed.hpp"           // for parse_arguments, run_modelseed
#include "sys/command_line.hpp"   // for set_command_arguments, s_iargc, s_getarg
#include "sys/program_frame.hpp"  // for run_program
#include "sys/strings.hpp"        // for r02len

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  return pelmo::run_program("modelseed", [&] {
    std::vector<std::string> words;
    for (int i = 1; i <= pelmo::s_iargc(); ++i) {
      const std::string word = pelmo::s_getarg(i, pelmo::longest_joined_line);
      words.push_back(word.substr(0, static_cast<std::size_t>(pelmo::r02len(word))));
    }
    pelmo::modelseed::run_modelseed(pelmo::modelseed::parse_arguments(words));
  });
}
