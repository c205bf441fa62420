// The natural or clamped cubic spline of Numerical Recipes (a tridiagonal solve for the second
// derivatives, bisection for the interval) and the trapezoid and Simpson-type quadratures.
// No routine allocates: spline keeps its work array of 500 on the stack.
#include "num/interpolation.hpp"

#include <array>

#include "sys/failure.hpp"

namespace pelmo {

void spline(std::span<const double> x, std::span<const double> y, int n, double yp1, double ypn,
            std::span<double> y2) {
  // Beyond the work array the published routine wrote past its end; refused here as the
  // spline resampler refuses.
  if (n > max_spline_knots) fail(" SPLINE -E- # knots exceeds 500");
  if (n < 2) {
    for (int i = 0; i < n; ++i) y2[i] = 0.0;
    return;
  }
  std::array<double, max_spline_knots> u;
  if (yp1 > 0.99e30) {
    y2[0] = u[0] = 0.0;
  } else {
    y2[0] = -0.5;
    u[0] = (3.0 / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - yp1);
  }
  for (int i = 1; i < n - 1; ++i) {
    const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const double p = sig * y2[i - 1] + 2.0;
    y2[i] = (sig - 1.0) / p;
    u[i] = (6.0 * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
                (x[i + 1] - x[i - 1]) -
            sig * u[i - 1]) /
           p;
  }
  double qn, un;
  if (ypn > 0.99e30) {
    qn = un = 0.0;
  } else {
    qn = 0.5;
    un = (3.0 / (x[n - 1] - x[n - 2])) * (ypn - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
  }
  y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0);
  for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
}

void splint(std::span<const double> xa, std::span<const double> ya, std::span<const double> y2a,
            int n, double x, double& y) {
  int klo = 1, khi = n;  // 1-based, as the bisection counts
  while (khi - klo > 1) {
    int k = (khi + klo) / 2;
    if (xa[k - 1] > x) {
      khi = k;
    } else {
      klo = k;
    }
  }
  const double h = xa[khi - 1] - xa[klo - 1];
  // Equal knots: a fatal error, where the published routine paused and then divided by zero.
  if (h == 0.0) fail(" SPLINT -E- bad xa input in splint");
  const double a = (xa[khi - 1] - x) / h;
  const double b = (x - xa[klo - 1]) / h;
  y = a * ya[klo - 1] + b * ya[khi - 1] +
      ((a * a * a - a) * y2a[klo - 1] + (b * b * b - b) * y2a[khi - 1]) * (h * h) / 6.0;
}

double trap(int n, std::span<const double> x, std::span<const double> y) {
  if (n < 2) return 0.0;
  double sum = 0.0;
  for (int i = 1; i < n; ++i) sum += (x[i] - x[i - 1]) * (y[i] + y[i - 1]) * 0.5;
  return sum;
}

double simps(int n, double h, std::span<const double> y) {
  const double a = h / 3.0;
  // Composite Simpson's rule over y[first..last] (an even number of intervals).
  auto composite = [&](int first, int last) {
    double sum = y[first] + y[last];
    for (int i = first + 1; i < last; ++i) sum += ((i - first) % 2 == 1 ? 4.0 : 2.0) * y[i];
    return a * sum;
  };
  switch (n) {
    case 2:
      return h * 0.5 * (y[0] + y[1]);
    case 3:
      return a * (y[0] + 4.0 * y[1] + y[2]);
    case 4:
      return a * 1.125 * (y[0] + 3.0 * y[1] + 3.0 * y[2] + y[3]);
    case 5:
      return a * (y[0] + 4.0 * y[1] + 2.0 * y[2] + 4.0 * y[3] + y[4]);
    default:
      break;
  }
  if (n < 2) return 0.0;
  if (n % 2 == 1) return composite(0, n - 1);
  // Even counts: five intervals with these weights, then Simpson's rule from y[5] on.
  static constexpr double start[] = {1.0, 3.875, 2.625, 2.625, 3.875, 1.0};
  double sum = 0.0;
  for (int i = 0; i < 6; ++i) sum += start[i] * y[i];
  sum *= a;
  if (n >= 8) sum += composite(5, n - 1);
  return sum;
}

}  // namespace pelmo
