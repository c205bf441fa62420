// guinfitpanel: the Guinier panel, a window on the layer; the first argument names a curve.
#include <string>

#include "panel_window.hpp"
#include "qw/layer.hpp"

int main(int argc, char** argv) {
  const std::string argument = argc > 1 ? argv[1] : "";
  return qw::main_entry(argc, argv, [&] {
    qw::run_form([&] { return new pelmo::guinfitpanel::PanelWindow(argument); });
    return 0;
  });
}
