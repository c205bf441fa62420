// A small program for the word-parser tests: the first-call check of the saveTTW word takers
// happens once per process, so each run calls one taker twice with a wrong entry 1 and prints
// the words it got.
//
//   word_parser_driver r02tnw|r02gel0|r02tnw3|r02tnw1|r02gel1 <line>
#include <array>
#include <iostream>
#include <string>

#include "sys/fixed_text.hpp"
#include "sys/word_parser.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: word_parser_driver <taker> <line>\n";
    return 2;
  }
  const std::string taker = argv[1];
  const std::string line = argv[2];
  for (int call = 0; call < 2; ++call) {
    std::array<int, 9> save{};
    save[0] = 5;  // wrong on purpose: 1 (0 for r02gel1) starts a line
    std::string word(8, ' ');
    std::string stack(32, ' ');
    int length = 0;
    int status = 0;
    char current = ' ';
    char previous = ' ';
    if (taker == "r02tnw") {
      pelmo::r02tnw(line, -1, " ,", word, length, save, status);
    } else if (taker == "r02gel0") {
      pelmo::r02gel0(line, -1, " ,", word, length, current, previous, save, status);
    } else if (taker == "r02tnw3") {
      pelmo::r02tnw3(line, -1, " ,", "()", "=", word, length, save, stack, status);
    } else if (taker == "r02tnw1") {
      pelmo::r02tnw1(line, " ,", word, length, save, status);
    } else if (taker == "r02gel1") {
      pelmo::r02gel1(line, -1, " ,", word, length, save, status);
    } else {
      return 2;
    }
    std::cout << "word=[" << pelmo::significant_part(word) << "] status=" << status
              << " entry1=" << save[0] << "\n";
  }
  return 0;
}
