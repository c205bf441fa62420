// The run of stackfit13: symmetry, the two structures, the enantiomorph answer, the output
// name, the orientation table and its tries, the results and the saved models.
#include "stackfit.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>

#include "principal_axes.hpp"    // for orientpdb8, is_enantiomorph
#include "questions.hpp"         // for obtain_structure, ask_output_name
#include "rigid_fit.hpp"         // for minimise_nsd, motion_bounds
#include "sasdata/symmetry.hpp"  // for symind
#include "structures.hpp"        // for Structure, read_structure, write_moved_pdb
#include "sys/captions.hpp"      // for outcstr, outdnum, outinum
#include "sys/dialogue.hpp"      // for askans, asknam, askinum, askyon
#include "sys/failure.hpp"       // for fail
#include "sys/format.hpp"        // for write_formatted
#include "sys/strings.hpp"       // for r02len
#include "sys/units.hpp"         // for write_line

namespace pelmo::stackfit {
namespace {

using superpose::FitResult;
using superpose::Matrix4;
using superpose::OrientationTable;
using superpose::Structure;
using superpose::SymmetryClass;

constexpr int screen = console_output_unit;

const std::vector<std::string> usage = superpose::usage_with_nsd_explanation(
    {
        "",
        "        ------- STACKFIT13 usage -------",
        "",
        " To superimpose two bodies in a batch mode type ",
        "stackfit13 <file1.pdb> <file2.pdb> [<mode>] [<Enant>]",
        "[<Symmetry>] ",
        "In this mode, the object        <file2.pdb> ",
        "is superimposed onto the object <file1.pdb> ",
        "starting from the best principal axes alignment,",
        "using by default ALL coordinates (<mode>=0) or only",
        "backbone othervise and using NO enanthiomorphs",
        "by default (<Enant>=N) or allowing them if <Enant>=Y",
        "Symmetry Pn or Pn2 can also be taken into account ",
        "The transformed object <filename2.pdb>  ",
        "is saved onto the file <filename2r.pdb>",
        "",
        "To start the program in a dialog mode, type     ",
        "    stackfit13  (without parameters)",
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
    " STACKFIT13: Superimposes one 3D structure onto another",
    " Version 1.3.1   revision 24/07/07 16:30",
    " Type stackfit13 /h for short help",
    " ----------------------------------------------------------",
};

// The cast to unsigned char is required: std::toupper has undefined behaviour for a negative char,
// which a byte above 127 can be.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string& text) { return text.substr(0, r02len(text)); }

// The state of one run.
struct Run {
  // The options stay as parsed; symmetry, mode and enantiomorphs below hold the values the run
  // works with, which the dialogue can make differ from them.
  StackfitOptions options;
  std::string symmetry;
  SymmetryClass symmetry_class = SymmetryClass::free;
  int mode = 0;
  Structure fixed, moving;
  std::string moving_name;  // as given
  bool enantiomorphs = false;
  // The table and the tries share one 1-based numbering: orientation t has the signs
  // table.signs_at(t) and its fit in tries[t - 1]. The number best counts the same way, so 1 means
  // the first orientation.
  OrientationTable table;
  std::vector<FitResult> tries;
  int best = 1;
};

// False just for the about_z class. The answer depends on symmetry_class, so the symmetry has to
// be chosen before either structure is read.
bool frame_wanted(const Run& run) { return run.symmetry_class != SymmetryClass::about_z; }

// Reads and prepares the template (first) or the moving structure.
void read_one(Run& run, bool is_template) {
  Structure& structure = is_template ? run.fixed : run.moving;
  const std::string name = superpose::obtain_structure(
      run.options.batch, is_template ? run.options.template_file : run.options.moving_file,
      is_template, run.mode, structure);
  // Kept for the moving structure alone, because the batch output name is derived from it.
  if (!is_template) run.moving_name = name;
  superpose::prepare_structure(structure, frame_wanted(run));
  // The field f2 holds the square of the fineness, hence the root for the printed value.
  outdnum(screen,
          is_template ? "Fineness of the template  " : "Fineness of the superimposed structure",
          std::sqrt(structure.f2));
}

// Fits the moving structure from several starting orientations and fills table, tries and best. It
// can run again in the same dialogue, so it resets whatever an earlier search left.
void search(Run& run) {
  // The last argument is the negated answer: true restricts the table to orientations without
  // enantiomorphs.
  run.table = superpose::orientpdb8(run.fixed.set.points, run.fixed.f2, run.moving.set.points,
                                    run.moving.f2, !run.enantiomorphs);
  // Batch mode fits every orientation in the table; the dialogue lets the user settle for fewer.
  const int tries = run.options.batch ? run.table.count
                                      : superpose::ask_in_range("How many orientations to try?",
                                                                run.table.cut, run.table.count);
  run.tries.clear();
  run.best = 1;
  // The value to beat starts at the table's first sorted distance, not at infinity. If no fit gets
  // below it, best stays 1. The comparison is strict, so the earlier of two equal fits wins: from
  // 1.0, final distances 1.0, 0.8, 0.8 give best = 2.
  double best_value = run.table.sorted[0];
  const superpose::MotionBounds bounds =
      superpose::motion_bounds(run.symmetry_class, run.moving.moments);
  for (int t = 1; t <= tries; ++t) {
    // Each try reflects the untouched moving points anew, so no try starts from the outcome of the
    // one before.
    const std::vector<superpose::Point> working =
        superpose::reflected_copy(run.moving.set.points, run.table.signs_at(t));
    const double start =
        superpose::NsdEvaluator(run.fixed.set.points, run.fixed.f2, run.moving.f2)(working);
    outdnum(screen, "Distance after inertia-axes alignment", start);
    FitResult result =
        superpose::minimise_nsd(run.fixed.set.points, run.fixed.f2, working, run.moving.f2, bounds);
    if (result.final_distance < best_value) {
      best_value = result.final_distance;
      run.best = t;
    }
    // Every fit is stored, improved or not; skipping one would shift the later results away from
    // their orientations in the table.
    run.tries.push_back(result);
  }
}

// Here k is the 1-based number of the result. Whether the saved model is an enantiomorph is worked
// out from the signs of that orientation, separately from the run's permission to use them.
void write_header(const Run& run, int k, const Matrix4& a, int unit) {
  const FitResult& result = run.tries[k - 1];
  superpose::write_stackfit_header(
      unit, {run.fixed, run.moving, run.symmetry, run.mode, run.enantiomorphs,
             superpose::is_enantiomorph(run.table.signs_at(k)), result.start_distance,
             result.final_distance, a});
}

void choose_symmetry(Run& run) {
  write_line(screen, " Symmetry: P1...19 or Pn2 (n=1,..,12)");
  std::string symbol = run.options.symmetry;
  if (!run.options.batch) {
    std::string answer(4, ' ');  // the symbol's four characters
    askans("or P23 or P432 or PICO", "P1", answer);
    // The answer buffer is four characters wide and filled with blanks, so a short symbol such as
    // P2 has to lose its padding.
    symbol = trimmed(answer);
  }
  // The class is taken from the accepted symbol, not the typed one, so a refused symbol is treated
  // as P1 from here on.
  run.symmetry = accepted_symmetry(symbol);
  run.symmetry_class = superpose::symmetry_class(run.symmetry);
}

}  // namespace

// The shared parser handles the common arguments; the callback takes a word starting with P or p
// as the symmetry, cut to four characters and put in upper case, so p222x becomes P222. Other
// words leave the symmetry as it was.
StackfitOptions parse_arguments(const std::vector<std::string>& arguments) {
  return superpose::parse_pair_arguments<StackfitOptions>(
      arguments, [](const std::string& word, StackfitOptions& options) {
        if (!word.empty() && (word[0] == 'P' || word[0] == 'p')) {
          options.symmetry = upper(word.substr(0, 4));
        }
      });
}

const std::vector<std::string>& usage_lines() { return usage; }

// Returns the symbol to use, falling back to P1 without any message. The cubic and icosahedral
// symbols are accepted before symind is called, since they do not fit its n and m scheme.
std::string accepted_symmetry(std::string symbol) {
  symbol = upper(symbol.substr(0, 4));
  if (symbol.substr(0, 3) == "P23" || symbol.substr(0, 4) == "P432" || symbol == "PICO") {
    return symbol;
  }
  std::string decoded = symbol;
  decoded.resize(4, ' ');
  int n = 1, m = 1, nm = 1;
  symind(decoded, n, m, nm);
  // With n = 12 and m = 2 the product is 24 and passes; n = 13 and m = 2 give 26 and fall back to
  // P1.
  if (symbol.empty() || symbol[0] != 'P' || n < m || m > 2 || n * m > 24) return "P1";
  // "P12" reads as the one-fold axis with a two-fold one across it (n = 1 < m = 2), which the
  // program refuses; the library's decoding takes it for the twelve-fold axis.
  if (trimmed(decoded) == "P12") return "P1";
  return trimmed(decoded);
}

void run_stackfit(const StackfitOptions& options) {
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
  // Must come before the two reads, which use the symmetry class to prepare the structures.
  choose_symmetry(run);
  read_one(run, true);
  read_one(run, false);
  // Batch mode keeps the command-line value; only an upper-case Y enables enantiomorphs.
  char answer = options.enantiomorphs;
  if (!options.batch) askyon("Enable enantiomorphs?", "N", answer);
  run.enantiomorphs = answer == 'Y';

  std::string output =
      options.batch ? superpose::output_in_current_folder(run.moving_name, run.moving.body_file)
                    : "";
  bool searched = false;
  int chosen = 0;
  // Each dialogue round asks for a name, saves one result and offers another. The search runs in
  // the first round and again only after a refused name; batch mode leaves after one file.
  for (;;) {
    if (!options.batch) output = superpose::ask_output_name(output);
    if (!searched) {
      search(run);
      searched = true;
      // The result offered for saving is first the best one, and in later rounds the one saved
      // last.
      chosen = run.best;
    }
    print_fit_results(run.tries, run.table);
    const int k = options.batch ? run.best
                                : superpose::ask_in_range("Which result to save?", chosen,
                                                          static_cast<int>(run.tries.size()));
    const FitResult& result = run.tries[k - 1];
    const Matrix4 a =
        superpose::transformation_matrix(run.fixed, run.moving, result.x, run.table.signs_at(k));
    write_line(screen, " --- Transformation matrix --- ");
    for (const std::string& row : superpose::matrix_rows(a)) write_line(screen, row);
    if (!options.batch) output = superpose::with_output_extension(output, run.moving.body_file);
    // A body file is written without a header; the PDB writer gets a callback that writes the
    // header to the unit it is given.
    const bool written = run.moving.body_file
                             ? superpose::write_moved_body(output, run.moving.file_name, a)
                             : superpose::write_moved_pdb(
                                   output, [&](int unit) { write_header(run, k, a, unit); },
                                   run.moving.file_name, a);
    if (!written) {
      if (options.batch) fail(" Cannot open output file ", output);
      // errno is passed on at once, before another library call can overwrite the reason for the
      // failure.
      superpose::refuse_output_name(output, errno);
      searched = false;  // the dialogue asks for another name and searches again
      continue;
    }
    chosen = k;
    if (options.batch) return;
    char another = 'N';
    askyon("Save another result?", "N", another);
    if (another != 'Y') return;
  }
}

}  // namespace pelmo::stackfit
