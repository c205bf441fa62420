// SAVE and RECOVER: data sets appended to the storage file, each a new-data-set line, the date,
// an optional marker line and one block per item under a header of the data marker and the
// item's tag; RECOVER finds the blocks by marker and tag and checks what it reads before it
// stores it.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "quarn/array_io.hpp"          // for r2wia1, r02wra1, i5liaw, i5lraw
#include "quarn/data_set_reset.hpp"    // for e4reset
#include "quarn/file_access.hpp"       // for z1opn1
#include "quarn/monitor_commands.hpp"
#include "quarn/storage_commands.hpp"
#include "quarn/questions.hpp"         // for i05yesno
#include "quarn/routine_support.hpp"   // for at
#include "quarn/services.hpp"          // for stamp_text
#include "quarn/command_input.hpp"     // for r02cls2
#include "sys/fixed_text.hpp"          // for trimmed_text, padded_text
#include "sys/messages.hpp"            // for z01err1
#include "sys/units.hpp"               // for write_line, read_line, close_unit

namespace pelmo::quarn {

using detail::Command;
using detail::Outcome;
using detail::automatic;
using detail::show_help;

namespace {

constexpr std::string_view new_data_set_line = " *** NEW DATA SET ***";
constexpr std::size_t record_width = 80;
constexpr std::size_t name_field = 32;
constexpr std::string_view tag_prefix = " ~~~~~ ";
constexpr std::string_view wait_line = " ==> Wait, please";
constexpr std::string_view zero_variables = "ERROR: ZERO NUMBER OF PROBLEM VARIABLES!";
constexpr std::string_view no_marker = "ERROR: NO DATA MARKER SPECIFIED!";
constexpr std::string_view wrong_count = "ERROR: WRONG NUMBER OF VARIABLES: ";
constexpr std::string_view save_failure = " ERROR: SAVE FAILURE";
constexpr std::string_view end_of_recovering = "=== END OF RECOVERING";
constexpr std::string_view bad_status_block = "ERROR: DAMAGED STATUS VECTOR IN THE DATA SET!";
constexpr int x_scale_defined = 54;

std::string quoted(std::string_view name) {
  std::string text = "\"";
  text += trimmed_text(name);
  text += '"';
  return text;
}

// The levels of SAVE and RECOVER: the file name taken out, the short form and the marker.
struct StorageLevels {
  bool help = false, short_form = false, level2_blank = false;
  std::string marker;
};

StorageLevels read_levels(Command& c, bool saving) {
  DataSet& d = c.data;
  StorageLevels l;
  for (int k = 1; k <= 3; ++k)
    if (first_letter(c.words[at(k)]) == 'H') l.help = true;
  for (int k = 1; k <= 2; ++k) {
    std::string text(trimmed_text(c.words[at(k)]));
    if (text.empty()) continue;
    std::string first(level_length, ' '), second(level_length, ' ');
    int count = 0, status = 0;
    r02cls2(text, first, second, count, status);
    if (count >= 2 && first_letter(first) == 'F' && !trimmed_text(second).empty()) {
      d.storage_file = std::string(trimmed_text(second));
      c.words[at(k)] = padded_text("", level_length);
      break;
    }
  }
  const auto blank = [&](int k) { return trimmed_text(c.words[at(k)]).empty(); };
  const auto is_x = [&](int k) { return first_letter(c.words[at(k)]) == 'X'; };
  l.level2_blank = blank(1);
  l.short_form = is_x(1) || (blank(1) && is_x(2));
  if (saving) {
    if (!blank(2) && !is_x(2))
      l.marker = trimmed_text(c.words[2]);
    else if (!blank(3))
      l.marker = trimmed_text(c.words[3]);
  } else {
    for (int k = 1; k <= 3 && l.marker.empty(); ++k)
      if (!blank(k) && !is_x(k)) l.marker = trimmed_text(c.words[at(k)]);
  }
  return l;
}

void storage_help(const Command& c, bool saving) {
  const DataSet& d = c.data;
  write_line(console_output_unit,
             "    Second-level command enters symbolic name of an external file.");
  write_line(console_output_unit,
             " No command means the default file name " + quoted(d.storage_file) + ".");
  show_help(d, saving ? "SAVE" : "RECOVER");
}

// Settles the unit and asks in interactive mode with level 2 blank; false when declined.
bool settle_storage(Command& c, const StorageLevels& l) {
  DataSet& d = c.data;
  e04mes(d, "Storage file name is " + quoted(d.storage_file));
  if (!automatic(d) && l.level2_blank &&
      i05yesno("Continue?", "Y", d.settings.comment_chars, d.settings.answer_column) == 'N')
    return false;
  int& unit = d.stat(st::storage_unit);
  if (unit == 0 || unit == console_output_unit) unit = d.settings.storage_unit;
  return true;
}

// The writer of one data set's blocks under its marker.
class BlockWriter {
 public:
  BlockWriter(int unit, std::string marker) : unit_(unit), marker_(std::move(marker)) {}
  void integers(std::string_view tag, std::span<const int> v, int count) {
    r2wia1(unit_, v, 1, 1, count, header(tag), status_);
    check();
  }
  void reals(std::string_view tag, std::span<const double> v, int count) {
    r02wra1(unit_, v, 1, 1, count, header(tag), status_);
    check();
  }
  void matrix(std::string_view tag, std::span<const double> m, int n) {
    r02wra1(unit_, m, max_variables, n, n, header(tag), status_);
    check();
  }
  void name(std::string_view tag, std::string_view file_name) {
    std::string line = " ";
    line += header(tag);
    status_ = write_line(unit_, line);
    check();
    // Names are written whole: padded to the field, never cut.
    status_ = write_line(unit_, padded_text(trimmed_text(file_name),
                                            std::max(name_field, trimmed_text(file_name).size())));
    check();
  }
  bool failed() const { return failed_; }
  int status() const { return failure_status_; }

 private:
  std::string header(std::string_view tag) const {
    // The writers put the title after one blank.
    return marker_ + std::string(tag_prefix) + std::string(tag) + ":";
  }
  void check() {
    if (status_ != 0 && !failed_) {
      failed_ = true;
      failure_status_ = status_;
    }
  }
  int unit_;
  std::string marker_;
  int status_ = 0, failure_status_ = 0;
  bool failed_ = false;
};

void write_short_blocks(BlockWriter& w, const DataSet& d) {
  const int n = d.nVar();
  const int nvar = n;
  w.integers("NVAR", std::span<const int>(&nvar, 1), 1);
  w.reals("xStart", d.xStart, n);
  w.reals("xScale", d.xScale, n);
  w.integers("iFixer", d.iFixer, n);
  w.reals("BL", d.BL, n);
  w.reals("BU", d.BU, n);
}

// How many values an item holds in a data set of n variables (a matrix: its n columns).
enum class Extent { one, variables, ten, status_vector, hdiag, matrix };

// Where an item lives in the data set.
using ItemPlace =
    std::variant<int DataSet::*, double DataSet::*, IntVector DataSet::*, Vector DataSet::*,
                 std::array<int, 10> DataSet::*, std::array<double, 10> DataSet::*,
                 std::array<int, status_elements> DataSet::*,
                 std::array<double, hdiag_room> DataSet::*, Matrix DataSet::*>;

// One item of the whole data set as the storage file holds it.
struct StoredItem {
  std::string_view tag;
  ItemPlace place;
  Extent extent;
};

// The items of the whole data set after NVAR, in the order of the file: SAVE writes them and
// RECOVER reads them from this one table. The file names follow them (name_items).
constexpr StoredItem whole_items[] = {
    {"crUnit", &DataSet::crUnit, Extent::one},
    {"drUnit", &DataSet::drUnit, Extent::one},
    {"dwUnit", &DataSet::dwUnit, Extent::one},
    {"MODEE4", &DataSet::MODEE4, Extent::one},
    {"iStat", &DataSet::iStat, Extent::status_vector},
    {"iSaved", &DataSet::iSaved, Extent::ten},
    {"iFlag", &DataSet::iFlag, Extent::one},
    {"xStart", &DataSet::xStart, Extent::variables},
    {"xScale", &DataSet::xScale, Extent::variables},
    {"iFixer", &DataSet::iFixer, Extent::variables},
    {"BL", &DataSet::BL, Extent::variables},
    {"BU", &DataSet::BU, Extent::variables},
    {"xEnd", &DataSet::xEnd, Extent::variables},
    {"direct", &DataSet::direct, Extent::variables},
    {"gStart", &DataSet::gStart, Extent::variables},
    {"gEnd", &DataSet::gEnd, Extent::variables},
    {"deltaX", &DataSet::deltaX, Extent::variables},
    {"deltaG", &DataSet::deltaG, Extent::variables},
    {"deltaXn", &DataSet::deltaXn, Extent::one},
    {"xStep", &DataSet::xStep, Extent::variables},
    {"stpMax", &DataSet::stpMax, Extent::variables},
    {"finDif", &DataSet::finDif, Extent::variables},
    {"rXTol", &DataSet::rXTol, Extent::variables},
    {"deviat", &DataSet::deviat, Extent::variables},
    {"iAux1", &DataSet::iAux1, Extent::variables},
    {"aux1", &DataSet::aux1, Extent::variables},
    {"aux2", &DataSet::aux2, Extent::variables},
    {"aux3", &DataSet::aux3, Extent::variables},
    {"aux4", &DataSet::aux4, Extent::variables},
    {"rSaved", &DataSet::rSaved, Extent::ten},
    {"Hdiag", &DataSet::Hdiag, Extent::hdiag},
    {"Hesse", &DataSet::Hesse, Extent::matrix},
    {"V_eigen", &DataSet::V_eigen, Extent::matrix},
    {"R_eigen", &DataSet::R_eigen, Extent::variables},
    {"fStart", &DataSet::fStart, Extent::one},
    {"fEnd", &DataSet::fEnd, Extent::one},
    {"deltaF", &DataSet::deltaF, Extent::one},
    {"rFTol", &DataSet::rFTol, Extent::one},
    {"tolScl", &DataSet::tolScl, Extent::one},
    {"hCond", &DataSet::hCond, Extent::one},
    {"temper", &DataSet::temper, Extent::one},
    {"Tsced", &DataSet::Tsced, Extent::one},
    {"FrlErr", &DataSet::FrlErr, Extent::one},
};

// The file names of the whole data set, after its numeric items.
constexpr std::pair<std::string_view, std::string DataSet::*> name_items[] = {
    {"crName", &DataSet::command_file},
    {"drName", &DataSet::source_file},
    {"dwName", &DataSet::output_file},
};

int value_count(Extent extent, int n) {
  switch (extent) {
    case Extent::one: return 1;
    case Extent::variables: return n;
    case Extent::ten: return 10;
    case Extent::status_vector: return status_elements;
    case Extent::hdiag: return hdiag_length(n);
    case Extent::matrix: return n;
  }
  return 0;
}

// Hands the values of an item of the data set (const for writing) to the visitor as one span
// of its element type.
template <class Data, class Visitor>
void visit_item(Data& d, const StoredItem& item, Visitor&& visitor) {
  std::visit(
      [&](auto member) {
        auto& value = d.*member;
        if constexpr (std::is_arithmetic_v<std::remove_cvref_t<decltype(value)>>) {
          visitor(std::span(&value, 1));
        } else {
          visitor(std::span(value));
        }
      },
      item.place);
}

template <class Span>
constexpr bool holds_integers =
    std::is_same_v<std::remove_const_t<typename Span::element_type>, int>;

void write_full_blocks(BlockWriter& w, const DataSet& d) {
  const int n = d.nVar();
  const int nvar = n;
  w.integers("NVAR", std::span<const int>(&nvar, 1), 1);
  for (const StoredItem& item : whole_items) {
    const int count = value_count(item.extent, n);
    visit_item(d, item, [&](auto values) {
      if constexpr (holds_integers<decltype(values)>) {
        w.integers(item.tag, values, count);
      } else if (item.extent == Extent::matrix) {
        w.matrix(item.tag, values, n);
      } else {
        w.reals(item.tag, values, count);
      }
    });
  }
  for (const auto& [tag, member] : name_items) w.name(tag, d.*member);
}

// The reader of one data set's blocks: each block read whole into a buffer of its exact size,
// so a damaged file can never reach past an item.
class BlockReader {
 public:
  BlockReader(int unit, std::string marker) : unit_(unit), marker_(std::move(marker)) {}
  bool integers(std::string_view tag, std::span<int> target, int count) {
    std::vector<int> buffer(at(count), 0);
    int status = 0;
    i5liaw(unit_, buffer, 1, 1, count, token(tag), marker_, status);
    if (status != 0 || !ends_here(tag)) return false;
    std::copy(buffer.begin(), buffer.end(), target.begin());
    return true;
  }
  bool reals(std::string_view tag, std::span<double> target, int count) {
    std::vector<double> buffer(at(count), 0.0);
    int status = 0;
    i5lraw(unit_, buffer, 1, 1, count, token(tag), marker_, status);
    if (status != 0 || !ends_here(tag)) return false;
    std::copy(buffer.begin(), buffer.end(), target.begin());
    return true;
  }
  bool matrix(std::string_view tag, std::span<double> target, int n) {
    std::vector<double> buffer(at(max_variables * n), 0.0);
    int status = 0;
    i5lraw(unit_, buffer, max_variables, n, n, token(tag), marker_, status);
    if (status != 0 || !ends_here(tag)) return false;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) target[at(i + j * max_variables)] = buffer[at(i + j * max_variables)];
    return true;
  }
  bool one_integer(std::string_view tag, int& value) {
    return integers(tag, std::span<int>(&value, 1), 1);
  }
  // The tag of a block whose values ran on past its item's count (blank: none).
  const std::string& overlong() const { return overlong_; }
  // The file name on the line after the name block's header; nullopt on a read error.
  std::optional<std::string> name(std::string_view tag) {
    const std::string wanted = upper(std::string(tag_prefix.substr(1)) + std::string(tag) + ":");
    std::string line;
    while (read_line(unit_, line) == io_success) {
      if (upper(line).find(wanted) == std::string::npos) continue;
      if (read_line(unit_, line) != io_success) return std::nullopt;
      return std::string(trimmed_text(line));
    }
    return std::nullopt;
  }

 private:
  static std::string upper(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
  }
  std::string token(std::string_view tag) const {
    return std::string(tag_prefix.substr(1)) + std::string(tag) + ":";
  }
  // Every block ends with an empty line after its last row: a line of values there means a
  // block with more values than its item holds, which is not stored.
  bool ends_here(std::string_view tag) {
    std::string line;
    if (read_line(unit_, line) != io_success || trimmed_text(line).empty()) return true;
    if (overlong_.empty()) overlong_ = tag;
    return false;
  }
  int unit_;
  std::string marker_;
  std::string overlong_;
};

constexpr std::string_view overlong_block = "ERROR: MORE VALUES IN THE BLOCK THAN ITS ITEM HOLDS: ";

// A failed read, or one that found a block longer than its item.
StorageRead failure_of(const DataSet& d, const BlockReader& r) {
  if (!r.overlong().empty()) e04mes(d, std::string(overlong_block) + r.overlong());
  return StorageRead::failed;
}

StorageRead short_data_set(DataSet& d, BlockReader& r) {
  const int n = d.nVar();
  if (n == 0) return StorageRead::failed;
  int saved_n = 0;
  if (!r.one_integer("NVAR", saved_n)) return failure_of(d, r);
  if (saved_n != n) {
    e04mes(d, std::string(wrong_count) + std::to_string(saved_n) + "!");
    return StorageRead::failed;
  }
  if (!r.reals("xStart", d.xStart, n)) return failure_of(d, r);
  if (!r.reals("xScale", d.xScale, n)) {
    e04mes(d, "Argument scale factors not found on " + quoted(d.storage_file));
    return StorageRead::failed;
  }
  e04mes(d, "Argument scale factors recovered from " + quoted(d.storage_file));
  d.stat(x_scale_defined) = 1;
  if (!r.integers("iFixer", d.iFixer, n))
    for (int i = 0; i < n; ++i) d.iFixer[at(i)] = 1;
  e04mes(d, "Coordinates of starting point recovered from " + quoted(d.storage_file));
  d.fStart = 0;
  d.xEnd = d.xStart;
  d.fEnd = 0;
  d.stat(st::f_start_defined) = 0;
  d.stat(st::x_start_defined) = 1;
  e4reset(d, "");
  d.stat(st::lower_bounds_defined) = r.reals("BL", d.BL, n) ? 1 : 0;
  if (d.stat(st::lower_bounds_defined) != 0)
    e04mes(d, "Lower bounds recovered from " + quoted(d.storage_file));
  d.stat(st::upper_bounds_defined) = r.reals("BU", d.BU, n) ? 1 : 0;
  if (d.stat(st::upper_bounds_defined) != 0)
    e04mes(d, "Upper bounds recovered from " + quoted(d.storage_file));
  if (!r.overlong().empty()) return failure_of(d, r);
  return StorageRead::read;
}

// The status vector read back must agree with the data set's dimension, which every item's
// use relies on.
bool status_vector_sound(const std::array<int, status_elements>& status, int n) {
  const int free = status[at(st::free_variables - 1)];
  return status[at(st::variables - 1)] == n && free >= 0 && free <= n;
}

// Reads one item of the whole data set; false when its block is missing or does not read.
bool read_item(DataSet& d, BlockReader& r, const StoredItem& item, int n) {
  const int count = value_count(item.extent, n);
  bool found = false;
  visit_item(d, item, [&](auto values) {
    if constexpr (holds_integers<decltype(values)>) {
      found = r.integers(item.tag, values, count);
    } else if (item.extent == Extent::matrix) {
      found = r.matrix(item.tag, values, n);
    } else {
      found = r.reals(item.tag, values, count);
    }
  });
  return found;
}

// Reads the status vector when the file has it and takes it only when it agrees with the
// dimension n; false (after its message) when it does not. The dimension is n from here on.
bool read_status_vector(DataSet& d, BlockReader& r, std::string_view tag, int n) {
  std::array<int, status_elements> status{};
  if (r.integers(tag, status, status_elements)) {
    if (!status_vector_sound(status, n)) {
      e04mes(d, bad_status_block);
      return false;
    }
    d.iStat = status;
  }
  d.stat(st::variables) = n;
  return true;
}

StorageRead full_data_set(DataSet& d, BlockReader& r) {
  int saved_n = 0;
  if (!r.one_integer("NVAR", saved_n)) return failure_of(d, r);
  if (d.nVar() != 0 && saved_n != d.nVar()) {
    e04mes(d, std::string(wrong_count) + std::to_string(saved_n) + "!");
    return StorageRead::failed;
  }
  if (saved_n == 0) {
    e04mes(d, zero_variables);
    return StorageRead::no_variables;
  }
  // A damaged file: a count no item has room for is refused before anything is read with it.
  if (saved_n < 1 || saved_n > max_variables) {
    e04mes(d, std::string(wrong_count) + std::to_string(saved_n) + "!");
    return StorageRead::failed;
  }
  const int n = saved_n;
  bool last_found = false;
  for (const StoredItem& item : whole_items) {
    if (item.extent == Extent::status_vector) {
      if (!read_status_vector(d, r, item.tag, n)) return StorageRead::failed;
      last_found = true;
      continue;
    }
    last_found = read_item(d, r, item, n);
  }
  // The last block missing: the data set was cut short.
  if (!last_found || !r.overlong().empty()) return failure_of(d, r);
  std::array<std::string, std::size(name_items)> names;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const auto name = r.name(name_items[k].first);
    if (!name) return StorageRead::failed;
    names[k] = *name;
  }
  for (std::size_t k = 0; k < names.size(); ++k) d.*name_items[k].second = names[k];
  return StorageRead::read;
}

// The command channel a command was read from.
struct CommandChannel {
  int unit;
  std::string name;
  int open;
};

// After a whole data set: the command and data source files reopened for reading, the output
// data file for appending.
Outcome reopen_files(DataSet& d, int unit, bool keep_command_file) {
  if (!keep_command_file && d.crUnit != console_input_unit &&
      z1opn1(d, d.crUnit, d.command_file, "READ", "OLD", command_file_purpose) != 0)
    return Outcome::failed;
  if (d.drUnit != console_input_unit && z1opn1(d, d.drUnit, d.source_file, "READ", "OLD", data_source_purpose) != 0)
    return Outcome::failed;
  close_unit(unit);
  if (d.dwUnit != console_output_unit &&
      z1opn1(d, d.dwUnit, d.output_file, "WRITE", "UNKNOWN", output_data_purpose, true) != 0)
    return Outcome::failed;
  return Outcome::finished;
}

}  // namespace

StorageRead read_data_set(DataSet& data, int unit, std::string_view marker, bool short_form) {
  BlockReader reader(unit, std::string(marker));
  return short_form ? short_data_set(data, reader) : full_data_set(data, reader);
}

namespace detail {

Outcome save_command(Command& c) {
  DataSet& d = c.data;
  const StorageLevels l = read_levels(c, true);
  if (l.help) {
    storage_help(c, true);
    return Outcome::finished;
  }
  if (!settle_storage(c, l)) return Outcome::finished;
  const int unit = d.stat(st::storage_unit);
  if (z1opn1(d, unit, d.storage_file, "WRITE", "UNKNOWN", storage_file_purpose, true) != 0) return Outcome::failed;
  if (!automatic(d)) write_line(console_output_unit, wait_line);
  if (d.nVar() == 0) {
    close_unit(unit);
    e04mes(d, zero_variables);
    return Outcome::data_incomplete;
  }
  const std::string stamp = stamp_text();
  write_line(unit, padded_text(new_data_set_line, record_width));
  write_line(unit, stamp);
  std::string marker(trimmed_text(stamp));
  if (!l.marker.empty()) {
    write_line(unit, padded_text(l.marker, std::max(name_field, l.marker.size())));
    marker = l.marker;
  }
  e04mes(d, "Data marker is:");
  e04mes(d, quoted(marker));
  e04mes(d, "Please remember the identifier!");
  c.session.data_marker = marker;
  BlockWriter writer(unit, marker);
  if (l.short_form)
    write_short_blocks(writer, d);
  else
    write_full_blocks(writer, d);
  if (writer.failed()) {
    z01err1("E4MON1", writer.status());
    close_unit(unit);
    write_line(console_output_unit, save_failure);
    return Outcome::failed;
  }
  e04mes(d, "Information has been saved on the file " + quoted(d.storage_file) + ".");
  close_unit(unit);
  d.stat(st::storage_unit) = console_output_unit;
  return Outcome::finished;
}

Outcome recover_command(Command& c) {
  DataSet& d = c.data;
  const StorageLevels l = read_levels(c, false);
  if (l.help) {
    storage_help(c, false);
    return Outcome::finished;
  }
  if (!settle_storage(c, l)) {
    d.crUnit = console_input_unit;
    return Outcome::abandoned;
  }
  const int unit = d.stat(st::storage_unit);
  if (z1opn1(d, unit, d.storage_file, "READ", "OLD", storage_file_purpose) != 0) return Outcome::failed;
  const std::string marker = l.marker.empty() ? c.session.data_marker : l.marker;
  if (marker.empty()) {
    close_unit(unit);
    e04mes(d, no_marker);
    return Outcome::failed;
  }
  c.session.data_marker = marker;
  const CommandChannel reading_file{d.crUnit, d.command_file, d.stat(st::command_file_open)};
  const StorageRead read = read_data_set(d, unit, marker, l.short_form);
  if (read != StorageRead::read) {
    close_unit(unit);
    return read == StorageRead::no_variables ? Outcome::data_incomplete : Outcome::failed;
  }
  if (l.short_form) {
    close_unit(unit);
    return Outcome::finished;
  }
  e04mes(d, end_of_recovering);
  // Read from a command file, RECOVER goes on with that file's next line: the stored command
  // channel would start the file again from its top.
  if (reading_file.unit != console_input_unit) {
    d.crUnit = reading_file.unit;
    d.command_file = reading_file.name;
    d.stat(st::command_file_open) = reading_file.open;
  }
  const Outcome outcome = reopen_files(d, unit, reading_file.unit != console_input_unit);
  if (outcome != Outcome::finished) close_unit(unit);
  return outcome;
}

}  // namespace detail
}  // namespace pelmo::quarn
