// The dialogue around the scaling coefficient of a second run.
#include "second_run.hpp"

#include "regularised_solver.hpp"  // for clsq
#include "sys/fixed_text.hpp"      // for padded_text
#include "sys/format.hpp"          // for write_formatted, format_text
#include "sys/units.hpp"           // for console_output_unit

namespace pelmo::pdis {

// Finds the factor that brings run 2 onto the scale of run 1, lets the user override it, and
// applies it. clsq has to see the unscaled arrays, so the scaling comes last. It works in place
// and leaves points before first untouched.
double join_second_run(ParameterTable& table, int first, int n, std::span<const double> s,
                       std::span<double> intensity, std::span<double> sigma,
                       std::span<const double> a, int nu, int result_unit) {
  write_formatted(console_output_unit, "(A)", {evaluating_coefficient_text});
  double coefficient = clsq(first, n, s, intensity, sigma, a, nu);
  for (int unit : {console_output_unit, result_unit}) {
    write_formatted(unit, "(' Coefficient for the second run is found to be', E10.3)",
                    {coefficient});
  }
  ParameterRow& row = table.row("COEF");
  row.value = padded_text(format_text("(F8.4)", {coefficient}), value_width);
  if (row.status == RowStatus::unknown) row.status = RowStatus::default_;
  int invalid = 0;
  const double answer = table.rtable("COEF", invalid);
  // Zero keeps the value from clsq, which also covers a coefficient that F8.4 shows as 0.0000,
  // such as 0.00003.
  if (answer != 0) coefficient = answer;
  for (int unit : {console_output_unit, result_unit}) {
    write_formatted(unit, "(/' The value  ', E10.3, '  is taken'/)", {coefficient});
  }
  // Both arrays take the same factor, so the relative error of each point stays as measured.
  for (int i = first; i < n; ++i) {
    intensity[i] *= coefficient;
    sigma[i] *= coefficient;
  }
  return coefficient;
}

}  // namespace pelmo::pdis
