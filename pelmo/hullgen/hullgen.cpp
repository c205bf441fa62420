// The run of hullgen: banner, factorial table, the coefficient file (named on the command line
// or asked until an answer is given), the envelope on the grid, and the body file with its
// companion point-file path.
#include "hullgen.hpp"

#include <algorithm>

#include "sasdata/amplitude_files.hpp"   // for loflms, ShapeCoefficients
#include "sasdata/body_files.hpp"        // for write_envelope_sld
#include "sasdata/multipole_tables.hpp"  // for cfact
#include "sys/command_line.hpp"          // for s_iargc0, getargstr
#include "sys/dialogue.hpp"              // for asknam
#include "sys/environment.hpp"           // for s_getenv
#include "sys/failure.hpp"               // for fail
#include "sys/file_identity.hpp"         // for same_file, input_replaced_text
#include "sys/file_spec.hpp"             // for r02fse
#include "sys/fixed_text.hpp"            // for significant_text
#include "sys/format.hpp"                // for write_list_directed
#include "sys/units.hpp"                 // for write_line

namespace pelmo::hullgen {

namespace {

constexpr int screen = console_output_unit;
constexpr int coefficient_unit = 10;
constexpr std::size_t name_field = 256;

const char* const banner[] = {
    " Evaluation of envelope structure parameters and the envelope",
    " function in  cartesian coordinates from the given  Flm  set.",
    " The output .sld file is read by the body viewer of the model bench.",
    " Revision 07/22/99"};

std::string input_file_name() {
  // The name as given: a quote or a blank in it is part of the name.
  if (s_iargc0() >= 1) return significant_text(getargstr(1, name_field));
  std::string name(name_field, ' ');
  while (significant_text(name).empty()) asknam(file_question, "flm", name);
  return significant_text(name);
}

}  // namespace

std::string output_name(const std::string& input) {
  // FAT32 rules know only "\" between directories; a "/" separates them as well.
  std::string spec = input;
  std::replace(spec.begin(), spec.end(), '/', '\\');
  int length = 0, status = 0;
  const std::string name = significant_text(r02fse(spec, "NAME", "FAT32", length, status));
  if (status >= 0 && !name.empty()) return name + ".sld";
  // A name the FAT32 rules refuse (several dots, a long field): the last part of the path
  // without its extension, so that the body file is never named ".sld" alone.
  const std::string last = spec.substr(spec.find_last_of('\\') + 1);
  const std::size_t dot = last.rfind('.');
  return (dot == std::string::npos || dot == 0 ? last : last.substr(0, dot)) + ".sld";
}

std::string companion_path(const std::string& pelmo, int grid) {
  std::string order = std::to_string(grid % 100);
  if (order.size() < 2) order = "0" + order;
  // A suite directory named without its closing separator still leads into the directory.
  std::string folder = pelmo;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + "fib" + order + ".ph";
}

void run_hullgen() {
  for (const char* line : banner) write_line(screen, line);
  cfact(MaxOrder::order20);
  std::string file = input_file_name();
  ShapeCoefficients c;
  loflms("READ", coefficient_unit, file, c);
  const HullTables tables = hulltab(c.order, grid_order);
  const std::vector<double> radii = hullrad(tables, c.f, c.r0, c.active);
  const std::vector<std::array<double, 3>> points = hullxyz(tables, radii);
  const std::string output = output_name(significant_text(file));
  if (same_file(output, significant_text(file))) {
    fail(input_replaced_text(output, significant_text(file)));
  }
  std::string pelmo(envelope_companion_length, ' ');
  s_getenv(pelmo, "PELMO");
  const std::string companion = companion_path(significant_text(pelmo), grid_order);
  write_line(screen, companion);
  const float scale4 = static_cast<float>(4 * c.r0);
  if (!write_envelope_sld(output, c.title, companion, {scale4, 0, 0, 0}, points)) {
    fail(" HULLGEN -E- Cannot write the file ", output);
  }
  write_line(screen, std::string(saved_text) + "\"" + output + "\"");
}

}  // namespace pelmo::hullgen
