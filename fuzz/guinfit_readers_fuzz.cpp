// guinfit's curve readers and its Guinier estimate on arbitrary files (the first byte chooses
// the extension): the chosen interval lies inside the curve's rows, and a curve written in the
// experimental-curve format reads back to points that write the same text again.
#include <cmath>
#include <cstring>
#include <memory>

#include "curve_readers.hpp"
#include "data_document.hpp"
#include "fuzz_support.hpp"
#include "guinier_estimate.hpp"

namespace {

using namespace pelmo::fuzz;
namespace g = pelmo::guinfit;

constexpr const char* extensions[] = {".dat", ".fit", ".fir", ".int", ".out"};

std::size_t rows_of_first_block(const std::string& path) {
  std::unique_ptr<g::DataDoc> document = g::doccreate();
  if (g::docload(*document, path) != 0) return 0;
  const g::DataBlock* block = g::docblock(*document, 1);
  return block == nullptr ? 0 : block->points.size();
}

void estimate(const std::string& path) {
  const std::size_t rows = rows_of_first_block(path);
  const g::FileEstimate outcome =
      g::estimate_file(path, g::default_min_interval, g::default_sminrg, g::default_smaxrg);
  const g::GuinierResult& r = outcome.result;
  if (r.interval_count == 0) return;
  PELMO_FUZZ_CHECK(r.first >= 1 && r.first <= r.last);
  PELMO_FUZZ_CHECK(static_cast<std::size_t>(r.last) <= rows);
  PELMO_FUZZ_CHECK(r.first_searched >= 1 && r.first_searched <= r.first);
  PELMO_FUZZ_CHECK(r.last <= r.last_searched);
}

// The point lines of block 1 as the writer puts them out. The header lines are left out: the
// sample description keeps the blank before "c=" and the writer adds one, so that line grows
// by a blank each time a file is rewritten, as the format has it.
std::string written_points(const std::string& path, const std::string& out) {
  std::unique_ptr<g::DataDoc> document = g::doccreate();
  if (g::docload(*document, path) != 0) return {};
  if (g::docblock(*document, 1) == nullptr) return {};
  PELMO_FUZZ_CHECK(g::writedat(*document, out) == 0);
  std::string text = file_bytes(out);
  text.erase(0, text.find('\n') + 1);  // the parents line
  if (text.rfind("Sample: ", 0) == 0) text.erase(0, text.find('\n') + 1);
  return text.empty() ? std::string("\n") : text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QuietConsole console;
  const std::string path =
      write_scratch(std::string("curve") + extensions[data[0] % 5], as_text(data + 1, size - 1));
  estimate(path);
  const std::string first = written_points(path, scratch_path("written.dat"));
  if (first.empty()) return 0;
  const std::string again = written_points(scratch_path("written.dat"), scratch_path("again.dat"));
  PELMO_FUZZ_CHECK(again == first);
  return 0;
}
