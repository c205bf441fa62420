// Start model, symmetry, waters and the initial goal of beadchain.
#include "model_setup.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "goal.hpp"                           // for knot_weights, fit_intensity, penalty
#include "sasdata/curve_conditioning.hpp"     // for regrid
#include "sasdata/dummy_atom_model.hpp"       // for loadam
#include "sasdata/geometry.hpp"               // for agrid, angular_tables
#include "sasdata/residue_form_factors.hpp"   // for ffstore
#include "sasdata/residues.hpp"               // for invseq
#include "sasdata/symmetry.hpp"               // for symind, gensymate, cubsym, icosym
#include "sys/captions.hpp"                   // for outdnum, outinum, outcstr
#include "sys/dialogue.hpp"                   // for askans, asknam, askinum, askdnum, askyon
#include "sys/failure.hpp"                    // for fail
#include "sys/file_identity.hpp"              // for input_replaced_by, input_replaced_text
#include "sys/fixed_text.hpp"                 // for significant_part
#include "sys/format.hpp"                     // for format_text
#include "sys/run_inputs.hpp"                 // for refuse_replacing_run_input
#include "sys/units.hpp"                      // for open_unit

namespace pelmo::beadchain {
namespace {

// Builds the state from which the search for a chain model starts. set_up_model takes the residues
// from a file or at random, completes them by symmetry, chooses the water grid, and then prepares
// weights, form factors, shell and first intensity. Nearly all steps talk through ChainRun, each
// reading fields that earlier ones filled, so their order matters. Questions are put in a dialogue
// or in expert mode; otherwise the settings stand. The public helpers below recompute symmetry,
// shape and score from that same state.
constexpr double pi = 3.141592653589793;

std::string upper(std::string_view text) {
  std::string out(significant_part(text));
  // The detour through unsigned char is needed because toupper is undefined for negative char
  // values.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

void ask_symmetry(ChainRun& run) {
  to_screen(" Symmetry: P1...19 or Pn2 (n=1,..,12)");
  // Outside a dialogue the symbol in the settings is used as it stands. In one, an answer such as
  // "p23" becomes "P23", and a blank one becomes P1.
  if (run.settings.dialogue) {
    std::string answer(4, ' ');
    askans("or P23 or P432 or PICO", "P1", answer);
    run.settings.symmetry = upper(answer.substr(0, 4));
    if (run.settings.symmetry.empty()) run.settings.symmetry = "P1";
  }
}

bool open_existing(const std::string& name) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  // On success the unit stays open, and loadam reads the model from it.
  return open_unit(file_unit, name, spec) == 0;
}

// A start model from a file: its residues (state index other than 1) and their core flags.
void read_start_model(ChainRun& run, std::string& name) {
  // A name that cannot be opened is asked for again. Leaving with an empty name is the signal to
  // start_model to go on with a random start.
  while (!open_existing(name)) {
    name.assign(12, ' ');
    asknam("Initial DRM (CR for random)", "pdb", name);
    name = std::string(significant_part(name));
    if (name.empty()) return;
  }
  outcstr(log_unit, "DRM coordinates file", name);
  DummyAtomModel model;
  loadam("Read", file_unit, max_points, model);
  close_unit(file_unit);
  int residues = 0;
  for (int i = 0; i < model.count; ++i) {
    if (model.current[i] != 1) ++residues;
  }
  std::vector<std::array<double, 3>> xyz(residues);
  run.fixed.assign(residues, 0);
  for (int i = 0; i < residues; ++i) {
    xyz[i] = {model.xyz[3 * i], model.xyz[3 * i + 1], model.xyz[3 * i + 2]};
    run.fixed[i] = model.core[i] > 0 ? 1 : 0;
  }
  int_to_both("Number of DRs read", residues);
  ask_symmetry(run);
  run.neq = equivalent_positions(run.settings.symmetry);
  // Only the leading asymmetric part of the file is kept and its mates are generated anew. The
  // division rounds down: 100 residues in P3 give 33 in the asymmetric part and 99 in all, which
  // is why the core flags are resized afterwards.
  run.settings.residues_asym = residues / run.neq;
  const std::span<const std::array<double, 3>> asym(xyz.data(), run.settings.residues_asym);
  run.points.xyz = with_mates(run.settings.symmetry, asym);
  run.residues = static_cast<int>(run.points.xyz.size());
  run.fixed.resize(run.residues);
  outcstr(log_unit, "Point symmetry of the particle", run.settings.symmetry);
  // Counted after the resize, so a flag cut off with a surplus residue does not enter the core.
  run.core = static_cast<int>(std::count(run.fixed.begin(), run.fixed.end(), 1));
  if (run.core > 0) {
    outinum(screen, "Number of core (fixed) atoms", run.core);
    char reset = 'N';
    askyon("Reset core (unfix all atoms)", "N", reset);
    if (reset == 'Y') {
      std::fill(run.fixed.begin(), run.fixed.end(), 0);
      run.core = 0;
    }
  }
  outinum(log_unit, "Number of core (fixed) atoms", run.core);
}

// A random start in the sphere; false (interactive) when the count is refused.
bool random_start(ChainRun& run) {
  Settings& s = run.settings;
  ask_symmetry(run);
  run.neq = equivalent_positions(s.symmetry);
  outinum(screen, "Number of equivalent positions", run.neq);
  // Zero means that no count was given, and it is then estimated from the radius of gyration. For
  // rg = 20 the product is 218.2, giving 218 residues in P1 and 109 in P2.
  if (s.residues_asym == 0) {
    s.residues_asym = static_cast<int>(run.rg * run.rg * run.rg * 0.02727272727272727 / run.neq);
  }
  if (s.dialogue) askinum("Number of residues in asymmetric part", s.residues_asym);
  // The whole particle must fit the point arrays before its mates are made.
  if (s.residues_asym < 1 || static_cast<long long>(s.residues_asym) * run.neq >= max_points) {
    to_screen(format_text("(A,I5,A)", {" Total number of DRs must be less than", max_points,
                                       " !!"}));
    if (!s.dialogue) fail(" Error -- Wrong number of dummy residues ", s.residues_asym);
    // Back to zero, so that the next attempt proposes the estimate again instead of the refused
    // number.
    s.residues_asym = 0;
    return false;
  }
  outcstr(log_unit, "Point symmetry of the particle", s.symmetry);
  outinum(log_unit, "Number of equivalent positions", run.neq);
  // The sphere grows with the residue count but is never smaller than rg: 1000 residues give about
  // 18.96, which wins over an rg of 15 but not over one of 20. The exponent is the
  // single-precision 0.333, not 1/3; changing it shifts the radius and with it the random starts.
  const double r0 = std::max(1.9 * std::pow(static_cast<double>(s.residues_asym),
                                            static_cast<double>(0.333f)),
                             run.rg);
  std::vector<std::array<double, 3>> asym;
  drmrand(s.residues_asym, asym, r0, run.move_grid, run.random_state);
  run.points.xyz = with_mates(s.symmetry, asym);
  run.residues = static_cast<int>(run.points.xyz.size());
  run.fixed.assign(run.residues, 0);
  run.core = 0;
  outinum(log_unit, "Total number of residues", run.residues);
  outdnum(log_unit, "Packing radius of dummy atoms", residue_packing_radius);
  return true;
}

// Repeats until one kind of start succeeds. Without a dialogue the name stays empty and the start
// is random. In a dialogue, a refused residue count leads back to the question for a file, so the
// user can still switch to one.
void start_model(ChainRun& run) {
  for (;;) {
    std::string name;
    if (run.settings.dialogue) {
      name.assign(12, ' ');
      asknam("Initial DRM (CR for random)", "pdb", name);
      name = std::string(significant_part(name));
    }
    if (!name.empty()) {
      read_start_model(run, name);
      if (!name.empty()) {
        run.start_file = name;
        return;
      }
    }
    if (random_start(run)) return;
  }
}

// The water grid: the order chosen (asked in a dialogue), lowered while the points overflow.
void make_waters(ChainRun& run) {
  int order = default_water_order(run.residues);
  if (run.settings.distribution_fit) order = std::min(order, 15);
  for (;;) {
    if (run.settings.dialogue) askinum("Fibonacci grid order", order);
    // agrid leaves its result in the shared angular tables, from which the count is read next. The
    // last call before the loop ends thus decides the grid, and the directions must be taken after
    // it.
    agrid(0, order);
    const int waters = angular_tables().count;
    outinum(screen, " Number of dummy waters  ", waters);
    if (waters + run.residues <= max_points) break;
    to_screen(format_text("(A,I5,A)", {" Number of residues+waters exceeds", max_points, " !!"}));
    --order;  // kept: the default is not computed again
    if (order <= 1) fail(" Fatal error -- Unable to generate waters ");
  }
  run.water_order = order;
  run.directions = water_directions();
  outinum(log_unit, " Number of dummy waters", static_cast<int>(run.directions.size()));
}

// Has to run before form_factors, which turns the contrast set here into the water amplitude. The
// shape is reduced to one of three exact words because later code compares the whole string; an
// answer counts by its first letter, and anything but P or O means Unknown.
void ask_weights(ChainRun& run) {
  Weights& w = run.weights;
  expert_real(run, "Histogram penalty weight", w.histogram);
  expert_real(run, "Bond length penalty weight", w.bond);
  expert_real(run, "Discontiguity penalty weight", w.discontiguity);
  expert_real(run, "Peripheral penalty weight", w.peripheral);
  to_screen(" Expected particle shape: <P>rolate, <O>blate,");
  if (run.settings.dialogue) {
    std::string answer(8, ' ');
    askans(" or <U>nknown  ", "Unknown", answer);
    const std::string word = upper(answer);
    w.shape = word.empty() ? "Unknown" : word[0] == 'P' ? "Prolate" : word[0] == 'O' ? "Oblate"
                                                                                    : "Unknown";
  }
  outcstr(log_unit, "Expected particle anisometry", w.shape);
  if (w.shape == "Unknown") {
    // With weight zero the anisometry term drops out of the penalty, matching anisometry_penalty,
    // which returns 0 for an unknown shape.
    w.anisometry = 0.0;
  } else {
    expert_real(run, "Anisometry penalty weight", w.anisometry);
    if (run.settings.symmetry == "P2" && run.settings.dialogue) {
      to_screen(" Expected  direction of anisometry: ");
      std::string answer(8, ' ');
      askans("a<L>ong Z, a<C>ross Z, or <U>nknown", "Unknown", answer);
      const std::string word = upper(answer);
      // The prompt marks the second letter of "along" and "across", so both the marked letter
      // alone and the full word must work: "L" and "ALONG" give Along, "C" and "ACROSS" give
      // Across.
      auto has = [&](char c) {
        return (!word.empty() && word[0] == c) || (word.size() > 1 && word[1] == c);
      };
      w.direction = has('L') ? "Along" : has('C') ? "Across" : "Unknown";
      outcstr(log_unit, "Expected direction of anisometry", w.direction);
    }
  }
  expert_real(run, "Contrast of the hydration layer", w.contrast);
}

// Form factors at the knots, the sequence (Expert mode) and the target.
void form_factors(ChainRun& run) {
  std::vector<double> grid(residue_grid_points), correction(residue_grid_points);
  ResidueCurveTable curves;
  char kind = 'A';
  ffstore(grid, curves, correction, kind);
  // Column 22 holds the average residue, used unless a sequence replaces it below.
  std::vector<double> average(curves.column(22).begin(), curves.column(22).end());
  if (run.settings.expert) {
    for (;;) {
      std::string name(20, ' ');
      asknam("Seqence file name, CR for none", "seq", name);
      name = std::string(significant_part(name));
      if (name.empty()) {
        to_both(" *** Residue sequence is not given *** ");
        break;
      }
      to_screen(" Reading sequence from file " + name);
      std::vector<int> codes;
      const int unknown = invseq(name, run.residues, codes);
      // A negative result means the sequence was not usable, and the name is asked for again; a
      // positive one counts the residues taken as TYR and is only logged.
      if (unknown < 0) continue;
      if (unknown > 0) {
        to_log(format_text("(A,I5,A)", {" WARNING:", unknown,
                                        " unknown residues were encountered, TYR assumed"}));
      }
      // The general average is cleared first, then every residue adds its own curve divided by the
      // residue count. A kind that occurs 10 times among 100 residues thus enters with weight 0.1.
      std::fill(average.begin(), average.end(), 0.0);
      for (int code : codes) {
        for (int j = 0; j < residue_grid_points; ++j) {
          average[j] += curves(j + 1, code + 1) / run.residues;
        }
      }
      outcstr(log_unit, "Sequence file name", name);
      break;
    }
  }
  const int nk = run.knots;
  std::vector<double> residue_ff(nk);
  run.correction.assign(nk, 0.0);
  regrid(residue_grid_points, grid, average, nk, run.s_knots, residue_ff);
  regrid(residue_grid_points, grid, correction, nk, run.s_knots, run.correction);
  // The correction is divided out of the target once, here, so that the model intensity can be
  // compared with it directly. weighting reads this target and has to come later.
  if (!run.settings.distribution_fit) {
    run.target.resize(nk);
    for (int k = 0; k < nk; ++k) run.target[k] = run.raw_target[k] / run.correction[k];
  }
  // Dividing by the number of waters keeps the summed amplitude of the layer at 12π times the
  // contrast, however fine the grid is. With contrast 1 and 377 waters each gets 0.1.
  const double water = 12 * pi * run.weights.contrast / static_cast<double>(run.directions.size());
  std::vector<double> water_ff(nk, water);
  if (run.settings.distribution_fit) {
    // The waters fall off with s as the table's average residue does.
    std::vector<double> shape(residue_grid_points);
    for (int j = 0; j < residue_grid_points; ++j) {
      // The ratio is 1 in the first row, so the curve starts at the flat value and only its fall
      // with s is borrowed.
      shape[j] = water * curves(j + 1, 22) / curves(1, 22);
    }
    regrid(residue_grid_points, grid, shape, nk, run.s_knots, water_ff);
  }
  run.zero_angle = {water, average[0]};
  // The first argument is the largest product of distance and s that can occur: the diameter of
  // the search sphere with its shell, times the last knot. A radius of 55 in all and a last knot
  // of 0.5 give 55. Raising rsearch after this point would outgrow the table.
  run.tables = sinctab(2 * (shell_distance + run.rsearch) * run.s_knots[nk - 1], nk, run.s_knots,
                       water_ff, residue_ff);
}

// Fixes the weights, their norm and the choice of background, all of which fit_intensity reads, so
// it must precede the first score. A bad index is asked for again in expert mode and is handed to
// fail otherwise.
void weighting(ChainRun& run) {
  Weights& w = run.weights;
  for (;;) {
    if (run.settings.expert) {
      to_screen("Weight: 0=s^2,1=const at s<MaxPor,2=aver");
      to_screen("Weight: 3=s  ,4=const at s<MaxI*s,5=aver");
      askinum("Weight: 6=logarithmic scale", w.weighting);
    } else {
      outinum(screen, "Weight: 0-2 = s^2, 3-5 = s, 6 = log", w.weighting);
    }
    if (knot_weights(w.weighting, run.s_knots, run.target, run.tau, run.knot_weight)) break;
    to_screen("iWei is incorrect");
    if (!run.settings.expert) fail("iWei is incorrect");
  }
  outinum(log_unit, "Weight: 0-2 = s^2, 3-5 = s, 6 = log", w.weighting);
  if (w.weighting == 6) to_both(" *** Minimization in logarithmic scale ***");
  // The norm belongs to exactly these weights and this target; whoever changes either must form it
  // again, or R² loses its scale.
  run.q_norm = 0.0;
  for (int k = 0; k < run.knots; ++k) run.q_norm += std::pow(run.knot_weight[k] * run.target[k], 2);
  if (run.settings.expert) {
    char answer = 'Y';
    askyon("Account for constant background", "Y", answer);
    w.background = answer != 'N';
  }
  if (w.background) to_both(" *** Accounting for constant background ***");
}

// The output names must differ from the input and the start model.
void check_output_names(const ChainRun& run) {
  const std::string& id = run.settings.identificator;
  // The start file is known only after start_model has run; it is empty for a random start.
  const std::string inputs[] = {run.settings.input, run.start_file};
  for (const std::string& out : {id + ".pdb", id + ".fit", id + ".fir"}) {
    const std::string input = input_replaced_by(out, inputs);
    if (!input.empty()) {
      fail(input_replaced_text(out, input));
    }
    // ... nor lead to another input of the run or to another user's link.
    refuse_replacing_run_input(out);
  }
}

}  // namespace

// The cubic and icosahedral symbols are settled first, as symind serves only the cyclic and
// dihedral groups: P5 gives 5, P42 gives 8. It gets a copy of the symbol, and the two other values
// it returns are not needed.
int equivalent_positions(const std::string& symbol) {
  if (symbol == "P23") return 12;
  if (symbol == "P432") return 24;
  if (symbol == "PICO") return 60;
  std::string copy = symbol;
  int a = 1, b = 1, order = 1;
  symind(copy, a, b, order);
  return order;
}

std::vector<std::array<double, 3>> with_mates(std::string symbol,
                                              std::span<const std::array<double, 3>> asym) {
  const int n = static_cast<int>(asym.size());
  const int neq = equivalent_positions(symbol);
  // Room for all mates is reserved up front, since the generators write behind the given residues
  // in the same array: 10 residues in P23 need 120 positions. Widening to size_t comes first so
  // that the product is not formed in int.
  std::vector<double> flat(3 * static_cast<std::size_t>(n) * neq + 3, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) flat[3 * i + c] = asym[i][c];
  }
  int count = n;
  if (symbol == "P23" || symbol == "P432") {
    cubsym(symbol, count, n * neq, flat);
  } else if (symbol == "PICO") {
    icosym(symbol, count, n * neq, flat);
  } else {
    gensymate(symbol, n, n * neq, flat);
    count = n * neq;
  }
  // For the cubic groups the generator reports the final count through this variable, so callers
  // should take the number of residues from the size of the result.
  std::vector<std::array<double, 3>> xyz(count);
  for (int i = 0; i < count; ++i) xyz[i] = {flat[3 * i], flat[3 * i + 1], flat[3 * i + 2]};
  return xyz;
}

// A known direction measures the shape against that direction; otherwise drmaxes is used, which
// gets no direction at all.
ShapeTerms shape_terms(const ChainRun& run, std::span<const std::array<double, 3>> residues) {
  if (run.weights.direction != "Unknown") return drmaniso(residues, run.eps, run.weights.direction);
  return drmaxes(residues, run.eps);
}

double anisometry_penalty(const ChainRun& run, std::span<const std::array<double, 3>> residues) {
  if (run.weights.shape == "Unknown") return 0.0;
  const ShapeTerms s = shape_terms(run, residues);
  return run.weights.shape == "Prolate" ? s.non_prolate : s.non_oblate;
}

// Normalised by count and search radius: 0 with all residues at the origin, 1 with all on the
// search sphere, 0.25 with all at half its radius. rsearch must be final and nonzero.
double peripheral_of(const ChainRun& run, double sum) {
  return sum / (run.residues * run.rsearch * run.rsearch);
}

// Expects bins, intensity and weights that match the present positions. drmchainpen comes first
// because chain_graphs works on the chain data it fills, and the goal is formed last, once all
// five penalty parts and R² are in the score. The squared-distance sum is also kept in the run,
// not just its normalised value.
Score current_score(ChainRun& run) {
  Score score;
  drmchainpen(run.residues, run.bins, run.tables, run.chain);
  score.his = run.chain.his;
  score.bnd = run.chain.bnd;
  chain_graphs(run.residues, run.chain, run.graph_model, score.dis);
  run.peripheral_sum = 0.0;
  for (int i = 0; i < run.residues; ++i) {
    const auto& x = run.points.xyz[i];
    run.peripheral_sum += x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
  }
  score.per = peripheral_of(run, run.peripheral_sum);
  score.ani = anisometry_penalty(
      run, std::span<const std::array<double, 3>>(run.points.xyz).first(run.residues));
  fit_intensity(run, run.intensity, score);
  score.f = score.r2 + penalty(run, score);
  return score;
}

// The order is binding: waters are chosen by the residue count, the search radius must be settled
// before form_factors sizes its table, and the shell needs the residues before waters can be
// placed.
void set_up_model(ChainRun& run) {
  run.move_grid = make_move_grid();
  start_model(run);
  make_waters(run);
  real_to_both("Excluded volume per residue", 4.0 / 3.0 * pi * std::pow(residue_packing_radius, 3));
  run.rsearch = run.rsph;
  if (run.settings.expert) {
    askdnum("Radius of the search volume", run.rsearch);
  } else {
    outdnum(screen, "Radius of the search volume", run.rsearch);
  }
  if (run.settings.distribution_fit) {
    // A radius above the limit is set to the limit and, in a dialogue, offered for change. Without
    // a dialogue the loop therefore ends after one pass.
    while (run.rsearch > max_distribution_radius) {
      write_formatted(screen, "(A,F6.1)", {"Radius of the search volume exceeds",
                                           max_distribution_radius});
      run.rsearch = max_distribution_radius;
      if (run.settings.dialogue) askdnum("Radius of the search volume", run.rsearch);
    }
  }
  outdnum(log_unit, "Radius of the search volume", run.rsearch);
  check_output_names(run);
  ask_weights(run);
  form_factors(run);
  // Residues carry type 1; the shell places the waters after them.
  run.points.radius.assign(run.residues, 0.0);
  run.points.type.assign(run.residues, residue_type);
  for (int i = 0; i < run.residues; ++i) {
    const auto& x = run.points.xyz[i];
    run.points.radius[i] = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  }
  drmshell(run.residues, run.points.xyz, run.shell);
  place_waters(run.points, run.residues, run.shell, run.directions);
  if (!run.settings.distribution_fit) to_screen(" Computation of the initial intensity ...");
  run.intensity.assign(max_knots, 0.0);
  // Fills the pair bins as well as the intensity; the chain penalties below read those bins.
  drmint(run.points, run.tables, run.bins, run.intensity);
  run.graph_model = residue_graph_model(run.residues);
  drmchainpen(run.residues, run.bins, run.tables, run.chain);
  if (run.settings.distribution_fit) return;  // its goal is set up by beadchainp
  double dis = 0.0;
  const int graphs = chain_graphs(run.residues, run.chain, run.graph_model, dis);
  real_to_both("Histogram penalty value", run.chain.his);
  real_to_both("Bond length penalty value", run.chain.bnd);
  int_to_both("Initial DRM # of graphs", graphs);
  real_to_both("Discontiguity   value", dis);
  double sum = 0.0;
  for (int i = 0; i < run.residues; ++i) sum += std::pow(run.points.radius[i], 2);
  real_to_both("Peripheral penalty value", peripheral_of(run, sum));
  if (run.weights.shape != "Unknown") {
    const ShapeTerms s = shape_terms(
        run, std::span<const std::array<double, 3>>(run.points.xyz).first(run.residues));
    outdnum(screen, "Initial DAM shape anisometry", s.anisometry);
    outdnum(screen, "Initial DAM non-prolateness", s.non_prolate);
    outdnum(screen, "Initial DAM non-oblateness", s.non_oblate);
  }
  // current_score fits with the knot weights and the norm, so they are set just before it.
  weighting(run);
  Score score = current_score(run);
  // A copy goes to expert_real, so a value entered there leaves the fitted scale in the score
  // untouched.
  double shown_scale = score.scale;
  expert_real(run, "Initial scale factor", shown_scale);
  if (run.weights.background) real_to_both("Constant background subtracted", score.background);
  real_to_both("Initial R^2 factor", score.r2);
  real_to_both("Initial R   factor", std::sqrt(score.r2));
  real_to_both("Initial penalty", penalty(run, score));
  real_to_both("Initial fVal", score.f);
  Weights& w = run.weights;
  if (run.settings.expert) {
    askdnum("Fixing threshold for Rf", w.fix_rf);
    askdnum("Fixing threshold for PenCha", w.fix_his);
    askdnum("Fixing threshold for PenLen", w.fix_bnd);
  } else {
    outdnum(screen, "R-factor fixing threshold", w.fix_rf);
    outdnum(screen, "Fixing threshold PenCha", w.fix_his);
    outdnum(screen, "Fixing threshold PenLen", w.fix_bnd);
  }
  outdnum(log_unit, "R-factor fixing threshold", w.fix_rf);
  outdnum(log_unit, "Fixing threshold for PenCha", w.fix_his);
  outdnum(log_unit, "Fixing threshold for PenLen", w.fix_bnd);
}

}  // namespace pelmo::beadchain
