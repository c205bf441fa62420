// The records of the dummy-atom annealing programs: the ATOM record of a dummy atom with its
// core flag, state index and phases, the step and R-factor report lines, and the random start
// of a model whose symmetry mates share one state.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sasdata/dummy_atom_model.hpp"  // for DummyAtomModel

namespace pelmo {

// The ATOM record layout: serial, atom name, residue number, x, y, z, occupancy, temperature
// factor, core flag, state index, number of states and one digit per state.
inline constexpr const char* dummy_atom_record_format =
    "('ATOM  ',I5,'  ', A2,'  ASP ', I4, 5X, 3F8.3, 2F6.2, 2I2, 1X, 6I1 )";
// The report of a temperature step: step, temperature, successes, evaluations, seconds, √fVal.
inline constexpr const char* annealing_step_format =
    "( ' j: ', I3, ' T:', E10.3, ' Suc: ', I5, ' Eva: ', I8, ' CPU: ', E10.3, ' SqF:', F7.4 )";
// The report of the best model: √R², looseness, discontiguity, peripheral value, scale.
inline constexpr const char* annealing_factor_format =
    "( '  Rf:', F8.5,' Los:', F6.4, ' Dis:', F6.4, ' Per:', F8.4, ' Sca:', E10.3 )";

// The ATOM record of atom i (0-based) with the given serial number and atom name (residue
// number serial/10 + 1, occupancy 1.00, temperature factor 20.00); the state index is the
// model's unless one is given.
std::string dummy_atom_record(const DummyAtomModel& model, int i, int serial,
                              std::string_view atom_name, int state_index = 0);

// Most atoms damrnd takes.
inline constexpr int damrnd_max_atoms = 50000;

// Random start: in index order every atom not yet reached gets, unless it is a core atom, the
// state int(u·states) + 1, and passes its state to the atoms of its `slots` mate slots
// (mates[i·slots + k], 1-based atom indices, 0 empty), which count as reached. More than 50000
// atoms stop the program.
void damrnd(DummyAtomModel& model, std::span<const int> mates, int slots,
            std::int32_t& random_state);

}  // namespace pelmo
