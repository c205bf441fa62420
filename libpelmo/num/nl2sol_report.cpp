// The NL2SOL report: iteration lines in the short or long layout, the status line of each
// return code, the statistics, the initial and final parameter tables, the covariance matrix
// and the parameter check with its nondefault list, all through the suite's format layer in
// the published package's formats.
#include "num/nl2sol_report.hpp"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "num/nl2sol_control.hpp"
#include "num/nl2sol_linear.hpp"  // for packed
#include "sys/format.hpp"         // for write_formatted

namespace pelmo {

namespace {

// Turns the solver's IV and V arrays into printed output and checks them before a run. itsmry
// wraps the arrays in a short-lived Report and lets the status in IV(1) decide which parts are
// written, while parchk tests sizes, status and parameters in a fixed order and puts a failure
// code into IV(1). What must be remembered between calls, such as a header already printed or the
// sizes first seen, is kept in IV itself. Print unit 0 silences both, but parchk still sets its
// codes.
constexpr const char* short_header =
    "(12H    IT    NF,6X,'F',8X,5HRELDF,6X,6HPRELDF,5X,5HRELDX)";
constexpr const char* long_header =
    "(12H    IT    NF,6X,'F',8X,5HRELDF,6X,6HPRELDF,5X,5HRELDX,         4X,15HMODEL    STPPAR,"
    "6X,4HSIZE,6X,6HD*STEP,5X,7HNPRELDF)";
// The six leading items fill both layouts; the seven model characters and the last four values are
// supplied only for the long one.
constexpr const char* iteration_format = "(1X,I5,I6,4D11.3,7A1,4D11.3)";

// The status line of each return code 3..15 (none for 11 and 12).
const char* status_format(int code) {
  switch (code) {
    case 3: return "(26H ***** X-CONVERGENCE *****)";
    case 4: return "(42H ***** RELATIVE FUNCTION CONVERGENCE *****)";
    case 5: return "(49H ***** X- AND RELATIVE FUNCTION CONVERGENCE *****)";
    case 6: return "(42H ***** ABSOLUTE FUNCTION CONVERGENCE *****)";
    case 7: return "(33H ***** SINGULAR CONVERGENCE *****)";
    case 8: return "(30H ***** FALSE CONVERGENCE *****)";
    case 9: return "(38H ***** FUNCTION EVALUATION LIMIT *****)";
    case 10: return "(28H ***** ITERATION LIMIT *****)";
    case 13: return "(45H ***** INITIAL SUM OF SQUARES OVERFLOWS *****)";
    case 14: return "(37H ***** BAD PARAMETERS TO ASSESS *****)";
    case 15: return "(36H ***** J COULD NOT BE COMPUTED *****)";
    default: return nullptr;
  }
}

// The names of V(19..45), padded with dots to eight characters as the lists print them.
constexpr const char* v_names[27] = {
    "EPSLON..", "PHMNFC..", "PHMXFC..", "DECFAC..", "INCFAC..", "RDFCMN..", "RDFCMX..",
    "TUNER1..", "TUNER2..", "TUNER3..", "TUNER4..", "TUNER5..", "AFCTOL..", "RFCTOL..",
    "XCTOL...", "XFTOL...", "LMAX0...", "DLTFDJ..", "D0INIT..", "DINIT...", "JTINIT..",
    "DLTFDC..", "DFAC....", "RLIMIT..", "COSMIN..", "DELTA0..", "FUZZ...."};

// Allowed range of each V(19..45): ours, wide enough for every sensible setting and narrow
// enough to keep the iteration meaningful (fractions in (0, 1), factors above 1, positive
// tolerances); 1e10 stands for "no practical upper limit".
struct Range {
  // Both ends are allowed values.
  double low, high;
};
// Indexed by k - 19, in the same order as v_names. D0INIT, DINIT and JTINIT may be zero or
// negative; for D0INIT and JTINIT, parchk then lists the D0 or JTOL array held in V.
constexpr Range v_ranges[27] = {
    {1e-10, 0.999},  {-0.999, 0.0},  {0.0, 1e10},     {1e-3, 0.999},  {1.001, 1e10},
    {1e-3, 0.999},   {1.001, 1e10},  {1e-10, 0.5},    {1e-10, 0.5},   {1e-3, 0.999},
    {1e-3, 0.999},   {1e-3, 0.999},  {0.0, 1.0},      {0.0, 0.1},     {0.0, 1.0},
    {0.0, 1.0},      {1e-10, 1e10},  {1e-15, 1.0},    {-1e10, 1e10},  {-1e10, 1e10},
    {-1e10, 1e10},   {1e-15, 1.0},   {0.0, 1.0},      {1.0, 1e308}, {1e-16, 0.999},
    {1e-15, 1.0},    {1.001, 1e10}};

// The eight characters of a name as separate one-character items (the 8A1 of the formats).
void push_name(std::vector<FormatValue>& items, const char* name) {
  for (int c = 0; c < 8; ++c) items.emplace_back(std::string_view(name + c, 1));
}

// The seven-character model code: the models tried in the iteration, "G" or "S" joined by "-",
// centred under the MODEL heading.
std::string model_code(int path) {
  std::string code;
  // Reads the decimal digits from the right and inserts at the front, so path 12 gives "G-S".
  // Digit 1 is G, any other is S, and path 0 leaves the field blank.
  for (int digits = path; digits > 0; digits /= 10) {
    if (!code.empty()) code.insert(code.begin(), '-');
    code.insert(code.begin(), digits % 10 == 1 ? 'G' : 'S');
  }
  const int width = static_cast<int>(code.size());
  // One model gets 4 leading blanks, two get 3, and three ("G-S-G") get 2 and fill the field
  // exactly.
  const int left = width >= 5 ? 2 : 2 + (5 - width + 1) / 2;
  code.insert(0, left, ' ');
  // Pads to the seven A1 items the format expects, and cuts longer sequences to that width.
  code.resize(7, ' ');
  return code;
}

// Gives the printing methods one view of a fit. It owns nothing and points into the caller's
// arrays, so it must not outlive them. The unit is read once, at construction.
class Report {
 public:
  Report(const double* d, int* iv, int p, const double* v, const double* x)
      : d_(d), iv_(iv), p_(p), v_(v), x_(x), unit_(iv[nl_iv::prunit - 1]) {}
  int& IV(int k) { return iv_[k - 1]; }
  double V(int k) const { return v_[k - 1]; }
  void write(const char* format, std::initializer_list<FormatValue> items = {}) {
    write_formatted(unit_, format, items);
  }
  void write(const char* format, const std::vector<FormatValue>& items) {
    write_formatted(unit_, format, std::span<const FormatValue>(items));
  }
  void header() {
    // The flag sits in IV because each itsmry call builds a new Report; a member would forget it.
    if (IV(nl_iv::header_printed) != 0) return;
    write(IV(nl_iv::outlev) < 0 ? short_header : long_header);
    IV(nl_iv::header_printed) = 1;
  }
  // Relative value against the function value at the start of the iteration.
  double relative(int k) const {
    // A start value of 0 yields 0 instead of a division by zero.
    const double f0 = V(nl_v::f0);
    return f0 != 0.0 ? V(k) / f0 : 0.0;
  }
  void iteration_line();
  void initial_table();
  void statistics();
  void final_table();
  void covariance_report();

  const double* d_;
  int* iv_;
  int p_;
  const double* v_;
  const double* x_;
  int unit_;
};

void Report::iteration_line() {
  header();
  // Evaluations spent on the covariance are subtracted, so the count covers the fit alone.
  std::vector<FormatValue> items = {IV(nl_iv::niter), IV(nl_iv::nfcall) - IV(nl_iv::nfcov),
                                    V(nl_v::f),
                                    relative(nl_v::fdif), relative(nl_v::preduc),
                                    V(nl_v::reldx)};
  std::string code;
  // Declared outside the branch and filled before the first item is made from it, so the
  // one-character strings neither move nor vanish before write runs.
  std::vector<std::string> chars;
  if (IV(nl_iv::outlev) > 0) {
    code = model_code(IV(nl_iv::model_path));
    for (char c : code) chars.emplace_back(1, c);
    for (const std::string& c : chars) items.emplace_back(c);
    for (double value : {V(nl_v::stppar), V(nl_v::radius), V(nl_v::dstnrm),
                         relative(nl_v::nreduc)})
      items.emplace_back(value);
  }
  write(iteration_format, items);
  // Lets itsmry see at the end of the fit that this iteration already has its line.
  IV(nl_iv::last_printed) = IV(nl_iv::niter);
}

void Report::initial_table() {
  std::vector<FormatValue> items;
  for (int i = 0; i < p_; ++i) {
    items.emplace_back(i + 1);
    items.emplace_back(x_[i]);
    items.emplace_back(d_[i]);
  }
  // The items come in triples of index, x and d; by Fortran's rule the last parenthesised group
  // repeats for each further triple, so the heading appears once.
  write("(23H     I     INITIAL X(I),7X,4HD(I)//(1X,I5,D17.6,D14.3))", items);
  IV(nl_iv::x0_printed) = 1;
}

void Report::statistics() {
  write("(9H FUNCTION,D17.6,8H   RELDX,D20.6/12H FUNC. EVALS,           I8,9X,'GRAD. EVALS',"
        "I8/' PRELDF',D19.6,3X,'NPRELDF',D18.6)",
        {V(nl_v::f), V(nl_v::reldx), IV(nl_iv::nfcall) - IV(nl_iv::nfcov),
         IV(nl_iv::ngcall) - IV(nl_iv::ngcov), relative(nl_v::preduc), relative(nl_v::nreduc)});
  if (IV(nl_iv::nfcov) > 0)
    write("(' ',I4,' EXTRA FUNC. EVALS FOR COVARIANCE.')", {IV(nl_iv::nfcov)});
  if (IV(nl_iv::ngcov) > 0)
    write("(1X,I4,' EXTRA GRAD. EVALS FOR COVARIANCE.')", {IV(nl_iv::ngcov)});
}

void Report::final_table() {
  write("('     I      FINAL X(I)',8X,'D(I)',10X,'G(I)'/)");
  // IV(28) holds the 1-based start of the gradient in V, hence the - 1.
  const double* g = v_ + IV(nl_iv::g) - 1;
  for (int i = 0; i < p_; ++i) write("(1X,I5,D17.6,2D14.3)", {i + 1, x_[i], d_[i], g[i]});
}

void Report::covariance_report() {
  // Every outcome but a computed matrix prints its one line and leaves, so the covariance position
  // in IV is used only when there is a matrix.
  switch (IV(nl_iv::cov_state)) {
    case nl_cov_indefinite: return write("(43H ++++++ INDEFINITE COVARIANCE MATRIX ++++++)");
    case nl_cov_oversize:
      return write("(52H ++++++ OVERSIZE STEPS IN COMPUTING COVARIANCE +++++)");
    case nl_cov_computed: break;
    default: return write("(45H ++++++ COVARIANCE MATRIX NOT COMPUTED ++++++)");
  }
  // The sign of the request plays no part in the formula shown: 1 and -1 print the same heading,
  // and 0 falls in with them.
  const int kind = std::abs(IV(nl_iv::covreq));
  if (kind < 2) {
    write("(48H COVARIANCE = SCALE * H**-1 * (J**T * J) * H**-1/)");
  } else if (kind == 2) {
    write("(27H COVARIANCE = SCALE * H**-1/)");
  } else {
    write("(36H COVARIANCE = SCALE * (J**T * J)**-1/)");
  }
  const double* cov = v_ + IV(nl_iv::covmat) - 1;
  // Short and silent output levels take 5 values a line, long ones 9; a row of 7 thus wraps after
  // the fifth in the narrow form.
  const char* row_format = IV(nl_iv::outlev) < 1 ? "(4H ROW,I3,2X,5D12.4/(9X,5D12.4))"
                                                  : "(4H ROW,I3,2X,9D12.4/(9X,9D12.4))";
  for (int i = 1; i <= p_; ++i) {
    std::vector<FormatValue> items = {i};
    for (int j = 1; j <= i; ++j) items.emplace_back(cov[detail::packed(i, j)]);
    write(row_format, items);
  }
}

}  // namespace

void itsmry(const double* d, int* iv, int p, const double* v, const double* x) {
  Report report(d, iv, p, v, x);
  if (report.unit_ == 0) return;
  const int code = iv[nl_iv::status - 1];
  // Codes outside 2 to 15 get only this line, among them the size and parameter errors parchk
  // stores.
  if (code < 2 || code > 15) {
    report.write("( /' ***** IV(1) =', i5, ' *****' )", {code});
    return;
  }
  const int outlev = report.IV(nl_iv::outlev);
  const int niter = report.IV(nl_iv::niter);
  // Requiring a non-zero outlev also protects the remainder below from a zero divisor.
  if (outlev != 0 && code <= 11 && niter > 0) {
    if (code <= 2) {
      // With outlev = -5, iteration 10 is printed and iteration 12 is not.
      if (niter % std::abs(outlev) == 0) report.iteration_line();
    } else if (report.IV(nl_iv::last_printed) != niter) {
      report.iteration_line();
    }
  }
  // Does not depend on outlev, so even output level 0 shows why the fit stopped if a print unit is
  // set.
  if (const char* status = status_format(code)) report.write(status);
  if (code == nl_status::bad_assess) return;
  // A rejected first point or a missing Jacobian counts as a start only before any iteration; the
  // starting table then shows which x failed.
  const bool at_start = code == nl_status::defaults_set ||
                        ((code == nl_status::first_point_rejected ||
                          code == nl_status::no_jacobian) && niter == 0);
  if (at_start && report.IV(nl_iv::x0prt) != 0 && report.IV(nl_iv::x0_printed) == 0)
    report.initial_table();
  if (code == nl_status::defaults_set && outlev != 0) {
    report.header();
    // Iteration 0 and evaluation 1 are fixed text in the format; only the function value is
    // passed.
    report.write("(12H     0     1,D11.3,11X,D11.3)", {report.V(nl_v::f)});
  }
  // Only codes 3 to 10 go on to the closing tables; an interrupted fit (11) ends here.
  if (code < nl_status::x_convergence || code > nl_status::iteration_limit) return;
  if (report.IV(nl_iv::statpr) != 0) report.statistics();
  if (report.IV(nl_iv::solprt) != 0) report.final_table();
  if (report.IV(nl_iv::covprt) != 0) report.covariance_report();
}

// The first failing group of checks decides IV(1) and ends the call; if all pass, IV(1) stays as
// it was.
void parchk(int* iv, int n, int nn, int p, double* v) {
  auto IV = [iv](int k) -> int& { return iv[k - 1]; };
  auto V = [v](int k) -> double& { return v[k - 1]; };
  const int unit = IV(nl_iv::prunit);
  auto say = [unit](const char* format, const std::vector<FormatValue>& items) {
    if (unit != 0) write_formatted(unit, format, std::span<const FormatValue>(items));
  };
  if (n < 1 || p < 1 || nn < n || n < p) {
    IV(nl_iv::status) = nl_status::bad_sizes;
    say("(30H ///// BAD NN, N, OR P... NN =,I5,5H, N =,I5,5H, P =,I5)", {nn, n, p});
    return;
  }
  const int code = IV(nl_iv::status);
  if (code < 0 || code > 12) {
    IV(nl_iv::status) = nl_status::bad_iv1;
    say("(' /////  IV(1) =',I5,' SHOULD BE BETWEEN 0 AND 12.')", {code});
    return;
  }
  // dfault clears this mark, so a fresh set of defaults may come with new sizes. Without it the
  // sizes must match, because places in V such as the JTOL start depend on p.
  const bool restart = IV(nl_iv::checked) == 1;
  if (restart && (IV(nl_iv::saved_nn) != nn || IV(nl_iv::saved_n) != n ||
                  IV(nl_iv::saved_p) != p)) {
    IV(nl_iv::status) = nl_status::sizes_changed;
    say("(' ///// (NN,N,P) CHANGED FROM (',I5,',',I5,',',I3,') TO (',I5,',',I5,',',I3,').')",
        {IV(nl_iv::saved_nn), IV(nl_iv::saved_n), IV(nl_iv::saved_p), nn, n, p});
    return;
  }
  if (IV(nl_iv::inits) < 0 || IV(nl_iv::inits) > 2) {
    IV(nl_iv::status) = nl_status::bad_inits;
    say("(25H /////  INITS... IV(25) =,I4,20H SHOULD BE BETWEEN 0,7H AND 2.)",
        {IV(nl_iv::inits)});
    return;
  }
  // Every bad parameter is reported, but the status keeps the first: EPSLON = 1.5 alone gives
  // IV(1) = 19.
  int first_bad = 0;
  for (int k = nl_v::epslon; k <= nl_v::fuzz; ++k) {
    const Range range = v_ranges[k - nl_v::epslon];
    // Passing needs both comparisons to hold, so a NaN is reported as out of range.
    if (V(k) >= range.low && V(k) <= range.high) continue;
    if (first_bad == 0) first_bad = k;
    std::vector<FormatValue> items;
    push_name(items, v_names[k - nl_v::epslon]);
    for (FormatValue value : {FormatValue(k), FormatValue(V(k)), FormatValue(range.low),
                              FormatValue(range.high)})
      items.push_back(value);
    say("(8H /////  ,8A1,5H.. V(,I2,3H) =,D11.3,7H SHOULD,' BE BETWEEN',D11.3,4H AND,D11.3)",
        items);
  }
  const int tri = p * (p + 1) / 2;
  // For p = 3, tri is 6, so JTOL takes V(112) to V(114) and D0 starts at V(115).
  const int jtol_start = nl_v::work + 3 * tri;  // where the run keeps JTOL, D0 follows
  if (first_bad == 0 && V(nl_v::jtinit) <= 0.0) {
    for (int i = 1; i <= p; ++i) {
      const int k = jtol_start + i - 1;
      if (V(k) > 0.0) continue;
      // The code also names the element: a bad second JTOL entry gives 88.
      if (first_bad == 0) first_bad = nl_status::bad_jtol + i - 1;
      say("(12H ///// JTOL(,I3,6H) = V(,I3,3H) =,D11.3,20H SHOULD BE POSITIVE.)", {i, k, V(k)});
    }
  }
  if (first_bad != 0) {
    IV(nl_iv::status) = first_bad;
    return;
  }
  // Recorded only after every check has passed, so a refused first call is not taken for a restart
  // later.
  IV(nl_iv::saved_nn) = nn;
  IV(nl_iv::saved_n) = n;
  IV(nl_iv::saved_p) = p;
  IV(nl_iv::checked) = 1;
  // From here on the routine only prints; nothing below changes the caller's IV or V.
  if (IV(nl_iv::parprt) == 0 || unit == 0) return;

  // The comparison copy of the defaults (dfault again: its warning cannot repeat, because the
  // corrected step bound was written back into the control block).
  std::vector<int> default_iv(nl2sol_iv_length(p));
  std::vector<double> default_v(nl2sol_v_length(n, p));
  // These defaults follow the control block as it stands now, so a step bound set there before the
  // caller's own dfault is not listed as a change.
  dfault(default_iv.data(), default_v.data());
  // On a restart (sizes already recorded) the list is headed "---CHANGED V"; it is compared
  // with the defaults as well, since IV and V keep no copy of the earlier settings.
  bool headed = false;
  // Called before each line that may come first, so a run with nothing changed prints no heading.
  auto heading = [&] {
    if (headed) return;
    say("(1X,A,'ALUES....')", {restart ? "---CHANGED V" : "NONDEFAULT V"});
    headed = true;
  };
  if (IV(nl_iv::inits) != default_iv[nl_iv::inits - 1]) {
    if (headed) {
      say("(20H INITS..... IV(25) =,I3)", {IV(nl_iv::inits)});
    } else {
      say("(22H NONDEFAULT VALUES..../20H INITS..... IV(25) =,I3)", {IV(nl_iv::inits)});
      // The format above carries its own heading line, so the later entries must not print
      // another.
      headed = true;
    }
  }
  if (IV(nl_iv::dtype) != default_iv[nl_iv::dtype - 1]) {
    heading();
    say("(20H DTYPE..... IV(16) =,I3)", {IV(nl_iv::dtype)});
  }
  for (int k = nl_v::epslon; k <= nl_v::fuzz; ++k) {
    // Exact comparison works because an untouched entry was computed by the same steps as its
    // default.
    if (V(k) == default_v[k - 1]) continue;
    heading();
    std::vector<FormatValue> items;
    push_name(items, v_names[k - nl_v::epslon]);
    items.emplace_back(k);
    items.emplace_back(V(k));
    say("(1X, 8A1, 5H.. V(, I2, 3H) =, D15.7)", items);
  }
  auto array = [&](const char* format, int start) {
    std::vector<FormatValue> items;
    for (int i = 0; i < p; ++i) items.emplace_back(V(start + i));
    say(format, items);
  };
  // A positive JTINIT or D0INIT means the matching array is not the caller's input, so it is left
  // out.
  if (V(nl_v::jtinit) <= 0.0) array("(24H (INITIAL) JTOL ARRAY.../(1X,6D12.3))", jtol_start);
  if (V(nl_v::d0init) <= 0.0) array("(22H (INITIAL) D0 ARRAY.../1X,6D12.3)", jtol_start + p);
}

}  // namespace pelmo
