// The PDB loader reads the file once for the trace atoms (columns 31–54 as three F8.3 fields)
// and once through libpelmo's loapdb for the centre, so that the bench places a body about the
// same centre as the amplitude tools that read the file after it. Coordinates beyond what an
// F8.3 field shows are not taken.
#include "pdb_bodies.hpp"

#include <cmath>
#include <filesystem>
#include <string>

#include "placement.hpp"          // for resetfreemats
#include "rendering.hpp"          // for refreshnz
#include "sasdata/pdb_io.hpp"     // for loapdb
#include "sys/failure.hpp"        // for Failure
#include "sys/fixed_text.hpp"     // for significant_part
#include "sys/format.hpp"         // for read_formatted, write_list_directed
#include "sys/units.hpp"          // for open_unit, read_line, close_unit

namespace pelmo::modelbench {

namespace {

// Longest line the loader reads of a record.
constexpr std::size_t pdb_line_length = 256;

char column(std::string_view line, std::size_t c) { return line.size() >= c ? line[c - 1] : ' '; }

// A coordinate an F8.3 field shows in its eight digits (an exponent can read far more, and
// infinity, which no sum or size of the body would survive).
bool shown_in_f8(double v) { return std::isfinite(v) && std::abs(v) < 1e8; }

// The mean of the atoms loapdb "ALL" reads from the open unit; nothing when loapdb refuses
// the file (it then also refuses it to the tools).
std::optional<std::array<double, 3>> reader_centre(int unit) {
  if (rewind_unit(unit) != io_success) return std::nullopt;
  PdbFields fields;
  fields.centre = true;
  fields.coordinates = false;
  AtomList atoms;
  try {
    loapdb("READ", unit, -1, "ALL", fields, atoms);
  } catch (const Failure&) {
    return std::nullopt;
  }
  return atoms.centre;
}

struct TraceRead {
  int stored = 0;       // m
  int atom_records = 0; // c
  float sum[3] = {0, 0, 0};
  float low[3] = {1000.0f, 1000.0f, 1000.0f};
  float high[3] = {-1000.0f, -1000.0f, -1000.0f};
  bool full = false;
};

// Reads the ATOM records into the store from entry s + 1 while it has room for the next atom
// and the centre entry after it.
TraceRead read_trace_atoms(Scene& scene, int unit, int s, int b) {
  TraceRead read;
  std::string line;
  while (true) {
    if (s + read.stored + 2 > atom_capacity) {
      read.full = true;
      break;
    }
    if (read_line(unit, line) != io_success) break;
    if (line.size() > pdb_line_length) line.resize(pdb_line_length);
    if (line.compare(0, 4, "ATOM") != 0) continue;
    double x = 0, y = 0, z = 0;
    if (read_formatted(line, "(30X,3F8.3)", {&x, &y, &z}) != io_success) continue;
    if (!shown_in_f8(x) || !shown_in_f8(y) || !shown_in_f8(z)) continue;
    const float p[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    for (int j = 0; j < 3; ++j) read.sum[j] += p[j];
    ++read.atom_records;
    const bool ca = column(line, 14) == 'C' && column(line, 15) == 'A';
    if (!ca && column(line, 14) != 'P') continue;
    if (ca) scene.repatom[b] = "CA";
    if (column(line, 14) == 'P' && column(line, 15) == ' ') scene.repatom[b] = "P ";
    ++read.stored;
    float* stored = scene.atxyz[s + read.stored];
    float* loaded = scene.atxyz0[s + read.stored];
    for (int j = 0; j < 3; ++j) {
      stored[j] = loaded[j] = p[j];
      read.low[j] = std::min(read.low[j], p[j]);
      read.high[j] = std::max(read.high[j], p[j]);
    }
  }
  return read;
}

}  // namespace

void bench_box(Bench& bench, std::string_view text) {
  bench.graphics.services().message_box(text, bench_box_title);
}

void loadpdb(Bench& bench, std::string_view name, int& status) {
  status = 0;
  Scene& scene = bench.scene;
  const int n = scene.nbody, b = n + 1;
  if (n >= most_bodies) {
    bench_box(bench, too_many_bodies_text);
    scene.iactive = n + 2;
    return;
  }
  const std::string path(significant_part(name));
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    bench_box(bench, pdb_missing_text);
    return;
  }
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(pdb_unit, path, spec) != io_success) {
    bench_box(bench, pdb_open_text);
    return;
  }
  scene.bodypath[b] = std::filesystem::absolute(path, error).string();
  const int s = scene.lastatom[n];
  const TraceRead read = read_trace_atoms(scene, pdb_unit, s, b);
  if (read.full) write_list_directed(console_output_unit, {pdb_truncated_text, read.stored});
  std::optional<std::array<double, 3>> centre = read.stored > 0 ? reader_centre(pdb_unit)
                                                                : std::nullopt;
  // A centre of records beyond the trace's (HETATM coordinates with exponents) that single
  // precision cannot hold gives way to the trace atoms' mean.
  if (centre && !(shown_in_f8((*centre)[0]) && shown_in_f8((*centre)[1]) && shown_in_f8((*centre)[2])))
    centre.reset();
  close_unit(pdb_unit);
  if (read.stored == 0) {
    bench_box(bench, pdb_no_atoms_text);
    scene.iactive = 1;
    return;
  }
  scene.lastatom[b] = s + read.stored + 1;
  for (int j = 0; j < 3; ++j) {
    scene.bodycen[b][static_cast<std::size_t>(j)] =
        centre ? static_cast<float>((*centre)[static_cast<std::size_t>(j)])
               : read.sum[j] / static_cast<float>(read.atom_records);
  }
  float volume = 1.0f;
  for (int j = 0; j < 3; ++j) volume *= read.high[j] - read.low[j];
  if (volume < 0.0f) volume = 1.0f;
  const float size = 1.5f * std::exp(std::log(volume) / 3.0f);
  float* centre_entry = scene.atxyz[scene.lastatom[b]];
  for (int j = 0; j < 3; ++j) centre_entry[j] = scene.bodycen[b][static_cast<std::size_t>(j)];
  register_body(bench, 1, size);
}

void register_body(Bench& bench, int ispdb, float size) {
  Scene& scene = bench.scene;
  const int n = scene.nbody, b = n + 1;
  if (ispdb == 1) {
    scene.lastpnt[b] = scene.lastpnt[n];
    scene.lastedge[b] = scene.lastedge[n];
    scene.lastface[b] = scene.lastface[n];
  } else {
    scene.lastatom[b] = scene.lastatom[n];
  }
  scene.scenesize = std::max(scene.scenesize, size);
  resetfreemats(scene);
  scene.nbody = b;
  scene.ispdb[b] = ispdb;
  spanslots(scene);
  scene.iactive = b;
  spancentres(scene);
  if (ispdb == 0) refreshnz(bench);
  Mat4& m = scene.bodymat[b];
  for (int i = 1; i <= 3; ++i) at(m, i, 4) = scene.bodycen[b][static_cast<std::size_t>(i - 1)];
  for (int j = 0; j < 3; ++j)
    scene.bodycend[b][static_cast<std::size_t>(j)] = scene.bodycen[b][static_cast<std::size_t>(j)];
  scene.bodymat0[b] = m;
  scene.loadedcentre[b] = scene.bodycen[b];
}

}  // namespace pelmo::modelbench
