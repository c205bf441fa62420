// The command line of bodyfit: the forms of none, one, two and six words (any other count is
// the dialogue), and the range selection and unit factor of the six-word form.
#include <algorithm>

#include "bodyfit.hpp"
#include "sys/number_text.hpp"  // for r02c2i1

namespace pelmo::bodyfit {

namespace {

constexpr const char* batch_flag = "/b";

int integer_of(const std::string& word) {
  int status = 0;
  return r02c2i1(word, status);  // the value is kept whatever the status
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& words) {
  CommandLine c;
  switch (words.size()) {
    case 1:
      if (words[0] == batch_flag) {
        c.batch = true;
      } else {
        c.file = words[0];
        c.file_given = true;
      }
      break;
    case 2:
      c.file = words[0];
      c.file_given = true;
      c.batch = words[1] == batch_flag;
      break;
    case 6:
      c.file = words[0];
      c.file_given = true;
      c.batch = words[1] == batch_flag;
      c.unit_code = integer_of(words[2]);
      c.first_point = integer_of(words[3]);
      c.last_point = integer_of(words[4]);
      c.type = integer_of(words[5]);
      c.type_given = true;
      c.range_given = true;
      break;
    default:
      break;
  }
  return c;
}

double unit_factor(int unit_code) {
  constexpr double factors[] = {1.0, 0.1, 6.2831852, 0.62831852};
  return unit_code >= 1 && unit_code <= 4 ? factors[unit_code - 1] : 1.0;
}

void select_range(Curve& curve, int unit_code, int first, int last) {
  const int n = std::min(curve.n(), last);
  // A first point below 1 counts from the first point of the file.
  const int begin = std::max(first, 1);
  const int kept = std::max(n - begin + 1, 0);
  auto keep = [&](std::vector<double>& v) {
    std::vector<double> part;
    if (kept > 0) part.assign(v.begin() + (begin - 1), v.begin() + (begin - 1) + kept);
    v = std::move(part);
  };
  keep(curve.s);
  keep(curve.intensity);
  keep(curve.sigma);
  const double factor = unit_factor(unit_code);
  for (double& s : curve.s) s *= factor;
}

}  // namespace pelmo::bodyfit
