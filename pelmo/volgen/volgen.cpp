// volgen. The ellipsoid is packed by the library's damell on the square-layer lattice (turned
// for three-fold symmetry) and completed by smmtrzer; every atom starts in phase 1.
#include "volgen.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "sasdata/dummy_atom_model.hpp"    // for DummyAtomModel
#include "sasdata/dummy_atom_records.hpp"  // for dummy_atom_record
#include "sasdata/search_volumes.hpp"      // for damell, smmtrzer
#include "sasdata/symmetry.hpp"            // for decode_symmetry
#include "sys/captions.hpp"                // for outdnum, outinum, outcstr
#include "sys/clock.hpp"                   // for f_date
#include "sys/dialogue.hpp"                // for askdnum, askans, askinum, asknam
#include "sys/failure.hpp"                 // for fail
#include "sys/fixed_text.hpp"              // for significant_part, padded_text
#include "sys/format.hpp"                  // for format_text, list_directed_text
#include "sys/strings.hpp"                 // for case_converted
#include "sys/units.hpp"                   // for open_unit, write_line

namespace pelmo::volgen {
namespace {

constexpr int screen = 6;
constexpr int file_unit = 3;
constexpr std::string_view radius_not_positive_text = "Fatal error, rAtom must be positive";
constexpr std::string_view no_atom_text = " *** No atom inside the ellipsoid, decrease rAtom!";

void say(std::string_view text) { write_formatted(screen, "(A)", {text}); }

void banner() {
  say("");
  say(" ***     Generation of an ellipsoidal search volume     ***");
  say(" ***       filled by densely packed spheres             ***");
  say(" ***   Symmetry can be imposed (for BEADSHAPE)             ***");
  say(" ***   Multi-phase volume can be created (for PHASEBEAD)    ***");
  say(" ***   Limitations: maximum: 20000 atoms, 4 phases      ***");
  say("");
}

// The symmetry answer, asked again while the symbol cannot be decoded (a wrong symbol would
// otherwise pass as P1 with a warning and be written under its own name).
std::string ask_symbol() {
  for (;;) {
    std::string answer = padded_text("P1", 4);
    askans("Particle symmetry (P1/P2/P3/P4/P222/P32)", "P1", answer);
    const std::string symbol = padded_text(significant_part(case_converted(answer, 1)), 4);
    SymmetryOrders orders;
    if (decode_symmetry(symbol, orders)) return symbol;
  }
}

}  // namespace

double default_packing_radius(double a, double b, double c) {
  // Axes that are not positive lengths (or are not finite) bound no ellipsoid: no radius.
  for (double axis : {a, b, c}) {
    if (!(axis > 0) || !std::isfinite(axis)) return 0;
  }
  // floor is int() for the positive values here, and stays defined for any size.
  return 0.25 * std::floor(4.0 * std::pow(0.000185 * a * b * c, 0.3333333432674408) + 0.5);
}

void run_volgen() {
  banner();
  double a = 50.0;
  askdnum(" Enter half axis A in Angstoms", a);
  double b = a;
  askdnum(" Enter half axis B in Angstoms", b);
  double c = b;
  askdnum(" Enter half axis C in Angstoms", c);
  const double offered = default_packing_radius(a, b, c);
  // Axes below about 2.2 Å (A·B·C under 10.6 Å³) round the radius to 0, and axes that are not
  // positive give none: no radius to offer, so the same stop as for a radius typed so.
  if (!(offered > 0)) fail(radius_not_positive_text);
  std::string symbol;
  DummyAtomModel model;
  double r = offered;
  for (;;) {
    r = offered;
    askdnum("Packing radius of dummy atoms ", r);
    if (!(r > 0) || !std::isfinite(r)) fail(radius_not_positive_text);
    symbol = ask_symbol();
    int n = 0;
    if (damell(r, n, max_atoms, model.xyz, a, b, c, symbol) != 0) {
      say(" *** Error generating ellipsoid, increase rAtom!");
      continue;
    }
    // A radius larger than the ellipsoid leaves no lattice point inside it: an empty volume.
    if (n > 0) {
      model.count = n;
      break;
    }
    say(no_atom_text);
  }
  MateTable mates;
  smmtrzer(symbol, r, model.count, model.xyz, max_atoms, mates);
  int phases = 1;
  for (;;) {
    askinum("Number of phases (1 for BEADSHAPE)", phases);
    if (phases >= 1 && phases <= max_phases) break;
    say(" Invalid number of phases, please reenter");
  }
  const int n = model.count;
  model.core.assign(n, 0);
  model.current.assign(n, 2);
  model.allowed.assign(n, phases + 1);
  PhaseList list{};
  for (int k = 0; k <= phases; ++k) list[k] = k;
  model.phases.assign(n, list);
  model.packing_radius = r;
  std::string name(20, ' ');
  while (significant_part(name).empty()) asknam("Output file name", "pdb", name);
  const std::string path(significant_part(name));
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::result;
  if (open_unit(file_unit, path, spec) != 0) fail(" Error opening output file ", path);
  write_line(file_unit, list_directed_text({"    Ellipsoidal search volume created by VOLGEN  ---  ",
                                            s_stampch()}));
  write_line(file_unit, format_text("(' Half axes:  A =', F7.3, '  B=', F7.3, '  C=', F7.3)",
                                    {a, b, c}));
  outdnum(file_unit, "DAM packing radius", r);
  outcstr(file_unit, "Symmetry used ", symbol);
  outinum(file_unit, "Number of phases ", phases);
  outinum(file_unit, "Number of dummy atoms generated", n);
  int serial = 0;
  for (int i = 0; i < n; ++i) {
    if (model.code(i) == 1) write_line(file_unit, dummy_atom_record(model, i, ++serial, "CA"));
  }
  close_unit(file_unit);
}

}  // namespace pelmo::volgen
