// Symmetry symbols and mates. The cyclic and dihedral mates are generated step by step, each
// from the previous block; the icosahedral group from a 3-fold and a 2-fold turn followed by
// the P52 mates; the cubic groups from P222 and the cyclic permutations of the axes.
#include "sasdata/symmetry.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "sasdata/geometry.hpp"  // for rotvec, axisrot, apply_matrix
#include "sys/failure.hpp"       // for fail
#include "sys/fixed_text.hpp"    // for trimmed_text, padded_text
#include "sys/format.hpp"        // for write_list_directed
#include "sys/units.hpp"         // for console_output_unit

namespace pelmo {

namespace {

constexpr double pi = 3.141592653589793;

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    // The cast is needed because isdigit is undefined for negative values, which a plain char can
    // hold.
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Order a and factor b as gensymate reads them from the characters of the symbol.
SymmetryOrders read_mate_orders(std::string_view symbol) {
  // Gives −1 past the end of the symbol or at a non-digit, so short and blank-padded symbols need
  // no separate length check.
  auto digit = [&](std::size_t i) {
    return i < symbol.size() && std::isdigit(static_cast<unsigned char>(symbol[i]))
               ? symbol[i] - '0'
               : -1;
  };
  SymmetryOrders o;
  std::size_t next = 2;
  // A leading 1 followed by another digit is a two-digit order: P122 gives a = 12 and b = 2, while
  // P12 is the cyclic group of order 12, not a dihedral one.
  if (digit(1) == 1 && digit(2) >= 0) {
    o.main_order = 10 + digit(2);
    next = 3;
  } else {
    o.main_order = digit(1) > 0 ? digit(1) : 1;
  }
  // For P222 this reads the middle 2 and ignores the last, giving 2·2 = 4 copies.
  const int b = digit(next);
  o.dihedral = b >= 1 ? b : 1;
  o.group_order = o.main_order * o.dihedral;
  return o;
}

// Pads to at least four characters but keeps a longer symbol's length.
void assign_p1(std::string& symbol) {
  symbol = padded_text("P1", std::max<std::size_t>(symbol.size(), 4));
}

}  // namespace

bool decode_symmetry(std::string_view symbol, SymmetryOrders& orders) {
  orders = SymmetryOrders{};
  const std::string_view text = significant_part(symbol);
  if (text == "P1" || text == "p1") return true;
  if (text.size() < 2 || (text[0] != 'P' && text[0] != 'p')) return false;
  const std::string_view digits = text.substr(1);
  if (!all_digits(digits)) return false;
  // A zero is accepted only as the second digit of order 10, so P0 and P20 fail here.
  if (digits.find('0') != std::string_view::npos && digits != "10" && digits != "102") {
    return false;
  }
  int a = 0;
  std::string_view rest;
  if (digits[0] == '1' && digits.size() >= 2) {
    a = (digits[0] - '0') * 10 + (digits[1] - '0');
    rest = digits.substr(2);
  } else {
    a = digits[0] - '0';
    rest = digits.substr(1);
  }
  int b = 1;
  // P222 leaves the rest "22", which the general test below would refuse; it yields the same
  // orders as P22.
  if (digits == "222") {
    b = 2;
  } else if (!rest.empty()) {
    if (rest != "2") return false;
    b = 2;
  }
  const int order = a * b;
  // The limit of 24 copies admits cyclic orders up to 19 but dihedral ones only up to P122; P132
  // would need 26. The orders are stored only after this test, so a refused symbol leaves them all
  // at 1.
  if (order < 1 || order > 24 || b < 1 || b > 2 || a < b) return false;
  orders = {a, b, order};
  return true;
}

void symind(std::string& symbol, int& main_order, int& dihedral, int& group_order) {
  SymmetryOrders orders;
  if (!decode_symmetry(symbol, orders)) {
    assign_p1(symbol);
    orders = SymmetryOrders{};
    write_list_directed(console_output_unit, {std::string_view(symind_invalid).substr(1)});
  }
  main_order = orders.main_order;
  dihedral = orders.dihedral;
  group_order = orders.group_order;
}

void symmetry_step(const SymmetryOrders& orders, int step, const double* from, double* to) {
  // A cyclic group never gets here, since its steps end at a − 1. For P32, steps 1 and 2 turn by
  // 120° about Z, step 3 flips about Y, and steps 4 and 5 turn the flipped image about Z, giving
  // six distinct images.
  if (step == orders.main_order) {
    rotvec(from, 0.0, pi, 0.0, to);
  } else {
    rotvec(from, 2.0 * pi / orders.main_order, 0.0, 0.0, to);
  }
}

void gensymate(std::string_view symbol, int count, int capacity, std::span<double> xyz) {
  if (significant_part(symbol) == "P1" || significant_part(symbol) == "p1") return;
  const SymmetryOrders orders = read_mate_orders(symbol);
  const int copies = orders.group_order;
  // The product is formed in 64 bits so that a large atom count cannot overflow the comparison.
  if (static_cast<long long>(capacity) < static_cast<long long>(copies) * count) {
    const FormatValue items[] = {"GenSyMate --E-: number of atoms exeeds", capacity};
    fail(list_directed_text(items));
  }
  // Images must be made in ascending order, because image i is computed from image i − 1, stored
  // just before it.
  for (int i = 1; i < copies; ++i) {
    for (int k = 0; k < count; ++k) {
      symmetry_step(orders, i, &xyz[3 * ((i - 1) * count + k)], &xyz[3 * (i * count + k)]);
    }
  }
}

void icosym(std::string& symbol, int& count, int capacity, std::span<double> xyz) {
  const int n = count;
  if (significant_part(symbol) != "PICO") {
    write_list_directed(console_output_unit,
                        {"IcoSym --E-: Symmetry is not supported: ", std::string_view(symbol)});
    assign_p1(symbol);
    return;
  }
  // Checking for all 60 copies first also guarantees that the inner gensymate call, 10 copies of
  // 6n atoms, passes its own capacity test. On refusal the count and coordinates stay untouched.
  if (static_cast<long long>(capacity) < 60LL * n) {
    write_list_directed(console_output_unit, {"IcoSym --E-: number of atoms exeeds", capacity});
    assign_p1(symbol);
    return;
  }
  Matrix3 three_fold, two_fold;
  axisrot(0.6523581397843682, 0.6283185307179586, 2.0943951023931953, three_fold);
  // The loop runs over 2n atoms although only n exist at the start: its second half reads the
  // block its first half has just written, giving the double turn. Ascending k is therefore
  // essential.
  for (int k = 0; k < 2 * n; ++k) apply_matrix(three_fold, &xyz[3 * k], &xyz[3 * (n + k)]);
  axisrot(1.0172219678978514, 0.6283185307179586, pi, two_fold);
  for (int k = 0; k < 3 * n; ++k) apply_matrix(two_fold, &xyz[3 * k], &xyz[3 * (3 * n + k)]);
  // The 6n atoms now stored become the starting block, and the ten P52 images bring the total to
  // 60n.
  gensymate("P52", 6 * n, capacity, xyz);
  count = 60 * n;
}

void cubsym(std::string& symbol, int& count, int capacity, std::span<double> xyz) {
  const std::string_view name = significant_part(symbol);
  const bool octahedral = name == "P432";
  if (name != "P23" && !octahedral) {
    write_list_directed(console_output_unit,
                        {"CubSym --E-: Symmetry is not supported: ", std::string_view(symbol)});
    assign_p1(symbol);
    return;
  }
  const int n = count;
  if (static_cast<long long>(capacity) < (octahedral ? 24LL : 12LL) * n) {
    write_list_directed(console_output_unit, {"CubSym --E-: number of atoms exeeds", capacity});
    assign_p1(symbol);
    return;
  }
  gensymate("P222", n, capacity, xyz);
  // The two cyclic permutations are the 3-fold turns about the cube diagonal: (1, 2, 3) gives (2,
  // 3, 1) and (3, 1, 2). Sources fill blocks 0–3 and results blocks 4–11, so nothing is
  // overwritten before it is read.
  for (int k = 0; k < 4 * n; ++k) {
    const double* p = &xyz[3 * k];
    double* a = &xyz[3 * (4 * n + k)];
    double* b = &xyz[3 * (8 * n + k)];
    a[0] = p[1], a[1] = p[2], a[2] = p[0];
    b[0] = p[2], b[1] = p[0], b[2] = p[1];
  }
  count = 12 * n;
  if (!octahedral) return;
  // A quarter turn about Z, taking (1, 2, 3) to (−2, 1, 3), is not in the tetrahedral group, so it
  // doubles the 12 images to 24 without duplicating a rotation.
  for (int k = 0; k < 12 * n; ++k) {
    const double* p = &xyz[3 * k];
    double* q = &xyz[3 * (12 * n + k)];
    q[0] = -p[1], q[1] = p[0], q[2] = p[2];
  }
  count = 24 * n;
}

}  // namespace pelmo
