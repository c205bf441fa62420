// pairamp's dialogue and passes, on the amplitude tools' frame and kernel (the later
// generation: two sums kept apart, only the moving one turned to the shift and translated).
#include "pairamp.hpp"

#include <array>
#include <string_view>

#include "amplitude_input.hpp"              // for read_amplitudes, cross_term_order
#include "curve_comparison.hpp"             // for fit_to_curve, pair_intensity
#include "curve_setup.hpp"                  // for set_up_curve
#include "num/sorting.hpp"                  // for locate
#include "placing.hpp"                      // for FrameTurnedPlacer
#include "sasdata/multipole_intensity.hpp"  // for intsum, cross
#include "sasdata/multipole_tables.hpp"     // for cfact
#include "sys/format.hpp"                   // for write_formatted, list_directed_text
#include "sys/number_format.hpp"            // for r02r2c1
#include "sys/status_file.hpp"              // for write_status_lines
#include "sys/units.hpp"                    // for open_unit

namespace pelmo::pairamp {
namespace {

using namespace amptools;

constexpr double pi = 3.141592653589793;
constexpr int output_unit = 14;

constexpr std::string_view banner_texts[] = {"",
                                             "PAIRAMP: scattering of a complex of two particles",
                                             "from their multipole amplitudes, for given positions",
                                             "of the moving particle, fitted to experimental data",
                                             "",
                                             "Last revised  ---  15/09/00 13:51"};

const ToolProfile profile{"PAIRAMP", "pairamp.err", true, true};

constexpr const char* table_full = " Fatal error: recompute amplitudes with lower LM or NS";

// All five fields have the same type and run fills them by position, so two swapped texts would
// still compile. The views point to string literals, which outlive the struct.
struct ParticleQuestions {
  std::string_view file_prompt, file_message, order_name, multiplier_prompt, multiplier_message;
};

// Reads one particle and prepares what does not depend on its position: the self intensity, the
// working order for the cross term and the multiplier. Both particles go through here, fixed
// first, so a command file must give its answers in that order.
Particle read_particle(ToolFrame& frame, const ParticleQuestions& q) {
  Particle p;
  const std::string name = frame.file_name(q.file_prompt, "alm", q.file_message);
  frame.pend(" Error reading amplitudes file " + name);
  if (read_amplitudes(name, short_point_capacity, p.input) < 0) frame.fatal();
  p.self.assign(static_cast<std::size_t>(p.input.points), 0.0);
  // The self term is summed up to the full order of the file, while working_order below is kept
  // for the cross term. It is computed once here and reused for all positions.
  intsum(p.input.a, 0, p.input.order, p.input.points, p.self);
  p.working_order = cross_term_order(p.input.order, profile.word, q.order_name);
  if (!frame.from_command_file()) print_amplitude_report(p.input.order, p.input.points);
  p.multiplier = frame.real(q.multiplier_prompt, 1.0, q.multiplier_message);
  // A zero multiplier stops a command file run, but is accepted from the dialogue.
  if (frame.from_command_file() && p.multiplier == 0) frame.fatal();
  return p;
}

// Formats into a 15-character field and keeps the part that r02r2c1 reports as used. The trailing
// blank separates neighbouring numbers in result_line.
std::string number_text(double value, int integer_digits, int fraction_digits) {
  std::string text(15, ' ');
  int length = 0, status = 0;
  r02r2c1(value, text, integer_digits, fraction_digits, length, 0, mixed_layout, status);
  // A negative length cast to size_t would become huge and make substr return the whole field, so
  // it is held at 0, which leaves just the blank.
  return text.substr(0, static_cast<std::size_t>(std::max(length, 0))) + " ";
}

// Writes the result line, then s, measured and fitted intensity per point. The loop stops at
// curve.count, which run may have cut below the size of the vectors, so the vector sizes must not
// be used instead.
void write_fit_file(ToolFrame& frame, const std::string& name, const std::string& result,
                    const ExperimentalCurve& curve, const CurveFit& fit) {
  frame.open_output(output_unit, name, FileStatus::fresh);
  write_list_directed(output_unit, {result});
  for (int k = 0; k < curve.count; ++k) {
    write_formatted(output_unit, "(3E14.6)", {curve.s[k], curve.i[k], fit.fitted[k]});
  }
  close_unit(output_unit);
}

// Reads the curve and both particles once, cuts the curve to the amplitudes' range, then repeats
// position, evaluation, fit and output file until the user stops. The order of the questions is
// also the order of answers in a command file.
void run(ToolFrame& frame) {
  CurveRules rules;
  rules.data_prompt = "File name, experimental data ";
  rules.quiet_command_file = true;
  rules.guinier_report = false;
  ExperimentalCurve curve = set_up_curve(frame, rules);
  const Particle fixed = read_particle(
      frame,
      {"Amplitudes, fixed particle  ", " Error reading 1st body amplitudes file name ", "LmFix",
       "Pre-multiplier,  fixed amplitudes", " Error reading multiplier 1 in command file"});
  const Particle moving = read_particle(
      frame,
      {"Amplitudes, moving particle  ", " Error reading 2nd body amplitudes file name ", "LmMov",
       "Pre-multiplier,  moving amplitudes", " Error reading multiplier 2 in command file"});
  // From here on the point count and s values of the fixed particle stand for both, so this check
  // has to come before the evaluator is built.
  if (!same_grid_ends(fixed.input, moving.input)) {
    frame.fatal(" Angular axes for the two amplitudes are different");
  }
  const int ns = fixed.input.points;
  // A view into fixed, which must stay alive and unchanged as long as the loop uses it.
  const std::span<const double> s_amp(fixed.input.s.data(), static_cast<std::size_t>(ns));
  int below = 0;
  locate(std::span<const double>(curve.s).first(static_cast<std::size_t>(curve.count)),
         s_amp[ns - 1], below);
  // The result of locate serves as the number of points to keep: with 3 out of 5, count becomes 3
  // and points 0 to 2 remain. The vectors are not shortened, so later code has to go by
  // curve.count.
  if (below < curve.count) {
    curve.count = below;
    if (!frame.from_command_file()) {
      write_list_directed(console_output_unit, {"Number of experimental points used", below});
    }
  }
  // A curve beyond the amplitudes' range leaves nothing to compare.
  if (curve.count < 2) frame.fatal(" Error reading data file " + curve.file);

  // Built once outside the loop, so its work arrays are reused from one position to the next.
  PairEvaluator evaluator(fixed, moving);
  std::vector<double> model, on_curve;
  // Kept outside the loop so that the last answers become the defaults of the next position.
  // Angles stay in degrees here and in the result line; evaluate converts them.
  double angles[3] = {0, 0, 0}, shift[3] = {0, 0, 0};
  std::string result;
  for (;;) {
    angles[0] = frame.real("Rotation by Alpha, degrees ", angles[0],
                           " Error reading Alpha in command file");
    angles[1] =
        frame.real("Rotation by Beta, degrees ", angles[1], " Error reading Beta in command file");
    angles[2] = frame.real("Rotation by Gamma, degrees ", angles[2],
                           " Error reading Gamma in command file");
    shift[0] =
        frame.real("Shift along X, angstroems  ", shift[0], " Error reading X in command file");
    shift[1] =
        frame.real("Shift along Y, angstroems  ", shift[1], " Error reading Y in command file");
    shift[2] =
        frame.real("Shift along Z, angstroems  ", shift[2], " Error reading Z in command file");
    // Set after the last question and right before evaluate, so that the bare fatal() below goes
    // with this text.
    frame.pend(table_full);
    if (!evaluator.evaluate(angles, shift, model)) frame.fatal();
    const CurveFit fit = fit_to_curve(s_amp, model, 1, ns, curve, FitRules{1e-20, true}, on_curve);
    // Declared outside the loop because the status lines need it afterwards; they carry the last
    // position, while each pass writes its own fit file.
    result = result_line(angles, shift, fit.chi);
    const std::string output =
        frame.file_name(" Output file name ", "fit", " Error reading output file name ");
    write_fit_file(frame, output, result, curve, fit);
    write_line(console_output_unit, separator);
    const char another =
        frame.letter("Calculate another position", 'N', " Error reading another position ");
    // Any letter but Y ends the loop, including the default N.
    if (another != 'Y') break;
  }
  // The count given here is the one after the cut to the amplitudes' range, not the number of
  // points in the data file.
  const std::string lines[] = {list_directed_text({separator}), list_directed_text({result}),
                               list_directed_text({" Frac = ", curve.fraction}),
                               list_directed_text({" NExp = ", curve.count}),
                               list_directed_text({separator})};
  write_status_lines(profile.status_file, lines);
}

}  // namespace

// The work arrays take the highest tool order, so a change of working order needs no new
// allocation, and the point count of the fixed particle, which the moving one must share.
PairEvaluator::PairEvaluator(const Particle& fixed, const Particle& moving)
    : fixed_(fixed),
      moving_(moving),
      mask_(full_mask()),
      fixed_turned_(max_tool_order, fixed.input.points),
      moving_placed_(max_tool_order, fixed.input.points),
      cross_term_(static_cast<std::size_t>(fixed.input.points)) {}

// Computes the model curve for one position, with angles in degrees. Of the three terms just the
// cross term depends on the position; the self terms come ready from read_particle. On false,
// model is left untouched.
bool PairEvaluator::evaluate(const double (&angles)[3], const double (&shift)[3],
                             std::vector<double>& model) {
  const int ns = fixed_.input.points, order = fixed_.working_order;
  const std::span<const double> s_amp(fixed_.input.s.data(), static_cast<std::size_t>(ns));
  // Must precede place, which is given neither the shift nor the s values and depends on what
  // begin has set in placer_.
  if (!placer_.begin(fixed_.input.a, order, moving_.working_order, mask_, s_amp, ns,
                     {shift[0], shift[1], shift[2]}, fixed_turned_)) {
    return false;
  }
  // The rotation is built from radians: 90 degrees becomes about 1.5708.
  const double to_radians = pi / 180;
  placer_.place(moving_.input.a,
                rotation_of(angles[0] * to_radians, angles[1] * to_radians, angles[2] * to_radians),
                mask_, moving_placed_);
  // The sum runs to the working order of the fixed particle: with 12 there and 15 for the moving
  // one, harmonics 0 to 12 enter.
  cross(moving_placed_, fixed_turned_, 0, order, ns, cross_term_);
  // The caller may pass an empty vector, as run does the first time; later calls with the same
  // point count need no new memory.
  model.resize(static_cast<std::size_t>(ns));
  pair_intensity(fixed_.self, moving_.self, cross_term_, fixed_.multiplier, moving_.multiplier, ns,
                 model);
  return true;
}

// Angles are asked for with no fraction digits, shifts and chi with two. The line heads the fit
// file and is repeated in the status file, so a change of layout shows in both.
std::string result_line(const double (&angles)[3], const double (&shift)[3], double chi) {
  std::string line = " Angles: ";
  for (double a : angles) line += number_text(a, 3, 0);
  line += "  Shift: ";
  for (double x : shift) line += number_text(x, 1, 2);
  line += "  Chi: " + number_text(chi, 1, 2);
  return line;
}

void run_pairamp(const std::vector<std::string>& arguments) {
  print_banner(banner_texts);
  // Called once before run_tool, so that the set-up for order 20 is in place when run reads and
  // sums the first amplitudes.
  cfact(MaxOrder::order20);
  run_tool(profile, arguments, run);
}

}  // namespace pelmo::pairamp
