// Parsing of the window test scripts.
#include "qw/script.hpp"

#include <cctype>

#include "qw/keys.hpp"   // for extended_key
#include "qw/layer.hpp"  // for ScriptError, mouse_event_flag

namespace qw {

namespace {

// Splits a line into words and double-quoted texts (\", \\, \n and \t inside quotes); false when a
// quote is left open.
bool split_words(std::string_view line, std::vector<std::string>& words) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          const char escaped = line[i + 1];
          word += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          word += line[i++];
        }
      }
      if (!closed) return false;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
        word += line[i++];
    }
    words.push_back(word);
  }
  return true;
}

// A whole number of at most nine digits with an optional minus sign.
bool parse_number(const std::string& word, int& value) {
  const std::size_t digits = word.starts_with('-') ? 1 : 0;
  if (word.size() == digits || word.size() > digits + 9 ||
      word.find_first_not_of("0123456789", digits) != std::string::npos)
    return false;
  value = std::stoi(word);
  return true;
}

bool parse_step(const std::vector<std::string>& w, Step& step) {
  using Kind = Step::Kind;
  const std::string& verb = w[0];
  if (verb == "key" && w.size() == 2) {
    step.kind = Kind::key;
    step.key_name = w[1];
    if (const auto extended = extended_key(w[1])) {
      step.key = extended->prefix;
      step.second_key = extended->code;
      return true;
    }
    step.key = key_code(w[1]);
    return step.key >= 0;
  }
  if (verb == "line" && w.size() == 2) {
    step.kind = Kind::line;
    step.texts = {w[1]};
    return true;
  }
  if (verb == "menu" && (w.size() == 2 || w.size() == 3)) {
    step.kind = Kind::menu;
    step.texts.assign(w.begin() + 1, w.end());
    return true;
  }
  if (verb == "spin" && w.size() == 3) {
    step.kind = Kind::spin;
    step.texts = {w[1], w[2]};
    if (w[2] == "up" || w[2] == "down") return true;
    step.numbers.resize(1);
    return parse_number(w[2], step.numbers[0]);
  }
  if (verb == "move-dialog" && w.size() == 4) {
    step.kind = Kind::move_dialog;
    step.texts = {w[1]};
    step.numbers.resize(2);
    return parse_number(w[2], step.numbers[0]) && parse_number(w[3], step.numbers[1]);
  }
  if (verb == "mouse" && w.size() == 5) {
    step.kind = Kind::mouse;
    step.texts = {w[2]};
    step.numbers.resize(3);
    return mouse_event_flag(w[2]) != 0 && parse_number(w[1], step.numbers[0]) &&
           parse_number(w[3], step.numbers[1]) && parse_number(w[4], step.numbers[2]);
  }
  if (verb == "box" && w.size() == 3 && w[1] == "->" && (w[2] == "ok" || w[2] == "cancel")) {
    step.kind = Kind::box;
    step.accept = w[2] == "ok";
    return true;
  }
  if (verb == "file" && w.size() >= 3 && w[1] == "->") {
    step.kind = Kind::file;
    if (w.size() == 3 && w[2] == "cancel") {
      step.accept = false;
      return true;
    }
    step.texts = {w[2]};
    if (w.size() == 4 && w[3] == "readonly") step.read_only = true;
    return w.size() == 3 || step.read_only;
  }
  if (verb == "expect-box" && w.size() == 3) {
    step.kind = Kind::expect_box;
    step.texts = {w[1], w[2]};
    return true;
  }
  if (verb == "click" && w.size() == 2) {
    step.kind = Kind::click;
    step.texts = {w[1]};
    return true;
  }
  if (verb == "close" && w.size() == 2) {
    step.kind = Kind::close;
    step.texts = {w[1]};
    return true;
  }
  if (verb == "set" && w.size() == 3) {
    step.kind = Kind::set;
    step.texts = {w[1], w[2]};
    return true;
  }
  if (verb == "tab" && w.size() == 3) {
    step.kind = Kind::tab;
    step.texts = {w[1], w[2]};
    return true;
  }
  if (verb == "check" && w.size() == 3 && (w[2] == "on" || w[2] == "off")) {
    step.kind = Kind::check;
    step.texts = {w[1]};
    step.accept = w[2] == "on";
    return true;
  }
  if (verb == "activate" && w.size() == 2) {
    step.kind = Kind::activate;
    step.numbers.resize(1);
    return parse_number(w[1], step.numbers[0]);
  }
  if (verb == "clipboard" && w.size() == 3 && (w[1] == "text" || w[1] == "image" || w[1] == "set")) {
    step.kind = Kind::clipboard;
    step.texts = {w[1], w[2]};
    return w[1] == "set" || !w[2].empty();
  }
  if (verb == "snapshot" && w.size() == 3) {
    step.kind = Kind::snapshot;
    step.texts = {w[1], w[2]};
    // A unit number, "frame", "screen" or the name of a form's widget.
    return !w[1].empty() && !w[2].empty();
  }
  return false;
}

}  // namespace

int key_code(std::string_view name) {
  if (name == "Enter") return 13;
  if (name == "Escape") return 27;
  if (name == "Space") return 32;
  if (name == "Tab") return 9;
  if (name == "Backspace") return 8;
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  if (!name.empty() && name.size() <= 3 &&
      name.find_first_not_of("0123456789") == std::string_view::npos) {
    const int code = std::stoi(std::string(name));
    return code <= 255 ? code : -1;
  }
  return -1;
}

std::vector<Step> parse_script(std::string_view text) {
  std::vector<Step> steps;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    std::vector<std::string> words;
    Step step;
    step.line_number = number;
    step.source = std::string(line.substr(first));
    if (!split_words(line, words) || words.empty() || !parse_step(words, step)) {
      throw ScriptError("Window script line " + std::to_string(number) +
                        " not understood: " + step.source);
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace qw
