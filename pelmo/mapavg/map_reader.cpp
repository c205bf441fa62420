// The occupancy-map reader: records read from columns 31 to 78 in the layout
// (3F8.3, 2F6.2, 2I2, 1X, 6I1) and the radius from the caption's last word.
#include "map_reader.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "sasdata/pdb_io.hpp"   // for fits_pdb_field
#include "sys/data_rows.hpp"    // for unusable_value_reason, refusal_at_line
#include "sys/failure.hpp"      // for fail
#include "sys/fixed_text.hpp"   // for trimmed_text
#include "sys/format.hpp"       // for format_text
#include "sys/messages.hpp"     // for i05mes
#include "sys/number_text.hpp"  // for r02c2r1
#include "sys/run_inputs.hpp"   // for note_run_input

namespace pelmo::mapavg {
namespace {

std::string field(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// A fixed-width number; a blank field reads 0, as a formatted read of blanks does.
bool number(const std::string& line, std::size_t first, std::size_t width, double& value) {
  int status = 0;
  value = r02c2r1(line.substr(first - 1, width), status);
  return status == 0 || status == 2;
}

bool integer(const std::string& line, std::size_t first, std::size_t width, int& value) {
  double v = 0;
  if (!number(line, first, width, v) || v != std::trunc(v)) return false;
  value = static_cast<int>(v);
  return true;
}

bool read_bead(const std::string& line, Bead& b) {
  bool ok = number(line, 31, 8, b.xyz[0]) && number(line, 39, 8, b.xyz[1]) &&
            number(line, 47, 8, b.xyz[2]) && number(line, 55, 6, b.occupancy) &&
            number(line, 61, 6, b.temperature) && integer(line, 67, 2, b.contact) &&
            integer(line, 69, 2, b.phase) && integer(line, 72, 1, b.flag_count);
  if (!ok || b.flag_count < 0 || b.flag_count > 5) return false;
  for (int f = 0; f < b.flag_count; ++f)
    if (!integer(line, 73 + static_cast<std::size_t>(f), 1, b.flags[static_cast<std::size_t>(f)]))
      return false;
  return true;
}

// Why a number of a bead record cannot be data: the fields are written in fixed point
// (3F8.3, 2F6.2), so a value that its columns cannot hold without an exponent ("1e30",
// "1e308") is none a map writer puts there (fits_pdb_field, the rule of the atom records), and
// it would be written back as stars; NaN, infinities and values beyond 1e150 are refused as in
// every reader of numbers. Empty for a usable record.
std::string unusable_bead_value(const std::string& line, const Bead& b) {
  struct Field {
    const char* what;
    std::size_t first, width;
    double value;
  };
  const Field fields[] = {{"x", 31, 8, b.xyz[0]},
                          {"y", 39, 8, b.xyz[1]},
                          {"z", 47, 8, b.xyz[2]},
                          {"the occupancy", 55, 6, b.occupancy},
                          {"the temperature factor", 61, 6, b.temperature}};
  for (const Field& f : fields) {
    const std::string written(trimmed_text(line.substr(f.first - 1, f.width)));
    std::string reason = detail::unusable_value_reason(f.what, written, f.value);
    if (reason.empty() && !fits_pdb_field(f.value, static_cast<int>(f.width))) {
      reason = std::string(f.what) + " " + written + " is beyond its field (" +
               std::to_string(f.width) + " columns of fixed point)";
    }
    if (!reason.empty()) return reason;
  }
  return {};
}

}  // namespace

BeadMap read_bead_map(const std::string& path, std::size_t capacity, std::size_t name_field) {
  std::error_code error;
  std::ifstream file(path);
  if (!file || !std::filesystem::is_regular_file(path, error))
    fail(" --E- Fatal error: nonexistent file ", field(path, name_field));
  note_run_input(path);
  BeadMap map;
  std::string line;
  std::size_t line_number = 0;
  while (std::getline(file, line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = field(line, 78).substr(0, 78);
    if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) {
      if (map.beads.size() >= capacity) {
        i05mes("LOADAM -W- : too many atoms, input truncated");
        break;
      }
      Bead bead;
      if (!read_bead(line, bead)) {
        std::string place = pdb_coordinates_fault(path, line_number, line);
        if (place.empty())
          place = detail::refusal_at_line(path, line_number, "the record does not read");
        fail(" LOADAM: Error reading string :", line.substr(0, 54), "\n", place);
      }
      if (const std::string reason = unusable_bead_value(line, bead); !reason.empty()) {
        fail(detail::refusal_at_line(path, line_number, reason));
      }
      map.beads.push_back(bead);
    } else if (line.rfind(" Atomic radius, dense packing", 0) == 0 ||
               line.rfind(" DAM packing radius", 0) == 0) {
      const std::string text = line.substr(0, line.find_last_not_of(' ') + 1);
      int status = 0;
      const double r = r02c2r1(text.substr(text.find_last_of(' ') + 1), status);
      // A bead radius that is not a positive number is no radius: the programs then ask for
      // one (or leave the map unfiltered), as for a map without the line.
      if (status == 0 && r > 0 && std::isfinite(r)) map.radius = r;
    }
  }
  if (map.beads.empty()) fail(" LOADAM --E- : Wrong file, no atoms read ");
  if (!map.radius) i05mes("LOADAM --W- : rAtom not assigned");
  for (const Bead& b : map.beads)
    for (int k = 0; k < 3; ++k) map.centre[k] += b.xyz[k] / static_cast<double>(map.beads.size());
  for (const Bead& b : map.beads) {
    double d2 = 0;
    for (int k = 0; k < 3; ++k) d2 += (b.xyz[k] - map.centre[k]) * (b.xyz[k] - map.centre[k]);
    map.max_radius = std::max(map.max_radius, std::sqrt(d2));
  }
  return map;
}

std::string bead_record(int serial, const Bead& b) {
  std::vector<FormatValue> values = {"ATOM  ",  serial,   "CA",        "ASP",       serial / 10 + 1,
                                     b.xyz[0],  b.xyz[1], b.xyz[2],    b.occupancy, b.temperature,
                                     b.contact, b.phase,  b.flag_count};
  for (int f = 0; f < b.flag_count; ++f) values.emplace_back(b.flags[static_cast<std::size_t>(f)]);
  return format_text("(A6, I5, 2X, A2, 2X, A3, 1X, I4, 5X, 3F8.3, 2F6.2, 2I2, 1X, 6I1)", values);
}

}  // namespace pelmo::mapavg
