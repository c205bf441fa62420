// poolselect's readers on arbitrary files: a model log read for its maximum size and Rg, and
// the distribution analysis after a job on an arbitrary size list and frequency file (the
// first byte splits the input between them). A bad file may stop the run (Failure) but never
// crashes, hangs or allocates without bound; the distributions written hold finite numbers.
#include <cmath>
#include <filesystem>

#include "fuzz_support.hpp"
#include "size_distribution.hpp"
#include "size_list_logs.hpp"
#include "sys/failure.hpp"  // for Failure
#include "sys/units.hpp"    // for open_unit, close_unit, discard_open_units

namespace {

using namespace pelmo::fuzz;
namespace ps = pelmo::poolselect;
namespace fs = std::filesystem;

constexpr int log_unit = 31;

void read_log(const std::string& path) {
  pelmo::OpenSpec spec;
  spec.status = pelmo::FileStatus::existing;
  spec.read_only = true;
  if (pelmo::open_unit(log_unit, path, spec) != 0) return;
  try {
    const ps::LogSizes sizes = ps::read_log_sizes(log_unit);
    PELMO_FUZZ_CHECK(!std::isnan(sizes.size) && !std::isnan(sizes.rg));
  } catch (const pelmo::Failure&) {
  }
  pelmo::close_unit(log_unit);
}

// The analysis as a job ends it: the size list of the job's base in the current folder, the
// frequency file in the job folder.
void analyse(std::string_view sizes, std::string_view frequencies) {
  const std::string base = scratch_path("x");
  const std::string folder = "GA001";
  fs::create_directory(folder);
  std::ofstream("Size_list" + base + ".txt", std::ios::binary)
      .write(sizes.data(), static_cast<std::streamsize>(sizes.size()));
  std::ofstream(folder + "/best_curve001.txt", std::ios::binary)
      .write(frequencies.data(), static_cast<std::streamsize>(frequencies.size()));
  int pool_count = 4;
  try {
    ps::mixy(pool_count, "best_curve", "001", ".txt", ".dat", base + ".dat", 2, 3,
             ps::mixy_after_job);
  } catch (const pelmo::Failure&) {
    pelmo::discard_open_units();
  }
  const std::string distribution = folder + "/Rg_distr" + base + "001.dat";
  const std::string text = file_bytes(distribution);
  PELMO_FUZZ_CHECK(text.find("nan") == std::string::npos && text.find("inf") == std::string::npos);
  fs::remove_all(folder);
  fs::remove("Size_list" + base + ".txt");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QuietConsole console;
  const std::string_view text = as_text(data + 1, size - 1);
  const std::size_t split = std::min<std::size_t>(text.size(), data[0] * text.size() / 255);
  const std::string log = write_scratch("model.log", text);
  read_log(log);
  std::remove(log.c_str());
  analyse(text.substr(0, split), text.substr(split));
  return 0;
}
