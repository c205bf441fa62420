// A small program that asks a fixed row of questions, chosen by its first argument, and prints
// each answer; tests start it with an answer file on standard input and compare its output.
#include <string>
#include <string_view>

#include "sys/dialogue.hpp"
#include "sys/format.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo;

void show(std::string_view label, std::string_view value) {
  write_formatted(console_output_unit, "(1X,A,': [',A,']')", {label, value});
}

void text_questions() {
  std::string answer(40, ' ');
  askans("Enter the project description", "none", answer);
  show("description", answer);
  askans("A question that is long enough to need more than one line before the dots, "
         "with words to cut at",
         "7", answer);
  show("long", answer);
  askans("No default here", "", answer);
  show("plain", answer);
}

void yes_no_questions() {
  char answer = ' ';
  askyon("Fit the data", "n", answer);
  show("fit", std::string(1, answer));
  askyon("Plot the result", "yes", answer);
  show("plot", std::string(1, answer));
  askyon("", "", answer);
  show("bare", std::string(1, answer));
}

void file_name_questions() {
  std::string name(16, ' ');
  for (int i = 0; i < 3; ++i) {
    asknam("Input data file", "dat", name);
    show("name", name);
  }
  asknam("Any file", "", name);
  show("any", name);
}

void number_questions() {
  int count = 10;
  askinum("Number of points", count);
  write_formatted(console_output_unit, "(1X,A,I6)", {"points", count});
  askinum("Number of points", count);
  write_formatted(console_output_unit, "(1X,A,I6)", {"points", count});
  double ratio = 0.123456789;
  askdnum("Smoothing ratio", ratio);
  write_formatted(console_output_unit, "(1X,A,F14.10)", {"ratio", ratio});
  askdnum("Smoothing ratio", ratio);
  write_formatted(console_output_unit, "(1X,A,F14.10)", {"ratio", ratio});
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scenario = argc > 1 ? argv[1] : "";
  return run_program("dialogue", [&] {
    if (scenario == "text") text_questions();
    if (scenario == "yesno") yes_no_questions();
    if (scenario == "names") file_name_questions();
    if (scenario == "numbers") number_questions();
  });
}
