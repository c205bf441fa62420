// The run of stackfit20: the two structures with their rough sets, the enantiomorph answer,
// the output name, the rough search, the judgement of its solutions on the true structures,
// the refinement and the output model.
#include "coarsefit.hpp"

#include <cmath>
#include <numbers>

#include "principal_axes.hpp"          // for orientpdb8, getmatrot, is_enantiomorph
#include "questions.hpp"               // for obtain_structure, ask_output_name
#include "rigid_fit.hpp"               // for minimise_nsd, motion_bounds
#include "sasdata/search_volumes.hpp"  // for damsph
#include "structures.hpp"              // for Structure, motion_matrix, write_moved_pdb
#include "sys/captions.hpp"            // for outcstr, outdnum, outinum
#include "sys/clock.hpp"               // for weekday_stamp_text
#include "sys/dialogue.hpp"            // for askyon
#include "sys/failure.hpp"             // for fail
#include "sys/units.hpp"               // for write_line

namespace pelmo::coarsefit {
namespace {

using superpose::FitResult;
using superpose::Matrix4;
using superpose::Point;
using superpose::Structure;

constexpr int screen = console_output_unit;
constexpr int rough_limit = 150;  // structures up to this size are their own rough set
// Upper bound handed to damsph. When the packing would need more knots, gendamc enlarges the
// sphere radius and tries again.
constexpr int most_knots = 50000;
// Start value for the search of the smallest distance in judge. A try counts as best only if its
// distance is below this; if none is, judge falls back to the first try.
constexpr double no_best_yet = 1000.0;
constexpr double degrees_per_radian = 57.29577951308232;
constexpr std::size_t copied_line_length = 78;

const std::vector<std::string> usage = superpose::usage_with_nsd_explanation(
    {
        "",
        "        ------- STACKFIT20 usage -------",
        "",
        " A modification of stackfit13 for FAST search ",
        " The bodies are remapped to a rough DAM grids ",
        " for global minimization. The final solution ",
        " is then obtained by local refinement using true ",
        " structures in the vicinity of rough solution ",
        "",
        " To superimpose two bodies in a batch mode type ",
        "stackfit20 <file1.pdb> <file2.pdb> [<mode>] [<Enant>]",
        "In this mode, the object        <file2.pdb> ",
        "is superimposed onto the object <file1.pdb> ",
        "starting from the best principal axes alignment,",
        "using by default ALL coordinates (<mode>=0) or only",
        "backbone othervise and using NO enanthiomorphs",
        "by default (<Enant>=N) or allowing them if <Enant>=Y",
        "The transformed object <file2.pdb>  ",
        "is saved onto the file <file2r.pdb>",
        "",
        "To start the program in a dialog mode, type     ",
        "    stackfit20  (without parameters)",
        "In this mode, the user will be prompted to ",
        "specify file names, allow or disallow enanthiomorphs",
        "to use all atoms or backbones and to test several   ",
        "starting approximations for the alignment ",
        "",
    },
    {
        "",
    });

const std::vector<std::string> banner = {
    " ----------------------------------------------------------",
    " STACKFIT20: Superimposes one 3D structure onto another",
    " Version 2.0 (FAST)   revision 31/05/06 20:30",
    " Type stackfit20 /h for short help",
    " ----------------------------------------------------------",
};

// A structure with its true points (as read) and its rough set.
struct Model {
  Structure true_set;  // points as read, not centred
  Structure rough;     // centred, in its principal frame
};

// One starting orientation and what became of it. rough_search fills rough; judge then fills the
// matrix and the distance on the true points.
struct Try {
  FitResult rough;
  // Takes the moving points as read onto the template as read, so it can be applied without
  // centring them first.
  Matrix4 a{};
  double true_distance = 0;
};

// The state that the stages share. They must run in the order read_model (twice), rough_search,
// judge, refine, because each reads what the earlier ones stored; write_header only reads the
// finished state.
struct Run {
  CoarsefitOptions options;
  int mode = 0;
  Model fixed, moving;
  std::string moving_name;
  bool enantiomorphs = false;
  // Its entries are counted from 1, so entry t belongs to tries[t - 1].
  superpose::OrientationTable table;
  std::vector<Try> tries;
  int best = 0;  // 1-based
  double start_distance = 0;
  FitResult refinement;
  Matrix3 rotation{};
  // The chosen try's matrix followed by the refinement motion, as one matrix for the points as
  // read.
  Matrix4 final_matrix{};
};

// Matrix product left * right, so the result applies right first and left second. Elements are
// stored column by column: row i, column j is at 4 * j + i, for example row 0, column 3 at index
// 12.
Matrix4 product(const Matrix4& left, const Matrix4& right) {
  Matrix4 c{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 4; ++k) c[4 * j + i] += left[4 * k + i] * right[4 * j + k];
    }
  }
  return c;
}

std::vector<Point> moved_by(const Matrix4& a, const std::vector<Point>& points) {
  std::vector<Point> result;
  result.reserve(points.size());
  for (const Point& p : points) result.push_back(superpose::apply_motion(a, p));
  return result;
}

void read_model(Run& run, bool is_template) {
  Model& model = is_template ? run.fixed : run.moving;
  const std::string name = superpose::obtain_structure(
      run.options.batch, is_template ? run.options.template_file : run.options.moving_file,
      is_template, run.mode, model.true_set);
  if (!is_template) run.moving_name = name;
  std::vector<Point>& points = model.true_set.set.points;
  // The mean is taken on the true points and has to be known before the rough set is made, since
  // the sphere radius below is derived from it. It is a squared length, hence the square roots
  // wherever a fineness is used or printed.
  model.true_set.f2 = superpose::avgnn_indexed(points, superpose::NearestPointGrid(points));
  model.rough.set.centre = model.true_set.set.centre;
  const int n = static_cast<int>(points.size());
  if (n <= rough_limit) {
    model.rough.set.points = points;
  } else {
    // The radius that gives the grid about 100 knots (the exponent is 0.333 as published).
    double r_atom = std::sqrt(model.true_set.f2) / 2 * std::pow(n / 100.0, 0.333);
    // With 800 points and a fineness of 3.8, r_atom is 1.9 * 8^0.333, about 3.8. gendamc may
    // enlarge it further, so the resulting knot count can differ from the one aimed at.
    model.rough.set.points = gendamc(points, r_atom, model.true_set.set.centre);
    outinum(screen, "Number of knots in the rough grid",
            static_cast<int>(model.rough.set.points.size()));
  }
  // Must come after the points are in place and before the rough set is used: the fineness printed
  // next and the search both rely on the prepared structure.
  superpose::prepare_structure(model.rough, true);
  outdnum(screen,
          is_template ? "Fineness of the template  " : "Fineness of the superimposed structure",
          std::sqrt(model.rough.f2));
}

// Minimises the distance between the rough sets once for each entry of the orientation table. It
// makes no choice between the solutions; that is left to judge.
void rough_search(Run& run) {
  const Structure& a = run.fixed.rough;
  const Structure& b = run.moving.rough;
  run.table = superpose::orientpdb8(a.set.points, a.f2, b.set.points, b.f2, !run.enantiomorphs);
  const auto bounds = superpose::motion_bounds(superpose::SymmetryClass::free, b.moments);
  // Replaces the results of an earlier pass, so a repeated search in the dialogue starts with
  // empty tries, one per table entry.
  run.tries.assign(run.table.count, {});
  for (int t = 1; t <= run.table.count; ++t) {
    // Each try reflects a fresh copy of the prepared rough set, so the signs of one try do not
    // carry over to the next.
    const std::vector<Point> working =
        superpose::reflected_copy(b.set.points, run.table.signs_at(t));
    const double start = superpose::NsdEvaluator(a.set.points, a.f2, b.f2)(working);
    outdnum(screen, "Distance after inertia-axes alignment", start);
    run.tries[t - 1].rough = superpose::minimise_nsd(a.set.points, a.f2, working, b.f2, bounds);
  }
  write_line(screen, "");
}

// Ranks the rough solutions by the distance they give on the true points, without further
// minimisation. The distances between the rough sets do not decide, since they compare grid knots
// where a grid was used.
void judge(Run& run) {
  const Structure& a = run.fixed.true_set;
  superpose::NsdEvaluator evaluate(a.set.points, a.f2, run.moving.true_set.f2);
  double best = no_best_yet;
  run.best = 0;
  for (int t = 1; t <= run.table.count; ++t) {
    Try& trial = run.tries[t - 1];
    // The motion x was found between centred rough sets in their principal frames. Both rough
    // structures and the same signs as in the search are therefore needed to express it for
    // coordinates as read.
    trial.a = superpose::transformation_matrix(run.fixed.rough, run.moving.rough, trial.rough.x,
                                               run.table.signs_at(t));
    trial.true_distance = evaluate(moved_by(trial.a, run.moving.true_set.set.points));
    outdnum(screen, "ith Function value", trial.true_distance);
    // The comparison is strict, so of equal distances the earlier try stays: 1.4, 0.9, 0.9 selects
    // try 2.
    if (trial.true_distance < best) {
      best = trial.true_distance;
      run.best = t;
    }
  }
  // No try below the start value: the first one is refined.
  if (run.best == 0) run.best = 1;
}

// Minimises once more on the true points, starting from the moving structure as the best try
// placed it. The motion found is thus relative to that placement, not to the coordinates as read.
void refine(Run& run) {
  const Structure& a = run.fixed.true_set;
  const Structure& b = run.moving.true_set;
  const std::vector<Point> best = moved_by(run.tries[run.best - 1].a, b.set.points);
  outdnum(screen, "Fineness of the template  ", std::sqrt(a.f2));
  outdnum(screen, "Fineness of the superimposed structure", std::sqrt(b.f2));
  // Shifts within ±10 times the larger squared fineness, taken as a length in Å.
  const double reach = 10 * std::max(a.f2, b.f2);
  // Limits each angle to 45 degrees, which keeps the refinement near the orientation that judge
  // chose.
  const double quarter_turn = std::numbers::pi / 4;
  // Three shifts come first and three angles after them, the same order in which x is read below.
  // Unlike the rough search, the limits are given here directly and not taken from the moments.
  const auto bounds = superpose::motion_bounds(
      superpose::SymmetryClass::free,
      std::array<double, 6>{reach, reach, reach, quarter_turn, quarter_turn, quarter_turn});
  // Same points and finenesses as in judge, so this repeats the true distance of the chosen try.
  run.start_distance = superpose::NsdEvaluator(a.set.points, a.f2, b.f2)(best);
  outdnum(screen, "Initial distance", run.start_distance);
  write_line(screen, " Minimization started ...");
  write_line(screen, "");
  run.refinement = superpose::minimise_nsd(a.set.points, a.f2, best, b.f2, bounds);
  write_line(screen, "");
  outinum(screen, "Minimization completed with Ifail", run.refinement.code);
  outdnum(screen, "Distance after minimization", run.refinement.final_distance);
  write_line(screen, "");
  const std::array<double, 6>& x = run.refinement.x;
  // Fills run.rotation, which the next two statements and later write_header use, so it has to
  // come first.
  superpose::getmatrot(x[3], x[4], x[5], run.rotation);
  // The best try's matrix stands on the right because it acts first; swapping the factors would
  // apply the refinement to the unplaced structure.
  run.final_matrix = product(superpose::motion_matrix(run.rotation, x), run.tries[run.best - 1].a);
  superpose::write_motion_lines(screen, superpose::MotionCaptions::screen, x, run.rotation,
                                degrees_per_radian);
}

void write_matrix(int unit, const Matrix4& a) {
  for (const std::string& row : superpose::matrix_rows(a)) write_line(unit, row);
}

// Passed to write_moved_pdb as a callback, so this report goes into PDB output only; the branch
// for body files does not use it.
void write_header(const Run& run, int unit) {
  const Model& a = run.fixed;
  const Model& b = run.moving;
  write_line(unit, " Created by COARSEFIT on " + weekday_stamp_text(local_clock_now()));
  write_line(unit, " ------------------------------------------");
  write_line(unit, "  ---  ROUGH search  ---  ");
  outcstr(unit, "Template structure ", a.true_set.file_name);
  outinum(unit, "Number of points ", static_cast<int>(a.true_set.set.points.size()));
  outinum(unit, "Resampled number of points ", static_cast<int>(a.rough.set.points.size()));
  outdnum(unit, "Fineness of stucture ", std::sqrt(a.rough.f2));
  outcstr(unit, "Structure to superimpose ", b.true_set.file_name);
  outinum(unit, "Number of points ", static_cast<int>(b.true_set.set.points.size()));
  outinum(unit, "Resampled number of points ", static_cast<int>(b.rough.set.points.size()));
  outdnum(unit, "Fineness of stucture ", std::sqrt(b.rough.f2));
  write_line(unit, run.mode == 0 ? "--  ALL ATOMS are superimposed --"
                                 : "--  ONLY BACKBONES are superimposed --");
  write_line(unit, run.enantiomorphs ? "--  Enantiomorphs were ENABLED --"
                                     : "--  Enantiomorphs were DISABLED --");
  for (int t = 1; t <= static_cast<int>(run.tries.size()); ++t) {
    const Try& trial = run.tries[t - 1];
    // Printed for each mirrored try, whether or not it is the one that was refined.
    if (run.enantiomorphs && superpose::is_enantiomorph(run.table.signs_at(t))) {
      write_line(unit, "--  An enantiomorph has been chosen  -- ");
    }
    outdnum(unit, "Distance after inertia axes alignment", trial.rough.start_distance);
    // This is the distance between the rough sets. The try with the smallest value here need not
    // be the one refined, because judge ranks by true_distance.
    outdnum(unit, "Intermediate distance ", trial.rough.final_distance);
    write_line(unit, "  --- ith Transformation matrix --- ");
    write_matrix(unit, trial.a);
    write_line(unit, "---------------------------------------------");
    write_line(unit, "");
  }
  write_line(unit, "  ---  REFINEMENT  ---  ");
  outdnum(unit, "Fineness of template stucture ", std::sqrt(a.true_set.f2));
  outdnum(unit, "Fineness of stucture to superimpose", std::sqrt(b.true_set.f2));
  outdnum(unit, "Initial distance ", run.start_distance);
  outdnum(unit, "Final distance ", run.refinement.final_distance);
  superpose::write_rotation_rows(unit, run.rotation);
  superpose::write_motion_lines(unit, superpose::MotionCaptions::header, run.refinement.x,
                                run.rotation, degrees_per_radian);
  write_line(unit, "---------------------------------------------");
  write_line(unit, "");
  write_line(unit, " --- Final Transformation matrix --- ");
  write_matrix(unit, run.final_matrix);
  write_line(unit, "---------------------------------------------");
  write_line(unit, "");
}

}  // namespace

CoarsefitOptions parse_arguments(const std::vector<std::string>& arguments) {
  return superpose::parse_pair_arguments<CoarsefitOptions>(
      arguments, [](const std::string&, CoarsefitOptions&) {});
}

const std::vector<std::string>& usage_lines() { return usage; }

// Works on copies shifted to the centre and shifts the kept knots back, so the result lies in the
// same coordinates as the input. r_atom is changed in place when the packing has to be coarser.
std::vector<Point> gendamc(const std::vector<Point>& points, double& r_atom,
                           const std::array<float, 3>& centre) {
  double r_max2 = 0;
  std::vector<Point> centred = points;
  for (Point& p : centred) {
    for (int k = 0; k < 3; ++k) p[k] -= centre[k];
    r_max2 = std::max(r_max2, p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  }
  std::vector<double> xyz;
  int count = 0;
  for (;;) {
    // Recomputed on each pass because it contains r_atom. The margin of one sphere radius leaves
    // room around the outermost point.
    double big_r = std::sqrt(r_max2) + r_atom;
    if (damsph(big_r, r_atom, count, most_knots, xyz) == 0) break;
    write_line(screen, " *** Error generating sphere, rAtom increased");
    r_atom *= 1.5;
  }
  std::vector<Point> knots(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) knots[i] = {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
  // One mark per knot, so several points nearest to the same knot keep it once. Points nearest to
  // knots 7, 2 and 7 give the two knots 2 and 7, in that order.
  std::vector<bool> marked(knots.size(), false);
  const superpose::NearestPointGrid grid(knots);
  for (const Point& p : centred) {
    int index = 0;
    double d2 = 0;
    grid.nearest(p, index, d2);
    // A negative index means no knot was found for the point, which then marks nothing.
    if (index >= 0) marked[index] = true;
  }
  std::vector<Point> rough;
  for (std::size_t i = 0; i < knots.size(); ++i) {
    if (!marked[i]) continue;
    rough.push_back({knots[i][0] + centre[0], knots[i][1] + centre[1], knots[i][2] + centre[2]});
  }
  return rough;
}

void run_coarsefit(const CoarsefitOptions& options) {
  if (options.help) {
    for (const std::string& line : usage) write_line(screen, line);
    return;
  }
  Run run;
  run.options = options;
  run.mode = options.mode;
  if (!options.batch) {
    for (const std::string& line : banner) write_line(screen, line);
  }
  read_model(run, true);
  read_model(run, false);
  // The batch answer comes from the options; the dialogue replaces it and offers Y as its default.
  char answer = options.enantiomorphs;
  if (!options.batch) {
    answer = 'Y';
    askyon("Enable enantiomorphs?", "Y", answer);
  }
  run.enantiomorphs = answer == 'Y';
  // The moving structure alone decides the output format and file extension; the template's format
  // plays no part.
  const bool body_output = run.moving.true_set.body_file;
  std::string output =
      options.batch ? superpose::output_in_current_folder(run.moving_name, body_output) : "";
  // In the dialogue, a name that cannot be written leads back to the question, and the search runs
  // again in full. This works because rough_search, judge and refine rebuild their results on each
  // pass.
  for (;;) {
    if (!options.batch) {
      output = superpose::with_output_extension(superpose::ask_output_name(""), body_output);
    }
    rough_search(run);
    judge(run);
    refine(run);
    // The writers get the name of the moving file and the matrix, not the points in memory, so
    // final_matrix has to fit the coordinates as they stand in that file.
    const bool written =
        body_output
            ? superpose::write_moved_body(output, run.moving.true_set.file_name, run.final_matrix)
            : superpose::write_moved_pdb(
                  output, [&](int unit) { write_header(run, unit); }, run.moving.true_set.file_name,
                  run.final_matrix, copied_line_length);
    if (written) return;
    // A batch run has no other name to try, so it ends here; going round the loop would repeat the
    // same work with the same name.
    if (options.batch) fail(" Cannot open output file ", output);
  }
}

}  // namespace pelmo::coarsefit
