// The dialogue after a solution. The help pages are the program's own texts, typos included.
#include "solution_dialogue.hpp"

#include <array>
#include <cmath>
#include <string>

#include "result_file.hpp"     // for write_criteria_table
#include "sys/dialogue.hpp"    // for askdnum2
#include "sys/failure.hpp"     // for InputEnded
#include "sys/format.hpp"      // for write_formatted
#include "sys/line_input.hpp"  // for read_record
#include "sys/units.hpp"       // for console units

namespace pelmo::pdis {

namespace {

// The upper end of the criteria choices, 6.001 at single precision.
const double last_criterion_choice = static_cast<double>(6.001f);

// The numbers offered here are matched by hand in the branches of solution_dialogue, so a changed
// option needs a change in both places.
constexpr std::string_view menu_lines[] = {
    "       ===   Select one of the following options  ===",
    "           - - - - - - - - - - - - - - - - - - - - ",
    "       CR     ---  to accept the solution and   EXIT  ",
    "  -(NewAlpha) ---  to manually change           ALPHA ",
    " 1,2,3,4,5,6  ---  to change weight/sigma of PARAMETERS ",
    "        7     ---  to maximize a new  total   ESTIMATE",
    "        8     ---  to replot the              SOLUTION  ",
};

// Text only: the estimates themselves come from gaussian_estimate and total_estimate, so a new
// formula there has to be described again here.
constexpr std::string_view help_page_one[] = {
    " All estimates of the parameters have the form",
    "  ESTIMATE = P(i) = EXP ( - [(A(i) - B(i))/SIGMA(i)]**2 )",
    " where  A(i) - expected (\"ideal\") value of the criterion",
    "        B(i) - its actual value, ",
    "    SIGMA(i) - width of the distribution.",
    "",
    " The total estimate is calculated as",
    "    TOTAL = SUM ( P(i)*W(i)) / SUM (W(i))  ",
    " where  W(i) - weight of the given criterion",
    " therefore, all Estimates and TOTAL are between 0 and 1.",
    "",
    " When you increase the weight of a parameter, it plays",
    " a more significaht role in the estimate, therefore the ",
    " solution maximizing the estimate will shift so as to ",
    " fulfil the corresponding criterion.",
    "",
    " When you increase the distribution width (Sigma) for a",
    " given parameter, larger deviations from the ",
    " expected values are allowed for this parameter.",
};

// One help entry: the first line starts near the margin and the rest are indented under it. An
// initializer_list does not own its strings; the table below keeps them alive because it has
// static storage, while an entry built from a temporary list could dangle.
struct CriterionHelp {
  std::string_view first;
  std::initializer_list<std::string_view> rest;
};

const CriterionHelp help_page_two[] = {
    {"DISCRP --- CHI-square test in reciprocal space (using the",
     {"specified errors). If they are correct, should be slightly",
      "less than 1. Increases with ALPHA. Do not pay much ",
      "attention to it, unless you are sure in the error estimates"}},
    {"OSCILL --- shows the smoothness of the solution.",
     {"Evaluated as the ratio ||dp/dr|| / ||p|| related to this ",
      "ratio for a sine function. Decreases with ALPHA."}},
    {"STABIL --- shows stability of the solution with respect", {"to the change of ALPHA. Ideal value 0. "}},
    {"SYSDEV --- indicates the presence of systematic deviations",
     {"of the restored smeared curve from the experimetnal data.",
      "Ideal value 1. Important parameter (unless you suspect ",
      "data to contain systematic deviations. Increases with ", "ALPHA."}},
    {"POSITV --- relative norm of positive part of p(r).",
     {"Ideal value, of course, 1. You probably know, whether your", "p(r) must be always positive."}},
    {"VALCEN --- indicates validity of the chosen interval in",
     {"real space (relative norm of the central part of p(r) ).",
      "Ideal value tends to 1. Much less than 1 if your interval", "is too wide."}},
};

void screen(std::string_view format, std::initializer_list<FormatValue> values = {}) {
  write_formatted(console_output_unit, format, values);
}

// What is typed is thrown away, so any record continues. End of input or a read error leaves the
// whole dialogue through InputEnded.
void wait_for_return() {
  screen("(50X,' Press CR to continue.')");
  flush_unit(console_output_unit);
  std::string line;
  if (read_record(console_input_unit, line) != io_success) throw InputEnded();
}

// The menu answer read as "(E12.0)" (a blank line reads as 0); false for a read error.
bool read_choice(double& x) {
  // The $ holds the cursor on the prompt line, and as no newline is then written, the flush makes
  // sure the prompt shows before the read waits.
  screen("(' Your choice : ',$)");
  flush_unit(console_output_unit);
  std::string line;
  // A failed read throws instead of returning false, since false means an unreadable number and
  // sends the caller to the help pages.
  if (read_record(console_input_unit, line) != io_success) throw InputEnded();
  // Pads or cuts the answer to the 12 columns of E12.0; anything typed beyond them is ignored.
  line.resize(12, ' ');
  // BN skips the padding blanks: "7" reads as 7, whereas blanks taken as zeros would make it 7
  // followed by eleven zeros.
  return read_formatted(line, "(BN,E12.0)", {&x}) == io_success;
}

// Rates the present solution anew under edited controls. The measured values stay as they are and
// nothing is solved again; the total comes last because it must see every refreshed estimate and
// weight.
void recompute_estimates(Criteria& criteria, const Criteria& controls) {
  for (int k = 0; k < criterion_count; ++k) {
    Criterion& c = criteria.rows[k];
    c.ideal = controls.rows[k].ideal;
    c.sigma = controls.rows[k].sigma;
    c.weight = controls.rows[k].weight;
    c.estimate = gaussian_estimate(c.ideal, c.value, c.sigma);
  }
  total_estimate(criteria);
}

// Plots 3 and 4 of the current solution unless the PLORES answer begins with "N" or "n"; an
// answer beginning with "R" asks the ranges of plot 3 first.
void draw_result_plots(const ResultPlots& plots, const DialogueState& state,
                       const WeightedSystem& system, std::string_view answer, bool ask_ranges) {
  // An empty answer counts as yes, which also keeps front() from being called on an empty string.
  const char first = answer.empty() ? 'Y' : answer.front();
  if (!plots.draw || first == 'n' || first == 'N') return;
  FitPlot fit;
  fit.alpha = state.alpha;
  fit.rmin = plots.rmin;
  fit.rmax = plots.rmax;
  fit.total = state.solution.criteria.total;
  fit.rg = state.final_values.rg_reciprocal;
  fit.i0 = state.final_values.i0_reciprocal;
  fit.first = plots.first;
  fit.s = system.s;
  // Data, fit and experiment take the same scale factor, as p(r) does further down, so the curves
  // stay comparable with each other.
  for (int i = 0; i < system.points(); ++i) {
    fit.i_reg.push_back(plots.scale * state.final_values.regularised_data[i]);
    fit.j_reg.push_back(plots.scale * state.solution.fit[i]);
    fit.j_exp.push_back(plots.scale * system.intensity[i]);
  }
  // The bound is inclusive: k is the last index, so k = 3 copies four points.
  for (int k = 0; k <= state.final_values.small_angles.k; ++k) {
    fit.small_s.push_back(state.final_values.small_angles.s[k]);
    fit.small_log10.push_back(state.final_values.log10_small[k]);
  }
  std::array<double, 4> ranges = fit_plot_ranges(fit);
  if (ask_ranges && (first == 'r' || first == 'R')) {
    askdnum2("Type     S min,     S max", ranges[0], ranges[1]);
    askdnum2("Type (lgI) min, (lgI) max", ranges[2], ranges[3]);
  }
  plot_data_and_fit(plots.setting, fit, ranges);
  DistributionPlot d;
  d.alpha = state.alpha;
  d.s_first = system.s.front();
  d.s_last = system.s.back();
  d.total = fit.total;
  d.rg = state.final_values.rg_real;
  d.i0 = state.final_values.i0_real;
  // Knots are counted from 1 to nreal, and p must hold its values in the same order for the two
  // lists to pair up.
  for (int k = 1; k <= system.grid.nreal; ++k) d.r.push_back(system.grid.knot(k));
  for (double v : state.solution.p) d.p.push_back(plots.scale * v);
  plot_distribution(plots.setting, d);
}

}  // namespace

// Only reads the state, so it can be repeated on every pass. After a weight change the total and
// its grade are new, while Rg and I(0) still come from the last refresh.
void write_summary(const DialogueState& s) {
  const Criteria& c = s.solution.criteria;
  write_criteria_table(console_output_unit, c);
  screen("()");
  screen("('  Angular   range    :     from ',F9.4,'   to ',F9.4)", {s.s_first, s.s_last});
  screen("('  Real space range   :     from ',F9.2,'   to ',F9.2/)", {s.rmin, s.rmax});
  screen("('  Highest ALPHA (theor) : ',E11.3,15X,'  JOB =',I2)", {s.amax, s.job_type});
  screen("('  Current ALPHA         : ',E11.3,'   Rg :',E11.3,'   I(0) : ',E11.3/)",
         {s.alpha, s.final_values.rg_reciprocal, s.final_values.i0_reciprocal});
  screen("(10X,' Total  estimate : ',F5.3,'  which is ',A,' solution')",
         {c.total, grade_text(c.total)});
  screen("()");
  for (std::string_view line : menu_lines) screen("(10X,A)", {line});
}

void show_help_pages() {
  screen("('1',30X,'***    H E L P   ***')");
  for (std::string_view line : help_page_one) screen("(10X,A)", {line});
  wait_for_return();
  screen("('1')");
  for (const CriterionHelp& help : help_page_two) {
    screen("(1X,A)", {help.first});
    for (std::string_view line : help.rest) screen("(10X,A)", {line});
  }
  wait_for_return();
}

// Loops until the answer is 0 or a blank line, or input ends. Controls and state are edited in
// place, so the caller finds the accepted solution there; changed is set when a weight or width is
// edited and is never cleared here.
void solution_dialogue(ParameterTable& table, WeightedSystem& system, Criteria& controls,
                       bool& changed, DialogueState& state, int result_unit,
                       const std::function<FinalParameters(const Evaluation&)>& refresh,
                       const ResultPlots& plots) {
  const TotalRule rule = standard_total_rule();
  // The order matters: refresh works on the solution just stored, and the summary and plots later
  // read alpha, solution and final values as one set.
  auto new_solution = [&](double alpha) {
    state.alpha = alpha;
    state.solution = solution_at(system, alpha, controls, rule, result_unit);
    state.final_values = refresh(state.solution);
  };
  // Set at the start and after each new solution, so PLORES is asked once per solution; its answer
  // is kept for option 8.
  bool ask_plots = true;
  std::string plot_answer;
  while (true) {
    if (ask_plots) {
      screen("()");
      int invalid = 0;
      plot_answer = table.ctable("PLORES", invalid);
      ask_plots = false;
      draw_result_plots(plots, state, system, plot_answer, true);
    }
    write_summary(state);
    double x = 0;
    // The continue is essential: x may still be 0 after a failed read, and the branch for 0 would
    // accept the solution.
    if (!read_choice(x)) {
      show_help_pages();
      continue;
    }
    // The minus sign only marks the number as an ALPHA: -0.5 solves at 0.5.
    if (x < 0) {
      write_criteria_head(result_unit);
      new_solution(-x);
      ask_plots = true;
    } else if (x == 0) {
      return;
    } else if (x >= 0.999 && x <= last_criterion_choice) {
      // The small addition absorbs rounding before truncation: 2.9995 becomes 3.0005, hence choice
      // 3 and row 2. A choice of 2.5 gives row 1.
      const int i = static_cast<int>(x + 0.001) - 1;
      Criterion& control = controls.rows[i];
      askdnum2("Enter weight/width of " + control.name, control.weight, control.sigma);
      changed = true;
      // ALPHA and the fit stay put; only the rating moves. Option 7 then searches for the ALPHA
      // that suits the new weights.
      recompute_estimates(state.solution.criteria, controls);
    } else if (x == 7) {
      // The current ALPHA is the inner point of the search bracket, so the result depends on where
      // the user stands. The search uses the edited controls.
      const auto [lower, upper] = search_bounds_around(state.alpha);
      SearchProgress progress;
      int evaluations = 0;
      const double alpha = golden_section_search(system, controls, rule, lower, state.alpha,
                                                 upper, progress, result_unit, evaluations);
      new_solution(alpha);
      ask_plots = true;
    } else if (x >= 8) {
      // Reuses the last PLORES answer without asking for ranges, so after an "N" nothing is drawn.
      draw_result_plots(plots, state, system, plot_answer, false);
    } else {
      // Reached by numbers between the options, such as 0.5, 6.5 or 7.5.
      show_help_pages();
    }
  }
}

}  // namespace pelmo::pdis
