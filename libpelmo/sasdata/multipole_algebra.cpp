// Rotation of multipole amplitudes by Wigner d functions (negative m folded onto m > 0 through
// A(l, −m) = (−1)^(l+m)·conj A(l, m)), and translation along Z by the addition theorem:
// A′(l, m) = Σ_l′ Σ_l″ (−1)^m √((2l+1)(2l′+1)) (l l′ l″; 0 0 0)(l l′ l″; −m m 0) ·
// (2l″ + 1) i^l″ j_l″(sR) · A(l′, m), with l″ cut at 28.
#include "sasdata/multipole_algebra.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sasdata/spherical_bessel.hpp"  // for bessph
#include "sasdata/wigner.hpp"            // for wignerd, wig3j, wig3j0
#include "sys/failure.hpp"               // for fail
#include "sys/format.hpp"                // for write_formatted
#include "sys/units.hpp"                 // for console_output_unit

namespace pelmo {

namespace {

// The Wigner values of one order l: d0(m) = d(l, m, 0, β), and for m, m′ = 0..l the two
// functions d1 = d(l, m, m′, β) and d2 = d(l, m′, m, π − β), row m of (l + 1) values.
struct WignerRow {
  std::vector<double> d0, d1, d2;
};

WignerRow wigner_row(int l, double beta) {
  WignerRow row;
  const int w = l + 1;
  row.d0.resize(w);
  row.d1.resize(w * w);
  row.d2.resize(w * w);
  constexpr double pi = 3.141592653589793;
  for (int m = 0; m <= l; ++m) {
    row.d0[m] = wignerd(l, m, 0, beta);
    for (int mp = 1; mp <= l; ++mp) {
      row.d1[m * w + mp] = wignerd(l, m, mp, beta);
      row.d2[m * w + mp] = wignerd(l, mp, m, pi - beta);
    }
  }
  return row;
}

bool first_translation_call = true;

// The coefficient list; false when it would hold more than the limit.
bool fill_translation_list(int order_in, std::span<const int> active, std::span<const double> s,
                           int n, double distance, int order_out, TranslationCoefficients& list) {
  const FactorialTables& tables = factorial_tables();
  const int top = std::min(order_in + order_out, translation_order_cut);
  // T(l″, k) = (2l″ + 1)·i^l″·j_l″(s_k R).
  std::vector<Complex> radial(static_cast<std::size_t>(top + 1) * n);
  for (int lpp = 0; lpp <= top; ++lpp) {
    for (int k = 0; k < n; ++k) {
      radial[lpp * n + k] = double(2 * lpp + 1) * tables.ph[lpp] * bessph(lpp, s[k] * distance);
    }
  }
  list.values.clear();
  TranslationCoefficients::Coupling& coupling = list.coupling;
  const bool reuse = coupling.order_in == order_in && coupling.order_out == order_out &&
                     std::equal(coupling.active.begin(), coupling.active.end(), active.begin(),
                                active.end());
  if (!reuse) {
    coupling.order_in = -1;  // valid again once complete
    coupling.factors.clear();
  }
  std::size_t next_factor = 0;
  for (int l = 0; l <= order_out; ++l) {
    for (int m = 0; m <= l; ++m) {
      for (int lp = m; lp <= order_in; ++lp) {
        if (active[indxlm(lp, m) - 1] == 0) continue;
        if (list.values.size() + n > static_cast<std::size_t>(max_translation_coefficients)) {
          return false;
        }
        const int first = std::abs(l - lp);
        const int last = std::min(l + lp, translation_order_cut);
        if (!reuse) {
          // The (−1)^m and root factors are computed here, not tabulated to order 28 only:
          // l and l′ reach the build's maximum order.
          const double factor =
              ((m % 2 == 0) ? 1.0 : -1.0) * std::sqrt((2.0 * l + 1) * (2 * lp + 1));
          for (int lpp = first; lpp <= last; lpp += 2) {
            coupling.factors.push_back(factor * wig3j0(l, lp, lpp) * wig3j(l, lp, lpp, -m, m));
          }
        }
        const double* angular = coupling.factors.data() + next_factor;
        for (int k = 0; k < n; ++k) {
          Complex c(0.0, 0.0);
          for (int lpp = first, q = 0; lpp <= last; lpp += 2, ++q) {
            c += angular[q] * radial[lpp * n + k];
          }
          list.values.push_back(c);
        }
        if (first <= last) next_factor += static_cast<std::size_t>((last - first) / 2 + 1);
      }
    }
  }
  if (!reuse) {
    coupling.order_in = order_in;
    coupling.order_out = order_out;
    coupling.active.assign(active.begin(), active.end());
  }
  return true;
}

void report_first_count(const TranslationCoefficients& list) {
  if (!first_translation_call) return;
  first_translation_call = false;
  write_formatted(console_output_unit, "( ' ALMGRZ --- : ',i7,' summation coefficients used' )",
                  {static_cast<int>(list.values.size())});
}

}  // namespace

void almrot(const AmplitudeSet& in, int order, int n, double alpha, double beta, double gamma,
            AmplitudeSet& out) {
  std::vector<Complex> ea(order + 1), eg(order + 1);
  for (int m = 0; m <= order; ++m) {
    ea[m] = std::polar(1.0, m * alpha);
    eg[m] = std::polar(1.0, m * gamma);
  }
  for (int k = 1; k <= n; ++k) out(1, k) = in(1, k);
  std::vector<Complex> b(order + 1);
  for (int l = 1; l <= order; ++l) {
    const WignerRow row = wigner_row(l, beta);
    const int w = l + 1;
    for (int k = 1; k <= n; ++k) {
      for (int mp = 1; mp <= l; ++mp) b[mp] = eg[mp] * in.lm(l, mp, k);
      for (int m = 0; m <= l; ++m) {
        Complex sum = row.d0[m] * in.lm(l, 0, k);
        for (int mp = 1; mp <= l; ++mp) {
          const double d1 = row.d1[m * w + mp], d2 = row.d2[m * w + mp];
          sum += Complex((d1 + d2) * b[mp].real(), (d1 - d2) * b[mp].imag());
        }
        Complex value = ea[m] * sum;
        if (m == 0) value = (l % 2 == 1) ? Complex(0.0, value.imag()) : Complex(value.real(), 0.0);
        out.lm(l, m, k) = value;
      }
    }
  }
}

void almgrz(int order_in, std::span<const int> active, std::span<const double> s, int n,
            double distance, int order_out, TranslationCoefficients& list) {
  if (!fill_translation_list(order_in, active, s, n, distance, order_out, list)) {
    fail(almgrz_no_space);
  }
  report_first_count(list);
}

int almgrzd(int order_in, std::span<const int> active, std::span<const double> s, int n,
            double distance, int order_out, TranslationCoefficients& list) {
  if (!fill_translation_list(order_in, active, s, n, distance, order_out, list)) return 1;
  report_first_count(list);
  return 0;
}

void almshift(const AmplitudeSet& in, int order_in, std::span<const int> active, int n,
              AmplitudeSet& out, int order_out, const TranslationCoefficients& list) {
  std::size_t next = 0;
  for (int l = 0; l <= order_out; ++l) {
    for (int m = 0; m <= l; ++m) {
      const int j = indxlm(l, m);
      for (int k = 1; k <= n; ++k) out(j, k) = Complex(0.0, 0.0);
      for (int lp = m; lp <= order_in; ++lp) {
        const int jp = indxlm(lp, m);
        if (active[jp - 1] == 0) continue;
        for (int k = 1; k <= n; ++k) out(j, k) += list.values[next++] * in(jp, k);
      }
    }
  }
}

}  // namespace pelmo
