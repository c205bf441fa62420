// A small program for the line-input tests: reads answer lines from its standard input with
// the library's line readers (or pauses) and prints what each call returned, so that tests can
// feed it through a real pipe and check its output and exit status.
//
//   line_input_driver rsl <line length> <comment set> <calls>
//   line_input_driver rsld <line length> <default> <calls>
//   line_input_driver unit <unit>            (one i05rsl call on that unit)
//   line_input_driver pause [text]           (then prints "resumed")
#include <cstdlib>
#include <iostream>
#include <string>

#include "sys/fixed_text.hpp"
#include "sys/line_input.hpp"
#include "sys/program_frame.hpp"

namespace {

void report(int status, int length, const std::string& line) {
  std::cout << "status=" << status << " length=" << length << " line=[" << line << "]\n";
}

int usage() {
  std::cerr << "usage: line_input_driver rsl|rsld|unit|pause ...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  return pelmo::run_program("DRIVER", [&] {
    if ((mode == "rsl" || mode == "rsld") && argc == 5) {
      const std::size_t length = std::stoul(argv[2]);
      const int calls = std::stoi(argv[4]);
      for (int call = 0; call < calls; ++call) {
        std::string line(length, ' ');
        int read_length = -9;
        int status = -9;
        if (mode == "rsl") {
          pelmo::i05rsl(5, line, read_length, argv[3], status);
        } else {
          line = pelmo::padded_text(argv[3], length);
          pelmo::i05rsld(5, line, read_length, "!", status);
        }
        report(status, read_length, line);
      }
    } else if (mode == "unit" && argc == 3) {
      std::string line(10, ' ');
      int length = -9;
      int status = -9;
      pelmo::i05rsl(std::stoi(argv[2]), line, length, "!", status);
      report(status, length, line);
    } else if (mode == "pause") {
      pelmo::pause(argc > 2 ? argv[2] : "");
      std::cout << "resumed\n";
    } else {
      std::exit(usage());
    }
  });
}
