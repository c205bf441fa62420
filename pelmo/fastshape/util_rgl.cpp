// The rgl scripts: " library(rgl)", " data <- c(", one line of segments (the six coordinates of
// each, F6.2, separated by ", "), which the closing " )" continues, and the drawing call.
#include "util_rgl.hpp"

#include "class_dummy_atom_model_impl.hpp"  // for dummy_atom_model, dummy_atom_model_find_atom
#include "sys/format.hpp"                   // for format_text
#include "sys/units.hpp"                    // for open_unit, write_line
#include "util_die.hpp"                     // for StatusStop, util_die
#include "util_getunit.hpp"                 // for util_getunit

namespace pelmo::fastshape {
namespace {

// Draws the links between neighbouring particle atoms as an rgl script. Both entry points gather
// segments through add_segment, wrap them with script and hand the text to write_file; rgl_write
// also checks the labels against the model on the way. The flag first belongs to the caller and
// must start true for each script, since it decides where separators go.
void add_segment(std::string& line, bool& first, const dummy_atom& a, const dummy_atom& b) {
  if (!first) line += ", ";
  first = false;
  line += format_text("(F6.2,','F6.2,','F6.2,',')", {a.position.x, a.position.y, a.position.z});
  line += format_text("(F6.2,','F6.2,','F6.2)", {b.position.x, b.position.y, b.position.z});
}

std::string script(const std::string& segments) {
  std::string text = " library(rgl)\n data <- c(\n";
  text.append(segments).append(" )\n").append(" rgl.lines(matrix(data, ncol=3, byrow=TRUE))\n");
  return text;
}

void write_file(std::string_view file_name, const std::string& text) {
  // The number is not reserved until open_unit connects it, so no other unit may be opened in
  // between.
  const int unit = util_getunit();
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::result;
  const std::string name(trim_trailing(file_name));
  if (open_unit(unit, name, spec) != 0) util_die(name, "cannot create the file");
  std::size_t start = 0;
  while (start < text.size()) {
    // Relies on script ending its last line with '\n', so that every piece has an end and the loop
    // stops at text.size().
    const auto end = text.find('\n', start);
    write_line(unit, std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
  close_unit(unit);
}

[[noreturn]] void stop_code(int code) {
  std::string text = "STOP ";
  text.append(std::to_string(code));
  throw StatusStop(text, code);
}

}  // namespace

std::string rgl_script_of_list(const std::vector<dummy_atom*>& atoms) {
  std::string segments;
  bool first = true;
  for (const dummy_atom* a : atoms) {
    if (!(a->phase == phase_particle)) continue;
    // Two particles that list each other give two segments, one from each side.
    for (const dummy_atom* n : a->neighbours) {
      if (n->phase == phase_particle) add_segment(segments, first, *a, *n);
    }
  }
  return script(segments);
}

void rgl_write_list(const std::vector<dummy_atom*>& atoms, std::string_view file_name) {
  write_file(file_name, rgl_script_of_list(atoms));
}

void rgl_write(const dummy_atom_model& model, std::string_view file_name,
               const std::vector<int>& labels) {
  std::string shown = " ";
  shown.append(trim_trailing(file_name));
  write_line(console_output_unit, shown);
  // Ids count from 1; an id beyond the labels is treated as unlabelled, like a label of 0.
  auto label_of = [&](int id) { return id >= 1 && id <= static_cast<int>(labels.size()) ? labels[id - 1] : 0; };
  std::string segments;
  bool first = true;
  for (int id = 1; id <= static_cast<int>(labels.size()); ++id) {
    if (labels[id - 1] == 0) continue;
    const dummy_atom* a = dummy_atom_model_find_atom(model.atoms(), id);
    if (a->id != id) stop_code(1);
    if (!(a->phase == phase_particle)) stop_code(2);
    for (const dummy_atom* n : a->neighbours) {
      if (n->phase == phase_particle) {
        // Particle neighbours must share the atom's label and other neighbours must have none, so
        // a label covers a whole connected group. Segments are only collected here, so a stop
        // comes before the file is opened.
        if (label_of(n->id) == 0) stop_code(3);
        if (label_of(n->id) != labels[id - 1]) stop_code(5);
        add_segment(segments, first, *a, *n);
      } else if (label_of(n->id) != 0) {
        stop_code(4);
      }
    }
  }
  write_file(file_name, script(segments));
}

}  // namespace pelmo::fastshape
