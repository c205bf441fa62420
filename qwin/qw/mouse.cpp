// Mouse events of the windows: handlers by unit and event, waits that the script's mouse
// steps and the real widgets answer, and clock waits.
#include <QCoreApplication>

#include <array>
#include <chrono>
#include <thread>

#include "qw/layer.hpp"
#include "qw/session.hpp"

namespace qw {

namespace {

struct MouseName {
  unsigned flag;
  std::string_view name;
};

constexpr std::array<MouseName, 7> mouse_names = {{
    {mouse_left_down, "left-down"},
    {mouse_left_up, "left-up"},
    {mouse_left_double, "left-double"},
    {mouse_right_down, "right-down"},
    {mouse_right_up, "right-up"},
    {mouse_right_double, "right-double"},
    {mouse_move, "move"},
}};

}  // namespace

std::string_view mouse_event_name(unsigned event) {
  for (const MouseName& entry : mouse_names)
    if (entry.flag == event) return entry.name;
  return "none";
}

unsigned mouse_event_flag(std::string_view name) {
  for (const MouseName& entry : mouse_names)
    if (entry.name == name) return entry.flag;
  return 0;
}

void register_mouse_event(int unit, unsigned events, MouseHandler handler) {
  Session& s = session();
  {
    std::lock_guard<std::mutex> guard(s.mouse_lock);
    for (const MouseName& entry : mouse_names)
      if (events & entry.flag) s.mouse_handlers[{unit, entry.flag}] = handler;
  }
  s.trace("mouse-register " + std::to_string(unit) + " " + std::to_string(events));
}

void unregister_mouse_event(int unit, unsigned events) {
  Session& s = session();
  {
    std::lock_guard<std::mutex> guard(s.mouse_lock);
    for (const MouseName& entry : mouse_names)
      if (events & entry.flag) s.mouse_handlers.erase({unit, entry.flag});
  }
  s.trace("mouse-unregister " + std::to_string(unit) + " " + std::to_string(events));
}

MouseEvent wait_on_mouse_event(int unit, unsigned events) {
  Session& s = session();
  s.trace("wait mouse " + std::to_string(unit) + " " + std::to_string(events));
  for (;;) {
    Wait wait;
    wait.kind = Wait::Kind::mouse;
    wait.unit = unit;
    wait.mouse_events = events;
    s.wait_for(wait);
    // The handler sees the event before the wait returns, as the window library calls it.
    s.run_mouse_handler(wait.mouse);
    if (wait.mouse.event & events) return wait.mouse;
  }
}

void sleep_hundredths(int hundredths) {
  Session& s = session();
  // What was drawn is handed to the window first, so that it shows during the pause.
  {
    std::lock_guard<std::mutex> guard(s.units_lock);
    for (auto& [number, unit] : s.units) unit->dirty = true;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(10 * std::max(hundredths, 0));
  if (s.on_gui_thread()) {
    while (std::chrono::steady_clock::now() < until)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  } else {
    std::this_thread::sleep_until(until);
  }
}

}  // namespace qw
