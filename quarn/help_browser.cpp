// The help browser over the package's help file.
#include "quarn/help_browser.hpp"

#include <cctype>
#include <string>

#include "quarn/file_access.hpp"  // for z1opn1
#include "sys/captions.hpp"       // for r02acl3
#include "sys/dialogue.hpp"       // for i05ask
#include "sys/fixed_text.hpp"     // for significant_part, trimmed_text
#include "sys/line_input.hpp"     // for i05wsl, read_record
#include "sys/messages.hpp"       // for z01err1
#include "sys/sysinf.hpp"         // for sysinf
#include "sys/units.hpp"          // for read_line, write_line

namespace pelmo::quarn {

namespace {

constexpr std::string_view page_prompt = "===> Enter \"E\" to quit or press CR for more information";
constexpr std::string_view no_information = "I05FCBD1 --- No information for";
// Lines of the help file are read up to this length.
constexpr std::size_t help_line_length = 128;
// The capital E of the Cyrillic alphabet in the Windows-1251 code page, also taken for quit.
constexpr unsigned char cyrillic_capital_e = 197;
// The colon of the "No information" line stands in column 32, the marker from 34.
constexpr int no_information_column = 34;

// The text without blanks, in upper case.
std::string squeezed_upper(std::string_view text) {
  std::string result;
  for (char c : text)
    if (c != ' ') result += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// One page prompt; true when the user quits ("E", or the end of input).
bool page_quit() {
  i05ask(page_prompt, 0);
  std::string answer;
  if (read_record(console_input_unit, answer) != io_success) return true;
  const std::string_view given = answer;
  if (given.empty()) return false;
  const unsigned char c = static_cast<unsigned char>(given.front());
  return c == 'E' || c == 'e' || c == cyrillic_capital_e;
}

}  // namespace

void i05fcbd1(int file_unit, int output_unit, std::string_view file_name, std::string_view marker,
              std::string_view key, int& status) {
  const std::string wanted_marker = squeezed_upper(marker);
  const std::string wanted_key = squeezed_upper(key);
  close_unit(file_unit);
  std::string name(trimmed_text(file_name));
  if (z1opn1(file_unit, name, "READ", "OLD", help_file_purpose) != 0) {
    status = help_no_file;
    return;
  }
  status = help_shown;
  const bool paged = output_unit == console_output_unit || output_unit == sysinf().outUnit;
  int shown = 0;
  bool showing = wanted_marker.empty();
  std::string line;
  for (;;) {
    const int read_status = read_line(file_unit, line);
    if (read_status == io_end_of_file) break;
    if (read_status != io_success) {
      z01err1("I05FCBD1", read_status);
      status = help_read_error;
      close_unit(file_unit);
      return;
    }
    if (line.size() > help_line_length) line.resize(help_line_length);
    const std::string squeezed = squeezed_upper(line);
    if (!wanted_marker.empty() && squeezed.rfind(wanted_marker, 0) == 0) {
      showing = squeezed.compare(wanted_marker.size(), wanted_key.size(), wanted_key) == 0;
      continue;
    }
    if (!showing) continue;
    const int page = sysinf().screenH - 2;
    if (paged && page > 0 && (shown + 1) % page == 0 && page_quit()) {
      status = help_quit;
      close_unit(file_unit);
      return;
    }
    if (write_line(output_unit, significant_part(line)) != io_success) {
      status = help_read_error;
      close_unit(file_unit);
      return;
    }
    ++shown;
  }
  if (shown == 0) {
    std::string text(256, ' ');
    int used = 0;
    r02acl3(no_information, std::string(trimmed_text(marker)) + " " + std::string(trimmed_text(key)),
            "", no_information_column, 0, ' ', text, used);
    int write_status = 0;
    i05wsl(output_unit, text, write_status);
    status = help_not_found;
  }
  close_unit(file_unit);
}

}  // namespace pelmo::quarn
