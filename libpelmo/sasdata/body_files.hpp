// Body files (.sld): a model as a plain big-endian byte stream without record marks: a 16-bit
// header word (80), an 80-character title, a 40-character name text, four carried bytes, three
// single-precision reals (0, 0, 0), a 16-bit point count N and N points x, y, z in
// single-precision Å; 140 + 12·N bytes. The byte transfer rwbin under both directions, the
// reader and the writer. The envelope body files of hullgen have a layout of their own, written
// little-endian by write_envelope_sld: a 16-bit 80, an 80-character title, the 256-character
// path of the companion point file, four single-precision reals, a 16-bit count N and N
// points; 356 + 12·N bytes.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// The most points a body file reader keeps.
inline constexpr int body_point_capacity = 25000;

// Statuses of load_sld: 0 read, 1 cannot open, 2 no points (a count of 0 or below), 3 a point
// that is not finite (NaN or ∞ would poison the centre and every distance), −1 the file ends
// early.
inline constexpr int body_read = 0;
inline constexpr int body_cannot_open = 1;
inline constexpr int body_empty = 2;
inline constexpr int body_not_finite = 3;
inline constexpr int body_cut_short = -1;

// One body file's content.
struct BodyFile {
  std::string name_text = std::string(40, ' ');  // returned and written back unchanged
  std::array<std::byte, 4> carried{};            // likewise, not interpreted
  std::array<float, 3> header_vector{};          // read, not used; written as 0, 0, 0
  std::vector<std::array<double, 3>> points;     // widened from single precision
  std::array<float, 3> centre{};                 // mean, summed in single precision
};

// Moves |n| bytes between the buffer and the stream, one at a time: direction 'R' or 'r'
// reads, any other character writes; n in 1..256 moves bytes 1..n in order, n in −16..−1 the
// |n| bytes in reverse order (so that numbers of the machine's little-endian order land most
// significant byte first). status after each byte: 0, or −1 when it could not be moved. Any
// other n stops the program with " RWBIN: wrong number of bytes to transfer".
void rwbin(std::iostream& stream, char direction, void* buffer, int n, int& status);
// Reads a body file (its name used up to 40 characters); statuses as above. A count above
// capacity − 1 prints " Too many atoms, input truncated" and keeps `capacity` points; a point
// that is not finite prints " Coordinates not finite at point <n> of file <name>".
int load_sld(std::string_view file_name, BodyFile& body, int capacity = body_point_capacity);
// Writes the name text (as the title twice and once more), the carried bytes, 0, 0, 0, N and
// the points in single precision, replacing the file; false when it cannot be written.
bool write_sld(const std::string& file_name, std::string_view name_text,
               const std::array<std::byte, 4>& carried,
               const std::vector<std::array<double, 3>>& points);

// Length of the companion-path field of an envelope body file.
inline constexpr std::size_t envelope_companion_length = 256;
// The most points a 16-bit count can tell.
inline constexpr std::size_t envelope_point_capacity = 32767;

// The bytes of an envelope body file (little-endian, explicit byte order whatever the
// machine's): 16-bit 80, the title blank-padded or cut to 80 bytes, the companion path then
// one NUL then blanks to 256 bytes (a path too long for the field is cut before its NUL), the
// four reals, the 16-bit count and the points as x, y, z in single precision.
std::string envelope_sld_bytes(std::string_view title, std::string_view companion,
                               const std::array<float, 4>& header,
                               const std::vector<std::array<double, 3>>& points);
// Writes those bytes, replacing the file; false when it cannot be written whole. More points
// than a 16-bit count holds are the caller's bug.
bool write_envelope_sld(const std::string& file_name, std::string_view title,
                        std::string_view companion, const std::array<float, 4>& header,
                        const std::vector<std::array<double, 3>>& points);

inline constexpr const char* body_point_not_finite_text = " Coordinates not finite at point ";
inline constexpr const char* rwbin_wrong_count = " RWBIN: wrong number of bytes to transfer";

}  // namespace pelmo
