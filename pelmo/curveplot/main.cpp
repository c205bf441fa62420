// curveplot: the suite's interactive curve plotter. Curves of data files and CON control files
// in one of eight view modes, a right-drag zoom, more files from the file dialog, the file
// list and the quick guide, on the window kit wi.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "curve_drawing.hpp"
#include "curve_store.hpp"
#include "plotter_dialogs.hpp"
#include "plotter_settings.hpp"
#include "qw/layer.hpp"
#include "sys/command_line.hpp"  // for set_command_arguments, s_iargc, s_getarg
#include "sys/fixed_text.hpp"    // for significant_text
#include "sys/units.hpp"         // for ConsoleRedirect
#include "wi/kit.hpp"

namespace pelmo::curveplot {
namespace {

inline constexpr std::string_view window_title = "CURVEPLOT";
// The longest command-line word.
inline constexpr std::size_t longest_word = 128;

// The commands of the plot window's menu.
enum Command {
  view_first = 40001,
  file_command = 40100,
  clear_all_command = 40200,
  symbols_command = 41000,
  file_list_command = 47000,
  help_command = 48000,
  exit_command = 49000
};

const std::vector<wi::MenuCommand> plot_menu = {
    {file_command, "&File", ""},
    {40001, "&Log Y   :: X", "&View"},
    {40002, "&Abs Y   :: X", "&View"},
    {40003, "Y * s^&2 :: X", "&View"},
    {40004, "Y * s^&4 :: X", "&View"},
    {40005, "Y / &sqrt(Y_1) :: X", "&View"},
    {40006, "Y / &Y_1 :: X", "&View"},
    {40007, "Lo&g Y   :: Log X", "&View"},
    {40008, "Log Y    :: X^2 (&Rg)", "&View"},
    {symbols_command, "&Symbols", ""},
    {clear_all_command, "&Clear All", ""},
    {file_list_command, "File &List", ""},
    {help_command, "&Help", ""},
    {exit_command, "E&xit", ""},
};

// The drawing kit of the plot: the window kit.
class KitCanvas : public PlotCanvas {
 public:
  void clear() override { wi::window_clear(); }
  void units(double l, double b, double r, double t) override { wi::units(l, b, r, t); }
  void line_type(int type) override { wi::line_type(type); }
  void colour(int number) override { wi::colour(number); }
  void move_to(double x, double y) override { wi::move_to(x, y); }
  void line_to(double x, double y) override { wi::line_to(x, y); }
  void circle(double x, double y, double r) override { wi::circle(x, y, r); }
  void char_size(double w, double h) override { wi::char_size(w, h); }
  void char_justify(std::string_view how) override { wi::char_justify(how); }
  void char_out(double x, double y, std::string_view text) override { wi::char_out(x, y, text); }
};

// The messages the library writes on the console (the table reader's, for one) as the
// plotter's message boxes, in their order among its own.
class LibraryMessages {
 public:
  void flush(const std::function<void(const std::string&)>& show) {
    std::istringstream lines(out_.str());
    out_.str("");
    for (std::string line; std::getline(lines, line);) {
      // The library's message lines begin with one blank.
      const std::string text = significant_text(line.substr(line.empty() || line[0] != ' ' ? 0 : 1));
      if (!text.empty()) show(text);
    }
  }

 private:
  std::istringstream in_;
  std::ostringstream out_;
  ConsoleRedirect redirect_{in_, out_, out_};
};

// Thrown to end the program from inside the loading (a cancelled dialog with no file).
struct PlotterEnd {};

class Plotter {
 public:
  explicit Plotter(std::vector<std::string> words) : words_(std::move(words)) {
    store_.show_message = [this](const std::string& text) {
      library_.flush(show_message);
      show_message(text);
    };
  }

  int run() {
    take_frame_switches(words_, switches_, look_);
    load_ini_file(look_, show_message);
    store_.n_sim = switches_.n_sim;
    state_.x_title = switches_.x_title;
    state_.y_title = switches_.y_title;
    wi::initialise("");
    for (int id = 0; id < file_types; ++id)
      wi::set_string(first_filter_id + id, std::string(filter_strings[static_cast<std::size_t>(id)]));
    const wi::Size screen = wi::screen_size();
    const WindowPlace place = window_place(switches_, screen.width, screen.height);
    wi::window_open({std::string(window_title), place.left, place.top, place.width, place.height,
                     plot_menu});
    try {
      load(true);
      for (;;) {
        const wi::Message m = wi::message_wait();
        if (!handle(m)) return 0;
      }
    } catch (const PlotterEnd&) {
      return 0;
    }
  }

 private:
  static void show_message(const std::string& text) { wi::message_box(text, message_caption); }

  void draw() {
    const wi::Size screen = wi::screen_size(), window = wi::window_size();
    const WindowShare share{static_cast<double>(window.width) / std::max(screen.width, 1),
                            static_cast<double>(window.height) / std::max(screen.height, 1)};
    draw_graph(canvas_, store_, state_, selection_, look_, share);
  }

  // The file dialog: the chosen name, or nothing when it was cancelled.
  std::optional<std::string> get_fname_menu() {
    const std::optional<std::string> name =
        wi::open_file(file_dialog_title, wi::string_resource(first_filter_id + last_file_type_ - 1),
                      wi::open_and_change_directory);
    if (name) last_file_type_ = file_type_of(*name);
    return name;
  }

  // Asks for names until one is taken; false when the dialog was cancelled.
  bool ask_for_files() {
    while (store_.slots.empty()) {
      const std::optional<std::string> name = get_fname_menu();
      if (!name) return false;
      takeWord(store_, *name);
      library_.flush(show_message);
    }
    return true;
  }

  // Reads the listed files and draws them unzoomed; with none left the dialog asks again,
  // and its cancel ends the program.
  void load_and_draw() {
    for (;;) {
      const bool loaded = loadFiles(store_);
      library_.flush(show_message);
      if (loaded) break;
      if (!ask_for_files()) throw PlotterEnd{};
    }
    state_.view_mode = store_.view_mode;
    state_.sel_x0 = 0, state_.sel_x1 = window_units, state_.sel_y0 = 0, state_.sel_y1 = window_units;
    state_.zoom_on = false;
    draw();
    dragging_ = false;
  }

  // Loading from the command line's words (none after Clear All), else from the dialog.
  void load(bool use_words) {
    state_.show_selection = false;
    store_.slots.clear();
    store_.view_mode = 1;
    if (use_words) takeWords(store_, words_);
    library_.flush(show_message);
    if (!ask_for_files()) throw PlotterEnd{};
    load_and_draw();
  }

  void menu_action(int command) {
    if (command > view_first - 1 && command <= view_first + 7) {
      state_.view_mode = command - view_first + 1;
      draw();
    } else if (command == symbols_command) {
      if (!look_.markers_on) {
        look_.marker_chars.assign(marker_positions, ' ');
        look_.marker_chars[0] = 'O';
        look_.markers_set = true;
        look_.n_markers = 1;
        look_.markers_on = true;
      } else {
        look_.markers_on = false;
      }
      draw();
    } else if (command == file_command) {
      draw();
      if (const std::optional<std::string> name = get_fname_menu()) {
        store_.view_mode = state_.view_mode;
        takeWord(store_, *name);
      } else if (store_.slots.empty()) {
        throw PlotterEnd{};
      }
      load_and_draw();
    } else if (command == clear_all_command) {
      load(false);
    } else if (command == file_list_command || command == help_command) {
      draw();
      if (command == file_list_command) {
        std::vector<std::string> names;
        for (const FileSlot& slot : store_.slots) names.push_back(slot.file);
        wi::message_box(file_list_text(names), file_list_caption);
      } else {
        wi::message_box(quick_guide_text(), guide_caption);
      }
      draw();
    }
  }

  // One message of the loop; false when the program ends.
  bool handle(const wi::Message& m) {
    using Kind = wi::MessageKind;
    const auto mouse = [&](MouseInput input) {
      apply_mouse(input, m.x, m.y, state_, dragging_, [this] { draw(); });
    };
    switch (m.kind) {
      case Kind::menu_select:
        if (m.value == exit_command) return false;
        wi::window_clear();
        menu_action(m.value);
        return true;
      case Kind::mouse_press:
        if (m.value == wi::left_button) mouse(MouseInput::left_press);
        if (m.value == wi::right_button) mouse(MouseInput::right_press);
        return true;
      case Kind::mouse_release:
        if (m.value == wi::right_button) mouse(MouseInput::right_release);
        return true;
      case Kind::mouse_move: mouse(MouseInput::move); return true;
      case Kind::expose:
      case Kind::resize:
        state_.show_selection = false;
        draw();
        return true;
      case Kind::close_request: wi::window_close(); return false;
    }
    return true;
  }

  std::vector<std::string> words_;
  LibraryMessages library_;
  CurveStore store_;
  PlotState state_;
  SelectionRect selection_;
  PlotAppearance look_;
  FrameSwitches switches_;
  KitCanvas canvas_;
  int last_file_type_ = 1;
  bool dragging_ = false;
};

}  // namespace
}  // namespace pelmo::curveplot

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  std::vector<std::string> words;
  for (int i = 1; i <= pelmo::s_iargc(); ++i)
    words.push_back(pelmo::significant_text(pelmo::s_getarg(i, pelmo::curveplot::longest_word)));
  return qw::main_entry(argc, argv, [&] { return pelmo::curveplot::Plotter(words).run(); });
}
