// The keyword finder and the alternative-layout detector file reader.
#include "sys/keyed_words.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "sys/command_line.hpp"  // for get_param
#include "sys/fixed_text.hpp"    // for significant_part, assign_fixed
#include "sys/line_input.hpp"    // for read_record
#include "sys/messages.hpp"      // for i05mes
#include "sys/number_text.hpp"   // for r02c2r1
#include "sys/strings.hpp"       // for r02cts1
#include "sys/units.hpp"         // for rewind_unit
#include "sys/word_parser.hpp"   // for r02tnw1, r02tnw

namespace pelmo {

namespace {

// The messages of one of the two readers of the layout.
struct LayoutMessages {
  std::string_view header_failure;     // the parameter or comment line does not read
  std::string_view intensity_failure;  // the intensities do not read
  std::string_view too_many_points;    // more channels than the caller holds: cut
};

constexpr LayoutMessages alternative_layout_messages = {
    "I05RSVE --E- Data file read error.", "I05RSVE --E- Data file read error.",
    "I05RSVE --W- Exceeded number of points."};
// The control-file plotter's reader tells a header fault from an intensity fault.
constexpr LayoutMessages plotter_layout_messages = {
    "I05ROD2 --E- Read failed. Check header lines structure.",
    "I05ROD2 --E- Read failed. Check # of points & channels.",
    "I05ROD2 --W- Exceeded number of points, truncated."};
constexpr double degrees_per_radian = 57.29577951308232;
constexpr double four_pi = 12.566370614359172;
// The part of a line the reader uses.
constexpr std::size_t used_line_length = 128;

// The words of a line split at blanks and "=", each trimmed (at most `count` words).
std::vector<std::string> parameter_words(std::string_view line, int count) {
  std::vector<std::string> words;
  std::array<int, 9> save{1};
  std::string word(80, ' ');
  for (int i = 0; i < count; ++i) {
    int length = 0, status = 0;
    r02tnw(line, -1, " =", word, length, save, status);
    if (status == -1) break;
    words.emplace_back(trimmed_text(word));
    if (status == 1 || status == 3) break;
  }
  return words;
}

void fail_read(std::string_view message, int& status) {
  i05mes(message);
  status = -1;
}

// Reads `wanted` numbers separated by blanks, commas or line ends; false on a read error, the
// end of the file or a word that is not a number.
bool read_free_numbers(int unit, std::span<double> values) {
  std::size_t filled = 0;
  std::string record;
  while (filled < values.size()) {
    if (read_record(unit, record) != 0) return false;
    std::array<int, 9> save{1};
    std::string word(record.size() + 1, ' ');
    while (filled < values.size()) {
      int length = 0, status = 0;
      r02tnw(record, -1, " ,", word, length, save, status);
      if (status == -1) break;
      if (length > 0) {
        int convert_status = 0;
        const double value = r02c2r1(word, convert_status);
        if (convert_status != 0) return false;
        values[filled++] = value;
      }
      if (status == 1) break;
    }
  }
  return true;
}

// The reader of the layout behind i05rsve and i05rod2, which differ only in their messages.
void read_instrument_layout(int unit, std::string_view mode, std::span<double> s,
                            std::span<double> intensity, int nmax, int& n, std::string& title,
                            int& status, const LayoutMessages& messages) {
  status = 0;
  n = 0;
  std::string first, second;
  if (rewind_unit(unit) != 0 || read_record(unit, first) != 0 ||
      read_record(unit, second) != 0) {
    fail_read(messages.header_failure, status);
    return;
  }
  first.resize(std::min(first.size(), used_line_length));
  second.resize(std::min(second.size(), used_line_length));
  const std::vector<std::string> words = parameter_words(first, 9);
  if (words.size() < 9) {
    fail_read(messages.header_failure, status);
    return;
  }
  const std::string caption = words[0] + "sec [" + words[1] + ":" + words[2] + " Bo=" +
                              words[4] + "] " + words[6] + "mm " + words[8] + "A ";
  assign_fixed(title, "");
  if (caption.size() < title.size()) {
    assign_fixed(title, caption + " " + std::string(significant_part(second)));
  } else {
    assign_fixed(title, caption);
  }
  double time = 0, distance = 0, wavelength = 0, width = 0;
  int first_channel = 0, last_channel = 0, beam_channel = 0, param_status = 0;
  get_param(first, time, first_channel, last_channel, beam_channel, distance, wavelength, width,
            param_status);
  if (param_status != 0) {
    status = -1;
    return;
  }
  int count = last_channel - first_channel + 1;
  // A last channel before the first would give no points at all: the file is not readable.
  if (count < 1) {
    fail_read(messages.header_failure, status);
    return;
  }
  const int capacity =
      std::min({nmax, static_cast<int>(s.size()), static_cast<int>(intensity.size())});
  if (count > capacity) {
    i05mes(messages.too_many_points);
    count = capacity;
  }
  if (!read_free_numbers(unit, intensity.subspan(0, count))) {
    fail_read(messages.intensity_failure, status);
    return;
  }
  const bool degrees = !mode.empty() && (mode.front() == 'd' || mode.front() == 'D');
  for (int k = 0; k < count; ++k) {
    const double offset = first_channel + k - beam_channel;
    const double two_theta = channel_scattering_angle(offset, width, distance);
    s[k] = degrees ? two_theta * degrees_per_radian
                   : four_pi * std::sin(two_theta / 2) / wavelength;
  }
  n = count;
}

}  // namespace

int r02wordn(std::string_view key, std::string_view text, std::string_view delimiters,
             int case_mode, int& count, int& status) {
  count = 0;
  key = significant_part(key);
  text = significant_part(text);
  if (key.empty()) {
    status = wordn_empty_key;
  } else if (text.empty()) {
    status = wordn_empty_text;
  } else if (key.size() > text.size()) {
    status = wordn_key_too_long;
  } else {
    status = wordn_found;
  }
  if (status != wordn_found) return 0;
  const std::string_view delimiter_list =
      significant_length(delimiters) == 0 ? std::string_view(" ") : delimiters.substr(0, 64);
  std::array<int, 9> save{1};
  std::string word(text.size(), ' ');
  while (true) {
    int length = 0, word_status = 0;
    if (!r02tnw1(text, delimiter_list, word, length, save, word_status)) break;
    if (word_status < -1) return 0;  // the scanner failed: position 0, the count so far
    ++count;
    if (length == static_cast<int>(key.size()) && r02cts1(word, key, case_mode)) return save[5];
    if (word_status == 1) break;
  }
  status = wordn_absent;
  count = 0;
  return 0;
}

double channel_scattering_angle(double channel_offset, double channel_width, double distance) {
  return std::atan(channel_width * channel_offset / distance);
}

void i05rsve(int unit, std::string_view mode, std::span<double> s, std::span<double> intensity,
             int nmax, int& n, std::string& title, int& status) {
  read_instrument_layout(unit, mode, s, intensity, nmax, n, title, status,
                         alternative_layout_messages);
}

void i05rod2(int unit, std::string_view mode, std::span<double> s, std::span<double> intensity,
             int nmax, int& n, std::string& title, int& status) {
  read_instrument_layout(unit, mode, s, intensity, nmax, n, title, status,
                         plotter_layout_messages);
}

}  // namespace pelmo
