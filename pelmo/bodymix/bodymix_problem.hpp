// bodymix as the optimisation package's user problem: the objective's first call (with no
// evaluation made yet) chooses the answer source and runs the problem set-up once per process;
// the analytic gradient is not available, so the package differentiates numerically.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "problem_setup.hpp"
#include "quarn/user_problem.hpp"

namespace pelmo::bodymix {

// Fills the system block as bodymix always has: "x86", "MS_DOS", hence "FAT32" and 80 × 25,
// units 5 and 6.
void fill_bodymix_sysinf();

// The whole run of both builds after the command line is set: the system block, the package
// on bodymix's problem, its stop text; the exit status (a fatal stop's 1 before the package's).
int run_bodymix();

// The user problem of bodymix.
class BodymixProblem : public quarn::UserProblem {
 public:
  // The objective at x; the set-up on the first call with a zero evaluation count.
  double userf(quarn::DataSet& data, std::span<double> x) override;
  // "Not available": error_flag 1, nothing else touched.
  void userg(quarn::DataSet& data, std::span<const double> x, double f, std::span<double> g,
             int& error_flag) override;

  // The answer-file name chosen by the set-up (blank-padded to 128 characters when printed).
  const std::string& answer_name() const { return answer_name_; }
  // True when the answers come from the answer file on its unit.
  bool answer_mode() const { return answer_mode_; }
  // The clock stamp the test series' seed comes from (tests fix it).
  void set_stamp_source(std::function<std::string()> stamp) { stamp_ = std::move(stamp); }
  // What the set-up read: the series, the phases and the conditioned curve.
  const BodymixRun& run() const { return run_; }

 private:
  // Chooses the answer file or the terminal from the package's command-line words.
  void choose_answer_source(const quarn::DataSet& data);

  // f of the phases at x against the conditioned curve, with the files and the report of
  // the package's message level.
  // On the set-up call of a test series the synthetic curve and the fitting model replace the
  // measured curve and the true phases.
  double evaluate(quarn::DataSet& data, std::span<double> x, bool setup_call);
  // " (answer file NAME)" in answer mode, for a message on the answers; empty otherwise.
  std::string answer_place() const;

  BodymixRun run_;
  std::function<std::string()> stamp_;
  bool first_call_ = true;
  bool answer_mode_ = false;
  std::string answer_name_;
};

}  // namespace pelmo::bodymix
