// What the fuzz targets share: the input written to a file of this process (the readers take
// file names and units), a quiet console, and the check that turns a broken invariant into a
// crash libFuzzer reports with its reproducer.
#pragma once

#include <unistd.h>  // for getpid

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "sys/units.hpp"  // for ConsoleRedirect

namespace pelmo::fuzz {

// Stops the run when an invariant does not hold; libFuzzer then saves the input.
#define PELMO_FUZZ_CHECK(condition)                                                            \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "invariant failed at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                            \
    }                                                                                          \
  } while (false)

// A file name of this process in the working directory, so parallel runs do not meet.
inline std::string scratch_path(std::string_view name) {
  return "pelmo_fuzz_" + std::to_string(getpid()) + "_" + std::string(name);
}

// Writes bytes to a scratch file; returns its name.
inline std::string write_scratch(std::string_view name, std::string_view bytes) {
  const std::string path = scratch_path(name);
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The bytes of a file.
inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fuzz input as text.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A KALEP set of the input "header text, NUL, frame bytes": the frame bytes become the files
// "F1", "F2" and "F3" (data, calibration and error files of the seeds), the header a scratch
// file; returns the header's name.
inline std::string write_kalep_set(std::string_view input) {
  const std::size_t cut = input.find('\0');
  const std::string_view header = input.substr(0, cut);
  const std::string_view frames = cut == std::string_view::npos ? "" : input.substr(cut + 1);
  for (const char* name : {"F1", "F2", "F3"}) {
    std::ofstream(name, std::ios::binary)
        .write(frames.data(), static_cast<std::streamsize>(frames.size()));
  }
  return write_scratch("F0", header);
}

// The console of one run: no input (a question meets the end of input), output discarded.
struct QuietConsole {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect{in, out, out};
};

}  // namespace pelmo::fuzz
