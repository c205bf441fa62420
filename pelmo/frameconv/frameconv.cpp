// The frameconv dialogue. A series runs over the numbers i = N, N + D, ... up to the last
// one and converts frame (i mod 1000) + 1 of set i + 1: frames N + 1 .. N + L of one set for
// an increment below 1000, or the first frames of the sets N, N + 1000, ... up to L × 1000.
#include "frameconv.hpp"

#include <optional>
#include <string>
#include <vector>

#include "ascii_frames.hpp"       // for check_channel_range, name_extension, curve_two_pi
#include "frame_conversion.hpp"   // for read_angular_axis, convert_numbered_frame
#include "kalep_sets.hpp"         // for with_file_number
#include "sys/dialogue.hpp"       // for askinum2, asknam, askyon
#include "sys/file_dialog.hpp"    // for asknamqw
#include "sys/file_identity.hpp"  // for unusable_input_text
#include "sys/fixed_text.hpp"     // for significant_text
#include "sys/line_input.hpp"     // for note_refused_answer, say_refused_answer
#include "sys/program_frame.hpp"  // for endpro
#include "sys/units.hpp"          // for write_line

namespace pelmo::frameconv {

namespace {

using namespace pelmo::frames;

// The length of the name fields of the dialogue.
constexpr std::size_t name_field = 20;

// Asks for the axis set until one can be read: the file dialog first, the typed question when
// it gives no name.
AngularAxis ask_axis() {
  const ReakalnOptions reader{.announce = true};
  while (true) {
    std::string directory(256, ' '), name(name_field, ' ');
    asknamqw(0, program_word, axis_dialog_title, axis_dialog_filter, "OLD", directory, name);
    if (significant_text(name).empty()) {
      name.assign(name_field, ' ');
      asknam(axis_question, "sax", name);
    }
    const std::string header = with_file_number(significant_text(name), "000");
    bool header_failed = false;
    if (std::optional<AngularAxis> axis = read_angular_axis(header, reader, header_failed)) {
      return *axis;
    }
    if (header_failed) {
      say_refused_answer(wrong_data_file);
    } else {
      note_refused_answer(unusable_input_text(header));  // the reader has said why
    }
  }
}

// Asks for the data name until it does not begin with a blank.
std::string ask_data_name() {
  while (true) {
    std::string name(name_field, ' ');
    asknam(data_question, "sub", name);
    if (!name.empty() && name[0] != ' ') return significant_text(name);
  }
}

// The last number of the series and the increment (a "/" name), else the set itself.
void ask_series(const std::string& data_name, int first_number, int& last_number,
                int& increment) {
  increment = 1000;
  last_number = first_number;
  if (!names_series(data_name)) return;
  int files = 99;
  while (true) {
    askinum2(series_question, files, increment);
    // An increment below 1 would never reach the end of the series.
    if (increment < 1) increment = 1;
    const long long last = increment < 1000 ? static_cast<long long>(first_number) + files - 1
                                            : 1000LL * files;
    if (last < first_number) continue;
    // The set numbered last + 1 is the last one converted; a name holds five digits.
    if (last + 1 > largest_set_number) {
      say_refused_answer(series_too_long);
      continue;
    }
    last_number = static_cast<int>(last);
    return;
  }
}

// One pass of the dialogue from the axis question to the last file; false when no more
// output names were free.
bool convert_one_request() {
  const AngularAxis axis = ask_axis();
  write_line(console_output_unit, "");
  int first = 1, last = axis.length;
  askinum2(channel_question, first, last);
  check_channel_range(first, last, axis.length);
  ConversionJob job;
  job.axis_name = significant_text(axis.name);
  job.first = first;
  job.last = last;
  for (int c = first; c <= last; ++c) {
    const auto at = static_cast<std::size_t>(c - 1);
    job.k.push_back(at < axis.values.size() ? axis.values[at] * curve_two_pi : 0.0);
  }
  job.reader.announce = true;
  job.data_name = ask_data_name();
  job.letter = job.data_name[0];
  job.extension = name_extension(job.data_name);
  const int first_number = data_name_number(job.data_name);
  int last_number = first_number, increment = 1000;
  ask_series(job.data_name, first_number, last_number, increment);
  for (int i = first_number; i <= last_number; i += increment) {
    const int m = i + 1;
    if (!convert_numbered_frame(job, m, (m - 1) % 1000 + 1)) return false;
  }
  return true;
}

}  // namespace

void run_frameconv() {
  write_conversion_start();
  while (convert_one_request()) {
    char answer = 'N';
    askyon(another_question, "N", answer);
    if (answer != 'Y') break;
    write_line(console_output_unit, "");
  }
  end_conversion_run();
}

}  // namespace pelmo::frameconv
