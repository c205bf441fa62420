// Gaussian quadrature from the stored rules of gauss_rule_tables.cpp. The symmetric rules
// (Legendre, Hermite) hold the non-negative half of their nodes; the node nearest the upper
// end comes first.
#include "num/gauss_quadrature.hpp"

#include <array>
#include <cmath>

#include "num/gauss_rule_tables.hpp"  // for gauss_tables, gauss_rule_orders
#include "num/machine_constants.hpp"  // for x02rmdc

namespace pelmo {
namespace {

// The stored order used for a request of n and its error (0 stored, 1 the largest below).
struct StoredOrder {
  int index = -1;  // into gauss_rule_orders; −1 when n < 1
  int order = 0;
  int error = 0;
};

StoredOrder stored_order(int n) {
  StoredOrder s;
  for (int i = 0; i < static_cast<int>(gauss_rule_orders.size()); ++i) {
    if (gauss_rule_orders[i] <= n) s.index = i, s.order = gauss_rule_orders[i];
  }
  s.error = s.index >= 0 && s.order == n ? 0 : 1;
  return s;
}

// Offset of an order's first entry: half rules hold (d + 1)/2 entries, full rules d.
int offset(int index, bool half) {
  int start = 0;
  for (int i = 0; i < index; ++i) start += half ? (gauss_rule_orders[i] + 1) / 2 : gauss_rule_orders[i];
  return start;
}

void clear(int n, std::span<double> w, std::span<double> x) {
  for (int i = 0; i < n; ++i) w[i] = 0, x[i] = 0;
}

// Fills a symmetric rule about c with scale h from a stored half table.
void unfold(const StoredOrder& s, const std::array<double, 136>& t,
            const std::array<double, 136>& v, double c, double h, double weight_scale,
            std::span<double> w, std::span<double> x) {
  if (s.index < 0) return;
  const int d = s.order, start = offset(s.index, true);
  for (int k = 0; k < d / 2; ++k) {
    x[k] = c + h * t[start + k];
    x[d - 1 - k] = c - h * t[start + k];
    w[k] = w[d - 1 - k] = weight_scale * v[start + k];
  }
  if (d % 2 == 1) x[d / 2] = c, w[d / 2] = weight_scale * v[start + d / 2];
}

// The −ln of the smallest safe value, fetched once.
double underflow_limit() {
  static const double limit = -x02rmdc(8);
  return limit;
}

// Normal weights from adjusted ones: w·e^(−exponent(x)); underflows become 0 with error 3.
template <class Exponent>
void to_normal(int d, std::span<double> w, std::span<const double> x, Exponent exponent,
               int& error) {
  for (int i = 0; i < d; ++i) {
    const double e = std::log(w[i]) - exponent(x[i]);
    if (e < underflow_limit()) {
      w[i] = 0, error = 3;
    } else {
      w[i] = std::exp(e);
    }
  }
}

}  // namespace

double gaussquad(int type, double a, double b, int points, const std::function<double(double)>& f,
                 int& flag) {
  const int n = points < gauss_max_points ? points : gauss_max_points;
  std::array<double, gauss_max_points> w{}, x{};
  const std::span<double> ws(w.data(), n > 0 ? n : 0), xs(x.data(), n > 0 ? n : 0);
  int error = 0;
  if (type == gauss_rational) {
    gaussr1(a, b, adjusted_weights, n, ws, xs, error);
  } else if (type == gauss_laguerre) {
    gaussr2(a, b, adjusted_weights, n, ws, xs, error);
  } else if (type == gauss_hermite) {
    gaussr3(a, b, adjusted_weights, n, ws, xs, error);
  } else {
    gaussleg(a, b, adjusted_weights, n, ws, xs, error);
  }
  flag = n == points ? error : 1;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    if (w[i] != 0) sum += w[i] * f(x[i]);
  }
  return sum;
}

void gaussleg(double a, double b, int /*kind*/, int n, std::span<double> weights,
              std::span<double> abscissae, int& error) {
  clear(n, weights, abscissae);
  const StoredOrder s = stored_order(n);
  error = s.error;
  const auto& t = detail::gauss_tables();
  unfold(s, t.legendre_abscissae, t.legendre_weights, (a + b) / 2, (b - a) / 2, (b - a) / 2,
         weights, abscissae);
}

void gaussr1(double a, double b, int /*kind*/, int n, std::span<double> weights,
             std::span<double> abscissae, int& error) {
  clear(n, weights, abscissae);
  const double span = a + b;
  if (span == 0) {
    error = 2;
    return;
  }
  gaussleg(-1.0, 1.0, adjusted_weights, n, weights, abscissae, error);
  for (int i = 0; i < n; ++i) {
    const double t = abscissae[i];
    weights[i] = std::fabs(2 * span * weights[i] / ((t + 1) * (t + 1)));
    abscissae[i] = 2 * span / (t + 1) - b;
  }
}

void gaussr2(double a, double b, int kind, int n, std::span<double> weights,
             std::span<double> abscissae, int& error) {
  clear(n, weights, abscissae);
  if (b == 0) {
    error = 2;
    return;
  }
  const StoredOrder s = stored_order(n);
  error = s.error;
  if (s.index < 0) return;
  const auto& t = detail::gauss_tables();
  const int start = offset(s.index, false);
  for (int k = 0; k < s.order; ++k) {
    abscissae[k] = a + t.laguerre_abscissae[start + k] / b;
    weights[k] = t.laguerre_weights[start + k] / std::fabs(b);
  }
  if (kind != adjusted_weights) {
    to_normal(s.order, weights, abscissae, [b](double x) { return b * x; }, error);
  }
}

void gaussr3(double a, double b, int kind, int n, std::span<double> weights,
             std::span<double> abscissae, int& error) {
  clear(n, weights, abscissae);
  if (b <= 0) {
    error = 2;
    return;
  }
  const StoredOrder s = stored_order(n);
  error = s.error;
  const auto& t = detail::gauss_tables();
  const double scale = 1 / std::sqrt(b);
  unfold(s, t.hermite_abscissae, t.hermite_weights, a, scale, scale, weights, abscissae);
  if (kind != adjusted_weights && s.index >= 0) {
    to_normal(s.order, weights, abscissae, [a, b](double x) { return b * (x - a) * (x - a); },
              error);
  }
}

}  // namespace pelmo
