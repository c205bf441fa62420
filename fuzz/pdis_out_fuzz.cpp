// The modelling programs' reader of the distance-distribution file (.out) on arbitrary bytes:
// the tables of the last run stay within 2048 rows, their columns have equal lengths, the
// header fields have their widths, and a run complete or without distribution has its curve.
// A run that does not serve has a printable reason, a refused row its line and table. The same
// lines read from the unit and from memory give the same run.
#include "fuzz_support.hpp"
#include "sasdata/pdis_out_file.hpp"
#include "sys/line_input.hpp"  // for read_record

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

constexpr int unit = 36;
constexpr int log_unit = 37;

void check_run(const PdisOutRun& run) {
  const std::size_t rows = run.s.size();
  PELMO_FUZZ_CHECK(rows <= static_cast<std::size_t>(pdis_max_rows));
  PELMO_FUZZ_CHECK(run.jexp.size() == rows && run.error.size() == rows &&
                   run.jreg.size() == rows && run.ireg.size() == rows);
  PELMO_FUZZ_CHECK(run.r.size() <= static_cast<std::size_t>(pdis_max_rows));
  PELMO_FUZZ_CHECK(run.p.size() == run.r.size());
  PELMO_FUZZ_CHECK(run.raw_file.empty() || run.raw_file.size() == 50);
  PELMO_FUZZ_CHECK(run.title.empty() || run.title.size() == 70);
  if (run.status == PdisOutStatus::no_run) PELMO_FUZZ_CHECK(run.r.empty());
  if (run.status == PdisOutStatus::not_finite) {
    PELMO_FUZZ_CHECK(run.bad_line > 0 && run.bad_row > 0 && !run.bad_table.empty());
  }
  // A run that does not serve always has its reason, and the reason is one printable line.
  const std::string fault = pdis_out_fault_text(run, "distribution.out");
  PELMO_FUZZ_CHECK(fault.empty() == (run.status == PdisOutStatus::complete));
  for (char c : fault) PELMO_FUZZ_CHECK(c >= ' ' && c <= '~');
}

bool same_run(const PdisOutRun& a, const PdisOutRun& b) {
  const auto same = [](const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() != y.size()) return false;
    for (std::size_t k = 0; k < x.size(); ++k) {
      if (!(x[k] == y[k] || (x[k] != x[k] && y[k] != y[k]))) return false;
    }
    return true;
  };
  return a.status == b.status && a.bad_line == b.bad_line && a.bad_row == b.bad_row && a.raw_file == b.raw_file && a.title == b.title &&
         same(a.s, b.s) && same(a.jexp, b.jexp) && same(a.error, b.error) &&
         same(a.jreg, b.jreg) && same(a.ireg, b.ireg) && same(a.r, b.r) && same(a.p, b.p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietConsole console;
  const std::string path = write_scratch("distribution.out", as_text(data, size));
  OpenSpec existing;
  existing.status = FileStatus::existing;
  PELMO_FUZZ_CHECK(open_unit(unit, path, existing) == io_success);
  PELMO_FUZZ_CHECK(open_unit(log_unit, scratch_path("reader.log")) == io_success);
  const PdisOutRun run = read_pdis_out(unit, PdisOutCaptions{}, log_unit);
  check_run(run);
  rewind_unit(unit);
  std::vector<std::string> lines;
  std::string line;
  while (read_record(unit, line) == io_success) lines.push_back(line);
  close_unit(unit);
  close_unit(log_unit);
  PELMO_FUZZ_CHECK(same_run(read_pdis_out_lines(lines, PdisOutCaptions{}, 0), run));
  return 0;
}
