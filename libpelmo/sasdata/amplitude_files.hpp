// The two multipole files of the suite: the binary amplitude file (".alm", net partial
// amplitudes A_lm(s) in single precision) and the shape-coefficient text file (".flm", the
// coefficients f_lm of an envelope with their switches); also the envelope quadrature that
// makes shape coefficients and the plain copy of an amplitude set.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet, Complex

namespace pelmo {

// Statuses of loalms: 0 done, −1 cannot open, −2 unreadable or unwritable record, −3 an
// action other than "READ" or "WRITE" (reported as an error, not as success).
inline constexpr int alm_ok = 0;
inline constexpr int alm_open_failed = -1;
inline constexpr int alm_bad_record = -2;
inline constexpr int alm_wrong_action = -3;

// Reads or writes an amplitude file on the unit: title, order L, point count n, s(1..n) in 1/Å
// and A(1..J(L), 1..n); reading limits n to 256 (or the program's smaller point capacity) and
// L to the build's maximum order with their warnings. The set must hold J(max_order())
// indices and 256 points for reading.
void loalms(std::string_view action, int unit, std::string_view file_name, std::string& title,
            int& order, int& n, std::span<double> s, AmplitudeSet& a, int& status,
            int point_capacity = max_amplitude_points);

// The shape coefficients of an envelope and their file record.
struct ShapeCoefficients {
  std::string title = std::string(80, ' ');
  int series_count = 85;                     // q = 2K + 3
  int order = 0;                             // L, the highest order present
  int count = 0;                             // number of present coefficients
  double r0 = 1.0;                           // length scale, Å
  std::vector<Complex> f;                    // J(Lmax) coefficients
  std::vector<int> active;                   // J(Lmax) flags, 1 present
  std::vector<std::array<int, 2>> switches;  // pair k of the k-th present coefficient

  // Empty coefficient arrays of the build's capacity J(max_order()).
  ShapeCoefficients();
};

// Asks for a new file name after a failed open (the suite's file-name question with the
// default extension "flm"); the default asks on the console.
using FileNameQuestion = std::function<std::string(const std::string& old_name)>;

// Reads or writes a shape-coefficient file; an unopenable file for reading prints
// " LOASAV: Error  --  cannot open file  " and the name and asks for another name until one
// opens. A file with pairs or counts beyond the build's table is refused (the program stops).
void loflms(std::string_view action, int unit, std::string& file_name, ShapeCoefficients& c,
            const FileNameQuestion& ask = {});

// Shape coefficients of orders 0..order of an envelope given by its radius on the agrid
// directions, normalised by r0; returns J(order).
int flmshape(std::span<const double> envelope, int order, ShapeCoefficients& c);
// The coefficient f_lm = (4π/Nd) Σ_k F(ω_k)·Y*_lm(ω_k) by quadrature on the agrid directions.
Complex flmarb(int l, int m, std::span<const double> envelope);
// The envelope radius r_k = scale·e_k along every direction of the last agrid, from the
// coefficients f of orders 0..order whose flag is at least 1:
// e = Σ_l √((2l+1)/4π)·[Re f_l0·P_l0 + 2 Σ_m √((l−m)!/(l+m)!)·P_lm·Re(f_lm e^{imφ})], with
// P_lm, cos mφ and sin mφ interpolated linearly in agrid's tables. Returns the negative
// fraction √(Σ_{e<0} e² / max(Σ e², 1e-30)).
double flmrad(std::span<const Complex> f, int order, double scale, std::span<const int> flags,
              std::span<double> radius);

// Copies A(1..J(L), 1..n) from source to destination.
void almcpy(const AmplitudeSet& source, int order, int n, AmplitudeSet& destination);

}  // namespace pelmo
