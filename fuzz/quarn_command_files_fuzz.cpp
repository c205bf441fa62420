// The optimisation package's two text inputs on arbitrary bytes, the first byte choosing which:
// quarn.ini read by its key lines (every setting keeps a value its users can take), or a
// command file read line by line by the monitor's reader and split into its levels (every
// line and level of its fixed length, the reader ending at the file's end).
#include <memory>

#include "fuzz_support.hpp"
#include "quarn/command_input.hpp"   // for i5rol2, command_length
#include "quarn/configuration.hpp"   // for read_configuration
#include "quarn/data_set.hpp"
#include "quarn/monitor.hpp"         // for split_levels
#include "sys/sysinf.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;
using namespace pelmo::quarn;

constexpr int command_unit = 3;
// More lines than any seed holds; the reader must end on its own before.
constexpr int most_lines = 4096;

void configuration(std::string_view bytes) {
  // The reader looks for quarn.ini in the working directory (a folder of this run).
  const std::string path(configuration_file);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const auto data = std::make_unique<DataSet>();  // two 128 x 128 matrices
  preset_package(*data);
  read_configuration(*data);
  PELMO_FUZZ_CHECK(!data->settings.comment_chars.empty() && data->settings.comment_chars.size() <= 4);
  std::remove(path.c_str());
}

void command_file(std::string_view bytes) {
  const std::string path = write_scratch("quarn.cmd", bytes);
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  PELMO_FUZZ_CHECK(open_unit(command_unit, path, spec) == io_success);
  int lines = 0;
  for (; lines < most_lines; ++lines) {
    std::string line(command_length, ' ');
    int status = 0;
    i5rol2(line, "QUARN", command_unit, console_output_unit, automatic_mode, status);
    PELMO_FUZZ_CHECK(line.size() == command_length);
    if (status != command_read) break;
    for (const std::string& level : split_levels(line)) PELMO_FUZZ_CHECK(level.size() == level_length);
  }
  PELMO_FUZZ_CHECK(lines < most_lines);
  close_unit(command_unit);
  std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QuietConsole console;
  const std::string_view bytes = as_text(data + 1, size - 1);
  if (data[0] % 2 == 0)
    configuration(bytes);
  else
    command_file(bytes);
  return 0;
}
