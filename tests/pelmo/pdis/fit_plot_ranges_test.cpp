// The ranges of the fit plot in the dialogue: PLORES "R" asks the s and lg I ranges before the
// first drawing and draws with the typed ones; the redraw of choice 8 asks nothing and draws
// with the ranges of the curves again.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "solution_dialogue.hpp"
#include "sphere_curve.hpp"
#include "sys/format.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::pdis;

// Records the plot limits of every drawing.
class LimitRecorder : public PlotCalls {
 public:
  std::vector<std::string> limits;
  void opengr(std::string_view, std::string_view) override {}
  void reglim(double, double, double, double, int, double a, double b, double c,
              double d) override {
    limits.push_back(pelmo::format_text("(4F8.3)", {a, b, c, d}));
  }
  void attrib(int, int) override {}
  void axes(std::string_view, double, double, int, std::string_view, double, double,
            int) override {}
  void gtitle(std::string_view, int) override {}
  void wrtext(std::string_view, int, int, int) override {}
  void curve(std::span<const double>, std::span<const double>, std::string_view, int) override {}
  void curer(std::span<const double>, std::span<const double>, std::span<const double>,
             int) override {}
  void mkplot() override {}
  void endgr() override {}
};

TEST(SolutionDialogue, TypedRangesOfTheFitPlot) {
  using namespace pelmo::pdis::testing;
  SphereJob job = sphere_job(noisy_sphere_curve(100));
  LimitRecorder recorder;
  ResultPlots plots;
  plots.setting.calls = &recorder;
  plots.draw = true;
  plots.first = 100;
  plots.rmax = 2 * sphere_radius;
  Criteria controls = default_criteria();
  DialogueState state;
  std::istringstream in("R\n0.05,0.4\n6,11\n8\n0\n");
  std::ostringstream out;
  {
    pelmo::ConsoleRedirect redirect(in, out);
    prepare_search(job.system, pelmo::console_output_unit);
    state.alpha = 1.0;
    state.solution =
        solution_at(job.system, 1.0, controls, standard_total_rule(), pelmo::console_output_unit);
    auto refresh = [&](const Evaluation& e) {
      return final_parameters(job_monodisperse, job.system.grid, job.table, e.p, job.system.s,
                              1.0, 1.0, e.criteria.total);
    };
    state.final_values = refresh(state.solution);
    ParameterTable table;
    bool changed = false;
    solution_dialogue(table, job.system, controls, changed, state, pelmo::console_output_unit,
                      refresh, plots);
  }
  const std::string t = out.str();
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Type     S min,     S max"), 1u) << t;
  EXPECT_EQ(count("Type (lgI) min, (lgI) max"), 1u) << t;
  // Only the first fit plot carries the typed ranges.
  ASSERT_GE(recorder.limits.size(), 2u);
  std::size_t typed = 0;
  for (const std::string& l : recorder.limits) typed += l == "   0.050   0.400   6.000  11.000";
  EXPECT_EQ(typed, 1u) << t;
  EXPECT_EQ(recorder.limits.front(), "   0.050   0.400   6.000  11.000");
}

}  // namespace
