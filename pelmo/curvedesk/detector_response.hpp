// The detector response of the desk: chosen frames of up to three KALEP sets summed over a
// channel range, the sum fitted by NL2SOL with one of five smooth models (the desk's userfv
// installed as the library's desk model), and the response file: the sum and its errors
// divided by the fitted curve, two frames of 1024 channels written by kalwrite.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk_state.hpp"  // for DetectorSettings

namespace pelmo::curvedesk {

// The positions the work arrays hold.
inline constexpr int detector_positions = 3000;
inline constexpr int response_channels = 1024;

enum class DetectorModel { none = 0, lorentzian, parabola, exponent, line, constant };

// The texts of a model: second plot title, the part of the response header's line 2 and the
// phrase of the closing message.
struct ModelTexts {
  std::string_view title;
  std::string_view header;
  std::string_view phrase;
};
const ModelTexts& model_texts(DetectorModel model);
// The parameters of a model.
int model_parameters(DetectorModel model);
// The model's value at channel x.
double model_value(DetectorModel model, const std::array<double, 4>& parameters, double x);

// The work of the detector tool, kept for the run: the channel axis, the sums, their errors,
// the fit curve and the model of the last fit with its parameters.
struct DetectorWork {
  std::vector<double> x, y, e, f;
  DetectorModel model = DetectorModel::none;
  std::array<double, 4> parameters{};
};
// The work of the run (the desk's userfv reads it).
DetectorWork& detector_work();

inline constexpr std::string_view no_input_files_text = "No selected input files";
inline constexpr std::string_view channel_range_text = "Channel range must lie within 1 to 3000";
inline constexpr std::string_view no_fit_text = "No fit to save";

// What the summation met: the message it stops at, and the lines of files it could not read.
struct SumReport {
  std::optional<std::string_view> refusal;  // nothing summed
  bool no_input = false;                    // the sums are zeros
  std::vector<std::string> unreadable;
};
// Sums the chosen frames of the settings' files over NFirst..NLast into the work's x, y, e:
// file 2 only when given, file 3 only after file 2; errors added linearly.
SumReport sum_detector_frames(const DetectorSettings& settings, DetectorWork& work);
// Fits the model to the work's sum with NL2SOL from the model's start values (the middle
// channel of the settings' range); the fit curve.
void fit_detector_sum(DetectorModel model, const DetectorSettings& settings, DetectorWork& work);
// The desk's userfv: the residuals y − f of the installed model at the work's channels.
void userfv(int p, const double* x, int n, double* r);

// The response and error frames of a fit: y/f and e/f in the channels of the range (0 where f
// is 0), 0 elsewhere.
struct ResponseFrames {
  std::vector<double> response, error;
};
ResponseFrames response_frames(const DetectorSettings& settings, const DetectorWork& work);
// Line 2 of the response header: the channel texts, the model, the seventh line of the first
// input's header (nothing when it has fewer).
std::string response_title(const DetectorSettings& settings, DetectorModel model, std::string_view seventh_line);
// Writes the response file set; the message the desk shows afterwards.
std::string save_detector_response(DetectorSettings& settings, const DetectorWork& work,
                                   const std::string& directory);

}  // namespace pelmo::curvedesk
