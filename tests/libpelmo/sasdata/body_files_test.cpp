// Body files byte by byte (big-endian numbers at their offsets), round trips, the count
// limit, short and empty files, and the byte transfer's limits.
#include "sasdata/body_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "sys/failure.hpp"
#include "sys/program_frame.hpp"

namespace pelmo {
namespace {

// Pins the body files down by writing them, reading the raw bytes back and comparing slices at
// fixed offsets, then loads whole, oversized, cut and empty files and checks the status and the
// points kept. The tests leave their files in the working directory, and later steps cut and patch
// the bytes of an earlier file, so the order inside a test matters. The last test drives the byte
// transfer directly on a memory stream. Files are read in binary mode so that no byte is
// translated before the offsets are compared.
std::string bytes_of(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Four different bytes, so a swap or shift in the header would show; they must come back in this
// order.
const std::array<std::byte, 4> carried = {std::byte{0x12}, std::byte{0x34}, std::byte{0x56},
                                          std::byte{0x78}};

TEST(BodyFiles, LayoutIsBigEndianAtTheDocumentedOffsets) {
  ASSERT_TRUE(write_sld("layout.sld", "model one", carried, {{1.0, -2.0, 0.5}}));
  const std::string bytes = bytes_of("layout.sld");
  // The header is 2 + 3 * 40 + 4 + 12 + 2 = 140 bytes, and a point takes three 4-byte floats.
  ASSERT_EQ(bytes.size(), 140u + 12u);
  // The explicit length is needed because a plain literal would end at its first NUL.
  EXPECT_EQ(bytes.substr(0, 2), std::string("\x00\x50", 2));  // 80
  const std::string name = "model one" + std::string(31, ' ');
  EXPECT_EQ(bytes.substr(2, 40), name);  // the title: the name text twice
  EXPECT_EQ(bytes.substr(42, 40), name);
  EXPECT_EQ(bytes.substr(82, 40), name);
  EXPECT_EQ(bytes.substr(122, 4), "\x12\x34\x56\x78");
  EXPECT_EQ(bytes.substr(126, 12), std::string(12, '\0'));
  EXPECT_EQ(bytes.substr(138, 2), std::string("\x00\x01", 2));
  EXPECT_EQ(bytes.substr(140, 4), std::string("\x3F\x80\x00\x00", 4));  // 1.0
  EXPECT_EQ(bytes.substr(144, 4), std::string("\xC0\x00\x00\x00", 4));  // -2.0
  EXPECT_EQ(bytes.substr(148, 4), std::string("\x3F\x00\x00\x00", 4));  // 0.5
}

// The envelope body file: little-endian at its offsets, the companion path with its NUL and
// blanks, the title padded to 80 bytes, and a path too long for its field cut before the NUL.
TEST(EnvelopeBodyFiles, LayoutIsLittleEndianAtTheDocumentedOffsets) {
  ASSERT_TRUE(write_envelope_sld("hull.sld", "shape", "C:\\suite\\fib14.ph", {4.0f, 0, 0, 0},
                                 {{1.0, -2.0, 0.5}, {0, 0, 3}}));
  const std::string bytes = bytes_of("hull.sld");
  ASSERT_EQ(bytes.size(), 356u + 2 * 12u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\x50\x00", 2));  // 80
  EXPECT_EQ(bytes.substr(2, 80), "shape" + std::string(75, ' '));
  // The path has 17 characters, so 17 + 1 NUL + 238 blanks fill the 256 bytes.
  EXPECT_EQ(bytes.substr(82, 256),
            std::string("C:\\suite\\fib14.ph") + '\0' + std::string(238, ' '));
  EXPECT_EQ(bytes.substr(338, 4), std::string("\x00\x00\x80\x40", 4));  // 4.0
  EXPECT_EQ(bytes.substr(342, 12), std::string(12, '\0'));
  EXPECT_EQ(bytes.substr(354, 2), std::string("\x02\x00", 2));
  EXPECT_EQ(bytes.substr(356, 4), std::string("\x00\x00\x80\x3F", 4));  // 1.0
  EXPECT_EQ(bytes.substr(360, 4), std::string("\x00\x00\x00\xC0", 4));  // -2.0
  // The second point starts at 356 + 12 = 368, so its third coordinate lies at 376.
  EXPECT_EQ(bytes.substr(376, 4), std::string("\x00\x00\x40\x40", 4));  // 3.0
  const std::string long_path(300, 'p');
  const std::string cut = envelope_sld_bytes(std::string(90, 't'), long_path, {}, {});
  EXPECT_EQ(cut.substr(2, 80), std::string(80, 't'));
  EXPECT_EQ(cut.substr(82, 256), std::string(255, 'p') + '\0');
  EXPECT_FALSE(write_envelope_sld("no/such/dir/hull.sld", "t", "p", {}, {}));
}

TEST(BodyFiles, RoundTripAndCentre) {
  std::vector<std::array<double, 3>> points;
  for (int i = 0; i < 500; ++i) points.push_back({0.1 * i, -3.3 + i, 1e-3 * i * i});
  // The name fills its 40-byte field completely, so it must return without a blank added or a
  // character lost.
  ASSERT_TRUE(write_sld("round.sld", "a name text of forty characters, exactly", carried, points));
  BodyFile body;
  EXPECT_EQ(load_sld("round.sld", body), body_read);
  EXPECT_EQ(body.name_text, "a name text of forty characters, exactly");
  EXPECT_EQ(body.carried, carried);
  EXPECT_EQ(body.header_vector, (std::array<float, 3>{0, 0, 0}));
  ASSERT_EQ(body.points.size(), points.size());
  float sum_y = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      // Coordinates are stored in single precision, so the expected value is the double rounded
      // through float.
      EXPECT_EQ(body.points[i][k], static_cast<double>(static_cast<float>(points[i][k])));
    }
    sum_y += static_cast<float>(points[i][1]);
  }
  // Exact equality holds only if the centre is summed in float and in file order, as here.
  EXPECT_EQ(body.centre[1], sum_y / 500.0f);
}

TEST(BodyFiles, CountLimitsAndShortFiles) {
  // A count field of 30 000 with as many points: 25 000 kept and the message.
  std::vector<std::array<double, 3>> many(30000, {1, 2, 3});
  ASSERT_TRUE(write_sld("many.sld", "many", carried, many));
  BodyFile body;
  std::string screen =
      testing::console_text_of([&] { EXPECT_EQ(load_sld("many.sld", body), body_read); });
  EXPECT_EQ(body.points.size(), 25000u);
  EXPECT_EQ(screen, " Too many atoms, input truncated\n");

  // Cut inside the points: −1, the points before the cut kept.
  std::string bytes = bytes_of("many.sld").substr(0, 140 + 12 * 10 + 5);
  // The header now announces 20 points, while the data hold ten whole ones and 5 bytes of the
  // eleventh.
  bytes[138] = 0;
  bytes[139] = 20;
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // load.
  std::ofstream("cut.sld", std::ios::binary) << bytes;
  EXPECT_EQ(load_sld("cut.sld", body), body_cut_short);
  EXPECT_EQ(body.points.size(), 10u);

  // A count of 0 or below: an empty model, not a centre of no points.
  for (const char* count : {"\x00\x00", "\xFF\xF0"}) {
    // Two whole points stay behind the header, so the empty result comes from the count (0, or
    // 0xFFF0 = -16 as a signed number) and not from lacking data.
    bytes = bytes_of("many.sld").substr(0, 140 + 24);
    bytes.replace(138, 2, std::string(count, 2));
    std::ofstream("empty.sld", std::ios::binary) << bytes;
    EXPECT_EQ(load_sld("empty.sld", body), body_empty);
    // The same body held ten points from the cut file, so a load must also clear old ones.
    EXPECT_TRUE(body.points.empty());
  }
  // 100 bytes end inside the third name field, before the count at 138.
  std::ofstream("header.sld", std::ios::binary) << bytes.substr(0, 100);
  EXPECT_EQ(load_sld("header.sld", body), body_cut_short);

  screen = testing::console_text_of([&] {
    EXPECT_EQ(load_sld("a/very/long/directory/name/that/goes/on/absent.sld", body),
              body_cannot_open);
  });
  // The message shows just the first 40 characters of the path.
  EXPECT_EQ(screen, " Can not open file a/very/long/directory/name/that/goes/on/\n");
}

TEST(BodyFiles, ByteTransferLimits) {
  std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
  std::uint32_t value = 0x01020304;
  int status = 1;
  // A negative count moves that many bytes in reversed order.
  rwbin(stream, 'W', &value, -4, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(stream.str(), "\x01\x02\x03\x04");  // reversed from the little-endian memory
  std::uint32_t back = 0;
  rwbin(stream, 'r', &back, -4, status);
  EXPECT_EQ(back, value);
  // The four bytes written are already consumed, so even one more byte meets the end.
  rwbin(stream, 'R', &back, 1, status);
  EXPECT_EQ(status, -1);  // end of the stream
  char buffer[300] = {};
  for (int n : {0, 257, -17}) {
    int exit_status = 0;
    // The exit is turned into a status inside the capture, so the console text survives it.
    const std::string screen = testing::console_text_of(
        [&] { exit_status = exit_status_of([&] { rwbin(stream, 'W', buffer, n, status); }); });
    EXPECT_EQ(screen, " RWBIN: wrong number of bytes to transfer\n");
    EXPECT_EQ(exit_status, 1) << n;
  }
}

}  // namespace
}  // namespace pelmo
