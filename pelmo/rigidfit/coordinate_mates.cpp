// The mates are made by the library's group routines in a work array (the subunit, then the
// mates in the order they write them) and dealt out to the slots.
#include "coordinate_mates.hpp"

#include <algorithm>
#include <vector>

#include "sasdata/body_contacts.hpp"  // for body_slot_atoms
#include "sasdata/symmetry.hpp"       // for icosym, cubsym
#include "sys/format.hpp"             // for write_list_directed
#include "sys/units.hpp"              // for console_output_unit

namespace pelmo {
namespace {

double* slot(std::span<double> xyz, int number) {
  return &xyz[3 * static_cast<std::size_t>(number - 1) * body_slot_atoms];
}

// Copies the subunit into a work array of room for `copies` of it.
std::vector<double> work_copy(std::span<double> xyz, int isub, int n, int copies) {
  std::vector<double> work(3 * static_cast<std::size_t>(n) * copies, 0.0);
  std::copy_n(slot(xyz, isub), 3 * n, work.begin());
  return work;
}

void deal_out(const std::vector<double>& work, int n, int copies, std::span<double> xyz,
              int isub, int place, MatePlacement rule) {
  for (int k = 1; k < copies; ++k) {
    const int target = rule == MatePlacement::stride ? isub + k * place : place + k - 1;
    std::copy_n(work.begin() + 3 * static_cast<std::ptrdiff_t>(k) * n, 3 * n,
                slot(xyz, target));
  }
}

}  // namespace

void icosymca(int n, std::span<double> xyz, int isub, int place, MatePlacement rule) {
  if (60LL * n > mate_work_atoms) {
    write_list_directed(console_output_unit,
                        {"IcoSym --E-: number of atoms exeeds", mate_work_atoms});
    return;
  }
  std::vector<double> work = work_copy(xyz, isub, n, 60);
  std::string symbol = "PICO";
  int count = n;
  icosym(symbol, count, 60 * n, work);
  deal_out(work, n, 60, xyz, isub, place, rule);
}

void cubsymca(std::string& symbol, int n, std::span<double> xyz, int isub, int place,
              MatePlacement rule) {
  const int copies = symbol == "P23 " ? 12 : symbol == "P432" ? 24 : 0;
  if (copies == 0) {
    write_list_directed(console_output_unit,
                        {"CubSymCA --E-: Symmetry is not supported: ", std::string_view(symbol)});
    symbol = "P1  ";
    return;
  }
  if (static_cast<long long>(copies) * n > mate_work_atoms) {
    write_list_directed(console_output_unit,
                        {"CubSymCA --E-: number of atoms exeeds", mate_work_atoms});
    symbol = "P1  ";
    return;
  }
  std::vector<double> work = work_copy(xyz, isub, n, copies);
  std::string group = symbol;
  int count = n;
  cubsym(group, count, copies * n, work);
  deal_out(work, n, copies, xyz, isub, place, rule);
}

}  // namespace pelmo
