// PDB records in and out. Fields are taken from fixed columns (1-based as in the PDB format):
// 1–6 record name, 12–27 label, 31–54 coordinates, 55–60 occupancy, 61–66 B factor; a record
// shorter than 80 characters reads as if blank-padded.
#include "sasdata/pdb_io.hpp"

#include <sys/mman.h>  // for madvise
#include <unistd.h>    // for sysconf

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "sys/captions.hpp"       // for outinum
#include "sys/core_watch.hpp"     // for threads_free_for
#include "sys/data_rows.hpp"      // for unusable_value_reason, refusal_at_line
#include "sys/failure.hpp"        // for fail
#include "sys/fixed_text.hpp"     // for trimmed_text
#include "sys/format.hpp"         // for write_formatted, read_formatted
#include "sys/number_format.hpp"  // for convert_real_to_text, r02i2c1
#include "sys/number_text.hpp"    // for r02c2r1
#include "sys/units.hpp"          // for read_line, write_line

namespace pelmo {

namespace {

// Columns a..b (1-based, inclusive) of a record, blank beyond its end.
std::string_view columns(std::string_view line, int a, int b) {
  if (static_cast<int>(line.size()) < a) return {};
  return line.substr(a - 1, std::min<std::size_t>(b - a + 1, line.size() - (a - 1)));
}

bool is_atom_record(std::string_view line) {
  return line.substr(0, std::min<std::size_t>(4, line.size())) == "ATOM" ||
         line.substr(0, std::min<std::size_t>(6, line.size())) == "HETATM";
}

bool is_water(std::string_view line) {
  const std::string_view residue = columns(line, 18, 20);
  return residue == "HOH" || residue == "WAT";
}

char column(std::string_view line, int c) {
  return static_cast<int>(line.size()) >= c ? line[c - 1] : ' ';
}

std::string padded80(std::string_view line) {
  std::string text(line.substr(0, std::min<std::size_t>(80, line.size())));
  text.resize(80, ' ');
  return text;
}

// The line (1-based) of the first line of the file that holds the record, 0 when none does.
// The first record that does not read stops the reading, so an equal line before it would
// have stopped it first: the first equal line is the one. (The blocks of records are read in
// runs of a team, which count records, not lines.)
std::size_t line_of_record(const std::string& file, std::string_view record) {
  std::ifstream in(file);
  const std::string_view wanted = significant_part(record);
  std::size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (significant_part(line) == wanted) return number;
  }
  return 0;
}

// The stop at a record of the file on the unit: the head, the record and the file, then the
// line and the value of a coordinate that does not read.
[[noreturn]] void stop_on_line(int unit, std::string_view head, std::string_view line) {
  std::string place;
  if (const std::string file = unit_is_open(unit) ? unit_file_name(unit) : std::string();
      !file.empty()) {
    if (const std::size_t number = line_of_record(file, line); number > 0) {
      place = pdb_coordinates_fault(file, number, line);
      if (!place.empty()) place = "\n" + place;
    }
  }
  fail(head, "\n ", padded80(line), "\n", pdb_file_line(unit), place);
}

// The atom-name filter of a read: everything, or the records whose columns from 14 on begin
// with the wanted name.
class AtomSelection {
 public:
  explicit AtomSelection(std::string_view selection) : wanted_(significant_part(selection)) {
    all_ = wanted_.empty() || wanted_.substr(0, std::min<std::size_t>(3, wanted_.size())) == "ALL";
  }
  bool takes(std::string_view line) const {
    return all_ || columns(line, 14, 13 + static_cast<int>(wanted_.size())) == wanted_;
  }

 private:
  std::string_view wanted_;
  bool all_ = true;
};

// The fields loapdb reads as numbers; the message head of a bad one is built only then.
enum class PdbNumber { coordinate, occupancy, b_factor };

std::string bad_number_head(PdbNumber which, std::string_view verb) {
  switch (which) {
    case PdbNumber::coordinate:
      return " LOAPDB -E- " + std::string(verb) + "ing (X,Y,Z) in string:";
    case PdbNumber::occupancy:
      return " LOAPDB -E- : Error " + std::string(verb) + "ing (Occupancy) in string:";
    case PdbNumber::b_factor:
      return " LOAPDB -E- : Error " + std::string(verb) + "ing (B-factor) in string:";
  }
  return {};
}

// Powers of ten held exactly in a double, for the fixed-point fields.
constexpr double exact_tenths[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The common field of a PDB record, blanks, an optional "-", digits, a point and digits, then
// blanks ("  -1.250"): read as its digits over a power of ten, one division of two exact
// doubles, which is the correctly rounded value r02c2r1 gives. False for any other field,
// which then takes r02c2r1's full path. The fields are read for every atom of a model, and
// the general converter took a third of the reading time of all fields (pdb_io_bench).
inline bool read_fixed_point(std::string_view field, double& value) {
  const char* p = field.data();
  const char* const end = p + field.size();
  const auto is_digit = [](char c) { return static_cast<unsigned>(c - '0') < 10u; };
  while (p < end && *p == ' ') ++p;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  std::uint64_t digits = 0;
  const char* const integer_start = p;
  for (; p < end && is_digit(*p); ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
  std::ptrdiff_t count = p - integer_start, decimals = 0;
  if (p < end && *p == '.') {
    const char* const fraction_start = ++p;
    for (; p < end && is_digit(*p); ++p)
      digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    decimals = p - fraction_start;
    count += decimals;
  }
  while (p < end && *p == ' ') ++p;
  if (p != end || count == 0 || count > 15) return false;
  const double magnitude = decimals > 0 ? static_cast<double>(digits) / exact_tenths[decimals]
                                        : static_cast<double>(digits);
  value = negative ? -magnitude : magnitude;
  return true;
}

// A field that is not of the common fixed-point form, through the general converter; false
// for one that does not read.
[[gnu::noinline]] bool read_general_field(std::string_view field, double& value) {
  int status = 0;
  value = r02c2r1(field, status);
  return status == c2r_converted || status == c2r_empty;
}

// The number in columns a..b of a record; false for a field that does not read or holds a
// value beyond it (an exponent). Inline, so that the fields of one record are read side by
// side (their divisions overlap); the fixed-point form never exceeds its field.
inline bool read_field(std::string_view line, int a, int b, double& value) {
  const std::string_view field = columns(line, a, b);
  return read_fixed_point(field, value) ||
         (read_general_field(field, value) && fits_pdb_field(value, b - a + 1));
}

// The number in columns a..b of a record; a field that does not read stops the program.
inline double field_value(int unit, std::string_view line, int a, int b, PdbNumber which,
                          std::string_view verb) {
  double v = 0;
  if (!read_field(line, a, b, v)) stop_on_line(unit, bad_number_head(which, verb), line);
  return v;
}

// The number of line ends in a text: one pass over the bytes, not a search per line. The
// bytes are counted in runs short enough for a count of one byte, which the compiler keeps
// sixteen or more to a vector.
inline std::size_t count_line_ends(std::string_view text) {
  constexpr std::size_t run = 240;
  std::size_t count = 0, at = 0;
  for (; at + run <= text.size(); at += run) {
    unsigned char in_run = 0;
    for (std::size_t k = 0; k < run; ++k) in_run += text[at + k] == '\n';
    count += in_run;
  }
  for (; at < text.size(); ++at) count += text[at] == '\n';
  return count;
}

// The sum of the character codes of columns 14–20 of a record, blanks beyond its end.
inline long long label_checksum(std::string_view line) {
  if (line.size() >= 20) {
    std::uint64_t bytes;
    std::memcpy(&bytes, line.data() + 12, 8);  // columns 13–20
    if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
    bytes &= ~std::uint64_t{0xFF};
    constexpr std::uint64_t every_other = 0x00FF00FF00FF00FF;
    const std::uint64_t pairs = (bytes & every_other) + ((bytes >> 8) & every_other);
    return static_cast<long long>((pairs * 0x0001000100010001) >> 48);
  }
  long long sum = 0;
  for (char c : columns(line, 14, 20)) sum += static_cast<unsigned char>(c);
  for (int c = std::max(static_cast<int>(line.size()), 13); c < 20; ++c) sum += ' ';
  return sum;
}

// The most threads a read takes: four, fewer when OMP_NUM_THREADS asks for fewer or fewer
// cores are free, and one within a team of threads already.
int most_reading_threads() {
#ifdef _OPENMP
  constexpr int most = 4;
  return omp_in_parallel() ? 1 : threads_free_for(std::clamp(omp_get_max_threads(), 1, most));
#else
  return 1;
#endif
}

// The team size for a block of `bytes`: threads only for a large file, one for each quarter
// megabyte, up to the most.
int reading_team(std::size_t bytes) {
  constexpr std::size_t least_bytes = std::size_t{512} << 10,
                        bytes_per_thread = std::size_t{256} << 10;
  if (bytes < least_bytes) return 1;
  return static_cast<int>(
      std::min(static_cast<std::size_t>(most_reading_threads()), bytes / bytes_per_thread));
}

// The record of a block of text that starts at `at`, without its line end (a CR before it
// dropped); `at` moves on to the next record.
inline std::string_view next_record(std::string_view text, std::size_t& at) {
  const char* begin = text.data() + at;
  const std::size_t rest = text.size() - at;
  const auto* end = static_cast<const char*>(std::memchr(begin, '\n', rest));
  const std::size_t length = end ? static_cast<std::size_t>(end - begin) : rest;
  at += end ? length + 1 : length;
  std::string_view line(begin, length);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The records of the unit loapdb reads. A file is read as one block (a large one by several
// threads, in parts side by side) and split in place; the console, line by line. A model's file of
// a hundred thousand atoms read record by record spent a fifth of its time in the line reader. (A
// mapping of the file would save the copy, about a tenth of the read, but a file that another
// program shortens meanwhile would then stop this one with a bus error.)
class PdbRecords {
 public:
  explicit PdbRecords(int unit) : unit_(unit), block_(kept_block()) {
    whole_ = unit_is_open(unit) && !unit_file_name(unit).empty() &&
             read_remaining_records(unit, block_, most_reading_threads()) == io_success;
    if (whole_) text_ = block_;
  }
  // The next record without its line end (a CR before it dropped); the status of read_line.
  int next(std::string_view& line) {
    if (!whole_) {
      const int io = read_line(unit_, line_);
      line = line_;
      return io;
    }
    if (at_ >= text_.size()) return io_end_of_file;
    line = next_record(text_, at_);
    return io_success;
  }
  // At most the number of records left: a bound for the atom table.
  std::size_t records_left() const {
    if (!whole_) return 0;
    return 1 + count_line_ends(text_.substr(at_));
  }
  int unit() const { return unit_; }
  // The text not yet read when the unit's records are in one block; empty otherwise.
  std::string_view rest() const { return whole_ ? text_.substr(at_) : std::string_view{}; }
  // Passes over the first `bytes` of rest().
  void skip(std::size_t bytes) { at_ += std::min(bytes, text_.size() - at_); }
  // Leaves the unit just after the last record taken, as a reader of single records would.
  ~PdbRecords() {
    if (whole_ && at_ < text_.size()) unread_bytes(unit_, text_.size() - at_);
    if (block_.capacity() > kept_bytes) std::string().swap(block_);
  }
  PdbRecords(const PdbRecords&) = delete;
  PdbRecords& operator=(const PdbRecords&) = delete;

 private:
  // The block buffer of this thread, kept between reads up to kept_bytes: a program that
  // reads its models one after the other then neither allocates nor pages the buffer in again.
  static constexpr std::size_t kept_bytes = std::size_t{64} << 20;
  static std::string& kept_block() {
    thread_local std::string block;
    return block;
  }

  int unit_;
  std::string& block_;
  std::string_view text_;
  bool whole_ = false;
  std::size_t at_ = 0;
  std::string line_;
};

// Whether loapdb takes a record: an atom record, not a water, not a hydrogen, and selected.
inline bool takes_record(std::string_view line, const AtomSelection& selection) {
  if (!is_atom_record(line) || is_water(line)) return false;
  if (column(line, 13) == 'H' || column(line, 14) == 'H') return false;
  return selection.takes(line);
}

// The warning of a read that stopped at its capacity with one more atom to come.
void warn_truncated(long long limit) {
  write_list_directed(console_output_unit,
                      {"LOAPDB -W- : input truncated,", limit, "  atoms were read"});
}

[[noreturn]] void fail_without_atoms() {
  fail(" LOAPDB -E- : Wrong PDB file. Contains no specified atoms");
}

// What a read keeps besides the count and the checksum, and how far it goes.
struct ModelRead {
  const PdbFields& fields;
  const AtomSelection& selection;
  long long limit;  // the capacity, or the effective limit without one
  bool stops;       // the limit ends the read (else coordinates are only not kept beyond it)
  std::string_view verb;
};

// One contiguous run of a block's records, cut after a line end, read by one thread of the
// team at a time. Offsets are from the start of the block.
struct RecordRun {
  std::size_t begin = 0, end = 0;
  std::size_t taken = 0;  // records the read takes
  std::size_t first = 0;  // the table index of its first one
  long long checksum = 0;
  // The first record whose fields do not read, and the byte after it.
  std::optional<PdbNumber> bad;
  std::size_t bad_index = 0, bad_end = 0;
  std::string_view bad_line;
  // The end of the record that found the tables full.
  std::optional<std::size_t> full_end;
};

// A block cut into `count` runs of about equal size.
std::vector<RecordRun> split_into_runs(std::string_view text, int count) {
  std::vector<RecordRun> runs(static_cast<std::size_t>(count));
  std::size_t at = 0;
  for (int k = 0; k < count; ++k) {
    RecordRun& run = runs[static_cast<std::size_t>(k)];
    run.begin = at;
    std::size_t cut = k + 1 == count ? text.size() : text.size() / count * (k + 1);
    if (cut < at) cut = at;
    if (cut < text.size() && cut > 0 && text[cut - 1] != '\n') {
      const auto* end =
          static_cast<const char*>(std::memchr(text.data() + cut, '\n', text.size() - cut));
      cut = end ? static_cast<std::size_t>(end - text.data()) + 1 : text.size();
    }
    run.end = at = cut;
  }
  return runs;
}

// Calls visit(record, end of record) for each record of a run the read takes, until it
// returns false.
template <class Visit>
inline void for_each_taken(std::string_view text, const RecordRun& run,
                           const AtomSelection& selection, Visit&& visit) {
  const std::string_view part = text.substr(0, run.end);
  for (std::size_t at = run.begin; at < run.end;) {
    const std::string_view line = next_record(part, at);
    if (takes_record(line, selection) && !visit(line, at)) return;
  }
}

// The fields of one record that the read keeps; the first one that does not read, if any.
struct RecordNumbers {
  double xyz[3] = {0, 0, 0};
  double occupancy = 0, b_factor = 0;
};
inline std::optional<PdbNumber> read_numbers(std::string_view line, const PdbFields& fields,
                                             RecordNumbers& n) {
  if (fields.centre || fields.coordinates) {
    // All three are read before the first is looked at: their divisions overlap.
    const bool x = read_field(line, 31, 38, n.xyz[0]);
    const bool y = read_field(line, 39, 46, n.xyz[1]);
    const bool z = read_field(line, 47, 54, n.xyz[2]);
    if (!(x && y && z)) return PdbNumber::coordinate;
  }
  if (fields.occupancy && !read_field(line, 55, 60, n.occupancy)) return PdbNumber::occupancy;
  if (fields.b_factor && !read_field(line, 61, 66, n.b_factor)) return PdbNumber::b_factor;
  return std::nullopt;
}

// The table arrays the team writes, each thread its own slice.
struct AtomTables {
  double* xyz = nullptr;  // the list's, or a scratch table for the centre alone
  AtomLabel* labels = nullptr;
  double* occupancy = nullptr;
  double* b_factor = nullptr;
};

// The address ranges of the tables, cut where one page table ends, dealt out in shares that
// the threads of a team bring in side by side before the tables are filled: the first
// writer of a fresh table otherwise takes all its page faults alone. Pieces of one page
// table are not shared, since its faults are taken one at a time. A hint only.
class PageShares {
 public:
  PageShares(int shares, std::initializer_list<std::pair<const void*, std::size_t>> tables)
      : shares_(static_cast<std::size_t>(shares)) {
#ifdef MADV_POPULATE_WRITE
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    constexpr std::uintptr_t table_span = std::uintptr_t{2} << 20;  // mapped by one page table
    std::vector<Piece> pieces;
    for (const auto& [data, bytes] : tables) {
      if (data == nullptr || bytes == 0) continue;
      const auto start = reinterpret_cast<std::uintptr_t>(data);
      std::uintptr_t at = (start + page - 1) / page * page;
      const std::uintptr_t end = (start + bytes) / page * page;
      while (at < end) {
        const std::uintptr_t cut = std::min(end, (at / table_span + 1) * table_span);
        pieces.push_back({at, cut - at});
        at = cut;
      }
    }
    // The largest pieces first, each to the least loaded share.
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.bytes > b.bytes; });
    std::vector<std::uintptr_t> load(shares_.size(), 0);
    for (const Piece& piece : pieces) {
      const std::size_t k =
          static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
      shares_[k].push_back(piece);
      load[k] += piece.bytes;
    }
#else
    (void)tables;
#endif
  }
  // Brings in the pages of share k.
  void bring_in(int k) const {
#ifdef MADV_POPULATE_WRITE
    for (const Piece& piece : shares_[static_cast<std::size_t>(k)]) {
      madvise(reinterpret_cast<void*>(piece.at), piece.bytes, MADV_POPULATE_WRITE);
    }
#else
    (void)k;
#endif
  }

 private:
  struct Piece {
    std::uintptr_t at, bytes;
  };
  std::vector<std::vector<Piece>> shares_;
};

// Reads the records of a block on a team of threads: each run counts the records it takes,
// the counts place each run's slice in the tables, sized once, and each run reads its
// records' fields into its slice. The outcome is the single reader's: the first bad field in
// the file stops the read with the same message, the unit is left after the same record, and
// the centre is summed in file order. Empty when the read must go record by record instead
// (more atoms than the limit without a stop).
std::optional<int> read_block_on_team(PdbRecords& records, int team, const ModelRead& read,
                                      AtomList& atoms) {
  const std::string_view text = records.rest();
  const PdbFields& fields = read.fields;
  // A few runs for each thread, taken by whichever thread is free: a thread that has lost its
  // core holds up no more than the run it has begun.
  constexpr int runs_per_thread = 4;
  std::vector<RecordRun> runs = split_into_runs(text, team * runs_per_thread);
  const int run_count = static_cast<int>(runs.size());
#pragma omp parallel for num_threads(team) schedule(dynamic, 1)
  for (int k = 0; k < run_count; ++k) {
    RecordRun& run = runs[static_cast<std::size_t>(k)];
    for_each_taken(text, run, read.selection, [&](std::string_view, std::size_t) {
      ++run.taken;
      return true;
    });
  }
  std::size_t total = 0;
  for (RecordRun& run : runs) run.first = total, total += run.taken;
  const std::size_t limit = static_cast<std::size_t>(read.limit);
  if (!read.stops && total > limit) return std::nullopt;
  const std::size_t stored = std::min(total, limit);
  const bool numbers = fields.centre || fields.coordinates;
  std::vector<double> centre_only;
  std::vector<double>& xyz = fields.coordinates ? atoms.xyz : centre_only;
  if (numbers) xyz.reserve(3 * stored);
  if (fields.labels) atoms.labels.reserve(stored);
  if (fields.occupancy) atoms.occupancy.reserve(stored);
  if (fields.b_factor) atoms.b_factor.reserve(stored);
  AtomTables tables{numbers ? xyz.data() : nullptr, fields.labels ? atoms.labels.data() : nullptr,
                    fields.occupancy ? atoms.occupancy.data() : nullptr,
                    fields.b_factor ? atoms.b_factor.data() : nullptr};
  const PageShares pages(run_count, {{tables.xyz, 3 * stored * sizeof(double)},
                                     {tables.labels, stored * sizeof(AtomLabel)},
                                     {tables.occupancy, stored * sizeof(double)},
                                     {tables.b_factor, stored * sizeof(double)}});
#pragma omp parallel num_threads(team)
  {
#pragma omp for schedule(dynamic, 1)
    for (int k = 0; k < run_count; ++k) pages.bring_in(k);
#pragma omp single
    {
      if (numbers) xyz.resize(3 * stored);
      if (fields.labels) atoms.labels.resize(stored);
      if (fields.occupancy) atoms.occupancy.resize(stored);
      if (fields.b_factor) atoms.b_factor.resize(stored);
    }
#pragma omp for schedule(dynamic, 1)
    for (int k = 0; k < run_count; ++k) {
      RecordRun& run = runs[static_cast<std::size_t>(k)];
      std::size_t i = run.first;
      for_each_taken(text, run, read.selection, [&](std::string_view line, std::size_t end) {
        if (i >= stored) {
          run.full_end = end;
          return false;
        }
        run.checksum += label_checksum(line);
        if (tables.labels) tables.labels[i] = AtomLabel(columns(line, 12, 27));
        RecordNumbers n;
        const std::optional<PdbNumber> bad = read_numbers(line, fields, n);
        // The fields before a bad one are kept, as the single reader keeps them.
        if (tables.xyz && bad != PdbNumber::coordinate)
          std::copy(n.xyz, n.xyz + 3, tables.xyz + 3 * i);
        if (tables.occupancy && (!bad || bad == PdbNumber::b_factor))
          tables.occupancy[i] = n.occupancy;
        if (bad) {
          run.bad = bad, run.bad_index = i, run.bad_end = end, run.bad_line = line;
          return false;
        }
        if (tables.b_factor) tables.b_factor[i] = n.b_factor;
        ++i;
        return true;
      });
    }
  }
  // The first bad record in the file, as the single reader meets it: the atoms before it
  // kept, the fields of its own read before the bad one.
  for (const RecordRun& run : runs) {
    atoms.checksum += run.checksum;
    if (!run.bad) continue;
    const std::size_t before = run.bad_index, through = before + 1;
    const PdbNumber bad = *run.bad;
    atoms.count = static_cast<int>(through);
    if (fields.coordinates) atoms.xyz.resize(3 * (bad == PdbNumber::coordinate ? before : through));
    if (fields.labels) atoms.labels.resize(through);
    if (fields.occupancy) atoms.occupancy.resize(bad == PdbNumber::b_factor ? through : before);
    if (fields.b_factor) atoms.b_factor.resize(before);
    records.skip(run.bad_end);
    stop_on_line(records.unit(), bad_number_head(bad, read.verb), run.bad_line);
  }
  atoms.count = static_cast<int>(stored);
  int status = pdb_complete;
  std::size_t end = text.size();
  for (const RecordRun& run : runs) {
    if (!run.full_end) continue;
    // A full list is reported as truncated only when one more atom follows.
    warn_truncated(read.limit);
    status = pdb_truncated;
    end = *run.full_end;
    break;
  }
  records.skip(end);
  if (atoms.count == 0) fail_without_atoms();
  if (fields.centre) {
    double sums[3] = {0, 0, 0};
    for (std::size_t i = 0; i < stored; ++i) {
      sums[0] += xyz[3 * i], sums[1] += xyz[3 * i + 1], sums[2] += xyz[3 * i + 2];
    }
    for (int c = 0; c < 3; ++c) atoms.centre[c] = sums[c] / atoms.count;
  }
  return status;
}

int read_model(std::string_view action, int unit, int capacity, std::string_view selection,
               const PdbFields& fields, AtomList& atoms) {
  const std::string verb = std::string(action.substr(0, std::min<std::size_t>(4, action.size())));
  const long long limit = capacity >= 0 ? capacity : 10000000;
  // Without the centre flag a negative capacity still stops at the effective limit.
  const bool stops = capacity >= 0 || !fields.centre;
  atoms = AtomList{};
  const AtomSelection selection_filter(selection);
  PdbRecords records(unit);
  if (const int team = reading_team(records.rest().size()); team > 1) {
    const ModelRead read{fields, selection_filter, limit, stops, verb};
    if (const std::optional<int> status = read_block_on_team(records, team, read, atoms)) {
      return *status;
    }
  }
  double sums[3] = {0, 0, 0};
  int status = pdb_complete;
  // The tables are reserved for every record left, but never beyond the capacity.
  const std::size_t expected =
      std::min<std::size_t>(records.records_left(), static_cast<std::size_t>(limit));
  if (fields.coordinates) atoms.xyz.reserve(3 * expected);
  if (fields.labels) atoms.labels.reserve(expected);
  if (fields.occupancy) atoms.occupancy.reserve(expected);
  if (fields.b_factor) atoms.b_factor.reserve(expected);
  std::string_view line;
  while (true) {
    const int io = records.next(line);
    if (io == io_end_of_file) break;
    if (io != 0) stop_on_line(unit, " LOAPDB -E- " + verb + "ing string :", line);
    if (!takes_record(line, selection_filter)) continue;
    // A full list is reported as truncated only when one more atom follows.
    if (stops && atoms.count >= limit) {
      warn_truncated(limit);
      status = pdb_truncated;
      break;
    }
    ++atoms.count;
    atoms.checksum += label_checksum(line);
    if (fields.labels) atoms.labels.emplace_back(columns(line, 12, 27));
    if (fields.centre || fields.coordinates) {
      constexpr PdbNumber xyz = PdbNumber::coordinate;
      const double x = field_value(unit, line, 31, 38, xyz, verb);
      const double y = field_value(unit, line, 39, 46, xyz, verb);
      const double z = field_value(unit, line, 47, 54, xyz, verb);
      sums[0] += x, sums[1] += y, sums[2] += z;
      if (fields.coordinates && atoms.count <= limit) {
        atoms.xyz.push_back(x);
        atoms.xyz.push_back(y);
        atoms.xyz.push_back(z);
      }
    }
    if (fields.occupancy) {
      atoms.occupancy.push_back(field_value(unit, line, 55, 60, PdbNumber::occupancy, verb));
    }
    if (fields.b_factor) {
      atoms.b_factor.push_back(field_value(unit, line, 61, 66, PdbNumber::b_factor, verb));
    }
  }
  if (atoms.count == 0) fail_without_atoms();
  if (fields.centre) {
    for (int i = 0; i < 3; ++i) atoms.centre[i] = sums[i] / atoms.count;
  }
  return status;
}

// Puts text right-aligned to end in column `last` (1-based) of the record.
void put_right(std::string& record, std::string_view text, int last) {
  const int first = std::max(1, last - static_cast<int>(text.size()) + 1);
  record.replace(first - 1, last - first + 1, text.substr(text.size() - (last - first + 1)));
}

std::string fixed_field(double value, int integer_digits, int fraction_digits,
                        std::string_view verb) {
  RealText t = convert_real_to_text(value, 16, integer_digits, fraction_digits, true, 2);
  if (t.status < -2) t = convert_real_to_text(value, 16, integer_digits, fraction_digits, true, 3);
  if (t.status < 0) {
    fail(" LOAPDB -E- ", verb, "ing (X,Y,Z) in string:");
  }
  return std::string(trimmed_text(t.text.substr(0, t.length)));
}

void write_model(std::string_view action, int unit, const PdbFields& fields,
                 const AtomList& atoms) {
  const std::string verb = std::string(action.substr(0, std::min<std::size_t>(4, action.size())));
  for (int i = 0; i < atoms.count; ++i) {
    std::string record(80, ' ');
    record.replace(0, 4, "ATOM");
    if (fields.labels) {
      std::string number(16, ' ');
      int length = 0, status = 0;
      r02i2c1(fields.number_offset + i + 1, number, length, status);
      put_right(record, number.substr(0, length), 11);
      // The label keeps its leading blanks: trimmed, the atom name would leave columns 13–16.
      const std::string_view label = significant_part(atoms.labels[i].view());
      record.replace(11, std::min<std::size_t>(label.size(), 69), label.substr(0, 69));
    }
    if (fields.coordinates) {
      for (int c = 0; c < 3; ++c) {
        put_right(record, fixed_field(atoms.xyz[3 * i + c], 3, 3, verb), 38 + 8 * c);
      }
    }
    if (fields.occupancy) put_right(record, fixed_field(atoms.occupancy[i], 2, 2, verb), 60);
    if (fields.b_factor) put_right(record, fixed_field(atoms.b_factor[i], 2, 2, verb), 66);
    if (write_line(unit, significant_part(record)) != io_success) {
      stop_on_line(unit, " LOAPDB -E- " + verb + "ing string :", record);
    }
  }
  // A full disk shows when the buffer goes out: here, not as a cut file the caller takes for
  // a model.
  if (flush_unit(unit) != io_success) fail(" LOAPDB -E- ", verb, "ing string :");
}

}  // namespace

std::string pdb_file_line(int unit) {
  const std::string name = unit_is_open(unit) ? unit_file_name(unit) : std::string();
  return name.empty() ? std::string() : " in file " + name;
}

bool fits_pdb_field(double value, int width) {
  constexpr int widest = static_cast<int>(std::size(exact_tenths)) - 1;
  return std::isfinite(value) && std::fabs(value) < exact_tenths[std::clamp(width, 0, widest)];
}

bool read_pdb_coordinates(std::string_view record, std::array<double, 3>& xyz) {
  const std::string field = padded_text(columns(record, 31, 54), 24);
  return read_formatted(field, "(3F8.3)", {&xyz[0], &xyz[1], &xyz[2]}) == 0 &&
         std::all_of(xyz.begin(), xyz.end(), [](double v) { return fits_pdb_field(v, 8); });
}

std::string pdb_coordinates_fault(std::string_view file, std::size_t line_number,
                                  std::string_view record) {
  static constexpr const char* names[] = {"x", "y", "z"};
  for (int k = 0; k < 3; ++k) {
    const std::string field = padded_text(columns(record, 31 + 8 * k, 38 + 8 * k), 8);
    const std::string written(trimmed_text(field));
    double value = 0;
    std::string reason;
    if (detail::is_non_finite_word(written)) {
      reason = detail::unusable_value_reason(names[k], written,
                                             std::numeric_limits<double>::quiet_NaN());
    } else if (read_formatted(field, "(F8.3)", {&value}) != 0) {
      reason = std::string(names[k]) + " " + written + " is not a number";
    } else if (reason = detail::unusable_value_reason(names[k], written, value); reason.empty()) {
      // The field is written in fixed point: a value it cannot hold so came as an exponent.
      if (!fits_pdb_field(value, 8)) {
        reason = std::string(names[k]) + " " + written +
                 " is beyond its field (8 columns of fixed point)";
      }
    }
    if (!reason.empty()) return detail::refusal_at_line(file, line_number, reason);
  }
  return {};
}

bool is_ca_or_p(const AtomLabel& label) {
  const std::string_view name = label.view().substr(2, 2);
  return name == "CA" || name == "P ";
}

std::vector<double> ca_or_p_positions(const AtomList& atoms, int limit) {
  std::vector<double> positions;
  for (int i = 0; i < atoms.count; ++i) {
    if (limit >= 0 && static_cast<int>(positions.size()) >= 3 * limit) break;
    if (!is_ca_or_p(atoms.labels[i])) continue;
    positions.insert(positions.end(), atoms.xyz.begin() + 3 * i, atoms.xyz.begin() + 3 * i + 3);
  }
  return positions;
}

int loapdb(std::string_view action, int unit, int capacity, std::string_view selection,
           const PdbFields& fields, AtomList& atoms) {
  if (action.substr(0, std::min<std::size_t>(4, action.size())) == "READ") {
    return read_model(action, unit, capacity, selection, fields, atoms);
  }
  write_model(action, unit, fields, atoms);
  return pdb_complete;
}

PdbCentre center(int unit, int log_unit, bool keep_hydrogens) {
  CentreOptions options;
  options.keep_hydrogens = keep_hydrogens;
  return center(unit, log_unit, options);
}

PdbCentre center(int unit, int log_unit, const CentreOptions& options) {
  const bool keep_hydrogens = options.keep_hydrogens;
  if (!options.quiet) {
    write_line(console_output_unit, " Read atoms and evaluate geometrical center ... ");
  }
  PdbCentre result;
  int waters = 0, hydrogens = 0;
  double sums[3] = {0, 0, 0};
  double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  std::string line;
  std::size_t line_number = 0;  // the unit is read from its start
  while (true) {
    const int io = read_line(unit, line);
    if (io == io_end_of_file) break;
    ++line_number;
    const std::string record = padded_text(line, 54);
    if (io != 0) {
      fail(format_text("(/' ERROR: Error reading string :',//,1X,A54,//)", {record}),
           pdb_file_line(unit));
    }
    if (!is_atom_record(record)) continue;
    if (!options.all_alternate_locations && record[16] != 'A' && record[16] != ' ') continue;
    if (is_water(record)) {
      ++waters;
      continue;
    }
    const bool hydrogen = record[13] == 'H' || (record[12] == 'H' && record.substr(12, 3) != "HG ");
    if (hydrogen && !keep_hydrogens) {
      ++hydrogens;
      continue;
    }
    std::array<double, 3> xyz;
    // A field can hold an exponent beyond the largest double ("1E+9999") or beyond any model
    // ("1e30"): such a coordinate is as unreadable as any other, or the centre and the extent
    // would come out as no number or as one that no table holds.
    if (!read_pdb_coordinates(record, xyz)) {
      fail(format_text("(/' ERROR: Error reading (X,Y,Z) in string :',//,1X,A54,//)", {record}),
           pdb_file_line(unit), "\n",
           pdb_coordinates_fault(unit_file_name(unit), line_number, record));
    }
    if (record.substr(13, 3) == "O2*") result.nucleic = true;
    for (int i = 0; i < 3; ++i) {
      sums[i] += xyz[i];
      low[i] = result.count == 0 ? xyz[i] : std::min(low[i], xyz[i]);
      high[i] = result.count == 0 ? xyz[i] : std::max(high[i], xyz[i]);
    }
    ++result.count;
  }
  if (result.count == 0) fail(" Wrong PDB file ", "\n", pdb_file_line(unit));
  result.xc = sums[0] / result.count;
  result.yc = sums[1] / result.count;
  result.zc = sums[2] / result.count;
  if (!options.quiet) {
    for (int u : {console_output_unit, log_unit}) {
      outinum(u, "Number of atoms read", result.count);
      if (waters != 0) outinum(u, "Number of discarded waters", waters);
      if (hydrogens != 0) outinum(u, "Number of discarded hydrogens", hydrogens);
    }
    write_formatted(log_unit, "(' Geometric Center:',3F9.3)", {result.xc, result.yc, result.zc});
  }
  const double centre[3] = {result.xc, result.yc, result.zc};
  double d2 = 0;
  for (int i = 0; i < 3; ++i) {
    const double d = std::max(std::fabs(high[i] - centre[i]), std::fabs(low[i] - centre[i]));
    d2 += d * d;
  }
  result.extent = std::sqrt(d2);
  rewind_unit(unit);
  return result;
}

}  // namespace pelmo
