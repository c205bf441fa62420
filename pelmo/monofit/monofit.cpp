// The run of monofit: template and symmetry, subunit, orientation table with the mates,
// minimisations, results and the saved subunit.
#include "monofit.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <numbers>

#include "principal_axes.hpp"    // for orientation_table, is_enantiomorph
#include "questions.hpp"         // for ask_file_name, ask_in_range, output_beside_input
#include "rigid_fit.hpp"         // for minimise_motion, reflected_copy
#include "sasdata/symmetry.hpp"  // for gensymate
#include "structures.hpp"        // for Structure, write_moved_pdb, write_stackfit_header
#include "sys/captions.hpp"      // for outdnum, outinum
#include "sys/dialogue.hpp"      // for askans, askinum, askyon
#include "sys/failure.hpp"       // for fail
#include "sys/file_identity.hpp"  // for unopened_input_text
#include "sys/line_input.hpp"     // for note_refused_answer
#include "sys/units.hpp"         // for write_line

namespace pelmo::monofit {
namespace {

using superpose::Point;
using superpose::Structure;

constexpr int screen = console_output_unit;
constexpr double full_turn = 6.283185307179586;
constexpr std::size_t copied_line_length = 78;

const std::vector<std::string> usage = superpose::usage_with_nsd_explanation(
    {
        "",
        "        ------- STACKFIT13 usage -------",
        "",
        " To superimpose two bodies in a batch mode type ",
        "    monofit <filename1.pdb> <filename2.pdb>",
        "In this mode, the object        <filename2.pdb> ",
        "is superimposed onto the object <filename1.pdb> ",
        "starting from the best principal axes alignment,",
        "using ALL coordinates and allowing NO enanthiomorphs",
        "The transformed object <filename2.pdb>  ",
        "is saved onto the file <filename2r.pdb>",
        "",
        "To start the program in a dialog mode, type     ",
        "    monofit  (without parameters)",
        "In this mode, the user will be prompted to ",
        "specify file names, allow or disallow enanthiomorphs",
        "to use all atoms or only CA and to test several     ",
        "starting approximations for the alignment ",
        "",
    },
    {
        "",
        "For details of the algorithm, see ",
    });

const std::vector<std::string> banner = {
    "",
    " ***   Superimposes one 3D structure onto another       *** ",
    " ***  Win 9x/NT & UNIX release  ---  Version 1.3        *** ",
    " ***   Last revised         ---  26/11/02 21:16         *** ",
    " ***        Type monofit -h for short help               *** ",
    "",
};

// The warning of a template that its own mates do not cover: it is not in the symmetry frame.
const std::vector<std::string> template_frame_warning = {
    " Warning: the template does not match its own symmetry mates;",
    " it must be centred with its n-fold axis along Z and a two-fold axis along Y",
};
// The distance of the template to its mates from which the warning is given: the suite's mark
// of bodies that are not similar.
constexpr double dissimilar_distance = 1.0;
// The warning of a run whose best result is no superposition.
constexpr const char* no_match_warning =
    " Warning: no final distance below 1: the subunit and its mates do not match the template";

// The points followed by their mates (capacity: the most points the set may reach in all).
std::vector<Point> with_mates(std::span<const Point> b, const MateSymmetry& symmetry,
                              int capacity = superpose::point_capacity) {
  const int copies = symmetry.n * symmetry.m;
  const int n = static_cast<int>(b.size());
  std::vector<double> xyz(3 * static_cast<std::size_t>(n) * copies);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) xyz[3 * i + k] = b[i][k];
  }
  gensymate(symmetry.generator_symbol(), n, capacity, xyz);
  std::vector<Point> expanded(static_cast<std::size_t>(n) * copies);
  for (std::size_t i = 0; i < expanded.size(); ++i) {
    expanded[i] = {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
  }
  return expanded;
}

struct Run {
  MonofitOptions options;
  int mode = 0;
  Structure fixed, moving;
  MateSymmetry symmetry;
  bool enantiomorphs = false;
  superpose::OrientationTable table;
  std::vector<superpose::FitResult> tries;
  int best = 1;
};

void read_one(Run& run, bool is_template) {
  Structure& structure = is_template ? run.fixed : run.moving;
  for (;;) {
    std::string name;
    if (run.options.batch) {
      name = is_template ? run.options.template_file : run.options.moving_file;
    } else {
      name = superpose::ask_file_name(is_template ? "Template structure file name "
                                                  : "Structure to superimpose");
      const std::string read =
          superpose::names_body_file(name) ? name : superpose::pdb_file_name(name);
      std::FILE* file = std::fopen(read.c_str(), "rb");
      if (!file) {
        note_refused_answer(unopened_input_text(read));
        continue;
      }
      std::fclose(file);
      if (is_template && !superpose::names_body_file(name)) {
        askinum("Enter mode (0: all atoms, 1: only CA)", run.mode);
      }
    }
    if (superpose::read_structure(name, run.mode, structure) == superpose::points_read) break;
    if (run.options.batch) fail("Error reading file ", name);
    note_refused_answer(" Error reading file " + name);
  }
  outinum(screen, "Number of atoms read  ", static_cast<int>(structure.set.points.size()));
  superpose::prepare_structure(structure, !is_template);  // the template keeps its frame
  outdnum(screen,
          is_template ? "Fineness of the template  " : "Fineness of the superimposed structure",
          std::sqrt(structure.f2));
}

// The largest NSD of the template to one of its own mates: 0 for a template in the symmetry
// frame. Its mates are made without the subunit's capacity, which is not the template's.
double distance_to_own_mates(const Structure& fixed, const MateSymmetry& symmetry) {
  const std::vector<Point>& a = fixed.set.points;
  const int copies = symmetry.n * symmetry.m;
  const std::vector<Point> expanded =
      with_mates(a, symmetry, static_cast<int>(a.size()) * copies);
  double largest = 0;
  for (std::size_t c = 1; c < static_cast<std::size_t>(copies); ++c) {
    const std::span<const Point> mate(expanded.data() + c * a.size(), a.size());
    largest = std::max(largest, superpose::nsd(a, fixed.f2, mate, fixed.f2));
  }
  return largest;
}

void ask_symmetry(Run& run) {
  for (;;) {
    std::string answer(4, ' ');
    askans("Symmetry: Pn(2) (n=2-6)", "P222", answer);
    if (decode_answer(answer, run.symmetry)) return;
  }
}

void search(Run& run) {
  const auto& a = run.fixed.set.points;
  const auto& b = run.moving.set.points;
  run.table = superpose::orientation_table(!run.enantiomorphs, [&](const superpose::Signs& s) {
    return nsdsym1(a, run.fixed.f2, b, run.moving.f2, run.symmetry, s);
  });
  const int tries = run.options.batch ? 1
                                      : superpose::ask_in_range("How many orientations to try?",
                                                                run.table.cut, run.table.count);
  superpose::MotionBounds bounds;
  for (int k = 0; k < 3; ++k) {
    bounds.lower[k] = -5 * run.moving.moments[k];
    bounds.upper[k] = 5 * run.moving.moments[k];
    bounds.lower[3 + k] = -full_turn;
    bounds.upper[3 + k] = full_turn;
  }
  run.tries.clear();
  run.best = 1;
  double best_value = run.table.sorted[0];
  for (int t = 1; t <= tries; ++t) {
    const std::vector<Point> working = superpose::reflected_copy(b, run.table.signs_at(t));
    const double start = nsdsym(a, run.fixed.f2, working, run.moving.f2, run.symmetry);
    outdnum(screen, "Distance after inertia-axes alignment", start);
    superpose::FitResult result =
        superpose::minimise_motion(working, bounds, [&](std::span<const Point> moved) {
          return nsdsym(a, run.fixed.f2, moved, run.moving.f2, run.symmetry);
        });
    result.start_distance = start;
    if (result.final_distance < best_value) {
      best_value = result.final_distance;
      run.best = t;
    }
    run.tries.push_back(result);
  }
}

// The best final distance of the tries made.
double smallest_final_distance(const std::vector<superpose::FitResult>& tries) {
  double smallest = tries.front().final_distance;
  for (const superpose::FitResult& t : tries) smallest = std::min(smallest, t.final_distance);
  return smallest;
}

// The header of stackfit13's moved model without the symmetry line; mode 1 alone is the
// CA-only run.
void write_header(const Run& run, int k, const superpose::Matrix4& a, int unit) {
  const superpose::FitResult& result = run.tries[k - 1];
  const std::string no_symmetry;
  superpose::write_stackfit_header(
      unit, {run.fixed, run.moving, no_symmetry, run.mode == 1 ? 1 : 0, run.enantiomorphs,
             superpose::is_enantiomorph(run.table.signs_at(k)), result.start_distance,
             result.final_distance, a, false, "--  ONLY CA ATOMS are superimposed --"});
}

}  // namespace

std::string MateSymmetry::generator_symbol() const {
  if (n == 1 && m == 1) return "P1";
  std::string symbol = "P";
  symbol += std::to_string(n);
  if (m == 2) symbol += '2';
  return symbol;
}

MonofitOptions parse_arguments(const std::vector<std::string>& arguments) {
  MonofitOptions options;
  if (arguments.empty()) return options;
  options.batch = true;
  if (arguments[0] == "-h" || arguments[0] == "-H") {
    options.help = true;
    return options;
  }
  options.template_file = arguments[0];
  if (arguments.size() > 1) options.moving_file = arguments[1];
  return options;
}

const std::vector<std::string>& usage_lines() { return usage; }

bool decode_answer(const std::string& answer, MateSymmetry& symmetry) {
  std::string text = answer;
  text.resize(4, ' ');
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto order = [](char c) { return c >= '1' && c <= '9' ? c - '0' : 1; };
  const int n = order(text[1]), m = order(text[2]);
  if (text[0] != 'P' || m > n || n > 6 || m > 2) return false;
  symmetry = {n, m};
  return true;
}

double nsdsym(std::span<const Point> a, double fa2, std::span<const Point> b, double fb2,
              const MateSymmetry& symmetry) {
  superpose::NsdEvaluator evaluate(a, fa2, fb2);
  return evaluate(with_mates(b, symmetry));
}

double nsdsym1(std::span<const Point> a, double fa2, std::span<const Point> b, double fb2,
               const MateSymmetry& symmetry, const superpose::Signs& signs) {
  superpose::NsdEvaluator evaluate(a, fa2, fb2);
  return evaluate(superpose::reflected_copy(with_mates(b, symmetry), signs));
}

void run_monofit(const MonofitOptions& options) {
  if (options.help) {
    for (const std::string& line : usage) write_line(screen, line);
    return;
  }
  if (!options.batch) {
    for (const std::string& line : banner) write_line(screen, line);
  }
  Run run;
  run.options = options;
  read_one(run, true);
  ask_symmetry(run);  // also in batch mode, from standard input
  if (run.symmetry.n * run.symmetry.m == 1) {
    // Without mates no frame of the template is special, and the orientation table only flips
    // the subunit's principal axes: a template left in the frame of its file would hold the
    // right orientation only by chance. It is turned to its principal axes as the subunit is;
    // the transformation matrix maps the result back to the template as read.
    superpose::turn_to_principal_frame(run.fixed);
  } else if (distance_to_own_mates(run.fixed, run.symmetry) >= dissimilar_distance) {
    // With mates the template's frame is the symmetry frame, taken as it stands.
    for (const std::string& line : template_frame_warning) write_line(screen, line);
  }
  read_one(run, false);
  if (!options.batch) {
    char answer = 'N';
    askyon("Enable enantiomorphs?", "N", answer);
    run.enantiomorphs = answer == 'Y';
  }
  const bool body = run.moving.body_file;
  std::string output = options.batch ? superpose::output_beside_input(run.moving.file_name, body)
                                     : superpose::with_output_extension(
                                           superpose::ask_file_name("Output file name "), body);
  search(run);
  int chosen = run.best;
  for (;;) {
    superpose::print_fit_results(run.tries, run.table);
    if (smallest_final_distance(run.tries) >= dissimilar_distance) {
      write_line(screen, no_match_warning);
    }
    const int k = options.batch ? 1
                                : superpose::ask_in_range("Which result to save?", chosen,
                                                          static_cast<int>(run.tries.size()));
    const superpose::Matrix4 a = superpose::transformation_matrix(
        run.fixed, run.moving, run.tries[k - 1].x, run.table.signs_at(k));
    write_line(screen, " --- Transformation matrix --- ");
    for (const std::string& row : superpose::matrix_rows(a)) write_line(screen, row);
    const bool written = body ? superpose::write_moved_body(output, run.moving.file_name, a)
                              : superpose::write_moved_pdb(
                                    output, [&](int unit) { write_header(run, k, a, unit); },
                                    run.moving.file_name, a, copied_line_length);
    if (!written && options.batch) fail(" Cannot open output file ", output);
    if (options.batch) return;
    if (!written) {
      superpose::refuse_output_name(output, errno);
      // Another name, then the orientation table, the number to try and all tries again.
      output =
          superpose::with_output_extension(superpose::ask_file_name("Output file name "), body);
      search(run);
      chosen = run.best;
      continue;
    }
    chosen = k;
    char another = 'N';
    askyon("Save another result?", "N", another);
    if (another != 'Y') return;
    output = superpose::with_output_extension(superpose::ask_file_name("Output file name "), body);
  }
}

}  // namespace pelmo::monofit
