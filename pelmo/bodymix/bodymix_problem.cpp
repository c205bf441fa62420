// The user problem's entry: the set-up on the first call, the answer source, the gradient
// answer.
#include "bodymix_problem.hpp"

#include <algorithm>
#include <cmath>

#include "answer_reader.hpp"  // for AnswerReader
#include "answer_stream.hpp"
#include "num/machine_constants.hpp"  // for x02rmdc
#include "result_files.hpp"  // for the writers of the report
#include "sys/clock.hpp"     // for stamp_text, local_clock_now
#include "test_series.hpp"   // for make_test_series  // for answer_file_name, existing_answer_file, answer_unit
#include "quarn/startup.hpp"    // for e4main
#include "sys/failure.hpp"     // for fail
#include "sys/fixed_text.hpp"  // for padded_text, printable_text
#include "sys/program_frame.hpp"  // for exit_status_of
#include "sys/format.hpp"      // for write_list_directed
#include "sys/sysinf.hpp"     // for fill_sysinf_dos
#include "sys/units.hpp"      // for open_unit, console_output_unit

namespace pelmo::bodymix {

void fill_bodymix_sysinf() { fill_sysinf_dos(); }

int run_bodymix() {
  fill_bodymix_sysinf();
  BodymixProblem problem;
  int package_status = 0;
  const int frame = exit_status_of([&] {
    int status = 0;
    const quarn::PackageStop stop = quarn::e4main(problem, status);
    write_line(console_output_unit, stop.text);
    package_status = stop.exit_status;
  });
  // A run that failed leaves nothing it wrote on the way.
  if (frame != 0 || package_status != 0) take_back_outputs();
  return frame != 0 ? frame : package_status;
}

double BodymixProblem::userf(quarn::DataSet& data, std::span<double> x) {
  fill_bodymix_sysinf();
  if (data.stat(quarn::st::evaluations) == 0 && first_call_) {
    choose_answer_source(data);
    AnswerReader answers(answer_mode_, answer_name_);
    run_setup(answers, data, x, run_);
    first_call_ = false;
    return evaluate(data, x, true);
  }
  return evaluate(data, x, false);
}

double BodymixProblem::evaluate(quarn::DataSet& data, std::span<double> x, bool setup_call) {
  const FitCurve& c = run_.curve;
  MixtureModel& model = run_.model;
  const auto m = static_cast<std::size_t>(c.m);
  model.set_variables(x.first(static_cast<std::size_t>(run_.variables)));
  if (!model.evaluate(c.s_view())) {
    // At the start values the answers are at fault: there is nothing to fit from.
    if (setup_call) fail(start_not_computable, answer_place());
    return x02rmdc(5);
  }
  if (setup_call && run_.test_series)
    make_test_series(run_, data, x, stamp_ ? stamp_() : stamp_text(local_clock_now()));
  const int level = data.stat(quarn::st::message_level);
  if (level >= full_report_level) {
    write_parameter_file(run_);
    write_structure_file(run_);
  }
  const double f = goodness_of_fit(std::span<const double>(c.intensity.data(), m),
                                   std::span<const double>(c.weight.data(), m),
                                   std::span<const double>(model.model.data(), m), model.c_fit);
  if (!std::isfinite(f)) {
    if (setup_call) fail(start_not_computable, answer_place());
    return x02rmdc(5);
  }
  if (level >= fit_file_level) {
    const double chi = reduced_deviation(run_);
    write_fit_file(run_, chi);
    if (level >= full_report_level) report_results(run_, chi);
  }
  return f;
}

std::string BodymixProblem::answer_place() const {
  return answer_mode_ ? " (answer file " + printable_text(answer_name_) + ")" : std::string();
}

void BodymixProblem::userg(quarn::DataSet&, std::span<const double>, double, std::span<double>,
                           int& error_flag) {
  error_flag = 1;
}

void BodymixProblem::choose_answer_source(const quarn::DataSet& data) {
  answer_name_ = answer_file_name(data.settings.switches);
  write_list_directed(console_output_unit,
                      {padded_text(answer_name_, std::max(answer_name_.size(), answer_name_length))});
  const std::string file = existing_answer_file(answer_name_);
  OpenSpec spec;
  spec.read_only = true;
  answer_mode_ = !file.empty() && open_unit(answer_unit, file, spec) == io_success;
}

}  // namespace pelmo::bodymix
