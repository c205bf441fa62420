// The residual adapter of the NL2SOL callers. The desk's model function is reached through a
// hook the desk fills once at start-up, so that the library does not depend on the desk.
#include "num/desk_fit_residuals.hpp"

#include <algorithm>
#include <utility>

namespace pelmo {

namespace {

DeskModelFunction& installed_model() {
  static DeskModelFunction model = nullptr;
  return model;
}

// The installed desk model, or zero residuals when none is installed.
void installed_desk_model(int p, const double* x, int n, double* r) {
  if (DeskModelFunction userfv = installed_model()) {
    userfv(p, x, n, r);
  } else {
    std::fill(r, r + n, 0.0);
  }
}

}  // namespace

NlResidualRoutine nl2res(FitModelFunction model) {
  return [model = std::move(model)](int n, int p, const double* x, int& nf, double* r, int*,
                                    double*, NlUserRoutine, const int* iv) {
    nf = 1;
    NlControl& control = nl_control();
    control.iterCount = control.iterTrace != 0 ? iv[nl_iv::niter - 1] : 0;
    model(p, x, n, r);
  };
}

DeskModelFunction set_desk_model_function(DeskModelFunction userfv) {
  return std::exchange(installed_model(), userfv);
}

void desk_fit_residuals(int n, int p, const double* x, int& nf, double* r, int* uiparm,
                        double* urparm, NlUserRoutine ufparm, const int* iv) {
  static const NlResidualRoutine adapter = nl2res(installed_desk_model);
  adapter(n, p, x, nf, r, uiparm, urparm, ufparm, iv);
}

}  // namespace pelmo
