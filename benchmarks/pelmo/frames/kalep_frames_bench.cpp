// The frame reader on a measurement of 1000 frames of 1024 channels: frame 900 is one seek to
// its record (the goal is under 0.2 ms), and one frame converted into its ASCII curve file.
// The sets are written in a folder of their own below the temporary directory, removed at the
// end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_folder.hpp"
#include "frame_conversion.hpp"       // for convert_numbered_frame
#include "kalep_sets.hpp"             // for reakaln
#include "sasdata/legacy_frames.hpp"  // for kalep_record_bytes
#include "sys/units.hpp"              // for ConsoleRedirect

namespace {

using namespace pelmo;
using namespace pelmo::frames;

constexpr int channels = 1024;
constexpr int frames = 1000;

std::string entry(int values, int records, int link) {
  std::ostringstream line;
  for (int v : {values, records, 0, 0, 0, 0, 0, 0, 0, link}) {
    std::string item = std::to_string(v);
    line << std::string(8 - item.size(), ' ') << item;
  }
  return line.str();
}

void write_records(const std::string& name, int records, float scale) {
  std::ofstream out(name, std::ios::binary);
  std::vector<float> record(channels);
  for (int r = 1; r <= records; ++r) {
    for (int c = 0; c < channels; ++c) {
      record[static_cast<std::size_t>(c)] = scale * static_cast<float>(r * 1000.0 * std::exp(-0.005 * c) + 1.0);
    }
    const auto bytes = kalep_record_bytes(record);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

// The sets in a folder of their own, entered for the benchmarks and removed at the end.
struct FrameSets {
  pelmo::benchmarks::BenchFolder folder{"pelmo-frames-bench",
                                        pelmo::benchmarks::BenchFolder::Current::enter};
  FrameSets() {
    write_records("A01001.SAX", frames, 1.0f);
    write_records("A01003.SAX", frames, 0.01f);
    std::ofstream("A01002.SAX", std::ios::binary) << std::string(4 * frames, '\0');
    std::ofstream("A01000.SAX") << "bench set\n\n"
                                << entry(channels, frames, 1) << "\nA01001.SAX\n"
                                << entry(frames, 1, 1) << "\nA01002.SAX\n"
                                << entry(channels, frames, 0) << "\nA01003.SAX\n";
    std::vector<float> axis(channels);
    for (int c = 0; c < channels; ++c) axis[static_cast<std::size_t>(c)] = 0.0001f * static_cast<float>(c + 1);
    const auto bytes = kalep_record_bytes(axis);
    std::ofstream("S00001.SAX", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream("S00000.SAX") << "     S-axis\n\n" << entry(channels, 1, 0) << "\nS00001.SAX\n";
  }
};

// Made at the first benchmark, before any unit is opened on its sets, and kept to the end.
FrameSets& folder() {
  static FrameSets f;
  return f;
}

void BM_ReakalnFrame900(benchmark::State& state) {
  folder();
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect quiet(in, out);
  std::vector<double> values(channels), errors(channels);
  std::string title, trailing;
  for (auto _ : state) {
    int frame = 899, count = -1;
    double monitor = 0;
    out.str("");
    reakaln(1, "A01000.SAX", 1, channels, values, errors, title, trailing, frame, count, monitor);
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_ReakalnFrame900)->Unit(benchmark::kMicrosecond);

void BM_ConvertOneFrame(benchmark::State& state) {
  folder();
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect quiet(in, out);
  ConversionJob job;
  job.axis_name = "S00000.SAX";
  job.data_name = "A01000.SAX/";
  job.letter = 'A';
  job.extension = "SAX";
  job.first = 1;
  job.last = channels;
  for (int c = 1; c <= channels; ++c) job.k.push_back(0.0001 * c * 2 * 3.1415926);
  for (auto _ : state) {
    out.str("");
    convert_numbered_frame(job, 1900, 900);
  }
}
BENCHMARK(BM_ConvertOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
