// Loading a curve into the Guinier panel: the file's lines cut into points and comments, the
// restart cut, the range with its beamstop cut, the aggregation test and the Guinier points;
// the inflection point of a cubic fitted by the outside seriescoef library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "panel_state.hpp"

namespace pelmo::guinfitpanel {

// The entry SERIESCOEF of the seriescoef library, every argument by address: K, M, X, Y, SIG
// (the points M - K to M + K, from 1), COEF (4 out, from x³ down), WORK (16 out).
using SeriesCoefEntry = void (*)(const int* k, const int* m, const double* x, const double* y,
                                 const double* sig, double* coef, double* work);

// Where inflection finds the seriescoef library.
class SeriesCoefLibrary {
 public:
  virtual ~SeriesCoefLibrary() = default;
  // Loads the library; false when it cannot be loaded.
  virtual bool load() = 0;
  // The entry of the loaded library, nullptr when it has none.
  virtual SeriesCoefEntry entry() = 0;
  // Releases the loaded library.
  virtual void release() = 0;
};

inline constexpr std::string_view no_library_text = "ERROR: unable to load seriescoef.dll";
inline constexpr std::string_view no_entry_text =
    "ERROR: unable to find SERIESCOEF function in seriescoef.dll";
inline constexpr std::string_view no_data_text = "[No proper data recognized]";
inline constexpr std::string_view panel_caption = "Guinfit";

// The lines of a curve file: points (s, I, σ) and the lines that are not data.
struct ParsedLines {
  std::vector<CurvePoint> points;
  std::vector<std::string> comments;
  int zero_intensities = 0;  // points left out for an intensity of 0
};
ParsedLines parse_curve_lines(const std::vector<std::string>& lines);
// Keeps the points before the one that precedes the first point whose s does not grow.
void cut_at_restart(std::vector<CurvePoint>& points);
// The upturn of log I towards small s over the points b to i, in percent (0: none).
int aggregationlevel(const std::vector<CurvePoint>& curve, int b, int i);
// The inflection s² of the cubic fitted to ln I against s² from point b (0 when the library
// or its entry is missing, with the box in the view).
double inflection(const std::vector<CurvePoint>& curve, int b, int j, SeriesCoefLibrary& library,
                  PanelView& view);
// Loads the lines of a file named file_name (its name without directory in the texts): the
// range, the aggregation mark, the Guinier points and the evaluation. False when the curve
// has too few points.
bool loadcurve(const std::vector<std::string>& lines, const std::string& file_name,
               const PanelSettings& settings, SeriesCoefLibrary& library, PanelState& state,
               PanelView& view);
// The lines of a file; false when it cannot be read.
bool read_file_lines(const std::string& path, std::vector<std::string>& lines);

}  // namespace pelmo::guinfitpanel

namespace pelmo::guinfitpanel {

// The seriescoef library as a shared library file loaded by its full path (never found
// through the current directory or a search path), released after each call.
class SharedSeriesCoefLibrary : public SeriesCoefLibrary {
 public:
  explicit SharedSeriesCoefLibrary(std::string path) : path_(std::move(path)) {}
  ~SharedSeriesCoefLibrary() override { release(); }
  bool load() override;
  SeriesCoefEntry entry() override;
  void release() override;

 private:
  std::string path_;
  void* handle_ = nullptr;
};

// The seriescoef library beside the running program.
std::string series_coef_library_path();

}  // namespace pelmo::guinfitpanel
