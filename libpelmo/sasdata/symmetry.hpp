// Point-group symmetry of the models: decoding of the four-character symmetry symbols
// ("P1", Pn, Pn2, "P222") and generation of symmetry mates for the cyclic, dihedral, cubic
// ("P23", "P432") and icosahedral ("PICO") groups. The main axis is Z, the 2-fold axis Y.
#pragma once

#include <span>
#include <string>

namespace pelmo {

// The decoded orders of a cyclic or dihedral symbol.
struct SymmetryOrders {
  int main_order = 1;   // a, order of the Z axis
  int dihedral = 1;     // b, 1 or 2
  int group_order = 1;  // a·b, the copies including the identity
};

// Decodes a cyclic or dihedral symbol; an invalid one becomes "P1" (blank-padded) with the
// warning " --W: Symmetry symbol is not valid, P1 assumed" and orders 1.
void symind(std::string& symbol, int& main_order, int& dihedral, int& group_order);
// The orders of a symbol without changing it or writing anything (nullopt-like: valid false).
bool decode_symmetry(std::string_view symbol, SymmetryOrders& orders);

// Appends the K − 1 mates of the `count` atoms in xyz(3, ·) (capacity atoms) for a cyclic or
// dihedral symbol; too small a capacity stops with " GenSyMate --E-: number of atoms exeeds".
// The count is not changed: the caller multiplies it by K.
void gensymate(std::string_view symbol, int count, int capacity, std::span<double> xyz);
// Appends the 59 icosahedral mates for "PICO" and multiplies the count by 60; another symbol
// or too small a capacity writes its message and sets the symbol to "P1".
void icosym(std::string& symbol, int& count, int capacity, std::span<double> xyz);
// Appends the tetrahedral ("P23", 12 copies) or octahedral ("P432", 24) mates.
void cubsym(std::string& symbol, int& count, int capacity, std::span<double> xyz);

// The step turn of the cyclic and dihedral groups: step i (1..K − 1) turns the previous image by
// 2π/a about Z, except step a, which turns by π about Y.
void symmetry_step(const SymmetryOrders& orders, int step, const double* from, double* to);

// The warning of symind for an invalid symbol (list-directed output adds the leading blank).
inline constexpr const char* symind_invalid = " --W: Symmetry symbol is not valid, P1 assumed";

}  // namespace pelmo
