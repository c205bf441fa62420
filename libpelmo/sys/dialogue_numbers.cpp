// The number questions: one integer or real, and two on one line. The default is shown as
// the suite converts numbers to text, and an answer equal to that text keeps the value as it
// was, so a default is never rounded through its text.
#include "sys/dialogue.hpp"

#include "sys/fixed_text.hpp"     // for significant_part
#include "sys/number_format.hpp"  // for r02i2c1, r02r2c1
#include "sys/number_text.hpp"    // for r02c2i1, r02c2r1
#include "sys/strings.hpp"        // for r02rmch

namespace pelmo {

namespace {

constexpr std::size_t number_text_length = 16;

std::string integer_text(int value) {
  std::string text(number_text_length, ' ');
  int length = 0, status = 0;
  r02i2c1(value, text, length, status);
  return text;
}

// A real with one integer and three fraction digits in the mixed layout, double precision.
std::string real_text(double value) {
  std::string text(number_text_length, ' ');
  int length = 0, status = 0;
  r02r2c1(value, text, 1, 3, length, 2, mixed_layout, status);
  return text;
}

bool same_text(std::string_view a, std::string_view b) {
  return significant_part(a) == significant_part(b);
}

// Asks until the answer is the default text or converts; returns false for the default.
template <class Convert>
bool ask_one_number(std::string_view question, const std::string& default_text,
                    Convert convert) {
  while (true) {
    std::string answer(number_text_length, ' ');
    askans(question, default_text, answer);
    if (same_text(answer, default_text)) return false;
    int length = 0;
    r02rmch(answer, ",;", remove_trailing, length);
    if (convert(answer)) return true;
  }
}

}  // namespace

void askinum(std::string_view question, int& value) {
  ask_one_number(question, integer_text(value), [&](const std::string& answer) {
    int status = 0;
    const int converted = r02c2i1(answer, status);
    if (status < 0) return false;
    value = converted;
    return true;
  });
}

void askdnum(std::string_view question, double& value) {
  ask_one_number(question, real_text(value), [&](const std::string& answer) {
    int status = 0;
    const double converted = r02c2r1(answer, status);
    if (status < 0) return false;
    value = converted;
    return true;
  });
}

}  // namespace pelmo
