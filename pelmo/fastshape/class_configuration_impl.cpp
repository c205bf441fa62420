// Configuration of a run: defaults from the data, the fast and slow presets, the expert
// questions, the answer file (which replays the expert questions) and the log block.
#include "class_configuration_impl.hpp"

#include <chrono>
#include <cmath>
#include <limits>

#include "class_commandline_arguments_impl.hpp"  // for commandline_arguments
#include "class_log_impl.hpp"                    // for log
#include "class_pdis_impl.hpp"                   // for pdis_file, pdis_min_s, pdis_max_s
#include "sys/clock.hpp"                         // for process_clock_seed, local_clock_now
#include "sys/format.hpp"                        // for format_text
#include "sys/units.hpp"                         // for open_unit, write_line
#include "util_dialogue.hpp"                     // for the questions and parsers
#include "util_die.hpp"                          // for util_die, padded
#include "util_getunit.hpp"                      // for util_getunit

namespace pelmo::fastshape {
namespace {

constexpr double pi = 3.141592653589793;
// Both factors are single-precision values widened to double, so they are about 0.89999998 and
// 0.94999999. Writing 0.9 or 0.95 directly would change the numbers of a preset run slightly.
constexpr double preset_fast_factor = static_cast<double>(0.9f);
constexpr double preset_slow_factor = static_cast<double>(0.95f);

// Two knots per channel, but at least 20: 8 channels give 20 knots, 14 give 28.
int knots_for(int channels) { return std::max(2 * channels, 20); }

}  // namespace

// The seed comes from the time of the call, so runs normally differ. The log and the answer text
// both record it, which allows a run to be repeated with the same seed.
int clock_seed() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return process_clock_seed(ms, pelmo::local_clock_now(), 2147483648LL);
}

// This must run before configuration_apply_mode, because the presets and the expert questions
// build on the diameter, the s range, the channel count and the seed set here.
void configuration_init(configuration& config, const commandline_arguments& args,
                        const pdis_file& curve) {
  // Starting from a fresh record drops whatever an earlier use left; fields not set below keep the
  // defaults of the type.
  config = configuration{};
  config.prefix = configuration::padded_prefix(args.prefix);
  config.anisometry = args.anisometry;
  config.symmetry = args.symmetry;
  config.chained = args.chained;
  // With no expected anisometry the penalty is switched off by a zero weight, and the expert
  // questions then leave it at zero.
  config.anisometry_weight = args.anisometry == anisometry_unknown ? 0.0 : 0.5;
  config.s_min = pdis_min_s(curve);
  config.s_max = pdis_max_s(curve);
  config.max_diameter = curve.dmax;
  config.curve_proportion = 1.0;
  // One channel spans pi / Dmax in s, and a started channel counts as whole. With Dmax 150 and s
  // from 0.01 to 0.30, 150 * 0.29 / pi is 13.8, which gives 14 channels and so 28 knots.
  config.shannon_channels =
      static_cast<int>(std::ceil(config.max_diameter * (config.s_max - config.s_min) / pi));
  config.knots = knots_for(config.shannon_channels);
  config.seed = clock_seed();
}

// The atom count is a target from which the radius follows. The caller must pass a positive count.
double default_atom_radius(double max_diameter, int atom_count) {
  const double R = max_diameter / 2;
  // The factor is 4 pi / 3, so this is the volume of the sphere that has the maximum diameter.
  const double V = 4.1887902047863905 * R * R * R;
  // The sphere is shared among the atoms with 74 % of it filled, the density of close-packed
  // spheres; the last factor is 3 / (4 pi) and turns a volume back into a cubed radius. In short,
  // r = R * cbrt(0.74 / atom_count). For a diameter of 100 this gives 3.59 with 2000 atoms and
  // 2.10 with 10000.
  const double r = std::cbrt(V / atom_count * 0.74 * 0.238732414637843);
  const double rounded = std::round(10 * r) * 0.1;
  // The radius is held to one decimal and never falls below 1.0, the lower limit of the expert
  // question. A diameter of 40 with 10000 atoms gives 0.84, rounds to 0.8 and ends as 1.0.
  return rounded < 1.0 ? 1.0 : rounded;
}

// Knots, seed, curve proportion and penalty weights are not touched and stay as configuration_init
// left them. The radius aims at about 2000 atoms, against 10000 in the slow preset.
void configuration_preset_fast(configuration& config) {
  config.atom_radius = default_atom_radius(config.max_diameter, 2000);
  config.harmonics = 15;
  config.max_steps = 200;
  config.max_iterations = 20000;
  config.min_successes = 20;
  config.max_successes = 2000;
  config.schedule_factor = preset_fast_factor;
  config.weighting = weighting_emphasised_porod;
}

void configuration_preset_slow(configuration& config) {
  config.atom_radius = default_atom_radius(config.max_diameter, 10000);
  config.harmonics = 20;
  config.max_steps = 400;
  config.max_iterations = 100000;
  config.min_successes = 50;
  config.max_successes = 10000;
  config.schedule_factor = preset_slow_factor;
  config.weighting = weighting_emphasised_porod;
}

// The order of the questions is the order of the lines in configuration_answer_text, so both must
// be changed together. Some defaults depend on earlier answers, which also fixes the order.
void configuration_ask_expert(configuration& c) {
  // The present value of the field is offered as the default, so it must be set before the call.
  // The question is repeated until the answer parses and lies within the limits.
  auto real_question = [](std::string_view q, double& field, std::optional<double> lower,
                          std::optional<double> upper) {
    while (!parse_real(ask_real(q, field), field, lower, upper)) {
    }
  };
  auto integer_question = [](std::string_view q, int& field, std::optional<int> lower,
                             std::optional<int> upper) {
    while (!parse_integer(ask_integer(q, field), field, lower, upper)) {
    }
  };
  do {
    // The default is worked out again before every attempt, so a refused answer cannot become the
    // next default.
    c.atom_radius = default_atom_radius(c.max_diameter, 10000);
  } while (!parse_real(ask_real("Dummy atom radius? [1.0-?] [Angstrom]", c.atom_radius),
                       c.atom_radius, 1.0, std::nullopt));
  c.harmonics = 20;
  integer_question("Maximum number of spherical harmonics to take into account? [1-50]",
                   c.harmonics, 1, 50);
  c.curve_proportion = 1.0;
  // The lower limit is the smallest step above 1.0 in a double, used here as a tiny positive
  // number to keep zero out, as the open bracket in the question says.
  real_question("Proportion of the curve to be fitted ? (0.0-1.0]", c.curve_proportion,
                2.220446049250313e-16, 1.0);
  const double s_min_channels = c.s_min / pi;
  // The channel count is replaced by one for the chosen part of the curve. It starts from the
  // count of configuration_init, so asking again on the same record would shorten it twice.
  c.shannon_channels = static_cast<int>(
      std::ceil((s_min_channels + c.shannon_channels) * c.curve_proportion - s_min_channels));
  // The knot default has to follow the new channel count, so this comes after the proportion is
  // known.
  c.knots = knots_for(c.shannon_channels);
  // More knots than the spline of the fit files takes are refused here, not after the anneal.
  integer_question("Number of knots in the curve to fit? [1-?]", c.knots, 1, max_knots);
  c.weighting = weighting_emphasised_porod;
  while (!parse_weighting(ask_choice("Curve weighting function?",
                                     "[l]og, [p]orod, [e]mphasised porod, [n]one",
                                     "emphasised porod"),
                          c.weighting)) {
  }
  // The default offered is the clock seed from configuration_init.
  integer_question("Initial random seed?", c.seed, 0, std::nullopt);
  c.max_steps = 200;
  integer_question("Maximum number of temperature steps in annealing procedure? [1-?]",
                   c.max_steps, 1, std::nullopt);
  c.max_iterations = 200000;
  integer_question("Maximum number of iterations within a single temperature step? [1-?]",
                   c.max_iterations, 1, std::nullopt);
  do {
    // A tenth of the iterations just chosen, but at least 1: 200000 gives 20000, while 5 would
    // give 0 and is raised to 1.
    c.max_successes = std::max(c.max_iterations / 10, 1);
  } while (!parse_integer(
      ask_integer("Maximum number of successes per temperature step before temperature is "
                  "decreased? [1-?]",
                  c.max_successes),
      c.max_successes, 1, std::nullopt));
  do {
    // A thousandth of the iterations, again at least 1: 200000 gives 200, and 500 gives 1.
    c.min_successes = std::max(c.max_iterations / 1000, 1);
  } while (!parse_integer(
      ask_integer("Minimum number of successes per temperature step to continue? [1-?]",
                  c.min_successes),
      c.min_successes, 1, std::nullopt));
  c.schedule_factor = 0.95;
  // The upper limit lies just below 1, so that 1.0 itself is refused, as the question's open
  // bracket says.
  real_question("Temperature schedule factor? [0.0-1.0)", c.schedule_factor, 0.0,
                0.9999999999999998);
  real_question("Rg penalty weight? [0.0-...)", c.rg_weight, 0.0, std::nullopt);
  real_question("Center penalty weight? [0.0-...)", c.center_weight, 0.0, std::nullopt);
  // This must come after the weighting answer and before the looseness question, so that the
  // offered default is already scaled. It multiplies the present value, so a second pass over the
  // same record would scale it again.
  if (c.weighting == weighting_log) c.looseness_weight *= 0.01;
  real_question("Looseness penalty weight? [0.0-...)", c.looseness_weight, 0.0, std::nullopt);
  if (!(c.anisometry == anisometry_unknown)) {
    real_question("Anisometry penalty weight? [0.0-...)", c.anisometry_weight, 0.0,
                  std::nullopt);
  }
}

void configuration_apply_mode(configuration& config, const configuration_mode& mode) {
  if (mode == mode_fast) {
    configuration_preset_fast(config);
  } else if (mode == mode_slow) {
    configuration_preset_slow(config);
  } else if (mode == mode_interactive) {
    configuration_ask_expert(config);
  } else {
    util_die("internal error", "unknown configuration mode");
  }
  // The fit files resample through a spline of at most 500 knots: stop now, not after the
  // whole anneal.
  if (config.knots > max_knots) util_die_message("Respline -E- # knots exceeds 500");
}

// Each line holds the value in the first 30 columns and then a label after "! ". The prefix,
// anisometry and symmetry are not included, as the expert questions do not ask for them.
std::string configuration_answer_text(const configuration& c) {
  std::string text;
  auto line = [&](const std::string& value, std::string_view label) {
    text += padded(value, 30) + "! " + std::string(trim_trailing(label)) + "\n";
  };
  auto real = [](double x) { return real_text3(x, 12); };
  line(real(c.atom_radius), "dummy atom radius");
  line(std::to_string(c.harmonics), "number of spherical harmonics");
  line(real(c.curve_proportion), "proportion of the curve to be fitted");
  line(std::to_string(c.knots), "number of supporting points/knots");
  line(std::string(14, ' ') + c.weighting.name(), "weighting function");
  line(std::to_string(c.seed), "initial random seed");
  line(std::to_string(c.max_steps), "maximum number of steps");
  line(std::to_string(c.max_iterations), "maximum number of iterations");
  line(std::to_string(c.max_successes), "maximum number of successes");
  line(std::to_string(c.min_successes), "minimum number of successes");
  line(real(c.schedule_factor), "temperature scheduling factor");
  line(real(c.rg_weight), "Rg penalty weight");
  line(real(c.center_weight), "center penalty weight");
  line(real(c.looseness_weight), "looseness penalty weight");
  // This line is written even when the anisometry is unknown and the question is not asked. Being
  // last, it shifts no other answer.
  line(real(c.anisometry_weight), "anisometry penalty weight");
  return text;
}

void configuration_write(const configuration& config, std::string_view file_name) {
  const int unit = util_getunit();
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::result;
  // Trailing blanks of a padded name must not become part of the file name.
  const std::string name(trim_trailing(file_name));
  if (const int status = open_unit(unit, name, spec); status != 0) {
    util_die(name, "cannot create the answer file");
  }
  const std::string text = configuration_answer_text(config);
  std::size_t start = 0;
  // This splitting relies on every line, the last included, ending in a newline, which
  // configuration_answer_text provides.
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    write_line(unit, std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
  close_unit(unit);
}

void configuration_log(const configuration& c, const log& to) {
  to.message("Configured as:");
  to.write("Output filename prefix", c.prefix);
  to.write_real("Dummy atom radius", c.atom_radius);
  to.write("Expected particle anisometry", c.anisometry.name());
  to.write_integer("Number of spherical harmonics", c.harmonics);
  to.write_real("Proportion of the curve to be fitted", c.curve_proportion);
  // The stored s_max is that of the whole curve; the log shows the end of the fitted part, so 0.30
  // with a proportion of 0.5 is logged as 0.15.
  to.write_real("Maximum s [1/Angstrom]", c.s_max * c.curve_proportion);
  to.write_integer("Number of shannon channels", c.shannon_channels);
  to.write_integer("Number of supporting points", c.knots);
  to.write("Weighting function", c.weighting.name());
  to.write_integer("Initial random seed", c.seed);
  to.write_integer("Maximum number of steps", c.max_steps);
  to.write_integer("Maximum number of iterations", c.max_iterations);
  to.write_integer("Minumum number of successes", c.min_successes);
  to.write_integer("Maximum number of successes", c.max_successes);
  to.write_real("Temperature scheduling factor", c.schedule_factor);
  to.write_real("Rg penalty weight", c.rg_weight);
  to.write_real("Center penalty weight", c.center_weight);
  to.write_real("Looseness penalty weight", c.looseness_weight);
  to.write_real("Anisometry penalty weight", c.anisometry_weight);
}

}  // namespace pelmo::fastshape
