// Pdis, Mar2D, Framestack, Detector, Fracfit, Bodymix and Bodyfit of the menu bar.
#include "tool_menus.hpp"

#include "detector_dialog.hpp"  // for detector_menu
#include "frame_dialogs.hpp"    // for framestack_menu, mar2d_menu
#include "launch_dialogs.hpp"   // for fracfit_menu, bodymix_menu, bodyfit_menu
#include "pdis_dialog.hpp"      // for pdisdialog

namespace pelmo::curvedesk {

bool run_tool_command(DeskCommand command, DeskState& state, DeskWindows& windows) {
  switch (command) {
    case DeskCommand::pdis: pdisdialog(state, windows); return true;
    case DeskCommand::mar2d: mar2d_menu(state, windows); return true;
    case DeskCommand::framestack: framestack_menu(state, windows); return true;
    case DeskCommand::detector: detector_menu(state, windows); return true;
    case DeskCommand::fracfit: fracfit_menu(state, windows); return true;
    case DeskCommand::bodymix: bodymix_menu(state, windows); return true;
    case DeskCommand::bodyfit: bodyfit_menu(state, windows); return true;
    default: return false;
  }
}

std::vector<const ToolBehaviour*> desk_tool_dialogs() {
  return {&pdis_behaviour(),     &mar2d_behaviour(),   &framestack_behaviour(), &detector_behaviour(),
          &fracfit_behaviour(),  &bodymix_behaviour(), &bodyfit_behaviour()};
}

}  // namespace pelmo::curvedesk
