// The curve plotter's library routines.
#include "plotter_library.hpp"

#include <algorithm>
#include <cmath>

#include "num/machine_constants.hpp"  // for x02rmdc
#include "sys/file_spec.hpp"           // for r02pfs, r02cfs
#include "sys/fixed_text.hpp"          // for significant_length
#include "sys/messages.hpp"            // for i05mes
#include "sys/number_format.hpp"       // for r02r2c1

namespace pelmo::curveplot {

void j06ctic(int i, double& value, std::string& label, int& length, int p, double first,
             double step, int d, int& status) {
  // Each tick is computed from its index and not by adding to the last one, so rounding errors do
  // not build up along the axis.
  value = first + (i - 1) * step;
  // The tick at the origin is zero, not the rounding remainder of the sum.
  if (std::abs(value) < std::sqrt(x02rmdc(2)) * step) value = 0.0;
  // With p = 2 and d = 2, a value of 250 is shown as 2.5 with one decimal and 50 as 0.5 with two.
  // Negative values count as below 1.
  const double shown = value * std::pow(10.0, -p);
  const int decimals = shown < 1.0 ? d : d - 1;
  status = 0;
  r02r2c1(shown, label, 3, decimals, length, 2, -decimals_layout, status);
}

// Needs n of at least 1 and an x of at least n entries. The two end entries alone decide the
// direction, and equal ends count as ascending.
void m01bsrc2(std::span<const double> x, int n, double v, int& k) {
  const bool ascending = x[n - 1] >= x[0];
  // "at or beyond" in the table's direction.
  const auto beyond = [ascending](double value, double entry) {
    // Equality counts as beyond in both directions, so a v equal to entry k gives k.
    return ascending ? value >= entry : value <= entry;
  };
  const auto at = [&x](int index) { return x[index - 1]; };
  if (!beyond(v, at(1))) {
    k = 1;
    return;
  }
  if (beyond(v, at(n))) {
    k = n;
    return;
  }
  // Past the two end tests v lies inside the table. Keeping the guess within 1..n − 1 makes entry
  // k + 1 exist, so any starting k is allowed.
  k = std::clamp(k, 1, std::max(n - 1, 1));
  int low = 1, high = n;
  if (beyond(v, at(k))) {
    if (!beyond(v, at(k + 1))) return;
    if (k + 2 <= n && !beyond(v, at(k + 2))) {
      ++k;
      return;
    }
    low = k + 2;
  } else {
    if (k > 1 && beyond(v, at(k - 1))) {
      --k;
      return;
    }
    high = k - 1;
    low = 1;
  }
  // Entry low is at or before v and entry high is after it, throughout. For the table 1 to 10, v =
  // 7.5 and guess 2, the bracket goes from 4..10 to 7..10 and 7..8, giving 7.
  while (high - low >= 2) {
    const int middle = (low + high) / 2;
    if (beyond(v, at(middle))) {
      low = middle;
    } else {
      high = middle;
    }
  }
  k = low;
}

void m01rmch1(std::vector<std::string>& list, int& n, int i, int& status) {
  if (n < 1 || i < 1 || i > n || n > static_cast<int>(list.size())) {
    status = -1;
    std::string message = "M01RMCH1 ---E- Wrong array index: n =    " + std::to_string(n) +
                          ", i = " + std::to_string(i);
    message.resize(80, ' ');
    i05mes(message);
    return;
  }
  status = 0;
  // The count drops first, so the loop's last read is the old final entry. The vector keeps its
  // size: a, b, c without element 2 becomes a, c, c with n = 2.
  --n;
  for (int j = i; j <= n; ++j) list[j - 1] = list[j];
}

void r02ckfs(std::string& spec, std::string_view fs_word, int& status) {
  FileSpecFields fields = blank_spec_fields(256);
  r02pfs(spec, fields, fs_word, status);
  if (status < 0) return;
  int compose = 0;
  std::string composed(spec.size(), ' ');
  r02cfs(composed, fields, fs_word, compose);
  spec = composed;
  // Taking the larger status keeps a positive one from the split when the composition reports 0.
  status = std::max(status, compose);
}

int r02t2s1(std::string& text, int t) {
  const int declared = static_cast<int>(text.size());
  int length = static_cast<int>(significant_length(text));
  // A text that fills its declared length gets one blank per tab, so nothing is pushed out at the
  // end.
  if (length == declared || t < 1) t = 1;
  const std::string before = text.substr(0, static_cast<std::size_t>(length));
  std::string out;
  for (char c : before) {
    if (c != '\t') {
      out += c;
      continue;
    }
    out.append(static_cast<std::size_t>(t), ' ');
  }
  if (static_cast<int>(out.size()) > declared) out.resize(static_cast<std::size_t>(declared));
  length = static_cast<int>(out.size());
  out.resize(static_cast<std::size_t>(declared), ' ');
  text = out;
  return length;
}

}  // namespace pelmo::curveplot
