// Generator of the Chebyshev series tables of the special functions (libpelmo/num/
// chebyshev_tables.cpp): the coefficients of Gamma(1 + y) - 0.9375 on 0 <= y <= 1, of the
// Stirling correction x * lgmc(x) in (10/x)^2 for x >= 10, and of (1 - ln(1 + x)/x)/x on
// |x| <= 0.375, each in the convention f(t) = sum c_k T_k(t) - c_0/2, computed with MPFR at
// 320 bits by the discrete cosine sums over 200 Chebyshev nodes. Prints the three array
// definitions of the table file. Not built by CMake; run as
//   g++ -O2 -std=c++20 tools/chebyshev_tables.cpp -lmpfr -lgmp -o chebyshev_tables
//   ./chebyshev_tables
#include <mpfr.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr mpfr_prec_t precision = 320;
constexpr int nodes = 200;

using Function = std::function<void(mpfr_t result, const mpfr_t t)>;

// Gamma(1 + y) - 0.9375 with y = (t + 1)/2.
void gamma_series(mpfr_t result, const mpfr_t t) {
  mpfr_t y;
  mpfr_init2(y, precision);
  mpfr_add_ui(y, t, 1, MPFR_RNDN);
  mpfr_div_ui(y, y, 2, MPFR_RNDN);
  mpfr_add_ui(y, y, 1, MPFR_RNDN);
  mpfr_gamma(result, y, MPFR_RNDN);
  mpfr_sub_d(result, result, 0.9375, MPFR_RNDN);
  mpfr_clear(y);
}

// x * (ln Gamma(x) - ((x - 1/2) ln x - x + ln sqrt(2 pi))) with (10/x)^2 = (t + 1)/2.
void stirling_series(mpfr_t result, const mpfr_t t) {
  mpfr_t u, x, lx, work, pi;
  for (mpfr_ptr p : {u, x, lx, work, pi}) mpfr_init2(p, precision);
  mpfr_add_ui(u, t, 1, MPFR_RNDN);
  mpfr_div_ui(u, u, 2, MPFR_RNDN);
  mpfr_sqrt(u, u, MPFR_RNDN);
  mpfr_ui_div(x, 10, u, MPFR_RNDN);
  mpfr_lngamma(result, x, MPFR_RNDN);
  mpfr_log(lx, x, MPFR_RNDN);
  mpfr_sub_d(work, x, 0.5, MPFR_RNDN);
  mpfr_mul(work, work, lx, MPFR_RNDN);
  mpfr_sub(result, result, work, MPFR_RNDN);
  mpfr_add(result, result, x, MPFR_RNDN);
  mpfr_const_pi(pi, MPFR_RNDN);
  mpfr_mul_ui(pi, pi, 2, MPFR_RNDN);
  mpfr_log(pi, pi, MPFR_RNDN);
  mpfr_div_ui(pi, pi, 2, MPFR_RNDN);
  mpfr_sub(result, result, pi, MPFR_RNDN);
  mpfr_mul(result, result, x, MPFR_RNDN);
  for (mpfr_ptr p : {u, x, lx, work, pi}) mpfr_clear(p);
}

// (1 - ln(1 + x)/x)/x with x = 0.375 t (t is never 0 at an even node count).
void log_one_plus_series(mpfr_t result, const mpfr_t t) {
  mpfr_t x;
  mpfr_init2(x, precision);
  mpfr_mul_d(x, t, 0.375, MPFR_RNDN);
  mpfr_log1p(result, x, MPFR_RNDN);
  mpfr_div(result, result, x, MPFR_RNDN);
  mpfr_ui_sub(result, 1, result, MPFR_RNDN);
  mpfr_div(result, result, x, MPFR_RNDN);
  mpfr_clear(x);
}

// c_k = (2/N) sum_j f(cos theta_j) cos(k theta_j), theta_j = pi (j + 1/2)/N.
void print_table(const char* name, const Function& f, int count) {
  std::vector<mpfr_t> values(nodes);
  mpfr_t theta, t, c, term, pi;
  for (mpfr_ptr p : {theta, t, c, term, pi}) mpfr_init2(p, precision);
  mpfr_const_pi(pi, MPFR_RNDN);
  for (int j = 0; j < nodes; ++j) {
    mpfr_init2(values[j], precision);
    mpfr_set_d(theta, j + 0.5, MPFR_RNDN);
    mpfr_mul(theta, theta, pi, MPFR_RNDN);
    mpfr_div_ui(theta, theta, nodes, MPFR_RNDN);
    mpfr_cos(t, theta, MPFR_RNDN);
    f(values[j], t);
  }
  std::printf("constexpr std::array<double, %d> %s_values = {\n", count, name);
  for (int k = 0; k < count; ++k) {
    mpfr_set_zero(c, 1);
    for (int j = 0; j < nodes; ++j) {
      mpfr_set_d(theta, j + 0.5, MPFR_RNDN);
      mpfr_mul(theta, theta, pi, MPFR_RNDN);
      mpfr_mul_ui(theta, theta, k, MPFR_RNDN);
      mpfr_div_ui(theta, theta, nodes, MPFR_RNDN);
      mpfr_cos(term, theta, MPFR_RNDN);
      mpfr_mul(term, term, values[j], MPFR_RNDN);
      mpfr_add(c, c, term, MPFR_RNDN);
    }
    mpfr_mul_ui(c, c, 2, MPFR_RNDN);
    mpfr_div_ui(c, c, nodes, MPFR_RNDN);
    mpfr_printf("    %+.20Re,  // %d\n", c, k + 1);
  }
  std::printf("};\n");
  for (int j = 0; j < nodes; ++j) mpfr_clear(values[j]);
  for (mpfr_ptr p : {theta, t, c, term, pi}) mpfr_clear(p);
}

}  // namespace

int main() {
  print_table("gamma_chebyshev_series", gamma_series, 42);
  std::printf("\n");
  print_table("stirling_chebyshev_series", stirling_series, 15);
  std::printf("\n");
  print_table("log_one_plus_chebyshev_series", log_one_plus_series, 43);
  return 0;
}
