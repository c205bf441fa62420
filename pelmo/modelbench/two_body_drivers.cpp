// The two-body drivers. The tool runs to its end before anything is read (nothing is left
// running and no endless poll can start): a tool that ends without its status file, or with
// a success status but no fit file, is reported as a run that failed.
#include "two_body_drivers.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "drawing.hpp"         // for clearview, setview, drawgrid, solidlines, dottedlines
#include "fit_plot.hpp"        // for draw_fit
#include "gauss_jordan.hpp"    // for gaussj
#include "key_loop.hpp"        // for bench_pi
#include "mates.hpp"           // for symmates
#include "num/dense.hpp"       // for matmat
#include "pdb_bodies.hpp"      // for bench_box, loadpdb
#include "placement.hpp"       // for applyall, eulertomatrix
#include "rendering.hpp"       // for phrbvi
#include "sasdata/geometry.hpp" // for eulrot
#include "sys/fixed_text.hpp"  // for significant_part
#include "sys/held_name.hpp"   // for HeldName
#include "sys/shell.hpp"       // for start_suite_program
#include "sys/window_services.hpp"  // for suite_directory
#include "tool_files.hpp"        // for file_text, remove_file, first_line, write_answer_text
#include "two_body_files.hpp"

namespace pelmo::modelbench {

namespace {

namespace fs = std::filesystem;

using Matrix3d = Matrix3;  // column by column

// A file's lines without their line ends.
std::vector<std::string> text_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(file_text(path));
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// The error markers that both drivers recognise: every tool of the panel's.
std::vector<std::string> driver_tools(bool refine) {
  std::vector<std::string> tools;
  for (int mode = 1; mode <= 3; ++mode) tools.push_back(tool_word(mode, refine));
  return tools;
}

// The model file a run writes in the current directory, blank for a tool that writes none:
// symamp and symduo name their multimer after the fit file (its name less the last four
// characters, with ".pdb"), duorefine and duorefine2 always write duorefine.pdb and
// duorefine2.pdb.
std::string written_model(const Scene& scene, bool refine) {
  if (scene.fitmode == symmetric_mode) {
    const std::string fit(significant_part(scene.fitfile));
    return (fit.size() > 4 ? fit.substr(0, fit.size() - 4) : std::string()) + ".pdb";
  }
  if (!refine) return {};
  return std::string(tool_word(scene.fitmode, true)) + ".pdb";
}

// Whether the run's model file is the file of a loaded body: a data file lyz.dat gives lyz.fit
// and lyz.pdb in symmetric mode, and a body loaded as duorefine.pdb would be the heterodimer
// Refine's model. The run would overwrite it before the bench reloads it, so it is refused;
// another fit file (or body file) name gets it going.
bool model_would_replace_a_body(const Scene& scene, bool refine) {
  const std::string model = written_model(scene, refine);
  if (model.empty()) return false;
  for (int b = 1; b <= scene.nbody; ++b) {
    const std::string& body = scene.bodypath[b].empty() ? scene.bodyfile[b] : scene.bodypath[b];
    std::error_code error;
    if (fs::equivalent(model, std::string(significant_part(body)), error)) return true;
  }
  return false;
}

// What one run gave back: the status file's lines (empty when the run failed before it), or
// why the run was not started; and the holds of its files, kept until the command has read
// them.
struct ToolRun {
  bool ran = false;
  std::vector<std::string> status;
  std::string refusal;
  std::vector<HeldName> holds;
};

// Writes the answers, deletes the old status (and fit) file, runs the tool to its end and
// reads its status file, which is then deleted.
ToolRun run_tool(Bench& bench, const std::string& tool, const std::string& answers) {
  Scene& scene = bench.scene;
  const std::string answer = answer_file_name(tool), status = status_file_name(tool);
  // The answer and status files are held from their writing to their reading, and the fit
  // file until the command has drawn it; the tool runs under these holds: no other run in the
  // folder (another bench's tool writes the same default fit file) writes any of them
  // meanwhile, so what is read is what the run started here wrote.
  ToolRun run;
  for (const std::string& name : {status, std::string(significant_part(scene.fitfile))}) {
    if (name.empty()) continue;
    run.holds.emplace_back(name, tool);
    if (!run.holds.back().held()) {
      ToolRun refused;
      refused.refusal = run.holds.back().refusal();
      return refused;
    }
    run.holds.back().share_with_started_programs();
  }
  write_answer_text(answer, answers);
  remove_file(scene.fitfile);
  remove_file(status);
  scene.suitedir = suite_directory();
  // The tool is found by the suite rule; one that cannot start gives the run's error box.
  std::string reason;
  const int code = start_suite_program({tool, answer}, bench_command_name, {}, reason);
  run.status = text_lines(status);
  remove_file(status);
  run.ran = code == 0 || !run.status.empty();
  return run;
}

// The answer of a tool's run: its error box, or the result texts; false when the command ends.
// A refinement program's refusal by its contact test gets the hint of what to change.
bool read_back(Bench& bench, const ToolRun& run, bool refine, ResultTexts& texts,
               const std::string& contact_hint = {}) {
  const char* run_error = refine ? refine_run_error : compute_run_error;
  if (!run.refusal.empty()) {
    bench.graphics.activate();
    bench_box(bench, run.refusal);
    return false;
  }
  if (!run.ran || run.status.empty()) {
    bench.graphics.activate();
    bench_box(bench, run_error);
    return false;
  }
  const std::string second = run.status.size() > 1 ? run.status[1] : std::string();
  if (status_failed(run.status[0], driver_tools(refine))) {
    bench.graphics.activate();
    std::string message(significant_part(second));
    if (!contact_hint.empty() && is_contact_refusal(message)) message += ". " + contact_hint;
    bench_box(bench, message + " ");
    return false;
  }
  const bool pair = bench.scene.fitmode == heterodimer_mode;
  texts = cut_result_texts(run.status.size() > 1 ? second : run.status[0], pair ? 3 : 2);
  std::error_code error;
  if (!fs::exists(std::string(significant_part(bench.scene.fitfile)), error)) {
    bench.graphics.activate();
    bench_box(bench, run_error);
    return false;
  }
  return true;
}

// The rotation block of a placement.
Matrix3d rotation_of(const Mat4& m) {
  Matrix3d r{};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) r[3 * (j - 1) + i - 1] = at(m, i, j);
  return r;
}

// The products, in double precision, of the Refine step: R·v or Rᵀ·v, 3-vector sums and
// differences, single and double placements, A·B, T(v) and H(R).
std::array<double, 3> rotated(const Matrix3d& r, const std::array<double, 3>& v, bool transposed = false) {
  std::array<double, 3> out{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      out[i] += (transposed ? r[3 * i + k] : r[3 * k + i]) * v[k];
  return out;
}

std::array<double, 3> point(const float* p) { return {p[0], p[1], p[2]}; }
std::array<double, 3> point(const Vec3& p) { return {p[0], p[1], p[2]}; }
void store(float* to, const std::array<double, 3>& v) {
  for (int k = 0; k < 3; ++k) to[k] = static_cast<float>(v[k]);
}
std::array<double, 3> plus(std::array<double, 3> a, const std::array<double, 3>& b) {
  for (int k = 0; k < 3; ++k) a[k] += b[k];
  return a;
}
std::array<double, 3> minus(std::array<double, 3> a, const std::array<double, 3>& b) {
  for (int k = 0; k < 3; ++k) a[k] -= b[k];
  return a;
}

Mat4d to_double(const Mat4& m) {
  Mat4d d{};
  for (std::size_t k = 0; k < 16; ++k) d[k] = m[k];
  return d;
}
Mat4 to_single(const Mat4d& d) {
  Mat4 m{};
  for (std::size_t k = 0; k < 16; ++k) m[k] = static_cast<float>(d[k]);
  return m;
}
Mat4d product(const Mat4d& a, const Mat4d& b) {
  Mat4d c{};
  matmat(4, 4, a, b, c);
  return c;
}
Mat4d translation(const std::array<double, 3>& v) {
  Mat4d t = to_double(identity_matrix());
  for (int k = 0; k < 3; ++k) t[12 + k] = v[k];
  return t;
}
Mat4d turn(const Matrix3d& r) {
  Mat4d h{};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) h[4 * j + i] = r[3 * j + i];
  h[15] = 1.0;
  return h;
}

// Body 3 takes the old placement of body `from`: centre C and rotation R, column 4 (C, 1).
void keep_old_place(Scene& scene, int from) {
  scene.bodycen[3] = scene.bodycen[from];
  Mat4 m = scene.bodymat[from];
  for (int i = 1; i <= 3; ++i) at(m, i, 4) = scene.bodycen[from][static_cast<std::size_t>(i - 1)];
  at(m, 4, 1) = at(m, 4, 2) = at(m, 4, 3) = 0.0f;
  at(m, 4, 4) = 1.0f;
  scene.bodymat[3] = m;
}

// The bodies of the mode: atomic bodies 1 and 2 (heterodimer), or atomic body 1 with its
// two-fold copy or its mates as body 2.
bool refine_bodies_ready(const Scene& scene) {
  if (scene.nbody < 2 || scene.ispdb[1] != 1 || scene.ispdb[2] != 1) return false;
  if (scene.fitmode == homodimer_mode) return scene.matemode == homodimer_mates;
  if (scene.fitmode == symmetric_mode) return scene.matemode == symmetry_mates;
  return true;
}

void apply_heterodimer(Scene& scene, const Matrix3d& e, const std::array<double, 3>& s) {
  const Matrix3d r1 = rotation_of(scene.bodymat[1]);
  // duorefine turns body 2 about its rotation centre as placed: the centre residue where one
  // is set, else the centre entry.
  const int residue = scene.centreres[2];
  const int pivot_entry =
      residue > 0 && scene.lastatom[1] + residue < scene.lastatom[2] ? scene.lastatom[1] + residue
                                                                      : scene.lastatom[2];
  const auto c1 = point(centre_entry(scene, 1));
  const auto b = rotated(r1, minus(point(scene.atxyz[pivot_entry]), c1), true);
  // The refined motion: E about that centre and the shift s, both in body 1's frame.
  auto moved = [&](const std::array<double, 3>& p) {
    const auto local = rotated(e, minus(rotated(r1, minus(p, c1), true), b));
    return plus(c1, rotated(r1, plus(plus(local, b), s)));
  };
  const Vec3 named_centre = scene.bodycen[2];
  int k = 0;
  for (int entry = scene.lastatom[1] + 1; entry <= scene.lastatom[2]; ++entry) {
    ++k;
    const auto p = point(scene.atxyz[entry]);
    store(scene.atxyz[scene.lastatom[2] + k], p);
    store(scene.atxyz0[scene.lastatom[2] + k], p);
    store(scene.atxyz[entry], moved(p));
  }
  scene.lastatom[3] = scene.lastatom[2] + k;
  keep_old_place(scene, 2);
  Mat4 m1 = scene.bodymat[1];
  Mat4 inverse = m1, unused = identity_matrix();
  gaussj(inverse, 4, 4, unused, 4, 4);
  const Mat4d motion = product(product(product(product(to_double(m1), translation(plus(b, s))), turn(e)),
                                       translation({-b[0], -b[1], -b[2]})),
                               to_double(inverse));
  scene.bodymat[2] = to_single(product(motion, to_double(scene.bodymat[2])));
  // The centre (or the centre residue) the body is turned about moves with it.
  store(scene.bodycen[2].data(), moved(point(named_centre)));
  for (int b1 : {1, 2}) at(scene.bodymat[b1], 4, 1) = at(scene.bodymat[b1], 4, 2) = at(scene.bodymat[b1], 4, 3) = 0.0f;
  scene.centreres[3] = scene.centreres[2];
  scene.iactive = 2;
}

void apply_homodimer(Scene& scene, const Matrix3d& e, double z, const TwoBodyGeometry& g) {
  const Mat4d u = homodimer_turn(g.theta);
  const Matrix3d ry = {u[0], u[1], u[2], u[4], u[5], u[6], u[8], u[9], u[10]};
  const double y1 = g.centre_y, r = g.distance;
  int k = 0;
  for (int entry = 1; entry <= scene.lastatom[1]; ++entry) {
    ++k;
    const auto p = point(scene.atxyz[entry]);
    store(scene.atxyz[scene.lastatom[2] + k], p);
    const auto q = minus(rotated(ry, p), {0.0, y1, r});
    const auto moved = rotated(ry, plus(rotated(e, q), {0.0, y1, z}), true);
    store(scene.atxyz[entry], moved);
    store(scene.atxyz[scene.lastatom[1] + k], {-moved[0], moved[1], -moved[2]});
  }
  scene.lastatom[3] = scene.lastatom[2] + k;
  keep_old_place(scene, 1);
  Matrix3d ryt{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ryt[3 * j + i] = ry[3 * i + j];
  const Mat4d m = product(product(product(product(product(turn(ryt), translation({0.0, y1, z})), turn(e)),
                                          translation({0.0, -y1, -r})),
                                  turn(ry)),
                          to_double(scene.bodymat[1]));
  scene.bodymat[1] = to_single(m);
  for (int i = 1; i <= 3; ++i) scene.bodycen[1][static_cast<std::size_t>(i - 1)] = at(scene.bodymat[1], i, 4);
  scene.iactive = 1;
}

void apply_symmetric(Scene& scene, const std::array<double, 3>& angles_rad, const Matrix3d& e,
                     const std::array<double, 3>& s) {
  const Matrix3d r1 = rotation_of(scene.bodymat[1]);
  const auto o1 = scene.bodycend[1];
  const auto c1 = point(centre_entry(scene, 1));
  const int l = scene.lastatom[1];
  std::vector<std::array<double, 3>> old(static_cast<std::size_t>(l)), moved(static_cast<std::size_t>(l));
  for (int i = 1; i <= l; ++i) {
    // The centre entry has no as-loaded coordinates: it is the centre itself.
    const auto q = i == l ? o1 : point(scene.atxyz0[i]);
    old[static_cast<std::size_t>(i - 1)] = plus(rotated(r1, minus(q, o1)), c1);
    moved[static_cast<std::size_t>(i - 1)] = plus(rotated(e, minus(q, o1)), s);
  }
  int nout = 0, flag = 0;
  std::vector<Point3d> mates;
  symmates(l, moved, scene.symgroup, atom_capacity - 2 * l, nout, mates, flag);
  if (flag == 1) nout = scene.lastatom[2] - l;
  for (int i = 1; i <= l; ++i) store(scene.atxyz[i], moved[static_cast<std::size_t>(i - 1)]);
  if (flag == 0)
    for (int k = 0; k < nout; ++k) store(scene.atxyz[l + 1 + k], mates[static_cast<std::size_t>(k)]);
  scene.lastatom[2] = l + nout;
  for (int i = 1; i <= l; ++i) {
    store(scene.atxyz[scene.lastatom[2] + i], old[static_cast<std::size_t>(i - 1)]);
    store(scene.atxyz0[scene.lastatom[2] + i], old[static_cast<std::size_t>(i - 1)]);
  }
  scene.lastatom[3] = scene.lastatom[2] + l;
  keep_old_place(scene, 1);
  scene.iactive = 1;
  eulertomatrix(scene, angles_rad[0], angles_rad[1], angles_rad[2], 0, 0, 0);
  // The centre, or the centre residue where one is set, as refined.
  const int residue = scene.centreres[1];
  const std::array<double, 3> centre =
      residue > 0 && residue < l ? moved[static_cast<std::size_t>(residue - 1)] : s;
  for (int i = 1; i <= 3; ++i) at(scene.bodymat[1], i, 4) = static_cast<float>(centre[static_cast<std::size_t>(i - 1)]);
  at(scene.bodymat[1], 4, 1) = at(scene.bodymat[1], 4, 2) = at(scene.bodymat[1], 4, 3) = 0.0f;
  store(scene.bodycen[1].data(), centre);
  // Body 2 now holds the mates of body 1 alone.
  scene.nsymbase = 1;
}

// The redraw after Refine: every body, the active one solid, the view's scale as before.
void refine_redraw(Bench& bench, float size) {
  Scene& scene = bench.scene;
  Graphics& g = bench.graphics;
  g.activate();
  scene.ilabelgap = static_cast<std::int16_t>(scene.labelgap);
  applyall(bench);
  clearview(g);
  scene.scenesize = size;
  setview(scene, g, scene.scenesize);
  if (scene.gridmode % 3 == 1) drawgrid(scene, g, scene.scenesize, static_cast<float>(scene.gridstep));
  const int active = scene.iactive;
  for (int b = 1; b <= scene.nbody; ++b) {
    if (active == scene.whole_scene() || b == active) {
      solidlines(g);
    } else {
      dottedlines(g);
    }
    phrbvi(bench, scene.sldtype, scene.drawmode2, b);
    scene.iactive = active;
  }
  g.activate();
}

}  // namespace

void runampcompute(Bench& bench) {
  Scene& scene = bench.scene;
  if (model_would_replace_a_body(scene, false)) {
    bench_box(bench, compute_run_error);
    return;
  }
  const std::string tool = tool_word(scene.fitmode, false);
  const ToolRun run = run_tool(bench, tool, compute_answers(scene, two_body_geometry(scene, scene.fitmode)));
  ResultTexts texts;
  if (!read_back(bench, run, false, texts)) return;
  draw_fit(bench, read_fit_table(file_text(std::string(significant_part(scene.fitfile)))), texts,
           FitDriver::compute);
  bench.graphics.activate();
}

void apply_refined(Bench& bench, const std::array<double, 3>& angles,
                   const std::array<double, 3>& shift) {
  Scene& scene = bench.scene;
  const TwoBodyGeometry g = two_body_geometry(scene, scene.fitmode);
  const double radians = static_cast<double>(bench_pi) / 180.0;
  const std::array<double, 3> a = {angles[0] * radians, angles[1] * radians, angles[2] * radians};
  Matrix3d e{};
  eulrot(a[0], a[1], a[2], e);
  const int mover = scene.fitmode == homodimer_mode ? 1 : 2;
  // Bodies above 2 leave the scene, so that the copy of the place before is body 3.
  scene.nbody = 2;
  const std::string reload = scene.bodypath[mover].empty() ? scene.bodyfile[mover] : scene.bodypath[mover];
  scene.bodyfile[3] = scene.bodyfile[mover];
  int status = 0;
  loadpdb(bench, reload, status);
  scene.nbody = 3;
  if (scene.fitmode == homodimer_mode) {
    apply_homodimer(scene, e, shift[2], g);
  } else if (scene.fitmode == symmetric_mode) {
    apply_symmetric(scene, a, e, shift);
  } else {
    apply_heterodimer(scene, e, shift);
  }
  spanslots(scene);
}

void runduorefine(Bench& bench) {
  Scene& scene = bench.scene;
  if (!refine_bodies_ready(scene) || model_would_replace_a_body(scene, true)) {
    bench_box(bench, refine_run_error);
    return;
  }
  const std::string tool = tool_word(scene.fitmode, true);
  const TwoBodyGeometry g = two_body_geometry(scene, scene.fitmode);
  const ToolRun run = run_tool(bench, tool, refine_answers(scene, g, refine_rotation_centre(scene)));
  ResultTexts texts;
  if (!read_back(bench, run, true, texts, contact_refusal_hint(scene, g))) return;
  const std::string text = file_text(std::string(significant_part(scene.fitfile)));
  const std::string first = first_line(text);
  draw_fit(bench, read_fit_table(text), texts, FitDriver::refine);
  const float size = scene.scenesize;
  apply_refined(bench, refined_angles(first, scene.fitmode), refined_shift(texts.shift, scene.fitmode));
  refine_redraw(bench, size);
}

}  // namespace pelmo::modelbench
