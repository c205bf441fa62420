// The desk's menu commands that open its tool dialogs, and the dialogs' tables for the window
// layer.
#pragma once

#include <vector>

#include "desk_menus.hpp"   // for DeskCommand
#include "tool_dialog.hpp"  // for ToolBehaviour

namespace pelmo::curvedesk {

// Runs the menu command of a tool dialog; false for another command.
bool run_tool_command(DeskCommand command, DeskState& state, DeskWindows& windows);
// The seven tool dialogs, in the order of their numbers.
std::vector<const ToolBehaviour*> desk_tool_dialogs();

}  // namespace pelmo::curvedesk
