// bodymix's answer file on arbitrary bytes: the number of phases and the phases' lines read as
// the set-up reads them. Every answer is taken or the run stops with its message (a Failure);
// what is taken fits the model: at most 10 phases, finite parameters, no bound above its upper.
#include <algorithm>
#include <cmath>
#include <memory>

#include "answer_reader.hpp"  // for AnswerReader
#include "answer_stream.hpp"  // for answer_unit
#include "fuzz_support.hpp"
#include "problem_setup.hpp"  // for read_phase_count, read_phases
#include "sys/failure.hpp"    // for Failure

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;
using namespace pelmo::bodymix;

void check_phase(const Phase& p) {
  for (int j = 0; j < variable_count(p.type); ++j) {
    PELMO_FUZZ_CHECK(std::isfinite(p.value[j]) && std::isfinite(p.lower[j]) && std::isfinite(p.upper[j]));
    PELMO_FUZZ_CHECK(p.lower[j] <= p.upper[j]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietConsole console;
  const std::string path = write_scratch("mix.ans", as_text(data, size));
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  PELMO_FUZZ_CHECK(open_unit(answer_unit, path, spec) == io_success);
  AnswerReader answers(true, path);
  try {
    const auto model = std::make_unique<MixtureModel>();  // the curves of ten phases
    model->phase_count = read_phase_count(answers, 1);
    PELMO_FUZZ_CHECK(model->phase_count <= max_phases);
    const int count = std::max(0, model->phase_count);
    const int variables = read_phases(answers, *model, count, false);
    PELMO_FUZZ_CHECK(variables >= 0);
    for (int h = 0; h < count; ++h) check_phase(model->phases[static_cast<std::size_t>(h)]);
  } catch (const Failure&) {
    // The stop of a bad answer file.
  }
  close_unit(answer_unit);
  std::remove(path.c_str());
  return 0;
}
