// The multi-body fit's files. The answers carry the angles as F11.4 degrees: clusterfit reads
// free-format reals and returns absolute placements, which are applied from the loaded
// coordinates, so whole degrees would turn every group body by up to 1° on a Refine that finds
// nothing better. The readers take a bounded prefix of their file and check every line before
// they use it.
#include "cluster_fit.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <span>

#include "panels.hpp"             // for panel_pi
#include "pdb_bodies.hpp"         // for loadpdb
#include "placement.hpp"          // for matrixtoeuler, applyall
#include "sasdata/geometry.hpp"   // for eulrot
#include "save_pdb.hpp"           // for write_current_records, open_output_problem
#include "sys/fixed_text.hpp"     // for significant_part, trimmed_text
#include "sys/format.hpp"         // for format_text, read_formatted, list_directed_text
#include "sys/units.hpp"          // for open_unit, close_unit, say
#include "tool_files.hpp"         // for write_answer_text
#include "two_body_files.hpp"     // for amplitude_file_name

namespace pelmo::modelbench {

namespace {

namespace fs = std::filesystem;

constexpr int previous_unit = 33;
constexpr std::size_t status_read_limit = std::size_t{1} << 16;
constexpr std::size_t model_read_limit = std::size_t{1} << 24;
constexpr std::size_t status_fields = 6;
constexpr std::size_t field_width = 8;
constexpr const char* subunit_rule = "***************************************";
// Each of the three numeric header captions is 27 characters long, padded with blanks, so the
// numbers start at index 27. The amplitude name is cut at the same place.
constexpr std::size_t header_caption_length = 27;

std::string integer_line(int value) { return format_text("(I5)", {value}); }
std::string real_line(double value) { return format_text("(F11.4)", {value}); }
std::string free_line(double value) { return list_directed_text({value}); }
std::string free_line(int value) { return list_directed_text({value}); }

double degrees(double radians) { return radians * 180.0 / panel_pi; }

// The centre the answers give for body b: its centre entry, or bodycen for a surface body.
Vec3 answer_centre(const Scene& scene, int b) {
  if (scene.ispdb[b] != 1) return scene.bodycen[b];
  // The last entry of a body's atom range holds its centre, not an atom. The atoms of body b are
  // therefore lastatom[b - 1] + 1 to lastatom[b] - 1.
  const float* c = scene.atxyz[scene.lastatom[b]];
  return {c[0], c[1], c[2]};
}

// Bodies count from 1, so 0 can stand for an empty group. The refusal and the answers both use
// this function and so agree on whether there is a rotation centre to give.
int lowest_group_body(const Scene& scene) {
  for (int b = 1; b <= scene.nbody; ++b)
    if (scene.ingroup[b] == 1) return b;
  return 0;
}

// The lines of a text, at most `limit` of them, each without its line end.
std::vector<std::string_view> text_lines(std::string_view text, std::size_t limit) {
  std::vector<std::string_view> lines;
  while (!text.empty() && lines.size() < limit) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // A last line without a line end is still kept. A text that ends in a line end gives no extra
    // empty line: "a\n" is one line, "a\nb" is two.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// At most `limit` bytes of a file; nothing when it cannot be opened.
std::optional<std::string> file_prefix(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(limit));
  // A file shorter than the limit ends the read early, and gcount gives the bytes that arrived. An
  // empty file thus gives an empty text, which differs from a file that cannot be opened.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// Three or six F8.3 fields from the start of `fields`, each of them not blank.
bool read_fixed_reals(std::string_view fields, std::span<double> values) {
  assert(values.size() == 3 || values.size() == status_fields);
  if (fields.size() < values.size() * field_width) return false;
  std::vector<FormatTarget> targets;
  for (std::size_t k = 0; k < values.size(); ++k) {
    // Fortran's F editing reads a blank field as zero, which would pass for a real angle or
    // coordinate. A blank field therefore fails the whole line.
    if (trimmed_text(fields.substr(k * field_width, field_width)).empty()) return false;
    targets.emplace_back(&values[k]);
  }
  const std::string format = values.size() == status_fields ? "(6F8.3)" : "(3F8.3)";
  return read_formatted(fields.substr(0, values.size() * field_width), format, targets) == 0 &&
         std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

std::optional<RefinedPlacement> result_line(std::string_view line) {
  std::array<double, status_fields> v{};
  if (!read_fixed_reals(line, v)) return std::nullopt;
  return RefinedPlacement{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
}

// A header line of the model file: its caption, then three F8.3 fields.
bool header_values(std::string_view line, std::string_view caption, std::array<double, 3>& v) {
  // The length test comes before the cut at index 27, because substr throws when its start lies
  // beyond the end of the line.
  if (line.substr(0, caption.size()) != caption || line.size() < header_caption_length) return false;
  return read_fixed_reals(line.substr(header_caption_length), v);
}

// Index 13 is the second character of the PDB atom name, so " CA " matches while calcium, written
// "CA  ", does not. The 54 characters asked for cover the coordinates at indexes 30 to 53, which
// the caller then cuts out.
bool trace_record(std::string_view line) {
  if (line.substr(0, 4) != "ATOM" || line.size() < 54) return false;
  return (line[13] == 'C' && line[14] == 'A') || line[13] == 'P';
}

}  // namespace

// Amplitude files are checked first and the first body without one is named: if body 2 lacks its
// file, the box reads "Missing *.alm files from 2 loaded body". A scene without bodies passes that
// loop and is refused for its empty group.
std::string cluster_refusal(const Scene& scene) {
  for (int b = 1; b <= scene.nbody; ++b) {
    if (!trimmed_text(scene.malmfile[b]).empty()) continue;
    std::string box = missing_amplitudes_text;
    box.append(std::to_string(b)).append(missing_amplitudes_tail);
    return box;
  }
  // Without a group the answers would lack the centre lines and shift every later answer.
  if (scene.iactive == scene.whole_scene() || lowest_group_body(scene) == 0)
    return all_bodies_active_text;
  return {};
}

// Position alone gives an answer its meaning, so the count must hold: five lines, three for the
// group centre, nine per body and four for the steps. Two bodies with a group make 5 + 3 + 18 + 4
// = 30 lines.
std::vector<std::string> cluster_answers(const Scene& scene, ClusterRun run) {
  std::vector<std::string> lines;
  lines.emplace_back(trimmed_text(scene.mfitfile));
  lines.emplace_back(trimmed_text(scene.mdatafile));
  lines.push_back(integer_line(scene.msunits));
  lines.push_back(real_line(scene.mrange));
  lines.push_back(integer_line(scene.nbody));
  if (const int c = lowest_group_body(scene); c > 0)
    for (const float v : scene.bodycen[c]) lines.push_back(real_line(v));
  for (int b = 1; b <= scene.nbody; ++b) {
    lines.push_back(amplitude_file_name(scene.malmfile[b]));
    lines.push_back(real_line(scene.mafact[b]));
    // matrixtoeuler gives the body's current rotation in radians; the answer lines carry degrees.
    double angles[3] = {0, 0, 0};
    matrixtoeuler(scene, angles[0], angles[1], angles[2], b);
    for (const double a : angles) lines.push_back(real_line(degrees(a)));
    for (const float v : answer_centre(scene, b)) lines.push_back(real_line(v));
    lines.emplace_back(scene.ingroup[b] == 1 ? "N" : "Y");
  }
  const bool refine = run == ClusterRun::refine;
  lines.push_back(free_line(scene.spacestep));
  lines.push_back(free_line(refine ? 1 : 0));
  lines.push_back(free_line(scene.angstep));
  lines.push_back(free_line(refine ? 2 : 0));
  return lines;
}

bool write_cluster_answers(const std::vector<std::string>& lines, const std::string& path) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return write_answer_text(path, text);
}

std::vector<std::string> cluster_command(const std::string& suite_directory) {
  // The directory and the program's word are joined without a separator, so a directory passed
  // here must end with one. An empty string leaves the bare word.
  return {suite_directory + cluster_program, cluster_answer_file};
}

ClusterStatus parse_cluster_status(std::string_view text, int bodies) {
  ClusterStatus status;
  // The count is tested before the cast below, where a negative number would turn into a huge line
  // limit.
  if (bodies < 0 || bodies > most_bodies) return status;
  const std::vector<std::string_view> lines =
      text_lines(text, static_cast<std::size_t>(bodies) + 1);
  if (lines.empty()) return status;
  if (lines[0].substr(0, std::string_view(cluster_error_marker).size()) == cluster_error_marker) {
    // The outcome is still unreadable at this point, so a marker without its message line is
    // reported as a run that left no usable status.
    if (lines.size() < 2) return status;
    status.outcome = ClusterOutcome::tool_error;
    status.message = std::string(significant_part(lines[1]));
    return status;
  }
  status.outcome = ClusterOutcome::normal;
  for (int b = 1; b <= bodies; ++b) {
    const std::size_t k = static_cast<std::size_t>(b);
    status.placements.push_back(k < lines.size() ? result_line(lines[k]) : std::nullopt);
  }
  return status;
}

ClusterStatus read_cluster_status(const std::string& path, int bodies) {
  const std::optional<std::string> text = file_prefix(path, status_read_limit);
  return text ? parse_cluster_status(*text, bodies) : ClusterStatus{};
}

bool placements_complete(const Scene& scene, const ClusterStatus& status) {
  if (status.outcome != ClusterOutcome::normal) return false;
  // This keeps the index b - 1 below within the list. A missing line matters only for a group
  // body; a fixed one may lack it.
  if (static_cast<int>(status.placements.size()) < scene.nbody) return false;
  for (int b = 1; b <= scene.nbody; ++b)
    if (scene.ingroup[b] == 1 && !status.placements[static_cast<std::size_t>(b - 1)]) return false;
  return true;
}

void apply_refined_placements(Scene& scene,
                              const std::vector<std::optional<RefinedPlacement>>& placements) {
  const int bodies = std::min(scene.nbody, static_cast<int>(placements.size()));
  for (int b = 1; b <= bodies; ++b) {
    const std::optional<RefinedPlacement>& p = placements[static_cast<std::size_t>(b - 1)];
    if (scene.ingroup[b] != 1 || scene.ispdb[b] != 1 || !p) continue;
    const double to_radians = panel_pi / 180.0;
    Matrix3 r;
    eulrot(p->angles[0] * to_radians, p->angles[1] * to_radians, p->angles[2] * to_radians, r);
    // The matrix is rounded to single precision before use, so the atoms are turned by exactly the
    // values that bodymat receives below.
    for (double& e : r) e = static_cast<float>(e);
    const Vec3 s{static_cast<float>(p->centre[0]), static_cast<float>(p->centre[1]),
                 static_cast<float>(p->centre[2])};
    const std::array<double, 3>& c0 = scene.bodycend[b];
    // The loop stops before the centre entry, which is set to the new centre after it.
    for (int k = scene.lastatom[b - 1] + 1; k < scene.lastatom[b]; ++k) {
      const float* p0 = scene.atxyz0[k];
      const double d[3] = {p0[0] - c0[0], p0[1] - c0[1], p0[2] - c0[2]};
      for (int i = 0; i < 3; ++i) {
        double turned = 0.0;
        // The matrix is stored column by column, element (i, j) at 3 * j + i. Without rotation, an
        // atom loaded at (12, 0, 0) about centre (10, 0, 0) and sent to (5, 5, 5) lands at (7, 5,
        // 5).
        for (int j = 0; j < 3; ++j) turned += r[3 * j + i] * d[j];
        scene.atxyz[k][i] = static_cast<float>(turned) + s[static_cast<std::size_t>(i)];
      }
    }
    // bodycen, the centre entry and column 4 of the matrix must all hold the same centre, since
    // the next run's answers read the first two and its angles come from the body's rotation.
    scene.bodycen[b] = s;
    for (int i = 0; i < 3; ++i) scene.atxyz[scene.lastatom[b]][i] = s[static_cast<std::size_t>(i)];
    Mat4& m = scene.bodymat[b];
    m = identity_matrix();
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) at(m, i, j) = static_cast<float>(r[3 * (j - 1) + i - 1]);
    for (int i = 1; i <= 3; ++i) at(m, i, 4) = s[static_cast<std::size_t>(i - 1)];
  }
}

std::optional<std::vector<ModelSubunit>> parse_cluster_model(std::string_view text,
                                                             std::string& message) {
  std::vector<ModelSubunit> units;
  // A line takes at least one byte, so a text within the byte limit is never cut short by using
  // that number as the line limit.
  const std::vector<std::string_view> lines = text_lines(text, model_read_limit);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string_view line = lines[k];
    if (line.substr(0, 39) == subunit_rule) {
      if (units.size() == static_cast<std::size_t>(most_bodies)) {
        message = "more subunits than bodies";
        return std::nullopt;
      }
      // A header takes the rule row and the five lines after it: with the rule at index 10, index
      // 15 must exist, hence at least 16 lines.
      if (k + 6 > lines.size()) {
        message = "subunit header ends early";
        return std::nullopt;
      }
      ModelSubunit unit;
      unit.amplitudes = std::string(trimmed_text(lines[k + 1].substr(std::min<std::size_t>(
          lines[k + 1].size(), header_caption_length))));
      if (!header_values(lines[k + 3], " Old center positioned at  ", unit.old_centre) ||
          !header_values(lines[k + 4], " Rotated by Euler angles   ", unit.angles) ||
          !header_values(lines[k + 5], " New center positioned at  ", unit.new_centre)) {
        message = "bad subunit header";
        return std::nullopt;
      }
      units.push_back(std::move(unit));
      // The loop's own increment then moves to the first line after the header.
      k += 5;
      continue;
    }
    // Atoms before the first header belong to no subunit and are passed over. An atom line with
    // unreadable coordinates is skipped too, whereas a bad header ends the reading.
    if (units.empty() || !trace_record(line)) continue;
    std::array<double, 3> p{};
    if (read_fixed_reals(line.substr(30), p)) units.back().trace.push_back(p);
  }
  if (units.empty()) {
    message = "no subunit";
    return std::nullopt;
  }
  return units;
}

std::optional<std::vector<ModelSubunit>> read_cluster_model(const std::string& path,
                                                            std::string& message) {
  const std::optional<std::string> text = file_prefix(path, model_read_limit);
  if (!text) {
    message = "cannot open " + path;
    return std::nullopt;
  }
  return parse_cluster_model(*text, message);
}

// Refine calls this before it applies the new placements; called afterwards, the file would hold
// the refined positions instead of the previous ones.
void appendprevious(Bench& bench) {
  const Scene& scene = bench.scene;
  std::error_code error;
  fs::remove(previous_file, error);
  OpenSpec spec;
  // The file is opened and closed once per body, so each opening must continue at the end or it
  // would overwrite the body before.
  spec.position = FilePosition::append;
  for (int b = 1; b <= scene.nbody; ++b) {
    if (scene.ingroup[b] != 1) continue;
    if (open_unit(previous_unit, previous_file, spec) != io_success) {
      say(open_output_problem);
      return;
    }
    const bool whole = write_current_records(scene, b, previous_unit);
    // The unit is closed before the result is looked at, so a failed write does not leave it open.
    close_unit(previous_unit);
    if (!whole) return;
  }
}

void load_previous_body(Bench& bench) {
  Scene& scene = bench.scene;
  // The name goes into the slot after the last body, the one the added body will take, before the
  // loader runs.
  scene.bodyfile[scene.nbody + 1] = previous_file;
  int status = 0;
  loadpdb(bench, previous_file, status);
}

}  // namespace pelmo::modelbench
