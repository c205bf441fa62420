// Speed of the atomic-model engine on 5005 atoms (lysozyme and four copies shifted by 32 Å
// along x, y, z and x + y), L = 15, grid order 17, 100 points to 0.3 1/Å: atfalmx from the
// file to A, C and the envelope (goal: at least 20 times faster than the Debye sum below),
// the whole path to the six partial intensities (goal: under 1 s), and a reference Debye sum
// of the same atoms and points (pairs once, sines by the angle-addition recurrence).
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_folder.hpp"
#include "sasdata/atom_amplitudes.hpp"
#include "sasdata/envelope_shell.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sys/format.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo;

constexpr int lmax = 15, grid_order = 17, points = 100;
constexpr double s_max = 0.3;

// The model file in a folder of its own in the temporary folder, removed at the end.
const std::string& model_path() {
  static const pelmo::benchmarks::BenchFolder folder("pelmo-atfalmx-bench");
  static const std::string path = folder.file("atfalmx_bench.pdb").string();
  return path;
}

// Lysozyme's atom records, the original and its four shifted copies.
void write_model() {
  std::ifstream in(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  std::vector<std::string> atoms;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) atoms.push_back(line);
  }
  const double shifts[5][3] = {{0, 0, 0}, {32, 0, 0}, {0, 32, 0}, {0, 0, 32}, {32, 32, 0}};
  std::ofstream out(model_path());
  for (const auto& shift : shifts) {
    for (std::string line : atoms) {
      double xyz[3];
      read_formatted(line.substr(30, 24), "(3F8.3)", {&xyz[0], &xyz[1], &xyz[2]});
      line.replace(30, 24,
                   format_text("(3F8.3)", {xyz[0] + shift[0], xyz[1] + shift[1], xyz[2] + shift[2]}));
      out << line << "\n";
    }
  }
}

std::vector<double> grid() {
  std::vector<double> s(points);
  for (int k = 0; k < points; ++k) s[k] = s_max * k / (points - 1);
  return s;
}

struct Model {
  AtomModelSummary summary;
  std::vector<double> envelope;
  AmplitudeSet a{lmax, points}, c{lmax, points};
};

void run_atfalmx(const std::vector<double>& s, Model& m) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  open_unit(51, model_path(), spec);
  AtomAmplitudeRequest request;
  request.lmax = lmax;
  request.s = s;
  HydrogenMode mode;
  m.summary = atfalmx(51, console_output_unit, request, mode, m.envelope, m.a, m.c);
}

void BM_Atfalmx(benchmark::State& state) {
  write_model();
  cfact(MaxOrder::order50);
  agrid(lmax, grid_order);
  const std::vector<double> s = grid();
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect quiet(in, out);
  Model m;
  for (auto _ : state) {
    run_atfalmx(s, m);
    benchmark::DoNotOptimize(m.a.point(1));
  }
  state.counters["atoms"] = m.summary.atom_count;
}
BENCHMARK(BM_Atfalmx)->Unit(benchmark::kMillisecond);

void BM_SixPartialIntensities(benchmark::State& state) {
  write_model();
  cfact(MaxOrder::order50);
  agrid(lmax, grid_order);
  const std::vector<double> s = grid();
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect quiet(in, out);
  Model m;
  AmplitudeSet b(lmax, points);
  std::vector<double> terms[6];
  for (auto& t : terms) t.resize(points);
  for (auto _ : state) {
    run_atfalmx(s, m);
    const EnvelopeGeometry geometry = envelope_geometry(m.envelope);
    benchmark::DoNotOptimize(geometry.volume);
    border_amplitudes(m.envelope, m.summary.envelope_radius, lmax, s, b);
    intsum(m.a, 0, lmax, points, terms[0]);
    intsum(m.c, 0, lmax, points, terms[1]);
    intsum(b, 0, lmax, points, terms[2]);
    cross(m.a, m.c, 0, lmax, points, terms[3]);
    cross(m.a, b, 0, lmax, points, terms[4]);
    cross(m.c, b, 0, lmax, points, terms[5]);
    benchmark::DoNotOptimize(terms[5].data());
  }
}
BENCHMARK(BM_SixPartialIntensities)->Unit(benchmark::kMillisecond);

// The Debye sum of the same typed atoms: every pair once, sin(k·Δs·r) for the equidistant
// points by sin((k + 1)x) = 2 cos x · sin kx − sin (k − 1)x.
void BM_DebyeReference(benchmark::State& state) {
  write_model();
  const std::vector<double> s = grid();
  std::vector<TypedAtom> atoms;
  {
    OpenSpec spec;
    spec.status = FileStatus::existing;
    open_unit(52, model_path(), spec);
    AtomRecordReader reader(52, AtomReadingSetup{});
    TypedAtom atom;
    std::istringstream in;
    std::ostringstream out;
    ConsoleRedirect quiet(in, out);
    while (reader.next(atom)) atoms.push_back(atom);
    close_unit(52);
  }
  TypeFormFactors table;
  ffactxr(s, points, table);
  const std::size_t n = atoms.size();
  std::vector<double> f(n * points);
  for (std::size_t i = 0; i < n; ++i) {
    for (int k = 0; k < points; ++k) f[i * points + k] = table(k + 1, atoms[i].type);
  }
  const double step = s[1];
  std::vector<double> intensity(points);
  for (auto _ : state) {
    std::fill(intensity.begin(), intensity.end(), 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      const double* fi = &f[i * points];
      for (int k = 0; k < points; ++k) intensity[k] += fi[k] * fi[k];
      for (std::size_t j = 0; j < i; ++j) {
        const double dx = atoms[i].x - atoms[j].x, dy = atoms[i].y - atoms[j].y;
        const double dz = atoms[i].z - atoms[j].z;
        const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double* fj = &f[j * points];
        const double x = step * r, two_cos = 2 * std::cos(x);
        double previous = 0, current = std::sin(x);
        if (x == 0) {  // coincident atoms
          for (int k = 0; k < points; ++k) intensity[k] += 2 * fi[k] * fj[k];
          continue;
        }
        intensity[0] += 2 * fi[0] * fj[0];
        for (int k = 1; k < points; ++k) {
          intensity[k] += 2 * fi[k] * fj[k] * current / (k * x);
          const double next = two_cos * current - previous;
          previous = current;
          current = next;
        }
      }
    }
    benchmark::DoNotOptimize(intensity.data());
  }
}
BENCHMARK(BM_DebyeReference)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
