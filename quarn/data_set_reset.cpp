// What each reset clears, element by element of the status vector.
#include "quarn/data_set_reset.hpp"

#include <array>

#include "quarn/level_text.hpp"       // for begins_with
#include "quarn/routine_support.hpp"  // for at

namespace pelmo::quarn {

namespace {

// Flags of the items computed from the problem and the point, cleared by the full reset.
constexpr std::array<int, 17> full_reset_elements = {39, 40, 41, 42, 43, 44, 45, 46, 47,
                                                     49, 50, 53, 56, 58, 59, 60, 8};
// Flags cleared by every reset: Hessian items, the condition switch, steps and tolerances.
constexpr std::array<int, 8> common_reset_elements = {49, 50, 44, 12, 39, 40, 41, 47};
constexpr int noise_defined = 45;
constexpr int gradient_defined = 48;
constexpr int x_scale_defined = 54;
constexpr int values_scaled = 57;

}  // namespace

void e4reset(DataSet& data, std::string_view mode) {
  if (begins_with(mode, "A"))
    for (int k : full_reset_elements) data.stat(k) = 0;
  else
    data.stat(noise_defined) = 0;
  data.stat(st::method_executed) = 0;
  const int n = data.nVar();
  const bool point_defined = data.stat(st::x_start_defined) != 0;
  if (!point_defined) {
    data.stat(st::f_start_defined) = 0;
    data.stat(gradient_defined) = 0;
    if (data.stat(values_scaled) != 0 && data.stat(x_scale_defined) != 0)
      for (int i = 0; i < n; ++i) {
        data.xStart[at(i)] /= data.xScale[at(i)];
        data.xEnd[at(i)] /= data.xScale[at(i)];
      }
    data.stat(values_scaled) = 0;
    data.stat(x_scale_defined) = 0;
  } else {
    data.stat(gradient_defined) = 0;
  }
  for (int k : common_reset_elements) data.stat(k) = 0;
  data.deltaG.fill(0);
  if (!point_defined) {
    data.deltaX.fill(0);
    data.xScale.fill(1);
  }
  if (!(point_defined && data.stat(st::f_start_defined) != 0)) data.deltaF = 0;
  if (!point_defined) data.deltaXn = 0;
  data.FrlErr = 0;
  if (n != 0) {
    count_free_variables(data);
    for (int i = 0; i < n; ++i) {
      if (data.iFixer[at(i)] != 0) continue;
      data.direct[at(i)] = data.deltaX[at(i)] = data.deltaG[at(i)] = data.Hdiag[at(i)] = 0;
    }
  }
}

}  // namespace pelmo::quarn
