// Summation, fit and response file of the detector tool. kalread asks again on standard input
// for a file it cannot read; the desk has no console to answer, so a set whose header or first
// data record cannot be read is named in the report and left out instead of being handed to it.
#include "detector_response.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>

#include "desk_windows.hpp"            // for nop
#include "frame_dialogs.hpp"           // for cannot_read_header_text
#include "num/desk_fit_residuals.hpp"  // for desk_fit_residuals, set_desk_model_function
#include "num/nl2sol.hpp"              // for nl2sno, nl_control
#include "sasdata/legacy_frames.hpp"   // for kalread, kalwrite, read_kalep_header
#include "sys/fixed_text.hpp"          // for significant_text, padded_text, trimmed_text
#include "sys/run_inputs.hpp"  // for note_run_input

namespace pelmo::curvedesk {

namespace {

// Sums the chosen frames channel by channel, fits a model curve to the sum and divides the sum by
// that curve to get the response file. The steps share a DetectorWork: sum_detector_frames fills
// x, y and e, fit_detector_sum adds model, parameters and f, and save_detector_response reads them
// all, so they run in that order. The solver takes its residuals from userfv, which has no
// argument for the data and reads the work of the run instead. Index 0 of the work arrays stands
// for channel NFirst throughout.
constexpr int frame_unit = 3;

// Indexed by the value of DetectorModel, so the rows follow the order of the enum, with the empty
// row for none first.
constexpr std::array<ModelTexts, 6> texts = {{
    {"", "", ""},
    {"fitted with Lorentc curve ", " : Fit with Lorentc  : ", " was made using fit with Lorentc curve"},
    {"fitted with parabola curve ", " : Fit with parabola : ", " was made using fit with parabola curve"},
    {"fitted with exponenta curve ", " : Fit with exponent : ", " was made using fit with exponenta curve"},
    {"fitted with line curve ", " : Fit with line  : ", " was made using fit with line curve"},
    {"fitted with constant ", " : Fit with constant : ", " was made using fit with constant"},
}};

int code_of(DetectorModel model) { return static_cast<int>(model); }

// Adds the frames first..last of one set to the sums (positions 1..n).
void add_set(const std::string& name, int first, int last, const DetectorSettings& s, std::vector<double>& counts,
             std::vector<double>& errors, SumReport& report) {
  KalepHeader header;
  std::vector<float> record;
  // The order of the tests matters: header.data is looked into after it is known to be there, and
  // record 1 is tried last.
  if (!read_kalep_header(frame_unit, name, header) || !header.data ||
      !read_kalep_record(frame_unit, header.data->file, header.data->values_per_record(), 1, record)) {
    report.unreadable.push_back(std::string(cannot_read_header_text) + name);
    return;
  }
  // Channels 5 to 8 give n = 4, and positions 0 to 3 of the frame go into the sums.
  const int n = s.nlast - s.nfirst + 1;
  std::vector<double> frame(detector_positions), sigma(detector_positions);
  // A last frame below the first adds nothing and reports nothing.
  for (int k = first; k <= last; ++k) {
    std::fill(frame.begin(), frame.end(), 0.0);
    std::fill(sigma.begin(), sigma.end(), 0.0);
    // These are set anew for each frame, so nothing a call leaves in them reaches the next one.
    // Frame k is asked for as k - 1, so frame 1 goes in as 0.
    std::string header_name = name, title(80, ' ');
    int frame_number = k - 1, frame_count = -1;
    double normalisation = -2.0;
    kalread(frame_unit, header_name, s.nfirst, s.nlast, frame, sigma, title, frame_number, frame_count,
            normalisation);
    for (int j = 0; j < n; ++j) {
      counts[static_cast<std::size_t>(j)] += frame[static_cast<std::size_t>(j)];
      // Two frames with errors 3 and 4 give 7, not the 5 of a sum in squares.
      errors[static_cast<std::size_t>(j)] += sigma[static_cast<std::size_t>(j)];
    }
  }
}

std::array<double, 4> start_values(DetectorModel model, const DetectorSettings& s, const DetectorWork& work) {
  const double mean =
      work.y.empty() ? 0.0 : std::accumulate(work.y.begin(), work.y.end(), 0.0) / static_cast<double>(work.y.size());
  const int middle = (s.nfirst + s.nlast) / 2;
  // The middle channel as an index: 100 to 201 gives middle 150 and index 50. fit_detector_sum has
  // already returned when y is empty, so the upper bound is at least 0.
  const std::size_t at = static_cast<std::size_t>(std::clamp(middle - s.nfirst, 0, static_cast<int>(work.y.size()) - 1));
  const double y_middle = work.y.empty() ? 0.0 : work.y[at];
  switch (model) {
    case DetectorModel::lorentzian: return {static_cast<double>(middle), 0.01, 25.0, y_middle};
    case DetectorModel::parabola: return {-1.0, static_cast<double>(middle), mean, 0.0};
    // With a zero exponent, and below with a zero slope, the start curve is a flat line at the
    // mean of the sum.
    case DetectorModel::exponent: return {0.0, mean, 0.0, 0.0};
    case DetectorModel::line: return {0.0, mean, 0.0, 0.0};
    case DetectorModel::constant: return {y_middle, 0.0, 0.0, 0.0};
    case DetectorModel::none: break;
  }
  return {};
}

}  // namespace

const ModelTexts& model_texts(DetectorModel model) { return texts[static_cast<std::size_t>(code_of(model))]; }

// Has to agree with the slots model_value reads for the same model; 0 makes fit_detector_sum
// return without fitting.
int model_parameters(DetectorModel model) {
  switch (model) {
    case DetectorModel::lorentzian: return 4;
    case DetectorModel::parabola:
    case DetectorModel::exponent: return 3;
    case DetectorModel::line: return 2;
    case DetectorModel::constant: return 1;
    case DetectorModel::none: break;
  }
  return 0;
}

double model_value(DetectorModel model, const std::array<double, 4>& p, double x) {
  switch (model) {
    case DetectorModel::lorentzian: {
      // The peak p[3] / p[2]² lies at x = p[0], and the curve falls to half where d equals p[2].
      // With {150, 0.01, 25, 1250} it is 2 at channel 150 and 1 at 2650.
      const double d = p[1] * (x - p[0]);
      return p[3] / (d * d + p[2] * p[2]);
    }
    case DetectorModel::parabola: return p[0] * x * x + p[1] * x + p[2];
    case DetectorModel::exponent: return p[1] * std::exp(-p[0] * x) + p[2];
    case DetectorModel::line: return p[0] * x + p[1];
    case DetectorModel::constant: return p[0];
    case DetectorModel::none: break;
  }
  return 0.0;
}

DetectorWork& detector_work() {
  // Created at the first call and kept until the program ends, so references to it stay valid.
  static DetectorWork work;
  return work;
}

SumReport sum_detector_frames(const DetectorSettings& s, DetectorWork& work) {
  SumReport report;
  const int n = s.nlast - s.nfirst + 1;
  // Tested before the work is touched, so a refused range leaves the earlier sums and fit in
  // place. NFirst 10 with NLast 9 gives n = 0 and is refused.
  if (s.nfirst < 1 || n < 1 || s.nlast > detector_positions) {
    report.refusal = channel_range_text;
    return report;
  }
  work.x.assign(static_cast<std::size_t>(n), 0.0);
  std::vector<double> counts(static_cast<std::size_t>(n), 0.0), errors(static_cast<std::size_t>(n), 0.0);
  const auto name = [&s](int k) { return significant_text(s.input_files[static_cast<std::size_t>(k)]); };
  if (name(0).empty()) {
    report.no_input = true;
  } else {
    add_set(name(0), s.nstart[0], s.nend[0], s, counts, errors, report);
    if (!name(1).empty()) {
      add_set(name(1), s.nstart[1], s.nend[1], s, counts, errors, report);
      if (!name(2).empty()) add_set(name(2), s.nstart[2], s.nend[2], s, counts, errors, report);
    }
  }
  for (int j = 0; j < n; ++j) work.x[static_cast<std::size_t>(j)] = s.nfirst + j;
  // The model is left as it was, which is what lets fitdetector2 repeat the last fit after a new
  // sum.
  work.y = std::move(counts);
  work.e = std::move(errors);
  return report;
}

void userfv(int p, const double* x, int n, double* r) {
  const DetectorWork& work = detector_work();
  std::array<double, 4> parameters{};
  std::copy(x, x + std::min(p, 4), parameters.begin());
  // Rows beyond the stored sum get a residual of 0 below, so the whole of r is defined and the
  // extra rows do not pull on the fit.
  const int points = std::min(n, static_cast<int>(work.y.size()));
  for (int i = 0; i < points; ++i)
    r[i] = work.y[static_cast<std::size_t>(i)] - model_value(work.model, parameters, work.x[static_cast<std::size_t>(i)]);
  for (int i = points; i < n; ++i) r[i] = 0.0;
}

void fit_detector_sum(DetectorModel model, const DetectorSettings& settings, DetectorWork& work) {
  // Set before the solver starts, because userfv chooses its curve by the model in the work. A
  // call with none therefore also resets the model.
  work.model = model;
  const int p = model_parameters(model);
  const int n = static_cast<int>(work.y.size());
  if (p == 0 || n == 0) return;
  std::array<double, 4> parameters = start_values(model, settings, work);
  NlControl& control = nl_control();
  control.fdStep = 3.0e-8;
  control.stepBound = 10.0;
  control.maxIter = 100000000;
  control.outLevel = 0;
  std::vector<int> iv(static_cast<std::size_t>(std::max(188, nl2sol_iv_length(p))), 0);
  std::vector<double> v(static_cast<std::size_t>(nl2sol_v_length(n, p)));
  // The fit reaches userfv through the library's desk residual routine; the work it reads is
  // this one while it runs.
  DetectorWork& shared = detector_work();
  // True when the caller brought a work of its own. It is then copied into the shared one for the
  // length of the fit, and the earlier content is put back afterwards.
  const bool own = &shared != &work;
  DetectorWork saved;
  if (own) {
    saved = shared;
    shared = work;
  }
  const DeskModelFunction before = set_desk_model_function(userfv);
  // The parameters go in as start values and come back as the fitted ones. The desk model function
  // found before is installed again right after.
  nl2sno(n, p, parameters.data(), desk_fit_residuals, iv.data(), v.data(), nullptr, nullptr, nop);
  set_desk_model_function(before);
  if (own) shared = std::move(saved);
  work.parameters = parameters;
  work.f.resize(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j)
    work.f[static_cast<std::size_t>(j)] = model_value(model, parameters, work.x[static_cast<std::size_t>(j)]);
}

ResponseFrames response_frames(const DetectorSettings& s, const DetectorWork& work) {
  ResponseFrames frames{std::vector<double>(response_channels, 0.0), std::vector<double>(response_channels, 0.0)};
  // Settings channel c is array index c - NFirst but frame index c - 1: with NFirst 100, channel
  // 150 reads y[50] and writes response[149]. Channels above 1024 are left out.
  for (int c = std::max(1, s.nfirst); c <= std::min(s.nlast, response_channels); ++c) {
    const std::size_t j = static_cast<std::size_t>(c - s.nfirst);
    if (j >= work.f.size() || j >= work.y.size() || work.f[j] == 0.0) continue;
    frames.response[static_cast<std::size_t>(c - 1)] = work.y[j] / work.f[j];
    frames.error[static_cast<std::size_t>(c - 1)] = work.e[j] / work.f[j];
  }
  return frames;
}

std::string response_title(const DetectorSettings& s, DetectorModel model, std::string_view seventh_line) {
  // Built from the box texts and not from the numbers, for example "Channels from 100 to 900 : Fit
  // with line  : " followed by the seventh line.
  return "Channels from " + significant_text(s.nfirst_text) + " to " + significant_text(s.nlast_text) +
         std::string(model_texts(model).header) + significant_text(seventh_line);
}

std::string save_detector_response(DetectorSettings& s, const DetectorWork& work, const std::string& directory) {
  if (work.model == DetectorModel::none || work.f.empty()) return std::string(no_fit_text);
  const std::string input = significant_text(s.input_files[0]);
  std::string line1 = "made from " + significant_text(directory) + "/" + input;
  std::string seventh;
  {
    std::ifstream header(input);
    note_run_input(input);
    std::string line;
    for (int i = 1; i <= 7 && std::getline(header, line); ++i)
      if (i == 7) seventh = line.substr(0, std::min<std::size_t>(line.size(), 80));
  }
  const ResponseFrames frames = response_frames(s, work);
  std::string name = s.output_file;
  kalwrite(frame_unit, response_channels, frames.response, frames.error, frames.error, line1,
           response_title(s, work.model, seventh), name, 2);
  s.output_file = significant_text(name);
  std::string message = "The detector response file " + s.output_file + std::string(model_texts(work.model).phrase);
  if (message.size() > 128) message.resize(128);
  return message;
}

}  // namespace pelmo::curvedesk
