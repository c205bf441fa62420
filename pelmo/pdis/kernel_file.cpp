// Kernel file and form-factor file. Integers are 4 bytes, reals 8, in the machine's byte order.
#include "kernel_file.hpp"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include "grid_questions.hpp"  // for warn_dmax_smin, report_zero_conditions
#include "sys/failure.hpp"  // for fail
#include "sys/format.hpp"  // for write_formatted, read_formatted, read_list_directed
#include "sys/run_inputs.hpp"  // for note_run_input
#include "sys/units.hpp"   // for unformatted records

namespace pelmo::pdis {

namespace {

// Unit numbers of the kernel file while it is open.
constexpr int kernel_unit = 17;

// Gathers the raw bytes of one record in memory, so that the record goes to the unit in a single
// write_unformatted. The argument's type fixes how many bytes a value takes, which is why
// write_kernel_file casts every integer to a 4-byte type first.
class RecordWriter {
 public:
  template <class T>
  void put(T value) {
    const auto* bytes = reinterpret_cast<const std::byte*>(&value);
    record_.insert(record_.end(), bytes, bytes + sizeof(T));
  }
  // Needs count <= values.size(). The count itself is not written; the reader finds it elsewhere
  // in the record.
  void put(const std::vector<double>& values, int count) {
    for (int i = 0; i < count; ++i) put(values[i]);
  }
  const std::vector<std::byte>& bytes() const { return record_; }

 private:
  std::vector<std::byte> record_;
};

// Walks through a record from front to back. It refers to the caller's bytes instead of copying
// them, so a reader is finished once its vector is filled with the next record;
// read_kernel_records makes a new one for each.
class RecordReader {
 public:
  explicit RecordReader(const std::vector<std::byte>& record) : record_(record) {}
  template <class T>
  bool get(T& value) {
    // position_ never passes the size, so this subtraction cannot wrap. A failed get leaves value
    // and position as they were.
    if (record_.size() - position_ < sizeof(T)) return false;
    // Copied bytewise because reals need not be aligned: in record 1 three 4-byte integers come
    // first, which puts RMIN at offset 12.
    std::memcpy(&value, record_.data() + position_, sizeof(T));
    position_ += sizeof(T);
    return true;
  }
  bool get(std::vector<double>& values, std::size_t count) {
    // Dividing the bytes left, instead of multiplying the count, keeps a huge count from
    // overflowing the test; the check also comes before resize allocates anything.
    if ((record_.size() - position_) / sizeof(double) < count) return false;
    values.resize(count);
    std::memcpy(values.data(), record_.data() + position_, count * sizeof(double));
    position_ += count * sizeof(double);
    return true;
  }

 private:
  const std::vector<std::byte>& record_;
  std::size_t position_ = 0;
};

// Bytes of record 1 before the matrix: count, JOBTYP, NREAL, RMIN, RMAX, dr, fmin, fmax.
constexpr std::size_t matrix_head_bytes = 3 * 4 + 3 * 8 + 2 * 4;
// Bytes of record 2 after the table values: NT, n, h, 1/h.
constexpr std::size_t table_tail_bytes = 2 * 4 + 2 * 8;

// Writer and reader both ask this, so they agree on whether a third record follows the table.
bool has_rad56(int job_type) { return job_type == job_cylinders || job_type == job_shells; }

// Closes the unit on each way out of read_kernel_file, including the early returns for a refused
// record.
struct UnitCloser {
  ~UnitCloser() { close_unit(kernel_unit); }
};

// Takes the records in the order write_kernel_file puts them and gives up at the first one that is
// short or inconsistent, so a caller never sees a half-filled kernel. The unit must be open
// already.
std::optional<StoredKernel> read_kernel_records(int rows) {
  StoredKernel kernel;
  std::vector<std::byte> record;
  if (read_unformatted(kernel_unit, record) != io_success) return std::nullopt;
  RecordReader matrix_record(record);
  std::int32_t count = 0, job_type = 0, nreal = 0, fmin = 0, fmax = 0;
  double rmin = 0, rmax = 0, dr = 0;
  if (!matrix_record.get(count) || !matrix_record.get(job_type) || !matrix_record.get(nreal) ||
      !matrix_record.get(rmin) || !matrix_record.get(rmax) || !matrix_record.get(dr) ||
      !matrix_record.get(fmin) || !matrix_record.get(fmax)) {
    return std::nullopt;
  }
  const bool flags_good = (fmin == end_free || fmin == end_fixed) &&
                          (fmax == end_free || fmax == end_fixed);
  // Checked before make_grid, which works from these numbers.
  if (!flags_good || job_type < 0 || job_type > 6 || nreal < 4 || nreal > max_real_points) {
    return std::nullopt;
  }
  kernel.job_type = job_type;
  kernel.grid = make_grid(nreal, rmin, rmax, fmin, fmax);
  // The saved step replaces the one in the rebuilt grid, so the grid goes with the matrix exactly
  // as it was stored.
  kernel.grid.dr = dr;
  // Multiplied in 64 bits, so the product cannot wrap round to a matching 4-byte count. With 49
  // unknowns and 200 rows, 9800 elements are expected and the record must have 44 + 78400 = 78444
  // bytes.
  const long long expected = static_cast<long long>(kernel.grid.unknowns()) * rows;
  if (count != expected || record.size() != matrix_head_bytes + 8 * static_cast<std::size_t>(count)) {
    return std::nullopt;
  }
  if (!matrix_record.get(kernel.matrix, count)) return std::nullopt;

  if (read_unformatted(kernel_unit, record) != io_success) return std::nullopt;
  // The table length is what the record holds: its bytes less the tail, eight to a value.
  if (record.size() < table_tail_bytes + 16 || (record.size() - table_tail_bytes) % 8 != 0) {
    return std::nullopt;
  }
  // A full table gives (20024 - 24) / 8 = 2500 values; the shortest record let through, 40 bytes,
  // gives 2.
  const std::size_t length = (record.size() - table_tail_bytes) / 8;
  if (length > static_cast<std::size_t>(kernel_table_capacity)) return std::nullopt;
  RecordReader table_record(record);
  std::int32_t stored_length = 0, power = 0;
  // NT stands behind the values, so the length has to come from the record size first; the stored
  // NT then serves as a cross-check.
  if (!table_record.get(kernel.table.values, length) || !table_record.get(stored_length) ||
      !table_record.get(power) || !table_record.get(kernel.table.step) ||
      !table_record.get(kernel.table.inverse_step)) {
    return std::nullopt;
  }
  if (stored_length != static_cast<std::int32_t>(length)) return std::nullopt;
  // The interpolation takes its knot index from |x|/h: a step or reciprocal that is not
  // positive would index before the table.
  if (!(kernel.table.step > 0) || !(kernel.table.inverse_step > 0)) return std::nullopt;
  // A shorter table is filled up with zeros to the full capacity, while length still marks where
  // the real values end.
  kernel.table.values.resize(kernel_table_capacity, 0.0);
  kernel.table.length = stored_length;
  kernel.table.power = power;

  if (has_rad56(job_type)) {
    if (read_unformatted(kernel_unit, record) != io_success) return std::nullopt;
    RecordReader shape_record(record);
    if (!shape_record.get(kernel.rad56)) return std::nullopt;
  }
  return kernel;
}

}  // namespace

// The order of the put calls is the file format: read_kernel_records takes the fields in the same
// order and with the same widths, so a change here needs the same change there and in the two
// byte-count constants.
void write_kernel_file(const std::string& path, const StoredKernel& kernel) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.form = FileForm::unformatted;
  spec.role = FileRole::result;
  if (const int status = open_unit(kernel_unit, path, spec); status != io_success)
    fail(cannot_write_caption, path, ": ", std::strerror(status));
  const RealSpaceGrid& grid = kernel.grid;
  // The reader accepts the file only if this equals its own unknowns times rows, which ties the
  // kernel to a job with the same number of data points.
  const auto count = static_cast<std::int32_t>(kernel.matrix.size());
  RecordWriter matrix_record;
  matrix_record.put(count);
  matrix_record.put(static_cast<std::int32_t>(kernel.job_type));
  matrix_record.put(static_cast<std::int32_t>(grid.nreal));
  matrix_record.put(grid.rmin);
  matrix_record.put(grid.rmax);
  matrix_record.put(grid.dr);
  matrix_record.put(static_cast<std::int32_t>(grid.fmin));
  matrix_record.put(static_cast<std::int32_t>(grid.fmax));
  matrix_record.put(kernel.matrix, count);
  RecordWriter table_record;
  // Only the first length values are stored, not the zeros behind them.
  table_record.put(kernel.table.values, kernel.table.length);
  table_record.put(static_cast<std::int32_t>(kernel.table.length));
  table_record.put(static_cast<std::int32_t>(kernel.table.power));
  table_record.put(kernel.table.step);
  table_record.put(kernel.table.inverse_step);
  write_unformatted(kernel_unit, matrix_record.bytes());
  write_unformatted(kernel_unit, table_record.bytes());
  if (has_rad56(kernel.job_type)) {
    RecordWriter shape_record;
    shape_record.put(kernel.rad56);
    write_unformatted(kernel_unit, shape_record.bytes());
  }
  close_unit(kernel_unit);
}

std::optional<StoredKernel> read_kernel_file(const std::string& path, int rows) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.form = FileForm::unformatted;
  spec.read_only = true;
  if (open_unit(kernel_unit, path, spec) != io_success) return std::nullopt;
  // Made only after the open succeeded, so a failed open closes nothing.
  UnitCloser closer;
  return read_kernel_records(rows);
}

void report_stored_kernel(const StoredKernel& kernel, int result_unit) {
  for (int unit : {console_output_unit, result_unit}) {
    write_formatted(unit,
                    "(/' The intergal kernel corresponding to JOB = ',I1,','/' NR = ',I3,"
                    "', RMIN =',F6.2,', RMAX =',F7.2,'  is read'/)",
                    {kernel.job_type, kernel.grid.nreal, kernel.grid.rmin, kernel.grid.rmax});
  }
}

// Values are collected aside and the table is changed only at the end, so a false return leaves
// the caller's table as it was.
bool read_form_factor_file(const std::string& path, KernelTable& table) {
  std::ifstream file(path);
  if (!file) return false;
  note_run_input(path);
  std::string first;
  if (!std::getline(file, first)) return false;
  int length = 0, power = 0;
  double step = 0;
  if (read_list_directed(first, {&length, &power, &step}) != io_success) return false;
  // The table holds at most 2500 values, and interpolation needs two.
  if (length < 2 || length > kernel_table_capacity || !(step > 0)) return false;
  std::vector<double> values;
  values.reserve(length);
  std::string line;
  while (static_cast<int>(values.size()) < length) {
    if (!std::getline(file, line)) return false;
    // Lines ended by CR LF keep the CR after getline; it is no part of the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    double v[8] = {};
    if (read_formatted(line, "(8E10.3)", {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]}) !=
        io_success) {
      return false;
    }
    // The last line may hold more fields than are needed: with NT = 10 the second line supplies
    // two values and its other six are dropped.
    for (int k = 0; k < 8 && static_cast<int>(values.size()) < length; ++k) values.push_back(v[k]);
  }
  table.values.assign(kernel_table_capacity, 0.0);
  std::copy(values.begin(), values.end(), table.values.begin());
  table.length = length;
  table.power = power;
  table.step = step;
  table.inverse_step = 1 / step;
  return true;
}

// The report and the grid warnings come only after the whole file has been accepted, and they use
// the stored grid, not the one the job's parameters describe.
std::optional<StoredKernel> reuse_kernel_file(const std::string& path, int rows, double s_first,
                                              int result_unit) {
  std::optional<StoredKernel> kernel = read_kernel_file(path, rows);
  if (!kernel) {
    write_formatted(console_output_unit, "(A)", {kernel_read_error_text});
    return std::nullopt;
  }
  report_stored_kernel(*kernel, result_unit);
  warn_dmax_smin(kernel->grid.rmax, s_first, result_unit);
  report_zero_conditions(kernel->grid, result_unit);
  return kernel;
}

}  // namespace pelmo::pdis
