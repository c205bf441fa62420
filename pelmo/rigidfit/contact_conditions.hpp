// Contacts conditions: distance restraints between residue ranges of two bodies, read from a
// small text file (.cnd), printed as a table, and turned into the conditions penalty.
//
// File records, any case, the first 78 characters counting, blank records skipped:
//   DIST d             a new condition: the closest CA pair of one of its pairs within d Å
//   DRNG dmin dmax     a new condition: its one pair's distance between dmin and dmax
//   b1 r1 r1' b2 r2 r2'   a pair of the current condition: bodies and CA-ordinal ranges
//                         (0 meaning a body's last CA)
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rigid_model.hpp"  // for Bodies, Subunit

namespace pelmo::rigidfit {

// Unit the conditions file is read on.
inline constexpr int conditions_unit = 27;

// One pair of residue ranges: body numbers 1..N_eq·n and CA ordinals within them (1-based).
struct ConditionPair {
  int body1 = 0, first1 = 0, last1 = 0;
  int body2 = 0, first2 = 0, last2 = 0;
};

enum class ConditionKind { distance, range };

struct ContactCondition {
  ConditionKind kind = ConditionKind::distance;
  double distance = 0;            // DIST: largest allowed, Å
  double low = 0, high = 0;       // DRNG: the allowed range, Å
  std::vector<ConditionPair> pairs;
  double penalty = 0, best_penalty = 0;
};

// The form of the file a program reads: the characters of a record that count, and whether
// DRNG records open conditions (without them such a record is read as a pair and refused).
struct ConditionsForm {
  std::size_t record_length = 78;
  bool ranges = true;
};

// Reads the conditions of the open file record by record against the bodies' CA counts (the
// messages of refused and ignored records go to the screen). nullopt when a record has the
// wrong format (a distance that is negative, NaN or infinite, or a DRNG whose low end exceeds
// its high end, among them) or a condition ends without a pair: the whole file is then dropped.
std::optional<std::vector<ContactCondition>> read_conditions(int unit,
                                                             const std::vector<int>& ca_count,
                                                             const ConditionsForm& form = {});

// The table of conditions for the screen and the log: per condition its kind and distances,
// per pair the two bodies and the atom records of the first and last CA of each range (taken
// from the subunit each body belongs to).
std::vector<std::string> condition_lines(const std::vector<ContactCondition>& conditions,
                                         const std::vector<Subunit>& subunits,
                                         const Bodies& bodies);

// The closest CA pair of a condition at the bodies' current positions.
struct ClosestPair {
  double distance = 0;  // Å
  int body1 = 0, ca1 = 0, body2 = 0, ca2 = 0;  // 1-based
};
ClosestPair closest_pair(const ContactCondition& condition, const Bodies& bodies);

// The penalty of a condition at the distance t: the squared excess beyond d (DIST) or the
// squared distance outside [dmin, dmax] (DRNG), 0 otherwise.
double condition_penalty(const ContactCondition& condition, double t);

// Sets each condition's penalty at the bodies' positions and returns C = sqrt(Σ p / count);
// 0 without conditions.
double conditions_value(std::vector<ContactCondition>& conditions, const Bodies& bodies);

// The messages of the reader.
inline constexpr const char* conditions_too_many =
    " - W -- Too many conditions further input ignored";
inline constexpr const char* conditions_line_ignored = " - W -- line ignored:";
inline constexpr const char* conditions_wrong_format = " - E -- Wrong format of conditions file";

}  // namespace pelmo::rigidfit
