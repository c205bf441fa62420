// modelpick: pairwise superposition of models and the selection log; run_modelpick does the
// work.
#include <string>
#include <vector>

#include "modelpick.hpp"          // for parse_arguments, run_modelpick
#include "sys/command_line.hpp"   // for set_command_arguments, s_iargc, s_getarg
#include "sys/program_frame.hpp"  // for run_program
#include "sys/strings.hpp"        // for r02len

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::string command_name = argc > 0 ? argv[0] : "modelpick";
  return pelmo::run_program("modelpick", [&] {
    std::vector<std::string> words;
    for (int i = 1; i <= pelmo::s_iargc(); ++i) {
      const std::string word = pelmo::s_getarg(i, pelmo::longest_joined_line);
      words.push_back(word.substr(0, static_cast<std::size_t>(pelmo::r02len(word))));
    }
    pelmo::modelpick::run_modelpick(pelmo::modelpick::parse_arguments(words), command_name);
  });
}
