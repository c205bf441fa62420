// Header reading and the record files of framered's data sets. Record files are 4-byte
// little-endian reals; their sizes are checked before anything is read or allocated.
#include "set_files.hpp"

#include <filesystem>
#include <fstream>

#include "sasdata/legacy_frames.hpp"  // for read_kalep_entries, kalep_record_bytes
#include "sys/fixed_text.hpp"         // for padded_text, trimmed_text
#include "sys/format.hpp"             // for format_text, read_formatted
#include "sys/run_inputs.hpp"  // for note_run_input
#include "sys/units.hpp"              // for open_unit, write_direct, write_line, close_unit

namespace pelmo::framered {

namespace {

// The unit the header reader opens a set's header file on (and closes again).
constexpr int header_unit = 34;

SetEntry set_entry(const KalepEntry& entry) { return {entry.items, entry.file}; }

// The unit a set file is rewritten on. As a whole file it is written beside its name and takes
// the name at a close that found every record written, so the old file stands until then.
constexpr int rewrite_unit = 33;

bool open_rewrite(const std::string& path, FileAccess access, FileForm form,
                  std::size_t record_length) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.access = access;
  spec.form = form;
  spec.record_length = record_length;
  spec.role = FileRole::whole_file;
  spec.updates_input = true;  // a set is reduced in place
  return open_unit(rewrite_unit, path, spec) == io_success;
}

// Closes the rewrite; a file not written whole is dropped with its temporary name.
bool close_rewrite(bool written) {
  return close_unit(rewrite_unit, !written) == io_success && written;
}

}  // namespace

HeaderRead read_set_header(const std::string& path, SetHeader& h, bool with_calibration) {
  KalepHeader header;
  std::vector<KalepEntry> entries;
  if (!read_kalep_entries(header_unit, path, 1, header, entries)) return HeaderRead::unreadable;
  h.title = padded_text(header.title, 80);
  h.second_line = padded_text(header.second_line, 80);
  h.data = set_entry(entries[0]);
  if (entries[0].link() == 0 || !with_calibration) return HeaderRead::done;
  if (!read_kalep_entries(header_unit, path, 2, header, entries)) return HeaderRead::unreadable;
  h.calibration = set_entry(entries[1]);
  if (header.trailing_line) h.trailing_line = padded_text(*header.trailing_line, 80);
  return HeaderRead::done;
}

std::optional<std::vector<std::string>> read_text_lines(const std::string& path,
                                                        std::size_t limit) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  note_run_input(path);
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < limit && std::getline(in, line)) {
    if (line.size() > 256) line.resize(256);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string entry_line(const std::array<int, 10>& i) {
  return format_text("(10i8)", {i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9]});
}

std::optional<std::vector<std::vector<float>>> read_records(const std::string& path, int length,
                                                            int count) {
  if (length < 1 || count < 0) return std::nullopt;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  const auto wanted = static_cast<std::uintmax_t>(length) * 4u * static_cast<std::uintmax_t>(count);
  if (ec || size < wanted) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  note_run_input(path);
  std::vector<std::vector<float>> records;
  std::vector<std::byte> bytes(static_cast<std::size_t>(length) * 4);
  for (int r = 0; r < count; ++r) {
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
      return std::nullopt;
    }
    records.push_back(kalep_record_values(bytes));
  }
  return records;
}

bool write_records(const std::string& path, int length,
                   const std::vector<std::vector<float>>& records) {
  if (length < 1) return write_text_lines(path, {});  // records of no value: an empty file
  const auto record_bytes = 4 * static_cast<std::size_t>(length);
  if (!open_rewrite(path, FileAccess::direct, FileForm::unformatted, record_bytes)) return false;
  bool written = true;
  for (std::size_t r = 0; r < records.size() && written; ++r) {
    std::vector<float> record(records[r]);
    record.resize(static_cast<std::size_t>(length), 0.0f);
    written = write_direct(rewrite_unit, static_cast<int>(r + 1), kalep_record_bytes(record)) ==
              io_success;
  }
  return close_rewrite(written);
}

bool write_text_lines(const std::string& path, const std::vector<std::string>& lines) {
  if (!open_rewrite(path, FileAccess::sequential, FileForm::formatted, 0)) return false;
  bool written = true;
  for (std::size_t i = 0; i < lines.size() && written; ++i)
    written = write_line(rewrite_unit, lines[i]) == io_success;
  return close_rewrite(written);
}

DataSetLine parse_data_set_line(std::string_view text) {
  const std::string line = padded_text(text, 68);
  DataSetLine d;
  d.sample = line.substr(0, 10);
  d.sample_flag = line[10];
  d.background = line.substr(11, 10);
  d.background_flag = line[21];
  d.result = line.substr(58, 10);
  d.complete = read_formatted(line.substr(22, 36), "(3f12.0)",
                              {&d.concentration, &d.sample_factor, &d.background_factor}) ==
               io_success;
  return d;
}

}  // namespace pelmo::framered
