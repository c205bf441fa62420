// A stand-in for the superposition programs: records its command word and the answers it was
// given, and writes the output model it was asked for (".pdb" added to a name without a dot)
// with the " Final distance" caption of the pair's NSD taken from "stub_nsd.txt" (lines
// "template moved value"; "fail" exits 3, "none" writes no caption).
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "sys/captions.hpp"  // for outdnum
#include "sys/units.hpp"     // for open_unit, close_unit

int main(int argc, char** argv) {
  std::string word = argc > 0 ? argv[0] : "";
  word = word.substr(word.find_last_of('/') + 1);
  std::vector<std::string> answers;
  std::string line;
  while (std::getline(std::cin, line)) answers.push_back(line);
  std::ofstream calls("stub_calls.txt", std::ios::app);
  calls << word;
  for (const std::string& answer : answers) calls << '|' << answer;
  calls << '\n';
  calls.close();
  const bool slow = word.find("stackfit13") != std::string::npos;
  const std::size_t first = slow ? 1 : 0;
  if (answers.size() < first + 5) return 2;
  const std::string template_name = answers[first], moved_name = answers[first + 2];
  std::ifstream table("stub_nsd.txt");
  std::string value = "0.5";
  while (std::getline(table, line)) {
    std::istringstream words(line);
    std::string t, m, v;
    words >> t >> m >> v;
    if (t == template_name && m == moved_name) value = v;
  }
  if (value == "fail") return 3;
  pelmo::OpenSpec spec;
  spec.status = pelmo::FileStatus::replace;
  std::string output = answers[first + 4];
  if (output.find('.') == std::string::npos) output += ".pdb";
  pelmo::open_unit(20, output, spec);
  pelmo::write_line(20, "REMARK stub");
  if (value != "none") pelmo::outdnum(20, " Final distance", std::stod(value));
  pelmo::write_line(20, "ATOM      1  CA  ASP A   1       0.000   0.000   0.000  1.00 20.00");
  pelmo::close_unit(20);
  return 0;
}
