// Numbers in the numerical routines' messages and the message writer they share.
#include "num/numeric_messages.hpp"

#include "sys/messages.hpp"
#include "sys/number_format.hpp"  // for convert_real_to_text

namespace pelmo::detail {

std::string message_number(double x, int integer_digits, int fraction_digits, std::size_t width,
                           bool single_precision) {
  RealText converted = convert_real_to_text(x, width, integer_digits, fraction_digits,
                                            single_precision, mixed_layout);
  return converted.text.substr(0, static_cast<std::size_t>(converted.length));
}

void print_message_lines(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) i05mes(line.substr(0, 80));  // 80-character lines
}

}  // namespace pelmo::detail
