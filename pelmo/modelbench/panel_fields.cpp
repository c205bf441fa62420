// The panels' fields. A number field keeps the text it last showed or read in a buffer of its
// own, a name field is the scene's name itself; a blank field leaves its buffer, and so its
// value, as it was.
#include "panel_fields.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "panels.hpp"             // for panel_pi
#include "placement.hpp"          // for largest_coordinate
#include "sys/fixed_text.hpp"     // for significant_part
#include "sys/format.hpp"         // for read_list_directed, format_text
#include "sys/number_format.hpp"  // for r02r2c1, r02r2c3, r02i2c2
#include "sys/number_text.hpp"    // for r02c2r1, r02c2i1
#include "sys/word_parser.hpp"    // for r02ttp1

namespace pelmo::modelbench {

namespace {

// The conversion status stays here, so callers judge a field by the range of the number returned
// and by nothing else.
double value_of(std::string_view text) {
  int status = 0;
  return r02c2r1(text, status);
}

// The integer part of the value, truncated towards zero (0 for a value no int holds).
int integer_value(std::string_view text) {
  // Truncating before the range test lets 2147483647.9 pass as 2147483647, and -3.7 gives -3. A
  // NaN fails both comparisons and gives 0, so the cast is made only on a value an int holds.
  const double v = std::trunc(value_of(text));
  return v >= -2147483648.0 && v <= 2147483647.0 ? static_cast<int>(v) : 0;
}

std::string real_text(double value) {
  int length = 0, status = 0;
  return std::string(significant_part(r02r2c3(value, length, 1, status, field_length)));
}

// r02i2c2 writes into the text it is given, so the buffer is made field_length blanks wide before
// the call and cut to its significant part after it.
std::string integer_text(int value) {
  std::string text(field_length, ' ');
  int length = 0, status = 0;
  r02i2c2(text, value, length, status);
  return std::string(significant_part(text));
}

// A value single precision holds (the bench keeps its coordinates and steps in it).
bool fits_single(double value) {
  // NaN, the infinities and doubles beyond about 3.4e38 are refused, so a value that passes stays
  // finite when it is later narrowed to float.
  return std::isfinite(value) && std::abs(value) <= std::numeric_limits<float>::max();
}

// An angle step in degrees whose radians single precision holds.
bool usable_angle_step(double degrees) { return fits_single(degrees * panel_pi / 180.0); }

// A space step that one press moves every coordinate of the scene by and leaves it finite.
bool usable_space_step(const Scene& scene, double step) {
  // The step and the coordinates can each fit while their sum does not: a step of 1e38 with a
  // largest coordinate of 3e38 gives 4e38, above the float limit. The absolute value makes a
  // negative step meet the same limit.
  return fits_single(step) && fits_single(std::abs(step) + largest_coordinate(scene));
}

// Every loaded body's entry of a per-body table, when the whole scene is meant.
template <class T>
void to_every_body(Scene& scene, SlotTable<T>& table, const T& value) {
  // Callers may pass an entry of the same table as the value, since writing that entry onto itself
  // leaves it unchanged for the remaining bodies. Only slots 1..nbody are written, so an empty
  // scene changes nothing.
  for (int b = 1; b <= scene.nbody; ++b) table[b] = value;
}

// The active-body number of a panel's field; refused outside 0..nbody.
bool take_active_body(Scene& scene, std::string_view buffer, bool set_group) {
  // The range test comes before any store, so a refused number leaves the selection and the group
  // as they were. With three bodies, "2" makes both ibodypanel and iactive 2, "0" keeps 0 in
  // ibodypanel but puts whole_scene() in iactive, and "4" is refused.
  const int n = integer_value(buffer);
  if (n < 0 || n > scene.nbody) return false;
  scene.ibodypanel = n;
  scene.iactive = n == 0 ? scene.whole_scene() : n;
  if (set_group) {
    // For a single body this loop clears all the marks first, and the next line then sets the one
    // that counts; the order matters, because the loop would wipe a mark set earlier.
    for (int b = 1; b <= scene.nbody; ++b) scene.ingroup[b] = n == 0 ? 1 : 0;
    if (n > 0) scene.ingroup[n] = 1;
  }
  return true;
}

// File names go straight into the scene and return early, while numbers are kept twice, as text in
// the panel's buffer and as a value. No field of this panel is refused, so the result is true for
// every control.
bool store_fit_field(Scene& scene, int control, const std::string& item) {
  switch (control) {
    case 1000:
      scene.datafile = item;
      scene.datapath = item;
      return true;
    case 1003: scene.almfile1 = item; return true;
    case 1005: scene.almfile2 = item; return true;
    case 1013: scene.fitfile = item; return true;
    default: break;
  }
  std::string& buffer = scene.fieldtext[fit_panel][control];
  switch (control) {
    case 1001: buffer = item; scene.sunits = integer_value(item); break;
    case 1002: buffer = item; scene.frange = value_of(item); break;
    case 1004: buffer = item; scene.afact1 = value_of(item); break;
    case 1012: buffer = item; scene.afact2 = value_of(item); break;
    default: break;
  }
  return true;
}

// Each case checks its value before storing it, and a refusal returns before the buffer is
// written. The text and the value therefore change together or not at all.
bool store_parameter_field(Scene& scene, int control, const std::string& item) {
  std::string& buffer = scene.fieldtext[parameter_panel][control];
  const int a = scene.iactive;
  // Number 0 in the panel means the whole scene. The radii and the thickness are then stored in
  // the active slot first and copied from there to each loaded body.
  const bool every = scene.ibodypanel == 0;
  switch (control) {
    case 1003:
      if (!take_active_body(scene, item, true)) return false;
      break;
    case 1000:
      // The test is made on the step in radians, but the step is stored in degrees.
      if (!usable_angle_step(value_of(item))) return false;
      scene.angstep = value_of(item);
      break;
    case 1001:
      if (!usable_space_step(scene, value_of(item))) return false;
      scene.spacestep = value_of(item);
      break;
    case 1002:
      if (!fits_single(value_of(item))) return false;
      scene.gridstep = value_of(item);
      break;
    case 1004: scene.darad[a] = value_of(item); break;
    // This value and the next go to the active slot alone, even when the panel's number is 0; the
    // three cases below are the ones that spread to every body.
    case 1005: scene.bright[a] = value_of(item); break;
    case 1022:
      scene.rmaxca[a] = value_of(item);
      if (every) to_every_body(scene, scene.rmaxca, scene.rmaxca[a]);
      break;
    case 1023:
      scene.rmaxp[a] = value_of(item);
      if (every) to_every_body(scene, scene.rmaxp, scene.rmaxp[a]);
      break;
    case 1024:
      scene.thick[a] = integer_value(item);
      if (every) to_every_body(scene, scene.thick, scene.thick[a]);
      break;
    // An unknown control leaves here, before its text could reach the buffer, and does not count
    // as refused.
    default: return true;
  }
  buffer = item;
  return true;
}

bool store_transform_field(Scene& scene, int control, const std::string& item) {
  std::string& buffer = scene.fieldtext[transform_panel][control];
  const double value = value_of(item);
  // The shifts must fit single precision, whereas the angles need only be finite in radians as
  // doubles. Both tests run before the switch, so a refused entry alters neither value nor buffer.
  const bool shift = control >= 1000 && control <= 1002, angle = control >= 1003 && control <= 1005;
  if ((shift && !fits_single(value)) || (angle && !std::isfinite(value * panel_pi / 180.0)))
    return false;
  switch (control) {
    case 1000: scene.tx0 = value; break;
    case 1001: scene.ty0 = value; break;
    case 1002: scene.tz0 = value; break;
    case 1003: scene.talpha = value; break;
    case 1004: scene.tbeta = value; break;
    case 1005: scene.tgamma = value; break;
    case 1013:
      // Unlike the parameter panel, this one passes false, so choosing a body here keeps the group
      // marks as they are.
      if (!take_active_body(scene, item, false)) return false;
      break;
    case 1018: scene.centreres[scene.iactive] = integer_value(item); break;
    default: return true;
  }
  buffer = item;
  return true;
}

// The first word of a text up to a blank, comma or slash; nothing when there is none.
std::optional<std::string> first_word(std::string_view text) {
  // A semicolon does not end the word, so a body list such as "1;3;5" comes through whole, while
  // "1; 3" is cut to "1;" at the blank. Text whose first non-blank character is a comma or slash
  // gives nothing.
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t end = text.find_first_of(" ,/", first);
  if (end == first) return std::nullopt;
  return std::string(text.substr(first, end == std::string_view::npos ? end : end - first));
}

// A body's centre entry; a surface body, which has none in the atom store, its centre.
Vec3 centre_entry(const Scene& scene, int b) {
  if (scene.ispdb[b] != 1) return scene.bodycen[b];
  const float* p = scene.atxyz[scene.lastatom[b]];
  return {p[0], p[1], p[2]};
}

// The fourth column of the body's matrix and bodycen are written together, so after this call both
// hold the same centre. The turn part of the matrix is not touched.
void place_centre(Scene& scene, int b, const Vec3& centre) {
  for (int i = 1; i <= 3; ++i) at(scene.bodymat[b], i, 4) = centre[static_cast<std::size_t>(i - 1)];
  scene.bodycen[b] = centre;
}

}  // namespace

// At most the first 256 characters are read and the item is cut to field_length. An empty result
// tells the callers to leave the field's text and value alone.
std::optional<std::string> first_field_item(std::string_view text) {
  std::string item;
  const std::string record(text.substr(0, std::min<std::size_t>(text.size(), 256)));
  if (read_list_directed(record, {&item}) != 0) return std::nullopt;
  // A text that begins with a separator holds a null value: the buffer is left as it was.
  const std::size_t first = record.find_first_not_of(' ');
  if (first == std::string::npos || record[first] == ',' || record[first] == '/')
    return std::nullopt;
  if (item.size() > field_length) item.resize(field_length);
  return item;
}

// The result is the control that holds the body number, or 0 for a panel that has none.
int active_body_field(int dlgkind) {
  return dlgkind == parameter_panel ? 1003 : dlgkind == transform_panel ? 1013 : 0;
}

// False means only that a value was refused. Text that is ignored because editread is off, or that
// holds no item, returns true just as a stored one does.
bool fitdialogedit(Scene& scene, int control, std::string_view text) {
  if (!scene.editread) return true;
  const std::optional<std::string> item = first_field_item(text);
  if (!item) return true;
  switch (scene.dlgkind) {
    case fit_panel: return store_fit_field(scene, control, *item);
    case parameter_panel: return store_parameter_field(scene, control, *item);
    case transform_panel: return store_transform_field(scene, control, *item);
    default: return true;
  }
}

void colourapply(Scene& scene, std::string_view text) {
  if (!scene.editread) return;
  const std::string_view name = significant_part(text.substr(0, std::min<std::size_t>(text.size(), 256)));
  // Colour numbers start at 1 and the name table at 0, hence the shift by one. The whole name must
  // match, and a name not in the table changes no colour.
  for (int number = 1; number <= 11; ++number) {
    if (name != colour_by_number[number - 1]) continue;
    if (scene.iactive == scene.whole_scene()) {
      to_every_body(scene, scene.bodycolour, number);
    } else {
      scene.bodycolour[scene.iactive] = number;
    }
    return;
  }
}

// The new value is stored in the scene, and the returned control and text are what the
// neighbouring edit field is to show. Nothing is returned for a control that is not one of the
// four spins.
std::optional<FieldText> spinchange(Scene& scene, int spin, int position) {
  const int a = scene.iactive;
  const bool every = a == scene.whole_scene();
  auto radius_text = [](double value) {
    std::string text(5, ' ');
    int length = 0, status = 0;
    r02r2c1(value, text, 1, 2, length, 1, 1, status);
    return text;
  };
  switch (spin) {
    case 1025:
      scene.thick[a] = position;
      if (every) to_every_body(scene, scene.thick, position);
      return FieldText{1024, format_text("(I4)", {position})};
    case 1026:
      // The spin counts half units, so position 7 stands for a radius of 3.5;
      // parameter_spin_positions doubles the radius to get back to 7.
      scene.rmaxca[a] = position * 0.5;
      if (every) to_every_body(scene, scene.rmaxca, scene.rmaxca[a]);
      return FieldText{1022, radius_text(scene.rmaxca[a])};
    case 1027:
      scene.rmaxp[a] = position * 0.5;
      if (every) to_every_body(scene, scene.rmaxp, scene.rmaxp[a]);
      return FieldText{1023, radius_text(scene.rmaxp[a])};
    case 1028:
      // Only the panel's number changes here. iactive and the group marks follow when field 1003
      // is read, through take_active_body.
      scene.ibodypanel = position;
      return FieldText{1003, format_text("(I4)", {position})};
    default: return std::nullopt;
  }
}

// Per-body values are taken from the slot of iactive. Number texts are also written to the panel's
// buffers, so those match what is shown, while names need no buffer because the scene's string is
// the field itself.
std::vector<FieldText> panel_field_texts(Scene& scene, int dlgkind) {
  const int a = scene.iactive;
  std::vector<FieldText> texts;
  auto number = [&](int control, std::string text) {
    scene.fieldtext[dlgkind][control] = text;
    texts.push_back({control, std::move(text)});
  };
  switch (dlgkind) {
    case fit_panel:
      texts.push_back({1000, scene.datafile});
      number(1001, integer_text(scene.sunits));
      number(1002, real_text(scene.frange));
      texts.push_back({1003, scene.almfile1});
      number(1004, real_text(scene.afact1));
      texts.push_back({1005, scene.almfile2});
      number(1012, real_text(scene.afact2));
      texts.push_back({1013, scene.fitfile});
      break;
    case parameter_panel:
      number(1000, real_text(scene.angstep));
      number(1001, real_text(scene.spacestep));
      number(1002, real_text(scene.gridstep));
      number(1003, integer_text(scene.ibodypanel));
      number(1004, real_text(scene.darad[a]));
      number(1005, real_text(scene.bright[a]));
      number(1022, real_text(scene.rmaxca[a]));
      number(1023, real_text(scene.rmaxp[a]));
      number(1024, integer_text(scene.thick[a]));
      break;
    case transform_panel:
      number(1000, real_text(scene.tx0));
      number(1001, real_text(scene.ty0));
      number(1002, real_text(scene.tz0));
      number(1003, real_text(scene.talpha));
      number(1004, real_text(scene.tbeta));
      number(1005, real_text(scene.tgamma));
      number(1013, integer_text(scene.ibodypanel));
      number(1018, integer_text(scene.centreres[a]));
      break;
    default: break;
  }
  return texts;
}

std::vector<FieldText> parameter_spin_positions(const Scene& scene) {
  const int a = scene.iactive;
  // A typed radius beyond the spin's range puts it at its end (the spin keeps its range).
  auto doubled = [](double r) {
    // The position is clamped before the cast to int, which keeps a huge radius from overflowing
    // it: 60 doubles to 120 and gives 100, and 3.7 doubles to 7.4 and gives 7.
    return std::to_string(static_cast<int>(std::trunc(std::clamp(2 * r, 0.0, 100.0))));
  };
  return {{1025, std::to_string(std::clamp(scene.thick[a], 0, 10))},
          {1026, doubled(scene.rmaxca[a])},
          {1027, doubled(scene.rmaxp[a])},
          {1028, std::to_string(scene.ibodypanel)}};
}

// The last four characters are dropped whatever they are, so "run1.dat" gives "run1.fit". A name
// of four characters or fewer leaves just ".fit".
std::string fit_file_name(std::string_view datafile) {
  const std::string_view name = significant_part(datafile);
  return std::string(name.substr(0, name.size() > 4 ? name.size() - 4 : 0)) + ".fit";
}

// This panel does not look at editread and refuses no value. Each number's text and value are
// stored together, and text without an item leaves both unchanged.
void multidialogedit(Scene& scene, int control, std::string_view text) {
  const std::optional<std::string> item = first_field_item(text);
  if (!item) return;
  switch (control) {
    case multi_data_field: scene.mdatafile = *item; return;
    case multi_fit_field: scene.mfitfile = *item; return;
    case multi_units_field:
      scene.msunitstxt = *item;
      scene.msunits = integer_value(*item);
      return;
    case multi_range_field:
      scene.mrangetxt = *item;
      scene.mrange = value_of(*item);
      return;
    default: break;
  }
  // The controls of the bodies come from a table, so they are searched for rather than listed as
  // cases. The table starts at 0 and the scene's slots at 1.
  for (int b = 1; b <= multi_panel_bodies; ++b) {
    const BodyFields& f = multi_body_fields[b - 1];
    if (control == f.amplitude) scene.malmfile[b] = *item;
    if (control == f.factor) {
      scene.mafacttxt[b] = *item;
      scene.mafact[b] = value_of(*item);
    }
  }
}

// The number texts are rebuilt from the stored values before they are listed, so a typed spelling
// gives way to the formatted one.
std::vector<FieldText> multi_field_texts(Scene& scene) {
  scene.msunitstxt = integer_text(scene.msunits);
  scene.mrangetxt = real_text(scene.mrange);
  std::vector<FieldText> texts = {{multi_data_field, scene.mdatafile},
                                  {multi_units_field, scene.msunitstxt},
                                  {multi_range_field, scene.mrangetxt},
                                  {multi_fit_field, scene.mfitfile}};
  for (int b = 1; b <= multi_panel_bodies; ++b) {
    scene.mafacttxt[b] = real_text(scene.mafact[b]);
    texts.push_back({multi_body_fields[b - 1].amplitude, scene.malmfile[b]});
    texts.push_back({multi_body_fields[b - 1].factor, scene.mafacttxt[b]});
  }
  return texts;
}

void groupdialogedit(Scene& scene, int control, std::string_view text) {
  const std::optional<std::string> word = first_word(text.substr(0, std::min<std::size_t>(text.size(), 256)));
  if (!word) return;
  // The number is read from the cut text, so the stored value agrees with the text that is kept.
  const std::string cut = word->substr(0, std::min(word->size(), field_length));
  if (control == group_list_field) {
    scene.grouplist = cut;
  } else if (control == group_body_field) {
    scene.groupcentrebodytxt = cut;
    scene.groupcentrebody = integer_value(cut);
  } else if (control == group_residue_field) {
    scene.groupcentrerestxt = cut;
    scene.groupcentreres = integer_value(cut);
  }
}

// The list is split at semicolons, and the marks of all loaded bodies are then rewritten from it.
// Repeated numbers do no harm, and numbers beyond nbody match no body.
void mark_group(Scene& scene) {
  std::vector<std::string> keys, words;
  int key_count = 0, word_count = 0, status = 0;
  r02ttp1(significant_part(scene.grouplist), ";", "", "", "", keys, key_count, words, word_count,
          status);
  std::vector<int> numbers;
  for (const std::string& word : words) {
    int conversion = 0;
    const int n = r02c2i1(significant_part(word), conversion);
    if (conversion >= 0 && conversion != 2) numbers.push_back(n);
  }
  for (int b = 1; b <= scene.nbody; ++b) {
    scene.ingroup[b] = std::find(numbers.begin(), numbers.end(), b) != numbers.end() ? 1 : 0;
    // Each member overwrites the one before, so the highest-numbered member ends up active: "3;1"
    // leaves body 3. When no body matches, the active body stays as it was.
    if (scene.ingroup[b] == 1) scene.iactive = scene.ibodypanel = b;
  }
}

// The group gets one common centre, chosen in this order: a residue of the centre body, that
// body's own centre entry, or the mean of the members' centres. Bodies outside the group are not
// moved, except that a centre body chosen without a residue is put on its own centre entry.
void set_group_centre(Scene& scene) {
  // A centre body beyond the loaded bodies is taken as none: the mean of the group.
  const int c = scene.groupcentrebody >= 1 && scene.groupcentrebody <= scene.nbody
                    ? scene.groupcentrebody : 0;
  // A body's entries run from lastatom[c - 1] + 1 to lastatom[c]. With ends at 100 and 250, body 2
  // has 150 entries, and its residue 5 is entry 105 of the store.
  const int entries = c >= 1 ? scene.lastatom[c] - scene.lastatom[c - 1] : 0;
  // A residue beyond the centre body's entries is taken as none: the body's own centre.
  const int r = scene.groupcentreres >= 1 && scene.groupcentreres <= entries ? scene.groupcentreres : 0;
  std::array<double, 3> mean{0, 0, 0};
  int members = 0;
  for (int b = 1; b <= scene.nbody; ++b) {
    if (scene.ingroup[b] != 1) continue;
    // The sum is finished before any member is moved, because a surface body's centre is read from
    // bodycen, which the loop below overwrites.
    const Vec3 p = centre_entry(scene, b);
    for (std::size_t j = 0; j < 3; ++j) mean[j] += p[j];
    ++members;
  }
  if (c != 0 || members == 0) mean = {0, 0, 0};
  if (c == 0 && members > 0)
    for (double& m : mean) m /= members;
  if (c > 0 && r == 0) place_centre(scene, c, centre_entry(scene, c));
  for (int b = 1; b <= scene.nbody; ++b) {
    if (scene.ingroup[b] != 1) continue;
    if (c >= 1 && r >= 1) {
      const float* p = scene.atxyz[scene.lastatom[c - 1] + r];
      // The matrix is shifted by the step from the old centre to the residue, not set to it, so a
      // difference between its fourth column and bodycen survives: column 10, centre 4 and residue
      // 6 give 12. This has to run before bodycen is replaced.
      for (int i = 1; i <= 3; ++i)
        at(scene.bodymat[b], i, 4) += p[i - 1] - scene.bodycen[b][static_cast<std::size_t>(i - 1)];
      scene.bodycen[b] = {p[0], p[1], p[2]};
      scene.centreres[c] = r;
    } else if (c >= 1) {
      scene.centreres[b] = 0;
      place_centre(scene, b, centre_entry(scene, c));
    } else {
      scene.centreres[b] = 0;
      place_centre(scene, b, {static_cast<float>(mean[0]), static_cast<float>(mean[1]),
                              static_cast<float>(mean[2])});
    }
  }
  // Once a centre body is chosen, every other loaded body loses its centre residue, whether it is
  // in the group or not.
  if (c > 0)
    for (int d = 1; d <= scene.nbody; ++d)
      if (d != c) scene.centreres[d] = 0;
}

}  // namespace pelmo::modelbench
