// The set-up dialogue of bodymix and its data input (see the header for the order).
#include "problem_setup.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "result_files.hpp"               // for refuse_outputs_over_inputs, write_log_header
#include "sasdata/curve_conditioning.hpp"  // for errest, joipts
#include "sasdata/curve_files.hpp"         // for loadatf
#include "sasdata/legacy_frames.hpp"       // for kalread
#include "num/machine_constants.hpp"       // for x02rmdc
#include "num/sorting.hpp"                 // for last_at_or_below
#include "sys/captions.hpp"                // for i05wsc, i05wdc, r02ntoc
#include "sys/failure.hpp"                 // for Failure
#include "sys/file_question.hpp"           // for i05efnd
#include "sys/file_spec.hpp"               // for r02pfn
#include "sys/fixed_text.hpp"              // for padded_text, significant_text, printable_text
#include "sys/format.hpp"                  // for write_list_directed, write_formatted
#include "sys/sysinf.hpp"                  // for sysinf
#include "sys/units.hpp"                   // for console_output_unit, write_line

namespace pelmo::bodymix {
namespace {

constexpr int kalep_format = 1;
constexpr int ascii_format = 2;
constexpr int default_first_channel = 51, default_last_channel = 474;

// Parameter lines of a body type before its distribution type (SPHERE: up to Rhs).
int parameter_lines(int type) {
  switch (type) {
    case sphere_type: return 7;
    case cylinder_type:
    case dumbbell_type: return 6;
    case ellipsoid_type: return 3;
    default: return 0;
  }
}

int type_of_word(std::string_view word) {
  const std::string_view w = trimmed_text(word);
  for (std::size_t k = 0; k < type_words.size(); ++k)
    if (w == type_words[k]) return static_cast<int>(k) + 1;
  return no_type;
}

// An answer refused: a stop from the answer file, naming it and the row; at the terminal the
// caller asks again.
void refuse(const AnswerReader& answers, std::string_view text) {
  if (answers.from_file()) throw Failure(std::string(text) + answers.place());
  write_line(console_output_unit, text);
}

bool within_parameter_range(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(),
                     [](double v) { return std::fabs(v) <= largest_parameter; });
}

// One line "start lower upper" into parameter j of the phase.
void read_parameter_line(AnswerReader& answers, Phase& p, int j) {
  for (;;) {
    std::array<double, 3> line{p.value[j], p.lower[j], p.upper[j]};
    answers.values(line);
    if (!within_parameter_range(line)) {
      refuse(answers, parameter_too_large);
    } else if (line[1] > line[2]) {
      refuse(answers, bounds_inverted);
    } else {
      p.value[j] = line[0], p.lower[j] = line[1], p.upper[j] = line[2];
      return;
    }
  }
}

void read_phase_lines(AnswerReader& answers, Phase& p) {
  for (int j = 0; j < parameter_lines(p.type); ++j) read_parameter_line(answers, p, j);
  if (p.type == no_type || p.type == ellipsoid_type) return;
  // The hard spheres are at least as large as the spheres they hold.
  if (p.type == sphere_type) {
    p.lower[rhs] = p.value[rout];
    // That lower bound may not pass the upper one: refused from a file; at the terminal the
    // upper bound is raised to it.
    if (p.lower[rhs] > p.upper[rhs]) {
      refuse(answers, hard_spheres_too_small);
      p.upper[rhs] = p.lower[rhs];
    }
  }
  p.disttype = answers.integer("", p.disttype);
  if (p.type == sphere_type) read_parameter_line(answers, p, tau);
  if (p.type == cylinder_type) {
    double length = p.value[cylinder_length];
    for (;;) {
      answers.values(std::span<double>(&length, 1));
      if (within_parameter_range(std::span<const double>(&length, 1))) break;
      refuse(answers, parameter_too_large);
    }
    p.value[cylinder_length] = p.lower[cylinder_length] = p.upper[cylinder_length] = length;
  }
}

void read_series(AnswerReader& answers, BodymixRun& run) {
  run.title = answers.line(title_question, title_length);
  run.comment = answers.line(comment_question, title_length);
  run.series_word = answers.word(series_word_length);
  run.test_series = significant_text(run.series_word) == test_word;
  run.model = MixtureModel{};
  run.variables = 0;
  run.model.phase_count = std::max(0, read_phase_count(answers, 0));
  run.model.concentration = answers.real(concentration_question, 0.0);
  if (run.test_series) run.noise = answers.real(noise_question, 0.0);
  run.variables = read_phases(answers, run.model, run.model.phase_count, false);
}

void print_caption(std::string_view caption, std::string_view value) {
  int status = 0;
  i05wsc(console_output_unit, caption, value, caption_value_column, '.', status);
}

// The channel range of a KALEP curve, within the 1024 points of the input arrays.
void read_channels(AnswerReader& answers, int& first, int& last) {
  for (;;) {
    first = default_first_channel, last = default_last_channel;
    answers.integers(channels_question, first, last);
    if (first >= 1 && last >= first && last - first < max_input_points) return;
    refuse(answers, channels_out_of_range);
  }
}

// KALEP frame files: the s axis from the axis file set, then the intensities and errors of
// the data frame set; returns the header name the result files are named after.
std::string read_kalep_curve(AnswerReader& answers, BodymixRun& run, MeasuredCurve& curve) {
  int first = 0, last = 0;
  read_channels(answers, first, last);
  std::string axis = padded_text(answers.file_name(axis_question, "sax"), title_length);
  axis.replace(3, 3, "000");
  std::vector<double> unused(max_input_points);
  std::string title;
  int frame = 0, frame_count = -1;
  double factor = 1.0;
  kalread(curve_unit, axis, first, last, curve.s, unused, title, frame, frame_count, factor);
  curve.n = last - first + 1;
  write_list_directed(console_output_unit,
                      {" s(1), s(last) :", curve.s[0], curve.s[static_cast<std::size_t>(curve.n - 1)]});
  print_caption("Angular axis file", significant_text(axis));
  write_formatted(console_output_unit, "(a,2i10)", {" First and last channels read: ", first, last});
  std::string& data_name = run.kept_intensity_name;
  data_name = padded_text(data_name, data_name_length);
  if (frame != 0) {
    data_name[5] = '0';
    if (answers.from_file()) {
      const std::string answer = answers.word(0);
      if (!trimmed_text(answer).empty()) data_name = padded_text(answer, data_name_length);
    } else {
      int status = 0;
      i05efnd(datafile_question, data_name, "!", caption_value_column, status);
    }
    write_line(console_output_unit, " " + std::string(44, '-'));
    if (trimmed_text(data_name.substr(7, 3)).empty()) data_name.replace(6, 4, ".sub");
  } else {
    data_name = padded_text(answers.file_name(intensities_question, "sub"), data_name_length);
  }
  frame = 0;
  std::string header = data_name.substr(0, 3) + "000.sub";
  kalread(curve_unit, header, first, last, curve.intensity, curve.sigma, title, frame, frame_count,
          factor);
  write_line(console_output_unit, "");
  write_list_directed(console_output_unit,
                      {" Data file \"" + significant_text(header) + "\", Frame ", frame});
  write_line(console_output_unit, "");
  return significant_text(header);
}

// An ASCII curve through loadatf; a curve it cannot read stops the run after its message.
std::string read_ascii_curve(AnswerReader& answers, MeasuredCurve& curve) {
  const std::string name = answers.file_name(intensity_file_question, "dat");
  std::string title(data_name_length, ' ');
  int count = 0, columns = 0, status = 0;
  loadatf("READ SAS", curve_unit, name, title, curve.s, curve.intensity, curve.sigma,
          max_input_points, count, columns, 0, status);
  // The reader's messages name the line of a row it refuses; the file is named here.
  if ((status < 0 && status != curve_capacity_reached) || count < 1) {
    throw Failure(" No curve read from the file " + printable_text(name));
  }
  curve.n = count;
  const auto n = static_cast<std::size_t>(count);
  std::span<double> sigma(curve.sigma.data(), n);
  if (columns < 3) errest(count, curve.s, curve.intensity, sigma);
  for (double& e : sigma) e = std::fabs(e);
  if (!(*std::max_element(sigma.begin(), sigma.end()) > 0))
    errest(count, curve.s, curve.intensity, sigma);
  return name;
}

// The name part of the data file, without its folder, as the result files take it.
std::string name_part(const std::string& file_name) {
  std::string name(result_name_length, ' '), extension(3, ' ');
  int status = 0;
  r02pfn(std::filesystem::path(file_name).filename().string(), name, extension, sysinf().fsName,
         status);
  return significant_text(name);
}

double unit_factor(int code) {
  return code >= 2 && code <= 4 ? unit_factors[static_cast<std::size_t>(code - 2)] : 1.0;
}

}  // namespace

int read_phase_count(AnswerReader& answers, int default_count) {
  for (;;) {
    const int count = answers.integer(phases_question, default_count);
    if (count <= max_phases) return count;
    refuse(answers, too_many_phases);
  }
}

int read_phases(AnswerReader& answers, MixtureModel& model, int count, bool keep_types) {
  int variables = 0;
  for (int h = 0; h < count; ++h) {
    Phase& p = model.phases[static_cast<std::size_t>(h)];
    const int type = type_of_word(answers.word(type_word_length));
    if (type != no_type || !keep_types) p.type = type;
    read_phase_lines(answers, p);
    variables += variable_count(p.type);
  }
  return variables;
}

void hand_problem(quarn::DataSet& data, const MixtureModel& model, int variables,
                  std::span<double> x) {
  quarn::set_variable_count(data, variables);
  std::size_t next = 0;
  for (int h = 0; h < model.phase_count; ++h) {
    const Phase& p = model.phases[static_cast<std::size_t>(h)];
    for (int j = 0; j < variable_count(p.type); ++j, ++next) {
      data.iFixer[next] = 1;
      x[next] = p.value[j];
      data.BL[next] = p.lower[j];
      data.BU[next] = p.upper[j];
    }
  }
  quarn::count_free_variables(data);
  data.stat(quarn::st::x_start_defined) = 1;
  data.stat(quarn::st::lower_bounds_defined) = 1;
  data.stat(quarn::st::upper_bounds_defined) = 1;
}

void set_weights(FitCurve& curve) {
  double sum = 0;
  for (int k = 0; k < curve.m; ++k) sum += (curve.intensity[k] / curve.sigma[k]) * (curve.intensity[k] / curve.sigma[k]);
  const double root = std::sqrt(sum);
  for (int k = 0; k < curve.m; ++k) curve.weight[k] = 1 / (curve.sigma[k] * root);
}

void read_curve(AnswerReader& answers, BodymixRun& run, MeasuredCurve& curve) {
  write_list_directed(console_output_unit, {format_choice_line});
  print_caption("1", "KALEP format");
  print_caption("2", "ASCII format");
  int format = 0;
  for (;;) {
    format = answers.integer(format_question, ascii_format);
    if (format == kalep_format || format == ascii_format) break;
    refuse(answers, unknown_format);
  }
  std::string source;
  if (format == kalep_format) source = read_kalep_curve(answers, run, curve);
  if (format == ascii_format) source = read_ascii_curve(answers, curve);
  run.data_name = source;
  run.result_name = name_part(source);
}

void condition_curve(AnswerReader& answers, MeasuredCurve& measured, BodymixRun& run) {
  const auto last = static_cast<std::size_t>(std::max(measured.n, 1) - 1);
  write_list_directed(console_output_unit, {measured.intensity[0], measured.intensity[last]});
  write_line(console_output_unit, units_caption);
  for (std::string_view line : unit_lines) write_line(console_output_unit, line);
  const int code = answers.integer(unit_question, 1);
  if (const double factor = unit_factor(code); factor != 1.0) {
    for (int k = 0; k < measured.n; ++k) measured.s[k] *= factor;
    int status = 0;
    i05wdc(console_output_unit, "Angular units multiplied by", factor, 0, 0, 1,
           caption_value_column, '.', status);
  }
  int n = 0;
  for (;;) {
    const double fraction = answers.real(fraction_question, 0.0);
    n = last_at_or_below(std::span<const double>(measured.s.data(), measured.n),
                         fraction * measured.s[last]);
    if (n >= 2) break;
    refuse(answers, too_few_points);
  }
  write_list_directed(console_output_unit, {n, max_points});
  FitCurve& c = run.curve;
  int m = 0;
  joipts(n, measured.s, measured.intensity, measured.sigma, max_points, m, c.s, c.intensity,
         c.sigma);
  c.m = m;
  if (m != n) {
    r02ntoc(console_output_unit, reduced_caption, m, caption_value_column, '.');
    write_line(console_output_unit, "");
  }
  const auto final = static_cast<std::size_t>(m - 1);
  for (int k = 0; k < m; ++k) c.intensity[k] = std::fabs(c.intensity[k]) + run.c2;
  write_list_directed(console_output_unit, {" I(1), I(last)    :", c.intensity[0], c.intensity[final]});
  write_list_directed(console_output_unit, {" s(1), s(last)    :", c.s[0], c.s[final]});
  for (int k = 0; k < m; ++k) c.sigma[k] = std::fabs(c.sigma[k]) + run.c2;
  write_list_directed(console_output_unit, {" Err(1), Err(last):", c.sigma[0], c.sigma[final]});
  set_weights(c);
}

void run_setup(AnswerReader& answers, quarn::DataSet& data, std::span<double> x,
               BodymixRun& run) {
  read_series(answers, run);
  run.c2 = x02rmdc(2);
  hand_problem(data, run.model, run.variables, x);
  MeasuredCurve measured;
  read_curve(answers, run, measured);
  condition_curve(answers, measured, run);
  if (run.test_series) run.result_name = "test";
  // Every name is asked before the first file is written: a refused run leaves the files of
  // an earlier one as they stood.
  refuse_outputs_over_inputs(run);
  write_log_header(run);
}

}  // namespace pelmo::bodymix
