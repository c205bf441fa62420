// The search volume of a beadshape run: the body and symmetry questions, the size defaults
// from Dmax, the packing radius at which the target number of atoms fills 74 % of the body,
// the generators with their retry rule, the turns that put a three-fold axis on z for
// cubic groups, and the full lists of equivalent atoms.
#include "search_volume.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "report.hpp"                     // for to_both, real_to_both
#include "sasdata/dummy_atom_contacts.hpp"  // for damsym, damchk, damsymw
#include "sasdata/geometry.hpp"           // for rotvec, axisrot, car2sph
#include "sasdata/search_volumes.hpp"     // for damsph, damell, smmtrzer
#include "sasdata/spherical_bessel.hpp"   // for numaux2
#include "sasdata/symmetry.hpp"           // for symind
#include "sys/dialogue.hpp"               // for askans, asknam, askdnum, askyon
#include "sys/failure.hpp"                // for fail
#include "sys/fixed_text.hpp"             // for significant_part, padded_text
#include "sys/strings.hpp"                // for upcase
#include "sys/units.hpp"                  // for open_unit, close_unit
#include "volume_generators.hpp"          // for damcyl, damprl, damspz, damelz, damcyz, damicos

namespace pelmo::beadshape {
namespace {

// Turns the answers about body, size and symmetry into the atoms and symmetry tables held in
// run.volume. set_up_model drives the work: it either generates a volume or loads a start model,
// and goes back to the body question when the named file cannot be opened. Both branches leave
// coordinates, phases, packing radius, working symbol and mates in the shared SearchVolume. The
// steps after them depend on their order: the number of equivalent positions sets the slot layout
// of build_full_mates, and the origin must be known before compute_polar, whose radii give the
// final model radius.
constexpr double single_third = 0.3333333432674408;  // 1/3 in single precision

std::string upper(std::string_view text) {
  const std::string out = case_converted(text, 1);
  return std::string(significant_part(out));
}

// The body letter of an answer, or 0 for a start-model file name.
char body_letter(std::string_view answer) {
  const std::string_view name = significant_part(answer);
  // Five characters is one letter plus ".pdb", and only this length and the first letter decide:
  // "e.pdb" gives 'E', while "x.pdb" gives 0 and is then opened as a start model.
  if (name.size() != 5) return 0;
  // The cast matters because toupper is undefined for negative char values other than EOF.
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return (c == 'S' || c == 'E' || c == 'C' || c == 'P') ? c : 0;
}

// The answer of the body question: a body letter with ".pdb" or a start-model name.
std::string ask_body(const BeadRun& run) {
  // Without a dialogue the body is always the sphere.
  if (!run.settings.dialogue) return "s.pdb";
  to_screen(" Initial DAM: type S for sphere [default],");
  to_screen(" E for ellipsoid, C for cylinder, P for parallelepiped");
  std::string answer(12, ' ');
  asknam(" or start file name ", "pdb", answer);
  const std::string name(significant_part(answer));
  return name.empty() ? "s.pdb" : name;
}

// The symmetry question until an acceptable symbol comes; in batch mode the command-line
// symbol, and a refused one stops the run.
std::string ask_symmetry(BeadRun& run, char body) {
  // In dialogue mode a refused symbol brings the question back. In batch mode the same symbol
  // would come again for ever, so the first refusal ends the run.
  for (;;) {
    to_screen("Symmetry: P1...19 or Pn2 (n=1,..,12)");
    std::string answer = run.settings.symmetry;
    if (run.settings.dialogue) {
      answer = padded_text("P1", 4);
      askans("or P23 or P432 or PICO", "P1", answer);
    }
    const std::string symbol = upper(answer);
    int ns = 1, ms = 1;
    bool ok = symmetry_accepted(symbol, ns, ms);
    // A parallelepiped can carry only the axis orders 1, 2 and 4. PICO has order 5 and is refused
    // here as well, whereas P23 and P432 pass and the caller changes the body to a sphere.
    if (ok && body == 'P' && (ns > 4 || ns == 3)) ok = false;
    if (ok) return symbol;
    if (!run.settings.dialogue) fail(" Error: symmetry ", symbol, " cannot be used");
  }
}

// Lengths in Angstrom. Only the fields that belong to the letter are filled, the rest stay 0. In
// particular volume stays 0 for an icosahedral shell, whose packing radius comes from r_out and
// r_in instead.
struct Body {
  char letter = 'S';
  double diameter = 0, r_out = 0, r_in = 0, a = 0, b = 0, c = 0, ro = 0, ri = 0, h = 0;
  double volume = 0, rmax = 0;
};

// The default comes back unchanged when asked is false or there is no dialogue, and is then shown
// on the screen. In both cases the value in use is written to the log.
double ask_real(const BeadRun& run, std::string_view question, double value, bool asked) {
  if (asked && run.settings.dialogue) {
    askdnum(question, value);
  } else {
    real_to_screen(question, value);
  }
  real_to_log(question, value);
  return value;
}

// Reads run.volume.ns and run.volume.icosahedral, so the symmetry must be stored before this call.
// rmax becomes the distance from the centre to the farthest point of the body.
void ask_dimensions(BeadRun& run, Body& body) {
  const double dmax = run.curve.dmax;
  const bool expert = run.settings.mode->expert;
  const int ns = run.volume.ns;
  switch (body.letter) {
    case 'E':
      body.a = ask_real(run, "1st semiaxis of ellipsoid [Angstrom]", dmax / 2, true);
      // A main axis of order above 2 along z needs equal extents in x and y, so the second
      // semiaxis is then copied from the first without a question.
      body.b = ns <= 2 ? ask_real(run, "2nd semiaxis of ellipsoid [Angstrom]", body.a, true)
                       : body.a;
      body.c = ask_real(run, "3rd semiaxis of ellipsoid [Angstrom]", dmax / 2, true);
      body.rmax = std::max({body.a, body.b, body.c});
      body.volume = 4.1887902047863905 * body.a * body.b * body.c;
      break;
    case 'C':
      // The defaults make the diagonal of the cylinder equal to Dmax. For Dmax = 100 the radius is
      // 35.36 and the height 70.71, so rmax = sqrt(1250 + 1250) = 50.
      body.ro = ask_real(run, "Outer radius of cylinder [Angstrom]", 0.3535533966440824 * dmax,
                         true);
      body.ri = ask_real(run, "Inner radius of cylinder [Angstrom]", 0.0, true);
      // An inner radius above the outer one would make the volume negative, and the fractional
      // power in default_packing_radius would then give NaN.
      if (body.ri > body.ro) {
        to_screen("Inner radius set to zero");
        body.ri = 0.0;
      }
      body.h = ask_real(run, "Height of cylinder [Angstrom]", 0.7071067932881648 * dmax, true);
      body.volume = std::numbers::pi * body.h * (body.ro * body.ro - body.ri * body.ri);
      body.rmax = std::sqrt(body.h * body.h / 4 + body.ro * body.ro);
      break;
    case 'P':
      // The default edge is Dmax / √3, which makes the body diagonal equal to Dmax: for 100 the
      // edges are 57.74 and rmax is 50.
      body.a = ask_real(run, "Length of parallelepiped [Angstrom]", 0.5773502795520422 * dmax,
                        true);
      body.b = ns <= 2 ? ask_real(run, "Width of parallelepiped [Angstrom]", body.a, true)
                       : body.a;
      body.c = ask_real(run, "Height of parallelepiped [Angstrom]", 0.5773502795520422 * dmax,
                        true);
      body.volume = body.a * body.b * body.c;
      body.rmax = std::sqrt(body.a * body.a + body.b * body.b + body.c * body.c) / 2;
      break;
    default:
      if (run.volume.icosahedral && run.settings.dialogue) {
        body.r_out = ask_real(run, "Distance from the outer shell to the origin", dmax / 2, true);
        body.r_in = ask_real(run, "Distance from the inner shell to the origin", 0.0, true);
        body.rmax = body.r_out;
      } else if (run.volume.icosahedral) {
        // r_in keeps its 0 here, so the batch run fills the icosahedron down to its centre.
        body.r_out = dmax / 2;
        body.rmax = body.r_out;
      } else {
        body.diameter = ask_real(run, "Sphere  diameter [Angstrom]", dmax, expert);
        body.rmax = body.diameter / 2;
        body.volume = 4.1887902047863905 * std::pow(body.rmax, 3);
      }
  }
}

// The packing radius at which `target` atoms fill 74 % of the body, rounded to 0.1 Å.
double default_packing_radius(const Body& body, bool icosahedral, int target) {
  if (icosahedral) {
    const double shells = std::pow(body.r_out, 3) - std::pow(body.r_in, 3);
    return 0.1 * static_cast<int>(10.0 * std::pow(2.5e-5 * shells, single_third)) + 0.5;
  }
  // The factor is 0.74 · 3 / (4π), the filled volume per atom turned into a cubed radius. A sphere
  // of diameter 100 has the volume 523599; with 10000 atoms the cube root is 2.099, which the
  // added 0.5 and the truncation turn into 2.1.
  return 0.1 * static_cast<int>(
                   10.0 * std::pow(0.17666198683200382 * body.volume / target, single_third) +
                   0.5);
}

// Axis orders up to 4 fit the cubic lattice generators; higher ones need the ring generators. The
// result is nonzero when the generator refuses, usually because max_atoms is exceeded. damprl may
// replace v.working by P1, so later steps must read the symbol from there and not from the answer.
int generate(SearchVolume& v, Body& body, double r) {
  std::vector<double>& xyz = v.model.xyz;
  int n = 0, status = 0;
  const int ns = v.ns;
  switch (body.letter) {
    case 'E':
      status = ns <= 4 ? damell(r, n, max_atoms, xyz, body.a, body.b, body.c, v.working)
                       : damelz(r, n, max_atoms, xyz, body.a, body.c, ns);
      break;
    case 'C':
      status = ns <= 4 ? damcyl(r, n, max_atoms, xyz, body.ro, body.ri, body.h, v.working)
                       : damcyz(r, n, max_atoms, xyz, body.ro, body.ri, body.h, ns);
      break;
    case 'P':
      status = damprl(r, n, max_atoms, xyz, body.a, body.b, body.c, v.working);
      break;
    default:
      if (v.icosahedral) {
        status = damicos(body.r_out, body.r_in, r, n, max_atoms, xyz);
      } else if (ns <= 4) {
        // The generator gets a copy of the radius and rmax takes the value it holds afterwards, so
        // an adjusted radius is the one reported. body.diameter stays as asked, and every retry
        // starts from it.
        double radius = body.diameter / 2;
        status = damsph(radius, r, n, max_atoms, xyz);
        body.rmax = radius;
      } else {
        status = damspz(body.diameter / 2, r, ns, n, max_atoms, xyz);
      }
  }
  v.model.count = n;
  return status;
}

// Turns the atoms in place. The copy p is needed because rotvec writes its result over the
// coordinates it would otherwise still be reading.
void turn_all(SearchVolume& v, double alpha, double beta, double gamma) {
  for (int i = 0; i < v.model.count; ++i) {
    const double p[3] = {v.model.xyz[3 * i], v.model.xyz[3 * i + 1], v.model.xyz[3 * i + 2]};
    rotvec(p, alpha, beta, gamma, &v.model.xyz[3 * i]);
  }
}

// Extra images of the cubic groups: the two turns about the body diagonal, found as the
// mates under "P3" with the diagonal turned onto z.
void prepare_cubic(SearchVolume& v, double r, bool first_turn) {
  // P22 and P42 have 4 and 8 rotations, P23 and P432 have 12 and 24, so two extra images per atom
  // supply the missing factor of three. A generated lattice is first turned by π/4; a start model
  // keeps the orientation of its file.
  if (first_turn) turn_all(v, 0.0, 0.0, 0.7853981633974483);
  const double diagonal[3] = {1.0, 1.0, 1.0};
  double radius = 0, theta = 0, phi = 0;
  car2sph(diagonal, radius, theta, phi);
  turn_all(v, 0.0, theta, phi);
  std::string three = "P3  ";
  damsym(three, r, v.model.count, v.model.xyz, v.extra);
  // Undoes the turn that put the diagonal on z. The images in v.extra are atom numbers and not
  // coordinates, so they stay valid after the atoms are turned back.
  turn_all(v, -phi, -theta, 0.0);
}

// Extra images of the icosahedral group: two turns about a three-fold axis and the half
// turns about a two-fold axis combined with them, matched within the tolerance.
void prepare_icosahedral(SearchVolume& v, double tolerance) {
  // The angles are 2π/3 and π. The identity and the five images below make six, which times the
  // ten rotations of P52 gives the 60 of the icosahedral group.
  Matrix3 r3, r2;
  axisrot(0.6523581397843682, std::numbers::pi / 5, 2.0943951023931953, r3);
  axisrot(1.0172219678978514, std::numbers::pi / 5, std::numbers::pi, r2);
  const int n = v.model.count;
  v.extra.assign(n, {});
  // Gives the 1-based number of the first atom within the tolerance in x, y and z, since 0 stands
  // for no mate in the tables. An atom lying on the axis finds itself. Each call scans the whole
  // list, so the cost grows with the square of the atom number.
  const auto find = [&](const double* image) {
    for (int k = 0; k < n; ++k) {
      const double* p = &v.model.xyz[3 * k];
      if (std::fabs(p[0] - image[0]) < tolerance && std::fabs(p[1] - image[1]) < tolerance &&
          std::fabs(p[2] - image[2]) < tolerance) {
        return k + 1;
      }
    }
    fail("No symmetry mate");
  };
  for (int i = 0; i < n; ++i) {
    const double* x = &v.model.xyz[3 * i];
    double a[3], b[3], c[3], d[3], e[3];
    apply_matrix(r3, x, a);
    apply_matrix(r3, a, b);
    apply_matrix(r2, x, c);
    apply_matrix(r2, a, d);
    apply_matrix(r2, b, e);
    v.extra[i] = {find(a), find(b), find(c), find(d), find(e)};
  }
}

// Every atom gets the two phases 0 and 1 and no fixed core. This meets the demand of set_up_model
// that the largest phase be exactly 1. The count must be final, as the vectors are sized from it.
void make_all_free_two_state(DummyAtomModel& m) {
  m.core.assign(m.count, 0);
  m.current.assign(m.count, 2);
  m.allowed.assign(m.count, 2);
  m.phases.assign(m.count, PhaseList{0, 1, 0, 0, 0});
}

void generate_search_volume(BeadRun& run, char letter) {
  SearchVolume& v = run.volume;
  const std::string symbol = ask_symmetry(run, letter);
  v.reference = padded_text(symbol, 4);
  v.working = v.reference;
  v.cubic = symbol == "P23" || symbol == "P432";
  v.icosahedral = symbol == "PICO";
  // ask_symmetry returns only the symbol, so its orders are worked out again for the volume;
  // generate and ask_dimensions read them.
  symmetry_accepted(symbol, v.ns, v.ms);
  // The larger groups work under a subgroup with its main axis on z, and v.extra holds the images
  // that this subgroup does not reach.
  if (v.cubic) v.working = padded_text(symbol == "P23" ? "P22" : "P42", 4);
  if (v.icosahedral) v.working = padded_text("P52", 4);
  const double f = run.settings.mode->atom_factor;
  // The target is f · w + c. At a factor of 1 each pair gives 9000 atoms; at 0.5 P1 falls to 5500
  // while symbols other than P1, P2 and P3 keep 7500.
  const auto [w, c] = symbol == "P1"   ? std::pair(7000, 2000)
                      : symbol == "P2" ? std::pair(5000, 4000)
                      : symbol == "P3" ? std::pair(4000, 5000)
                                       : std::pair(3000, 6000);
  const int target = static_cast<int>(f * w + c);
  text_to_log("Point symmetry of the particle", v.reference);
  Body body;
  body.letter = letter;
  // This must come before ask_dimensions, because the letter decides which sizes are asked and
  // which generator runs.
  if ((v.cubic || v.icosahedral) && letter != 'S') {
    to_screen("Body type inconsistent with symmetry, sphere assumed");
    body.letter = 'S';
  }
  ask_dimensions(run, body);
  const bool expert = run.settings.mode->expert;
  double r = default_packing_radius(body, v.icosahedral, target);
  if (expert) askdnum("Packing radius of dummy atoms ", r);
  if (r <= 0) fail(" Fatal error, rAtom must be positive.");
  // A volume too large for the store: a larger radius (the expert is asked for it).
  while (generate(v, body, r) != 0) {
    // Growing the radius lowers the atom number roughly as its inverse cube: from 2.1 to 2.2 it
    // falls by about 13 %, so repeated steps bring the volume under the limit.
    if (v.icosahedral) {
      r += 0.1;
      if (expert) askdnum("Packing radius of dummy atoms ", r);
    } else if (expert) {
      to_screen(" *** Error generating DAM, increase rAtom!");
      r = default_packing_radius(body, false, target);
      askdnum("Packing radius of dummy atoms ", r);
    } else {
      r += 0.1;
    }
    if (r <= 0) fail(" Fatal error, rAtom must be positive.");
  }
  // The angle is arccos(1/√3), which tilts a cube diagonal onto z, the direction in which a cubic
  // lattice has three-fold symmetry. The cylinder generator makes this turn itself.
  if (body.letter == 'S' && (significant_part(v.working) == "P3" ||
                             significant_part(v.working) == "P32")) {
    turn_all(v, 0.0, 0.9553166181245093, 0.0);
  }
  if (v.cubic) prepare_cubic(v, r, true);
  if (v.icosahedral) prepare_icosahedral(v, std::pow(0.01 * run.eps, 0.3));
  // smmtrzer receives the atom count and coordinates, so the phases and the final mates are made
  // only after it. Cubic and icosahedral volumes are always spheres at this point and skip it,
  // which keeps the atom numbers already stored in v.extra valid.
  if (body.letter != 'S') {
    smmtrzer(v.working, r, v.model.count, v.model.xyz, max_atoms, v.mates);
  }
  v.model.packing_radius = r;
  make_all_free_two_state(v.model);
  if (!expert) real_to_screen("Packing radius of dummy atoms ", r);
  damsym(v.working, r, v.model.count, v.model.xyz, v.mates);
  v.rmax = body.rmax;
  real_to_both("Packing radius of dummy atoms ", r);
  real_to_both("Radius of the sphere generated", v.rmax);
  int_to_both("Number of dummy atoms", v.model.count);
  v.origin = {0.0, 0.0, 0.0};
  v.consistent = true;
}

// A start model from a file; false when the file cannot be opened.
bool read_start_model(BeadRun& run, const std::string& name) {
  SearchVolume& v = run.volume;
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  // In a dialogue the false result sends set_up_model back to the body question.
  if (open_unit(file_unit, name, spec) != 0) {
    if (!run.settings.dialogue) fail(" Error -- File does not exist ", name);
    return false;
  }
  text_to_log("DAM coordinates file name", name);
  v.start_file = name;
  loadam("Read", file_unit, max_atoms, v.model);
  close_unit(file_unit);
  int_to_both("Number of atoms read", v.model.count);
  real_to_both("Maximum radius", v.model.max_radius);
  // A file without a positive packing radius cannot be used as it is, since the mate search and
  // the excluded volume both need one. The dialogue asks until the value is above 0.
  if (v.model.packing_radius <= 0) {
    if (!run.settings.dialogue) fail(" Fatal error, rAtom must be positive.");
    double r = 0.0;
    while (r <= 0) askdnum("Enter the packing radius", r);
    v.model.packing_radius = r;
  } else {
    real_to_screen("Packing radius of dummy atoms", v.model.packing_radius);
  }
  real_to_log("Packing radius of dummy atoms", v.model.packing_radius);
  const std::string symbol = ask_symmetry(run, 'S');
  v.reference = padded_text(symbol, 4);
  v.working = v.reference;
  v.cubic = symbol == "P23" || symbol == "P432";
  v.icosahedral = symbol == "PICO";
  if (v.cubic) v.working = padded_text(symbol == "P23" ? "P22" : "P42", 4);
  if (v.icosahedral) v.working = padded_text("P52", 4);
  const double r = v.model.packing_radius;
  if (v.cubic) prepare_cubic(v, r, false);
  // A generated volume takes its tolerance from run.eps; coordinates read from a file are matched
  // within a fixed 0.01.
  if (v.icosahedral) prepare_icosahedral(v, 0.01);
  damsym(v.working, r, v.model.count, v.model.xyz, v.mates);
  v.consistent = true;
  // Under P1 there are no mates to compare, so flag keeps its 1 and the model counts as
  // consistent. Otherwise damchk decides, using the core as read from the file, before the
  // question below may clear it.
  int flag = 1;
  if (significant_part(v.working) != "P1") damchk(v.model.count, v.model.core, v.model.current,
                                                  v.mates, flag);
  v.consistent = flag != 0;
  text_to_log("Point symmetry of the particle", v.reference);
  int cores = static_cast<int>(std::count_if(v.model.core.begin(), v.model.core.end(),
                                             [](int k) { return k != 0; }));
  if (cores > 0) {
    int_to_screen("Number of core (fixed) atoms", cores);
    if (run.settings.dialogue) {
      char reset = 'N';
      askyon("Reset core (unfix all atoms)", "N", reset);
      if (reset == 'Y') {
        std::fill(v.model.core.begin(), v.model.core.end(), 0);
        cores = 0;
      }
    }
  }
  int_to_log("Number of core (fixed) atoms", cores);
  v.rmax = v.model.max_radius;
  // Unlike a generated volume, which sits at 0, a start model is measured from its own centre.
  v.origin = v.model.centre;
  v.start_model = true;
  return true;
}

void ask_expected_shape(BeadRun& run) {
  Goal& g = run.goal;
  std::string answer = run.settings.shape;
  if (run.settings.dialogue) {
    to_screen(" Expected particle shape: <P>rolate, <O>blate,");
    answer = std::string(8, ' ');
    askans(" or <U>nknown  ", "Unknown", answer);
  }
  // Only the first letter counts, so "p" and "Prolate" are the same; an empty answer or another
  // letter means unknown.
  const std::string word = upper(answer);
  const char first = word.empty() ? 'U' : word[0];
  g.prolate = first == 'P';
  g.oblate = first == 'O';
  g.shape_word = g.prolate ? "Prolate" : g.oblate ? "Oblate" : "Unknown";
  text_to_log("Expected particle anisometry ", g.shape_word);
}

}  // namespace

bool symmetry_accepted(std::string_view symbol, int& ns, int& ms) {
  const std::string text = upper(symbol);
  ns = ms = 1;
  if (text == "P23" || text == "P432" || text == "PICO") {
    ns = text == "P23" ? 2 : text == "P432" ? 4 : 5;
    ms = 2;
    return true;
  }
  if (text.size() < 2 || text[0] != 'P') return false;
  std::string digits = text.substr(1);
  // Checking for digits only, and at most three of them, keeps the later stoi from throwing.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      digits.size() > 3) {
    return false;
  }
  // A last 2 marks the dihedral form only when another digit precedes it: "P2" is (2, 1), "P22" is
  // (2, 2) and "P122" is (12, 2). "P132" becomes (13, 2) and is refused, as 26 exceeds 24.
  if (digits.size() >= 2 && digits.back() == '2') {
    ms = 2;
    digits.pop_back();
  }
  ns = std::stoi(digits);
  return ns >= 1 && ns >= ms && ms <= 2 && ns * ms <= 24;
}

// Needs v.mates, v.extra and v.equivalent. Each atom owns a row of full_mate_slots entries: c
// extra images, then e working mates, then e mates for each extra image. P23 fills 2 + 3 + 6 = 11
// slots and PICO 5 + 9 + 45 = 59, one less than the group order because the atom itself is left
// out.
void build_full_mates(SearchVolume& v) {
  const int n = v.model.count;
  v.full.assign(static_cast<std::size_t>(n) * full_mate_slots, 0);
  v.multiplicity.assign(n, 1);
  const int c = v.cubic ? 2 : v.icosahedral ? 5 : 0;
  if (c == 0) {
    for (int i = 0; i < n; ++i) {
      std::copy(v.mates[i].begin(), v.mates[i].end(), v.full.begin() + i * full_mate_slots);
    }
    return;
  }
  const int e = v.equivalent - 1;
  for (int i = 0; i < n; ++i) {
    int* slots = &v.full[static_cast<std::size_t>(i) * full_mate_slots];
    for (int b = 0; b < c; ++b) slots[b] = v.extra[i][b];
    for (int k = 0; k < e; ++k) slots[c + k] = v.mates[i][k];
    for (int b = 0; b < c; ++b) {
      const int x = v.extra[i][b];
      for (int k = 0; k < e; ++k) slots[c + (b + 1) * e + k] = x > 0 ? v.mates[x - 1][k] : 0;
    }
    // An extra image that is already a working mate, or a mate of an earlier extra image, adds
    // nothing new. It is overwritten with the atom's own number, which the next loop skips.
    for (int b = c; b >= 1; --b) {
      const int x = slots[b - 1];
      if (std::find(slots + c, slots + c + b * e, x) != slots + c + b * e) slots[b - 1] = i + 1;
    }
    // Counts the distinct extra images besides the atom itself, so a PICO atom off all symmetry
    // axes reaches 6, and one whose extra images all coincide with known mates stays at 1.
    for (int b = 0; b < c; ++b) {
      if (slots[b] == i + 1) continue;
      if (std::find(slots, slots + b, slots[b]) == slots + b) ++v.multiplicity[i];
    }
  }
}

void compute_polar(SearchVolume& v) {
  // The shared atomic counter gives every call its own stamp, also across threads, so equal stamps
  // mean the same polar table.
  static std::atomic<long long> stamps{0};
  v.polar_stamp = ++stamps;
  const int n = v.model.count;
  v.polar.assign(3 * static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    const double p[3] = {v.model.xyz[3 * i] - v.origin[0], v.model.xyz[3 * i + 1] - v.origin[1],
                         v.model.xyz[3 * i + 2] - v.origin[2]};
    double r = 0, theta = 0, phi = 0;
    car2sph(p, r, theta, phi);
    v.polar[3 * i] = r;
    v.polar[3 * i + 1] = std::cos(theta);
    v.polar[3 * i + 2] = phi;
  }
}

void set_up_model(BeadRun& run) {
  SearchVolume& v = run.volume;
  for (;;) {
    // Each attempt starts from an empty volume, so nothing from a failed one is carried over.
    v = SearchVolume{};
    const std::string answer = ask_body(run);
    if (const char letter = body_letter(answer)) {
      generate_search_volume(run, letter);
      break;
    }
    if (read_start_model(run, answer)) break;
  }
  int ns = 1, ms = 1, order = 1;
  // The orders now come from the working symbol and replace those of the reference: P432 works as
  // P42 and gives 4 · 2 = 8 equivalent positions.
  symind(v.working, ns, ms, order);
  v.ns = ns;
  v.ms = ms;
  v.equivalent = ns * ms;
  int_to_both("Number of equivalent positions ", v.equivalent);
  build_full_mates(v);
  damsymw(v.working, v.mates, v.model.count, v.weight);
  ask_expected_shape(run);
  const double r0 = v.model.packing_radius;
  // The factor is 4π/3 divided by 0.74, the atom's sphere plus its share of the gaps. For r0 = 2
  // the volume is 45.28.
  run.goal.volume = 5.660527230815401 * r0 * r0 * r0;
  real_to_both("Excluded volume per atom", run.goal.volume);
  int largest = 0;
  for (int i = 0; i < v.model.count; ++i) {
    for (int k = 0; k < v.model.allowed[i]; ++k) largest = std::max(largest, v.model.phases[i][k]);
  }
  // Exactly the phases 0 and 1 are supported. A phase above 1 is refused, and so is an empty
  // model, which leaves largest at 0.
  if (largest != 1) fail(" ERROR: wrong phases, check input file");
  compute_polar(v);
  v.radius = 0.0;
  for (int i = 0; i < v.model.count; ++i) v.radius = std::max(v.radius, v.polar[3 * i]);
}

}  // namespace pelmo::beadshape
