// A small program that asks a fixed row of questions, chosen by its first argument, and prints
// each answer; tests start it with an answer file on standard input and compare its output.
#include <string>
#include <string_view>

#include "sys/dialogue.hpp"
#include "sys/file_question.hpp"
#include "sys/fixed_text.hpp"
#include "sys/sysinf.hpp"
#include "sys/format.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo;

// Turns the library's question routines into text that can be compared. The first argument selects
// one group of questions, which are asked in a fixed order, and what comes back is written through
// the formatted console output, with strings in brackets so that their padding shows. Replies are
// consumed in the order of the calls, so moving or adding a question shifts the replies and the
// transcript after it.
void show(std::string_view label, std::string_view value) {
  write_formatted(console_output_unit, "(1X,A,': [',A,']')", {label, value});
}

void text_questions() {
  // The string's length sets the answer's width, so "my project" comes back padded to 40
  // characters. The same string serves all three questions, and an empty reply replaces its old
  // text by the default.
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
  // With neither text nor default, an empty reply decides nothing, and the question comes again.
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
  // Holds both the default and the result: once 12 is read, the next question offers 12.
  int count = 10;
  askinum("Number of points", count);
  write_formatted(console_output_unit, "(1X,A,I6)", {"points", count});
  askinum("Number of points", count);
  write_formatted(console_output_unit, "(1X,A,I6)", {"points", count});
  // More digits than the prompt shows (0.1235), so printing ten decimals tells a kept value from
  // one read back from its rounded text.
  double ratio = 0.123456789;
  askdnum("Smoothing ratio", ratio);
  write_formatted(console_output_unit, "(1X,A,F14.10)", {"ratio", ratio});
  askdnum("Smoothing ratio", ratio);
  write_formatted(console_output_unit, "(1X,A,F14.10)", {"ratio", ratio});
}

void pair_questions() {
  int low = 1, high = 2;
  for (int i = 0; i < 3; ++i) {
    askinum2("First and last point", low, high);
    write_formatted(console_output_unit, "(1X,A,2I6)", {"range", low, high});
  }
  double smin = 0.01, smax = 0.25;
  for (int i = 0; i < 2; ++i) {
    askdnum2("Angular range", smin, smax);
    write_formatted(console_output_unit, "(1X,A,2F10.4)", {"angles", smin, smax});
  }
}

// Asks the completed file-name question a few times with one default; the file-system word
// comes from the second argument ("blank" leaves the block's word blank).
void default_file_questions(const std::string& fs_word, const std::string& default_spec) {
  // An empty word leaves fsName alone, so a blank one has to be asked for by the word "blank".
  if (!fs_word.empty()) assign_fixed(sysinf().fsName, fs_word == "blank" ? "" : fs_word);
  for (int i = 0; i < 4; ++i) {
    // Built anew in each round, so a reply never becomes the default of the next round.
    std::string spec(48, ' ');
    assign_fixed(spec, default_spec);
    int status = 0;
    i05efnd("Output file", spec, "!", 40, status);
    write_formatted(console_output_unit, "(1X,A,I3,' [',A,']')",
                    {"spec", status, significant_part(spec)});
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scenario = argc > 1 ? argv[1] : "";
  const std::string fs_word = argc > 2 ? argv[2] : "";
  const std::string default_spec = argc > 3 ? argv[3] : "/data/runs/sample.dat";
  return run_program("dialogue", [&] {
    if (scenario == "text") text_questions();
    if (scenario == "yesno") yes_no_questions();
    if (scenario == "names") file_name_questions();
    if (scenario == "numbers") number_questions();
    if (scenario == "pairs") pair_questions();
    if (scenario == "default") default_file_questions(fs_word, default_spec);
  });
}
