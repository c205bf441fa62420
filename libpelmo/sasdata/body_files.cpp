// Body-file bytes, the reader and the writer.
#include "sasdata/body_files.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sys/failure.hpp"      // for fail
#include "sys/result_text.hpp"  // for write_whole_text
#include "sys/run_inputs.hpp"   // for note_run_input
#include "sys/units.hpp"        // for write_line

namespace pelmo {
namespace {

// Appends the value's bytes, least significant first.
template <class Unsigned>
void put_little_endian(std::string& bytes, Unsigned value) {
  // Shifting the value rather than copying its memory makes the result independent of the
  // machine's byte order: 80 as a 16-bit value gives the bytes 0x50, 0x00.
  for (std::size_t k = 0; k < sizeof(Unsigned); ++k) {
    bytes += static_cast<char>((value >> (8 * k)) & 0xff);
  }
}

void put_real(std::string& bytes, float value) {
  put_little_endian(bytes, std::bit_cast<std::uint32_t>(value));
}

// Going through the signed 16-bit type first keeps a negative value in two's complement: −2
// becomes 0xFFFE and is stored as FE FF.
void put_short(std::string& bytes, int value) {
  put_little_endian(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
}

// Serves both as the value of the leading 16-bit word and, in envelope_sld_bytes, as the length of
// the title field.
constexpr int header_word = 80;

// The reversed transfers put the most significant byte first only on a little-endian machine;
// on a big-endian one the same file needs the bytes in order.
constexpr bool little_endian = std::endian::native == std::endian::little;

// Numbers go most significant byte first on either kind of machine, so 80 as a 16-bit word is
// written 00 50, the opposite order to put_little_endian. Text fields bypass this function and
// call rwbin with a positive count.
void move_number(std::iostream& stream, char direction, void* value, int bytes, int& status) {
  rwbin(stream, direction, value, little_endian ? -bytes : bytes, status);
}

}  // namespace

// A positive n moves the bytes in memory order, a negative one from the last to the first; any
// other count, zero included, goes to fail. The status is set anew for every byte, but a stream
// that has failed stays failed, so −1 persists through later calls on it and a caller may check
// once after a series of transfers.
void rwbin(std::iostream& stream, char direction, void* buffer, int n, int& status) {
  if (!((n >= 1 && n <= 256) || (n >= -16 && n <= -1))) fail(rwbin_wrong_count);
  auto* bytes = static_cast<unsigned char*>(buffer);
  const int count = n < 0 ? -n : n;
  const bool reading = direction == 'R' || direction == 'r';
  for (int i = 0; i < count; ++i) {
    // With n = −4 the bytes are taken in the order 3, 2, 1, 0.
    unsigned char& byte = bytes[n < 0 ? count - 1 - i : i];
    if (reading) {
      const int c = stream.get();
      status = c == std::char_traits<char>::eof() ? -1 : 0;
      // At the end of the stream the destination byte keeps its earlier value.
      if (status == 0) byte = static_cast<unsigned char>(c);
    } else {
      stream.put(static_cast<char>(byte));
      status = stream ? 0 : -1;
    }
  }
}

int load_sld(std::string_view file_name, BodyFile& body, int capacity) {
  body = BodyFile{};
  const std::string name(file_name.substr(0, 40));
  std::fstream in(name, std::ios::in | std::ios::binary);
  if (!in) {
    write_line(console_output_unit, " Can not open file " + name);
    return body_cannot_open;
  }
  note_run_input(name);
  int status = 0;
  std::int16_t word = 0;
  char title[80];
  // The leading word and the title are read only to move past them; neither value is tested.
  move_number(in, 'R', &word, 2, status);
  rwbin(in, 'R', title, 80, status);
  rwbin(in, 'R', body.name_text.data(), 40, status);
  rwbin(in, 'R', body.carried.data(), 4, status);
  for (float& v : body.header_vector) move_number(in, 'R', &v, 4, status);
  std::int16_t count = 0;
  move_number(in, 'R', &count, 2, status);
  // One test covers all the header reads above, since a failed read leaves every later one failing
  // too.
  if (status != 0) return status;
  if (count <= 0) return body_empty;  // no points: the centre would be undefined
  int n = count;
  if (n > capacity - 1) {
    write_line(console_output_unit, " Too many atoms, input truncated");
    n = capacity;
  }
  std::array<float, 3> sums{0, 0, 0};
  body.points.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n && status == 0; ++i) {
    std::array<float, 3> p{};
    for (float& v : p) move_number(in, 'R', &v, 4, status);
    // A point cut off in the middle is dropped, so the list holds only complete triples.
    if (status != 0) break;
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
      write_line(console_output_unit,
                 body_point_not_finite_text + std::to_string(i + 1) + " of file " + name);
      return body_not_finite;
    }
    body.points.push_back({p[0], p[1], p[2]});
    for (int k = 0; k < 3; ++k) sums[k] += p[k];
  }
  // The centre is the mean of the points actually read, not of the count in the header: a file
  // that ends after 7 of 10 points gives the mean of 7 and a nonzero status.
  if (!body.points.empty()) {
    const float points = static_cast<float>(body.points.size());
    for (int k = 0; k < 3; ++k) body.centre[k] = sums[k] / points;
  }
  return status;
}

bool write_sld(const std::string& file_name, std::string_view name_text,
               const std::array<std::byte, 4>& carried,
               const std::vector<std::array<double, 3>>& points) {
  // The bytes are made first and take the name only whole (a full disk leaves the old file).
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  std::string text(name_text.substr(0, 40));
  text.resize(40, ' ');
  // A local copy, because rwbin takes a non-const pointer for both directions.
  std::array<std::byte, 4> bytes = carried;
  int status = 0;
  std::int16_t word = header_word;
  move_number(out, 'W', &word, 2, status);
  // The first two copies fill the 80 characters load_sld skips as the title; the third is the name
  // text it keeps.
  for (int copy = 0; copy < 3; ++copy) rwbin(out, 'W', text.data(), 40, status);
  rwbin(out, 'W', bytes.data(), 4, status);
  for (int k = 0; k < 3; ++k) {
    float zero = 0;
    move_number(out, 'W', &zero, 4, status);
  }
  std::int16_t count = static_cast<std::int16_t>(points.size());
  move_number(out, 'W', &count, 2, status);
  for (const auto& p : points) {
    for (double v : p) {
      float single = static_cast<float>(v);
      move_number(out, 'W', &single, 4, status);
    }
  }
  // After a failed transfer the file is not touched, as write_whole_text is then not called.
  return status == 0 && write_whole_text(file_name, out.str());
}

std::string envelope_sld_bytes(std::string_view title, std::string_view companion,
                               const std::array<float, 4>& header,
                               const std::vector<std::array<double, 3>>& points) {
  assert(points.size() <= envelope_point_capacity);
  std::string bytes;
  put_short(bytes, header_word);
  std::string text(title.substr(0, std::min<std::size_t>(title.size(), header_word)));
  text.resize(header_word, ' ');
  bytes += text;
  // Cut to one less than the field so that the zero byte always fits; blanks follow it. A path of
  // 3 characters has the zero at index 3 and blanks from index 4.
  std::string path(companion.substr(0, std::min(companion.size(), envelope_companion_length - 1)));
  path += '\0';
  path.resize(envelope_companion_length, ' ');
  bytes += path;
  for (float v : header) put_real(bytes, v);
  put_short(bytes, static_cast<int>(points.size()));
  for (const auto& p : points) {
    for (double v : p) put_real(bytes, static_cast<float>(v));
  }
  return bytes;
}

bool write_envelope_sld(const std::string& file_name, std::string_view title,
                        std::string_view companion, const std::array<float, 4>& header,
                        const std::vector<std::array<double, 3>>& points) {
  // Written beside its name and renamed whole: a file cut short (a full disk) never stands
  // under the name.
  return write_whole_text(file_name, envelope_sld_bytes(title, companion, header, points));
}

}  // namespace pelmo
