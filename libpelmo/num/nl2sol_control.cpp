// The defaults of the NL2SOL package as this library sets them: published values of the V
// parameters, the iteration limit, output level, finite-difference step and step bound from the
// process's fit-control block, and the machine constants the defaults are made of.
#include "num/nl2sol_control.hpp"

#include <algorithm>
#include <cmath>

#include "num/machine_constants.hpp"  // for d1mach, i1mach
#include "sys/messages.hpp"           // for i05mes

namespace pelmo {

NlControl& nl_control() {
  static NlControl control = [] {
    NlControl c;
    c.fdStep = rmdcon(4);
    return c;
  }();
  return control;
}

double rmdcon(int k) {
  static const double tiny = d1mach(1), big = d1mach(2), eps = d1mach(4);
  switch (k) {
    case 2: return std::sqrt(tiny * 1.001);
    case 3: return eps;
    case 4: return std::sqrt(eps * 0.999);
    case 5: return std::sqrt(big * 0.999);
    case 6: return big;
    default: return tiny;
  }
}

int imdcon(int k) {
  switch (k) {
    case 1: return i1mach(2);
    case 2: return i1mach(3);
    case 3: return i1mach(1);
    default: return 0;
  }
}

void nl2sol_defaults(int* iv, double* v, const NlControl& control) {
  auto IV = [iv](int k) -> int& { return iv[k - 1]; };
  auto V = [v](int k) -> double& { return v[k - 1]; };
  const double eps = rmdcon(3);
  const double eps3 = std::cbrt(eps);
  IV(nl_iv::status) = nl_status::defaults_set;
  IV(nl_iv::covprt) = 1;
  IV(nl_iv::covreq) = 1;
  IV(nl_iv::dtype) = 1;
  IV(nl_iv::mxfcal) = 1000000;
  IV(nl_iv::mxiter) = control.maxIter > 0 ? control.maxIter : 1;
  IV(nl_iv::outlev) = control.outLevel;
  IV(nl_iv::parprt) = 1;
  IV(nl_iv::prunit) = control.outLevel != 0 ? imdcon(1) : 0;
  IV(nl_iv::solprt) = 1;
  IV(nl_iv::statpr) = 1;
  IV(nl_iv::x0prt) = 1;
  IV(nl_iv::inits) = 0;
  IV(nl_iv::checked) = 0;  // a fresh fit: no sizes recorded yet

  V(nl_v::epslon) = 0.1;
  V(nl_v::phmnfc) = -0.1;
  V(nl_v::phmxfc) = 0.1;
  V(nl_v::decfac) = 0.5;
  V(nl_v::incfac) = 2.0;
  V(nl_v::rdfcmn) = 0.1;
  V(nl_v::rdfcmx) = 4.0;
  V(nl_v::tuner1) = 0.1;
  V(nl_v::tuner2) = 1e-4;
  V(nl_v::tuner3) = 0.75;
  V(nl_v::tuner4) = 0.5;
  V(nl_v::tuner5) = 0.75;
  V(nl_v::afctol) = eps > 1e-10 ? eps * eps : std::max(1e-20, eps * eps);
  V(nl_v::rfctol) = std::max(1e-10, eps3 * eps3);
  V(nl_v::xctol) = rmdcon(4);
  V(nl_v::xftol) = 10.0 * eps;
  V(nl_v::lmax0) = std::min(control.stepBound, 100.0);
  V(nl_v::dltfdj) = control.fdStep;
  V(nl_v::d0init) = 1.0;
  V(nl_v::dinit) = 0.0;
  V(nl_v::jtinit) = 1e-6;
  V(nl_v::dltfdc) = eps3;
  V(nl_v::dfac) = 0.6;
  V(nl_v::rlimit) = rmdcon(5);
  V(nl_v::cosmin) = std::max(1e-7, 100.0 * eps);
  V(nl_v::delta0) = rmdcon(4);
  V(nl_v::fuzz) = 1.5;
}

void dfault(int* iv, double* v) {
  NlControl& control = nl_control();
  // The test is made in single precision, like the stored correction (the single-precision
  // 1.0e-5 lies just below the double 1e-5), so that a corrected bound passes it next time.
  if (!(static_cast<float>(control.stepBound) >= 1.0e-5f)) {
    i05mes(step_bound_warning + 1);
    control.stepBound = static_cast<double>(1.0e-5f);
  }
  nl2sol_defaults(iv, v, control);
}

}  // namespace pelmo
