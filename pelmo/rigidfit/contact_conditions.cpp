// The conditions reader follows the file record by record: a keyword record opens a condition,
// the records after it are its pairs, checked against the bodies before they are kept.
#include "contact_conditions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sys/format.hpp"  // for read_list_directed, list_directed_text, format_text
#include "sys/units.hpp"   // for read_line, write_line

namespace pelmo::rigidfit {
namespace {

std::string upper_record(std::string line, std::size_t record_length) {
  if (line.size() > record_length) line.resize(record_length);
  for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

void say(std::string_view message, std::string_view record) {
  write_line(console_output_unit, list_directed_text({message, record}));
}

// The numbers after the first blank of a keyword record.
std::string_view after_first_blank(std::string_view record) {
  const std::size_t blank = record.find(' ');
  return blank == std::string_view::npos ? std::string_view() : record.substr(blank);
}

// Reads and checks a pair record; false when it fails.
bool read_pair(std::string_view record, ConditionKind kind, const std::vector<int>& ca_count,
               ConditionPair& pair) {
  ConditionPair p;
  if (read_list_directed(record, {&p.body1, &p.first1, &p.last1, &p.body2, &p.first2,
                                  &p.last2}) != 0 ||
      p.body1 < 1) {
    return false;
  }
  const int bodies = static_cast<int>(ca_count.size());
  if (p.body1 > bodies || p.body2 < 1 || p.body2 > bodies) return false;
  const int count1 = ca_count[p.body1 - 1], count2 = ca_count[p.body2 - 1];
  for (int* r : {&p.first1, &p.last1}) {
    if (*r == 0) *r = count1;
  }
  for (int* r : {&p.first2, &p.last2}) {
    if (*r == 0) *r = count2;
  }
  if (p.first1 < 1 || p.first2 < 1 || p.last1 > count1 || p.last2 > count2 ||
      p.first1 > p.last1 || p.first2 > p.last2) {
    return false;
  }
  if (kind == ConditionKind::range && (p.first1 != p.last1 || p.first2 != p.last2)) return false;
  pair = p;
  return true;
}

// A distance a condition can restrain to: a finite length of 0 Å or more. NaN and ∞ would
// compare false with every distance and switch the condition off without a word.
bool is_restraint_distance(double d) { return std::isfinite(d) && d >= 0; }

// A keyword record: a new condition, false when its numbers do not read or restrain nothing
// (a distance that is not a restraint distance, a range whose low end exceeds its high end).
bool read_keyword(std::string_view record, ContactCondition& condition) {
  const std::string_view numbers = after_first_blank(record);
  if (condition.kind == ConditionKind::distance) {
    return read_list_directed(numbers, {&condition.distance}) == 0 &&
           is_restraint_distance(condition.distance);
  }
  return read_list_directed(numbers, {&condition.low, &condition.high}) == 0 &&
         is_restraint_distance(condition.low) && is_restraint_distance(condition.high) &&
         condition.low <= condition.high;
}

// The atom record of CA ordinal r (1-based) of a body.
std::string_view ca_record(const std::vector<Subunit>& subunits, const Bodies& bodies, int body,
                           int r) {
  const Subunit& unit = subunits[bodies.subunit[body - 1] - 1];
  return unit.atoms.labels[unit.ca_atom[r - 1]].view();
}

}  // namespace

std::optional<std::vector<ContactCondition>> read_conditions(int unit,
                                                             const std::vector<int>& ca_count,
                                                             const ConditionsForm& form) {
  std::vector<ContactCondition> conditions;
  // A condition without a pair restrains nothing and has no closest pair to measure or show:
  // the file is wrong, like a pair without a condition.
  std::string open_keyword;
  const auto last_has_pair = [&] {
    if (conditions.empty() || !conditions.back().pairs.empty()) return true;
    say(conditions_wrong_format, open_keyword);
    return false;
  };
  std::string line;
  while (read_line(unit, line) == io_success) {
    const std::string record = upper_record(line, form.record_length);
    if (record.find_first_not_of(' ') == std::string::npos) continue;
    const std::string_view keyword = std::string_view(record).substr(0, 4);
    if (keyword == "DIST" || (form.ranges && keyword == "DRNG")) {
      if (!last_has_pair()) return std::nullopt;
      if (conditions.size() >= max_conditions) {
        say(conditions_too_many, record);
        break;
      }
      ContactCondition condition;
      condition.kind = keyword == "DIST" ? ConditionKind::distance : ConditionKind::range;
      if (!read_keyword(record, condition)) {
        say(conditions_wrong_format, record);
        return std::nullopt;
      }
      conditions.push_back(condition);
      open_keyword = record;
      continue;
    }
    // A pair before any keyword record has no condition to join: a format error.
    if (conditions.empty()) {
      say(conditions_wrong_format, record);
      return std::nullopt;
    }
    ContactCondition& current = conditions.back();
    const std::size_t room = current.kind == ConditionKind::range ? 1 : max_condition_pairs;
    if (current.pairs.size() >= room) {
      say(conditions_line_ignored, record);
      continue;
    }
    ConditionPair pair;
    if (!read_pair(record, current.kind, ca_count, pair)) {
      say(conditions_wrong_format, record);
      return std::nullopt;
    }
    current.pairs.push_back(pair);
  }
  if (!last_has_pair()) return std::nullopt;
  return conditions;
}

std::vector<std::string> condition_lines(const std::vector<ContactCondition>& conditions,
                                         const std::vector<Subunit>& subunits,
                                         const Bodies& bodies) {
  std::vector<std::string> lines;
  for (std::size_t c = 0; c < conditions.size(); ++c) {
    const ContactCondition& condition = conditions[c];
    const int number = static_cast<int>(c + 1);
    if (condition.kind == ConditionKind::range) {
      lines.push_back(format_text("(A,I3,A,2F8.3)", {"Condition #", number, ": Distances range",
                                                      condition.low, condition.high}));
    } else {
      lines.push_back(
          format_text("(A,I3,A,F8.3)", {"Condition #", number, ": Distance", condition.distance}));
    }
    for (std::size_t p = 0; p < condition.pairs.size(); ++p) {
      const ConditionPair& pair = condition.pairs[p];
      lines.push_back(format_text(
          "(A,I3,A,A,A,A)",
          {p == 0 ? "   Between subunit #" : "or Between subunit #", pair.body1,
           ", Residues from", ca_record(subunits, bodies, pair.body1, pair.first1), " to",
           ca_record(subunits, bodies, pair.body1, pair.last1)}));
      lines.push_back(format_text(
          "(A,I3,A,A,A,A)",
          {"       and subunit #", pair.body2, ", Residues from",
           ca_record(subunits, bodies, pair.body2, pair.first2), " to",
           ca_record(subunits, bodies, pair.body2, pair.last2)}));
    }
  }
  return lines;
}

ClosestPair closest_pair(const ContactCondition& condition, const Bodies& bodies) {
  ClosestPair best;
  double best_squared = std::numeric_limits<double>::infinity();
  for (const ConditionPair& pair : condition.pairs) {
    const double* slot1 = bodies.slot(pair.body1);
    const double* slot2 = bodies.slot(pair.body2);
    for (int a = pair.first1; a <= pair.last1; ++a) {
      const double* p = slot1 + 3 * (a - 1);
      for (int b = pair.first2; b <= pair.last2; ++b) {
        const double* q = slot2 + 3 * (b - 1);
        const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
        const double squared = dx * dx + dy * dy + dz * dz;
        if (squared < best_squared) {
          best_squared = squared;
          best = {0, pair.body1, a, pair.body2, b};
        }
      }
    }
  }
  best.distance = std::isfinite(best_squared) ? std::sqrt(best_squared) : 0.0;
  return best;
}

double condition_penalty(const ContactCondition& condition, double t) {
  if (condition.kind == ConditionKind::distance) {
    return t > condition.distance ? (t - condition.distance) * (t - condition.distance) : 0.0;
  }
  if (t > condition.high) return (t - condition.high) * (t - condition.high);
  if (t < condition.low) return (t - condition.low) * (t - condition.low);
  return 0.0;
}

double conditions_value(std::vector<ContactCondition>& conditions, const Bodies& bodies) {
  if (conditions.empty()) return 0.0;
  double sum = 0;
  for (ContactCondition& condition : conditions) {
    condition.penalty = condition_penalty(condition, closest_pair(condition, bodies).distance);
    sum += condition.penalty;
  }
  return std::sqrt(sum / static_cast<double>(conditions.size()));
}

}  // namespace pelmo::rigidfit
