// The window layer's test-script parser on arbitrary text: a script parses to steps or is
// refused with the number of a line of the text; the steps come in line order, each with the
// texts its kind needs, and a key step carries a character code.
#include <algorithm>

#include "fuzz_support.hpp"
#include "qw/layer.hpp"   // for ScriptError
#include "qw/script.hpp"

namespace {

using namespace pelmo::fuzz;
using Kind = qw::Step::Kind;

// The texts and numbers a step of each kind carries: {texts, numbers}.
struct Carried {
  std::size_t texts, numbers;
};

bool carries_its_kind(const qw::Step& step) {
  const auto is = [&step](Carried c) {
    return step.texts.size() == c.texts && step.numbers.size() == c.numbers;
  };
  switch (step.kind) {
    case Kind::key:
    case Kind::box:
      return is({0, 0});
    case Kind::line:
    case Kind::click:
    case Kind::close:
    case Kind::check:
      return is({1, 0});
    case Kind::file:
      return is({step.accept ? 1u : 0u, 0});
    case Kind::menu:  // a top-level item that acts itself, or a menu and its item
      return is({1, 0}) || is({2, 0});
    case Kind::expect_box:
    case Kind::snapshot:
    case Kind::set:
    case Kind::tab:
    case Kind::clipboard:  // text, image or set, and a file or a text
      return is({2, 0});
    case Kind::activate:  // a unit
      return is({0, 1});
    case Kind::spin:  // up or down, or a position
      return is({2, 0}) || is({2, 1});
    case Kind::move_dialog:
      return is({1, 2});
    case Kind::mouse:
      return is({1, 3});
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = as_text(data, size);
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  std::vector<qw::Step> steps;
  try {
    steps = qw::parse_script(text);
  } catch (const qw::ScriptError&) {
    return 0;
  }
  int previous = 0;
  for (const qw::Step& step : steps) {
    PELMO_FUZZ_CHECK(step.line_number > previous && step.line_number <= lines);
    previous = step.line_number;
    PELMO_FUZZ_CHECK(carries_its_kind(step));
    if (step.kind == Kind::key) PELMO_FUZZ_CHECK(step.key >= 0 && step.key <= 255);
  }
  return 0;
}
