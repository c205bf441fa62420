// framered's control-file lines 1 to 4 and its batch conversion on an arbitrary control file:
// the reader converts or refuses, and frameconvsub, whose axis and data sets the file names,
// ends with a message instead of reaching outside the working folder or crashing.
#include "control_file.hpp"
#include "fuzz_support.hpp"
#include "reduced_curves.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

constexpr int unit = 37;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietConsole console;
  const std::string path = write_scratch("control", as_text(data, size));
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(unit, path, spec) == io_success) {
    frames::ControlParameters parameters;
    if (frames::read_control_lines(unit, parameters)) {
      PELMO_FUZZ_CHECK(parameters.rejection_level > 0.0f || parameters.rejection_level == -1.0f ||
                       parameters.rejection_level != parameters.rejection_level);
      PELMO_FUZZ_CHECK(parameters.axis_name.size() == 10 && parameters.subdir.size() == 20);
    }
    close_unit(unit);
  }
  try {
    // The subdirectory stays blank: a fuzzed one would only be refused or made here.
    frames::frameconvsub(6, path, false, "");
  } catch (const Failure&) {
  }
  return 0;
}
