// The symmetry word of a Pn or Pn2 multimer and the symmetrisation of its amplitudes.
#include "multimer_symmetry.hpp"

#include "sys/number_text.hpp"  // for r02c2d1

namespace pelmo::amptools {

MultimerSymmetry parse_symmetry(std::string_view word) {
  auto digit_at = [&](std::size_t position) {
    const int d = position < word.size() ? r02c2d1(word[position]) : -1;
    return d < 1 ? 1 : d;
  };
  MultimerSymmetry s;
  s.n = digit_at(1);
  s.q = digit_at(2);
  s.valid = !word.empty() && word[0] == 'P' && s.n <= 6 && s.q <= 2 && s.n >= s.q;
  return s;
}

void symmetrise(const AmplitudeSet& placed, int order, int points, const MultimerSymmetry& symmetry,
                AmplitudeSet& multimer) {
  const double factor = symmetry.subunits();
  for (int k = 1; k <= points; ++k) {
    for (int l = 0; l <= order; ++l) {
      for (int m = 0; m <= l; ++m) {
        const Complex a = placed.lm(l, m, k);  // a copy: `multimer` may be `placed`
        Complex& b = multimer.lm(l, m, k);
        if (m % symmetry.n != 0) {
          b = Complex(0.0, 0.0);
        } else if (symmetry.q == 2) {
          b = Complex(factor * a.real(), 0.0);
        } else {
          b = factor * a;
        }
      }
    }
  }
}

}  // namespace pelmo::amptools
