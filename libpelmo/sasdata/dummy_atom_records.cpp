// The dummy-atom record writer and the random start of a symmetric model.
#include "sasdata/dummy_atom_records.hpp"

#include <vector>

#include "num/random.hpp"   // for ran1
#include "sys/failure.hpp"  // for fail
#include "sys/format.hpp"   // for format_text

namespace pelmo {

// Formats one dummy atom of a model as an ATOM record and gives a symmetric model its random
// starting states. The two functions meet only in the model: damrnd writes the current states, and
// dummy_atom_record prints them unless a positive state_index takes their place.
std::string dummy_atom_record(const DummyAtomModel& model, int i, int serial,
                              std::string_view atom_name, int state_index) {
  std::vector<FormatValue> values = {serial,
                                     atom_name,
                                     serial / 10 + 1,
                                     model.xyz[3 * i],
                                     model.xyz[3 * i + 1],
                                     model.xyz[3 * i + 2],
                                     1.0,
                                     20.0,
                                     model.core[i],
                                     state_index > 0 ? state_index : model.current[i],
                                     model.allowed[i]};
  // The layout ends in six one-digit fields and the number of states takes the first, so at most
  // five phases fit.
  for (int k = 0; k < model.allowed[i] && k < 5; ++k) values.emplace_back(model.phases[i][k]);
  return format_text(dummy_atom_record_format, values);
}

void damrnd(DummyAtomModel& model, std::span<const int> mates, int slots,
            std::int32_t& random_state) {
  const int n = model.count;
  if (n > damrnd_max_atoms) {
    fail(format_text("(A,I10,A/A,I10,A)", {" DAMRND ---E- Working number of atoms [", n,
                                            " ] exceeds dimensioned", "              value [",
                                            damrnd_max_atoms, " ]."}),
         "\n FATAL ERROR");
  }
  std::vector<char> reached(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    if (reached[i]) continue;
    if (model.core[i] == 0) {
      // With u = 0.6 and 4 allowed states, 2.4 is cut to 2 and the state is 3. Core atoms draw no
      // number, so they do not advance the random sequence.
      model.current[i] = static_cast<int>(ran1(random_state) * model.allowed[i]) + 1;
    }
    reached[i] = 1;
    for (int k = 0; k < slots; ++k) {
      const int mate = mates[static_cast<std::size_t>(i) * slots + k];
      if (mate <= 0) continue;
      // The copy is unconditional: a mate that is a core atom or was already reached takes this
      // state too.
      model.current[mate - 1] = model.current[i];
      reached[mate - 1] = 1;
    }
  }
}

}  // namespace pelmo
