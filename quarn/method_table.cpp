// The twenty names and the sixteen recognition tests, in their order: the first test that holds
// gives the code, so FLETCHER-REEVES is 1 and BROYDEN 8.
#include "quarn/method_table.hpp"

#include <array>
#include <string>

#include "quarn/level_text.hpp"       // for begins_with
#include "quarn/routine_support.hpp"  // for at
#include "sys/fixed_text.hpp"         // for trimmed_text

namespace pelmo::quarn {

namespace {

constexpr std::array<std::string_view, 20> method_names{
    "Fletcher-Reeves",
    "Polak-Ribiere",
    "Beale-Powell",
    "Perry-Shanno one-step quasi-Newton",
    "... UNDEFINED ...",
    "Davidon-Fletcher-Powell",
    "Broyden-Fletcher-Goldfarb-Shanno",
    "Broyden",
    "Fletcher (combined of D-F-P and B-F-G-S)",
    "Oren-Luenberger (self-scaling)",
    "Oren-Spedicato (self-scaling)",
    "B-F-G-S with simple bounds",
    "... UNDEFINED ...",
    "coordinate descent",
    "downhill simplex (Nelder and Mead)",
    "Monte-Carlo (conventional)",
    "Monte-Carlo (simulated annealing)",
    "downhill simplex (simulated annealing)",
    "... UNDEFINED ...",
    "... UNDEFINED ...",
};

// One recognition test: the leading letters of the first and second parts (blank: any).
struct NameTest {
  std::string_view first, second;
  int code;
};

constexpr std::array<NameTest, 17> name_tests = {{
    {"F", "R", 1},   {"P", "R", 2},   {"B", "P", 3},   {"P", "S", 4},  {"D", "F", 6},
    {"B", "F", 7},   {"BR", "", 8},   {"FL", "", 9},   {"O", "L", 10}, {"O", "S", 11},
    {"SB", "", 12},  {"S", "B", 12},  {"C", "D", 14},  {"N", "M", 15}, {"M", "C", 16},
    {"SA", "MC", 17}, {"SA", "NM", 18},
}};

// The parts of a name between "-", trimmed; a part beginning with "!!" ends the name.
std::array<std::string, 3> name_parts(std::string_view name) {
  std::array<std::string, 3> parts;
  std::size_t k = 0;
  while (k < parts.size()) {
    const std::size_t dash = name.find('-');
    const std::string_view part = trimmed_text(name.substr(0, dash));
    if (part.starts_with("!!")) break;
    parts[k++] = std::string(part);
    if (dash == std::string_view::npos) break;
    name.remove_prefix(dash + 1);
  }
  return parts;
}

}  // namespace

std::string_view method_name(int code) {
  if (code < 1 || code > static_cast<int>(method_names.size())) return method_names[4];
  return method_names[at(code - 1)];
}

int recognised_method(std::string_view name) {
  const auto parts = name_parts(name);
  for (const NameTest& test : name_tests) {
    if (parts[0].empty() || !begins_with(parts[0], test.first)) continue;
    if (!test.second.empty() && (parts[1].empty() || !begins_with(parts[1], test.second))) continue;
    return test.code;
  }
  return 0;
}

}  // namespace pelmo::quarn
