// The curve desk's residual routine for NL2SOL. The desk's model function is reached through a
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

}  // namespace

DeskModelFunction set_desk_model_function(DeskModelFunction userfv) {
  return std::exchange(installed_model(), userfv);
}

void desk_fit_residuals(int n, int p, const double* x, int& nf, double* r, int* uiparm,
                        double* urparm, NlUserRoutine ufparm, const int* iv) {
  (void)uiparm;
  (void)urparm;
  (void)ufparm;
  nf = 1;
  NlControl& control = nl_control();
  control.iterCount = control.iterTrace != 0 ? iv[nl_iv::niter - 1] : 0;
  if (DeskModelFunction userfv = installed_model()) {
    userfv(p, x, n, r);
  } else {
    std::fill(r, r + n, 0.0);
  }
}

}  // namespace pelmo
