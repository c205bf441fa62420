// Save pdb and Align pdb. The source is read once per body and checked before the output file
// is opened, so a missing source makes no file of its name (nor an output of the header
// alone); each output is closed on every path.
#include "save_pdb.hpp"

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "mates.hpp"               // for symmatept, Point3d
#include "pdb_bodies.hpp"          // for loadpdb
#include "placement.hpp"           // for matrixtoeuler
#include "sasdata/geometry.hpp"    // for rotvec
#include "sys/captions.hpp"        // for outcstr, outdnum
#include "sys/clock.hpp"           // for s_stampch
#include "sys/fixed_text.hpp"      // for padded_text, significant_part
#include "sys/format.hpp"          // for format_text, read_formatted
#include "sys/held_name.hpp"       // for HeldName
#include "tool_files.hpp"          // for write_answer_text
#include "sys/run_inputs.hpp"  // for note_run_input
#include "sys/shell.hpp"           // for start_suite_program
#include "sys/units.hpp"           // for open_unit, write_line, close_unit, say
#include "sys/window_services.hpp" // for suite_directory
#include "transform_panel.hpp"     // for panel_redraw_start, panel_redraw_finish

namespace pelmo::modelbench {

namespace {

namespace fs = std::filesystem;

constexpr int save_unit = 32;
constexpr std::size_t record_length = 54;
constexpr std::size_t stamp_length = 54;
constexpr std::size_t source_name_length = 256;
constexpr const char* scene_separator = "   - - - - - - - - - - - - - - - - - - - ";
constexpr const char* align_separator = "   - - - - - - - - - - - - - - - - - - - - -";
constexpr const char* mates_separator = "   - - - - - - - - - - - - - - - - - - ";

enum class HeaderKind { scene, single, align };

// The kept records of a source file, each cut or padded to 54 characters; nothing when the
// file cannot be opened, with the lines of its failure on the text output.
std::optional<std::vector<std::string>> source_records(const std::string& name) {
  std::ifstream in(name);
  if (!in) {
    say(open_output_problem);
    return std::nullopt;
  }
  note_run_input(name);
  std::vector<std::string> kept;
  for (std::string line; std::getline(in, line);) {
    line = padded_text(line, record_length);
    if (kept_record(line)) kept.push_back(std::move(line));
  }
  if (in.bad()) {
    say(read_input_problem);
    say(open_output_problem);
    return std::nullopt;
  }
  return kept;
}

bool read_coordinates(const std::string& record, Point3d& p) {
  double x = 0, y = 0, z = 0;
  if (read_formatted(std::string_view(record).substr(30, 24), "(3F8.3)", {&x, &y, &z}) != 0)
    return false;
  p = {x, y, z};
  return true;
}

struct BodyMotion {
  double alpha = 0, beta = 0, gamma = 0;  // radians
  Point3d from{};  // the centre in the source's coordinates
  Point3d to{};    // where it stands now
  bool round_turn = false;  // the turned offset rounded to single precision (Align pdb)
};

Point3d as_point(const float* p) { return {p[0], p[1], p[2]}; }
Point3d as_point(const Vec3& p) { return {p[0], p[1], p[2]}; }

BodyMotion body_motion(const Scene& scene, int b, bool mates, bool align) {
  BodyMotion m;
  matrixtoeuler(scene, m.alpha, m.beta, m.gamma, b);
  m.round_turn = align;
  m.from = scene.bodycend[b];
  if (scene.ispdb[b] != 1) {
    // A surface body has no centre entry, nor records to move.
    m.to = as_point(scene.bodycen[b]);
    return m;
  }
  // A centre residue names one of the body's entries; its last, the centre entry, stands for
  // the centre as loaded (the loaded store keeps no centre), and a number typed beyond the
  // body counts as none.
  const int entries = scene.lastatom[b] - scene.lastatom[b - 1];
  const int r = scene.centreres[b] >= 1 && scene.centreres[b] <= entries ? scene.centreres[b] : 0;
  if (r == 0) {
    m.to = align || mates ? as_point(scene.bodycen[b]) : as_point(scene.atxyz[scene.lastatom[b]]);
  } else {
    if (r < entries) m.from = as_point(scene.atxyz0[scene.lastatom[b - 1] + r]);
    m.to = as_point(scene.bodycen[b]);
  }
  return m;
}

Point3d moved(const BodyMotion& m, const Point3d& p) {
  const Point3d d{p[0] - m.from[0], p[1] - m.from[1], p[2] - m.from[2]};
  Point3d t{};
  rotvec(d.data(), m.alpha, m.beta, m.gamma, t.data());
  Point3d q{};
  for (std::size_t i = 0; i < 3; ++i) {
    const double turned = m.round_turn ? static_cast<double>(static_cast<float>(t[i])) : t[i];
    q[i] = turned + m.to[i];
  }
  return q;
}

double degrees(double radians) { return radians * 180.0 / header_pi; }

void write_angles_and_centre(int unit, const BodyMotion& m, const Vec3& centre) {
  outdnum(unit, "Alpha              ", degrees(m.alpha));
  outdnum(unit, "Beta               ", degrees(m.beta));
  outdnum(unit, "Gamma              ", degrees(m.gamma));
  outdnum(unit, "X0              ", centre[0]);
  outdnum(unit, "Y0              ", centre[1]);
  outdnum(unit, "Z0              ", centre[2]);
}

void write_body_header(int unit, HeaderKind kind, const std::string& source, const BodyMotion& m,
                       const Vec3& centre) {
  const std::string name = padded_text(source, source_name_length);
  outcstr(unit, " Created by MODELBENCH ", padded_text(s_stampch(), stamp_length));
  if (kind == HeaderKind::single) {
    write_line(unit, std::string(" ") + scene_separator);
    outcstr(unit, " The origin file was   ", name);
  } else {
    outcstr(unit, " The initial filename", name);
  }
  write_angles_and_centre(unit, m, centre);
  write_line(unit, std::string(" ") + (kind == HeaderKind::align ? align_separator : scene_separator));
}

// The moved records of one body and its motion, the image `image` of the mates (0: the body);
// false on a coordinate that cannot be read.
bool write_moved_records(int unit, const std::vector<std::string>& records, const BodyMotion& m,
                         std::string& symbol, int image) {
  for (std::string record : records) {
    Point3d p{};
    if (!read_coordinates(record, p)) {
      say(read_coordinates_problem);
      say(read_input_problem);
      say(open_output_problem);
      return false;
    }
    Point3d q = moved(m, p);
    if (image > 0) {
      std::array<Point3d, 30> images{};
      int count = 0, flag = 0;
      symmatept(q, symbol, count, images, flag);
      q = images[static_cast<std::size_t>(image - 1)];
    }
    record.replace(30, 24, coordinate_fields(q[0], q[1], q[2]));
    write_line(unit, record);
  }
  return true;
}

bool open_output(const std::string& output) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  // The user names the file to save; a body saved over the file it was loaded from is the
  // user's choice (its records are read whole before the save opens), not a lost input.
  spec.updates_input = true;
  return open_unit(save_unit, output, spec) == io_success;
}

bool write_body(Bench& bench, int b, const std::string& output, HeaderKind kind) {
  Scene& scene = bench.scene;
  const std::string source(significant_part(scene.bodyfile[b]));
  const std::optional<std::vector<std::string>> records = source_records(source);
  if (!records) return false;
  if (!open_output(output)) {
    say(open_output_problem);
    return false;
  }
  const BodyMotion m = body_motion(scene, b, false, kind == HeaderKind::align);
  write_body_header(save_unit, kind, scene.bodyfile[b], m, scene.bodycen[b]);
  std::string symbol;
  const bool whole = write_moved_records(save_unit, *records, m, symbol, 0);
  close_unit(save_unit);
  return whole;
}

// The mates file of body n = nsymbase + 1: the images of every body 1..nsymbase, image after
// image of each body.
bool write_mates(Bench& bench, int n, const std::string& output) {
  Scene& scene = bench.scene;
  std::string symbol = scene.symgroup;
  std::array<Point3d, 30> images{};
  int count = 0, flag = 0;
  symmatept({0, 0, 0}, symbol, count, images, flag);
  if (flag != 0) count = 0;
  std::vector<std::vector<std::string>> sources;
  for (int f = 1; f <= scene.nsymbase; ++f) {
    auto records = source_records(std::string(significant_part(scene.bodyfile[f])));
    if (!records) return false;
    sources.push_back(std::move(*records));
  }
  if (!open_output(output)) {
    say(open_output_problem);
    return false;
  }
  const int unit = save_unit;
  outcstr(unit, " Created by MODELBENCH ", padded_text(s_stampch(), stamp_length));
  outcstr(unit, " Created from file ", padded_text(scene.bodyfile[n], source_name_length));
  outcstr(unit, " Using symmetry group ", scene.symgroup);
  write_angles_and_centre(unit, BodyMotion{}, scene.bodycen[n]);
  write_line(unit, std::string(" ") + mates_separator);
  bool whole = true;
  for (int f = 1; f <= scene.nsymbase && whole; ++f) {
    const BodyMotion m = body_motion(scene, f, true, false);
    for (int h = 1; h <= count && whole; ++h)
      whole = write_moved_records(unit, sources[static_cast<std::size_t>(f - 1)], m, symbol, h);
  }
  close_unit(unit);
  return whole;
}

}  // namespace

std::string save_file_name(int n, std::string_view source) {
  const std::string base = "phsave" + std::to_string(n);
  const std::string_view name = significant_part(source);
  if (name.substr(0, base.size()) != base) return base + ".pdb";
  const std::size_t k = base.size(), length = name.size();
  if (length >= k + 4) {
    // Characters k+1 … L−4 of the source follow the base name, then the "0" at character L−3.
    return base + std::string(name.substr(k, length - 4 - k)) + "0.pdb";
  }
  // A source of the base name without its extension: the "0" still goes to character L−3.
  std::string shorter = base;
  if (length >= 4) shorter[length - 4] = '0';
  return shorter + ".pdb";
}

bool kept_record(std::string_view record) {
  const std::string line = padded_text(record, record_length);
  const bool atom = line.compare(0, 4, "ATOM") == 0 || line.compare(0, 6, "HETATM") == 0;
  const std::string residue = line.substr(17, 3);
  return atom && residue != "HOH" && residue != "WAT" && line[12] != 'H' && line[13] != 'H';
}

std::string coordinate_fields(double x, double y, double z) {
  return format_text("(3F8.3)", {x, y, z});
}

bool write_current_records(const Scene& scene, int b, int unit) {
  const std::optional<std::vector<std::string>> records =
      source_records(std::string(significant_part(scene.bodyfile[b])));
  if (!records) return false;
  std::string symbol;
  return write_moved_records(unit, *records, body_motion(scene, b, false, false), symbol, 0);
}

bool save_body_file(Bench& bench, int b, const std::string& output) {
  return write_body(bench, b, output, HeaderKind::align);
}

namespace {

// Tells the user in a box which files the save wrote (nothing when it wrote none).
void show_saved_files(Bench& bench, const std::vector<std::string>& saved) {
  if (saved.empty()) return;
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  std::string text;
  for (const std::string& name : saved) {
    if (!text.empty()) text += "\n";
    text += saved_pdb_prefix + (folder / name).string();
  }
  bench_box(bench, text);
}

}  // namespace

void menusavepdb(Bench& bench) {
  Scene& scene = bench.scene;
  const bool symmetry = scene.matemode == symmetry_mates;
  std::vector<std::string> saved;
  auto save = [&](int b, HeaderKind kind) {
    const std::string output = save_file_name(b, scene.bodyfile[b]);
    const bool whole = symmetry && b == scene.nsymbase + 1 ? write_mates(bench, b, output)
                                                            : write_body(bench, b, output, kind);
    if (whole) saved.push_back(output);
    return whole;
  };
  if (scene.iactive == scene.whole_scene()) {
    for (int b = 1; b <= scene.nbody; ++b) {
      if (!save(b, HeaderKind::scene)) break;
      if (symmetry && b == scene.nsymbase + 1) break;
    }
  } else if (scene.iactive >= 1 && scene.iactive <= scene.nbody) {
    save(scene.iactive, HeaderKind::single);
  }
  show_saved_files(bench, saved);
}

namespace {

// The work directory up to its last character that is neither a blank nor a NUL, ending in
// "/" (empty before the first Add body).
std::string answer_directory(std::string_view workdir) {
  std::string d(workdir);
  while (!d.empty() && (d.back() == ' ' || d.back() == '\0')) d.pop_back();
  if (!d.empty() && d.back() != '/') d += '/';
  return d;
}

}  // namespace

std::string align_answers(std::string_view workdir, const std::string& first,
                          const std::string& second) {
  const std::string d = answer_directory(workdir);
  return d + first + "\n1\n" + d + second + "\n" + d + aligned_file + "\n";
}

void menualign(Bench& bench) {
  Scene& scene = bench.scene;
  // Two benches aligning in one folder would take each other's answers and aligned model: the
  // answer file is held from the bodies' writing to the aligned model's loading.
  const HeldName held(align_answer_file, "fitrefine");
  if (!held.held()) {
    bench_box(bench, held.refusal());
    return;
  }
  std::string names[2];
  for (int k = 1; k <= 2; ++k) {
    names[k - 1] = save_file_name(k, scene.bodyfile[k]);
    if (!write_body(bench, k, names[k - 1], HeaderKind::align)) return;
  }
  const std::string answers = align_answers(scene.workdir, names[0], names[1]);
  write_answer_text(align_answer_file, answers);
  // An output of an earlier run is not taken for this one's.
  std::error_code error;
  fs::remove(answer_directory(scene.workdir) + aligned_file, error);
  scene.suitedir = suite_directory();
  // The aligner is found by the suite rule; one that cannot start leaves no aligned body.
  std::string reason;
  start_suite_program({align_program}, bench_command_name, align_answer_file, reason);
  scene.bodyfile[2] = aligned_file;
  scene.nbody = 1;
  int status = 0;
  loadpdb(bench, scene.bodyfile[2], status);
  scene.showextra = 1;
  scene.atomnum[scene.nbody] = 0;
  scene.scenesized = scene.scenesize;
  scene.iactive = scene.ibodypanel = scene.nbody;
  scene.ilabelgap = static_cast<std::int16_t>(scene.labelgap);
  panel_redraw_start(bench);
  panel_redraw_finish(bench, false);
}

}  // namespace pelmo::modelbench
