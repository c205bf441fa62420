// The four info files of a contrast-variation run: curves (each line a data file with its
// contrast, symmetry, units, range, resolution set, weight and constant flag), subunits (each
// line a PDB file with its placement, movement and symmetry), and the cross-dependencies
// (presence and deuteration of every subunit in every sample). A refused file is asked for
// again; what it had stored is overwritten by the next attempt.
#include <algorithm>
#include <cmath>

#include "contrast_model.hpp"           // for normalise_curve_symmetry, subunit_symmetry
#include "num/sorting.hpp"              // for locate
#include "rigidfitcv.hpp"               // for ContrastRun
#include "sasdata/guinier_porod.hpp"    // for estrg
#include "sasdata/intensity_files.hpp"  // for load_intensity_curve
#include "sasdata/pdb_io.hpp"           // for loapdb, is_ca_or_p
#include "sys/failure.hpp"              // for fail
#include "sys/file_identity.hpp"        // for unopened_input_text
#include "sys/fixed_text.hpp"           // for significant_part, printable_text
#include "sys/format.hpp"               // for read_list_directed, list_directed_text
#include "sys/line_input.hpp"           // for note_refused_answer, say_refused_answer
#include "sys/number_text.hpp"          // for r02c2r1, r02c2i1
#include "sys/units.hpp"                // for read_line, open_unit
#include "sys/word_parser.hpp"          // for r02ttp1

namespace pelmo::rigidfitcv {
namespace {

using rigidfit::To;

// The info file stays open on the caller's unit while each data or PDB file it names is read, so
// these two units must differ from that one.
constexpr int data_unit = 26;
constexpr int pdb_unit = 24;

// The count on the first record, 1 to `limit`; false (with the limit's line when the count is
// out of range) when it is refused.
bool read_count(int unit, int limit, const char* items, int& count) {
  std::string line;
  // A missing or unreadable record is refused without a reason here; ask_info_file then supplies
  // its general text.
  if (read_line(unit, line) != io_success || read_list_directed(line, {&count}) != 0) return false;
  if (count > limit) {
    say_refused_answer(
        list_directed_text({std::string("Number of ") + items + " should not exceed", limit}));
    return false;
  }
  if (count < 1) {
    say_refused_answer(
        list_directed_text({std::string("Number of ") + items + " should be larger than 1"}));
    return false;
  }
  return true;
}

// A real word, or `otherwise` when it is not a number.
double real_word(const std::string& word, double otherwise) {
  // A parsed infinity or NaN also gives the fallback, so no non-finite contrast, range or weight
  // enters the run.
  int status = 0;
  const double v = r02c2r1(word, status);
  return status == 0 && std::isfinite(v) ? v : otherwise;
}

// An integer word, or `otherwise`.
int integer_word(const std::string& word, int otherwise) {
  int status = 0;
  const int v = r02c2i1(word, status);
  // The status for a number that is not an integer is accepted with the value the converter
  // returns; the fallback serves the other failures.
  return status == 0 || status == c2i_not_integer ? v : otherwise;
}

char first_upper(const std::string& word) {
  // An empty word gives a blank, which matches no flag or movement letter; the cast to unsigned
  // char keeps toupper defined for characters above 127.
  return word.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
}

// Loads the data file of a curve; false when it does not load or holds fewer than 2 points.
bool load_curve(const CurveInfo& info, rigidfit::Curve& data,
                std::vector<double>& sigma) {
  // The buffers have the full capacity the loader may fill and are cut to the count afterwards.
  // The errors go back through sigma because the curve keeps only weights, which read_curves_info
  // derives once any range cut is made.
  std::vector<double> s(rigidfit::max_curve_points), intensity(rigidfit::max_curve_points);
  sigma.assign(rigidfit::max_curve_points, 0.0);
  std::string title(80, ' ');
  int count = 0, status = 0;
  double relative_error = 0;
  std::string refusal;
  load_intensity_curve(data_unit, info.data_file, title, s, intensity, sigma,
                       rigidfit::max_curve_points, count, relative_error, status, refusal);
  // A row that holds no number to compute with is named.
  if (!refusal.empty()) {
    // The loader's own reason is tested first, since it tells more than the general opening
    // message below.
    say_refused_answer(refusal);
    return false;
  }
  if (status < 0) {
    say_refused_answer(" Error opening data file " + info.data_file);
    return false;
  }
  // A chi² needs two points (N − 1 in its denominator).
  if (count < 2) {
    say_refused_answer(too_few_points + info.data_file);
    return false;
  }
  data.file_name = info.data_file;
  data.title = significant_text(title);
  data.s.assign(s.begin(), s.begin() + count);
  data.intensity.assign(intensity.begin(), intensity.begin() + count);
  sigma.resize(count);
  data.points = count;
  return true;
}

}  // namespace

// Splits a line at blanks and commas while quotes hold a word together, so 'my data.dat' stays one
// word and loses its quotes below. A parser status below −1 gives no words at all, which the
// callers refuse through their word counts.
std::vector<std::string> info_words(std::string_view line) {
  std::vector<std::string> keys, others;
  int key_count = 0, other_count = 0, status = 0;
  r02ttp1(line, " ,", "''\"\"", "", "", keys, key_count, others, other_count, status);
  if (status < -1) return {};
  std::vector<std::string> words;
  for (const std::string& w : others) {
    std::string word = significant_text(w);
    // The length test keeps a lone quote character from being taken as both the opening and the
    // closing one.
    if (word.size() >= 2 && (word.front() == '\'' || word.front() == '"') &&
        word.back() == word.front()) {
      word = word.substr(1, word.size() - 2);
    }
    words.push_back(word);
  }
  return words;
}

// The extension is replaced by "pdb": lyso.ent is opened as lyso.pdb. The cut is at the first dot,
// so a.b.ent becomes a.pdb.
std::string subunit_pdb_file(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string stem(dot == std::string_view::npos ? std::string_view{} : name.substr(0, dot + 1));
  return stem + "pdb";
}

// Needs the global symmetry, against which the curve words are normalised. Fills model.curves and
// run.curves in step, so that index i means the same curve in both; the resolution tables, the
// cross-dependencies and the fit files rely on this.
bool read_curves_info(ContrastRun& cv, int unit) {
  rigidfit::RigidRun& run = cv.run;
  ContrastModel& model = cv.model;
  int count = 0;
  if (!read_count(unit, max_curves, "curves", count)) return false;
  run.report.integer(To::both, "Total number of scattering curves", count);
  // Everything gathered here is reset first, because a refused file may have left some curves and
  // a larger shift norm behind.
  model.curves.clear();
  run.curves.clear();
  run.penalty.shift_norm = 1.0;
  // A units or range word that is not a number takes the value of the line before; on the first
  // line that is code 1 and range 1. With codes "2", "x", "1" the three curves get 2, 2 and 1.
  int previous_code = 1;
  double previous_range = 1.0;
  for (int i = 1; i <= count; ++i) {
    std::string line;
    if (read_line(unit, line) != io_success) return false;
    // Words beyond the 256th character are lost, so an overlong line is refused by the count of
    // eight.
    const std::vector<std::string> w = info_words(line.substr(0, std::min<std::size_t>(line.size(), 256)));
    if (w.size() != 8) {
      say(errors_in_line);
      say(line);
      note_refused_answer(errors_in_line + printable_text(significant_text(line)));
      return false;
    }
    ContrastCurve c;
    CurveInfo& info = c.info;
    info.data_file = w[0].substr(0, std::min<std::size_t>(w[0].size(), 30));
    info.d2o = real_word(w[1], 0.0);
    info.symmetry = normalise_curve_symmetry(w[2], model.global.symbol);
    info.unit_code = integer_word(w[3], previous_code);
    info.range = real_word(w[4], previous_range);
    info.resolution_set = integer_word(w[5], 0);
    info.weight = real_word(w[6], 0.0);
    // Only a word beginning with Y or y turns the constant on.
    info.constant = first_upper(w[7]) == 'Y';
    previous_code = info.unit_code;
    previous_range = info.range;
    rigidfit::Curve data;
    std::vector<double> sigma;
    if (!load_curve(info, data, sigma)) return false;
    run.report.text(To::both, "File name, " + cv_ordinal(i) + " experimental data", info.data_file);
    run.report.integer(To::both, "Number of experimental points found", data.points);
    const int code = info.unit_code;
    // A code outside 2 to 4 leaves s unchanged. With code 4 an s of 0.5 becomes 0.31415926. The
    // scaling comes before the Guinier estimate, so the radius of gyration is in the scaled units.
    const double factor = code == 2 ? 0.1 : code == 3 ? 6.2831852 : code == 4 ? 0.62831852 : 1.0;
    if (code >= 2 && code <= 4) {
      for (double& v : data.s) v *= factor;
      run.report.real(To::both, "Angular units multiplied by", factor);
    }
    // The range is a fraction of the last s: with 0.6 and a last s of 0.5 the curve is cut at 0.3.
    // A range of 1 or more, or of 0 or less, keeps the whole curve. The position locate finds
    // serves as the number of leading points kept.
    if (info.range > 0 && info.range < 1) {
      int kept = 0;
      locate(data.s, info.range * data.s.back(), kept);
      if (kept < 2) {
        say_refused_answer(too_few_points + info.data_file);
        return false;
      }
      data.points = kept;
      run.report.integer(To::both, "Number of points reduced to", kept);
      // s, intensity and errors must shrink together with the point count, since the estimate, the
      // weights and later the resolution tables go by them.
      data.s.resize(kept);
      data.intensity.resize(kept);
      sigma.resize(kept);
    }
    int nrg = 0;
    double rg_sigma = 0, i0 = 0, i0_sigma = 0, probability = 0;
    estrg(data.points, data.s, data.intensity, sigma, nrg, guinier_globular, data.rg, rg_sigma, i0,
          i0_sigma, probability);
    data.guinier_points = nrg;
    run.report.real(To::both, "Experimental radius of gyration    ", data.rg);
    run.report.integer(To::both, "Number of points in the Guinier Plot", nrg);
    // The shift penalty is normalised by the largest radius of gyration, at least 1: curves with
    // 25 and 31 give 31.
    run.penalty.shift_norm = std::max(run.penalty.shift_norm, data.rg);
    data.weight.resize(data.points);
    for (int p = 0; p < data.points; ++p) {
      // The weight is the inverse variance, so an error of 0.02 gives 2500. The floor eps keeps a
      // zero error from dividing by zero. The fit files turn the weight back into an error by its
      // inverse square root.
      data.weight[p] = 1.0 / std::max(sigma[p] * sigma[p], run.eps);
    }
    model.curves.push_back(std::move(c));
    run.curves.push_back(std::move(data));
  }
  // Normalising waits for the last line because it needs the sum. Read weights 1 and 3 become 0.25
  // and 0.75 in the curves' weight, while info.weight keeps the value as read.
  std::vector<CurveInfo> infos;
  double sum = 0;
  for (const ContrastCurve& c : model.curves) {
    infos.push_back(c.info);
    sum += c.info.weight;
  }
  const std::optional<std::vector<double>> w = normalised_weights(infos);
  if (!w) {
    say_refused_answer(list_directed_text({weights_not_positive, sum}));
    return false;
  }
  run.report.real(To::both, "Weights of the curves are divided by ", sum);
  for (std::size_t i = 0; i < w->size(); ++i) model.curves[i].weight = (*w)[i];
  return true;
}

// Needs the global symmetry for the copies. run.subunits, model.units and model.atom_counts grow
// together, one entry per line, so index j names the same subunit in all three.
bool read_subunits_info(ContrastRun& cv, int unit) {
  rigidfit::RigidRun& run = cv.run;
  ContrastModel& model = cv.model;
  int count = 0;
  if (!read_count(unit, max_subunits, "subunits", count)) return false;
  run.report.integer(To::both, "Total number of subunits", count);
  run.subunits.clear();
  model.units.clear();
  model.atom_counts.clear();
  run.fixed_subunits = 0;
  // Bodies are numbered from 1 across all copies: subunits with 2 and 3 copies start at bodies 1
  // and 3, and the next would start at 6.
  int next_body = 1;
  for (int j = 1; j <= count; ++j) {
    std::string line;
    if (read_line(unit, line) != io_success) return false;
    const std::vector<std::string> w = info_words(line.substr(0, std::min<std::size_t>(line.size(), 256)));
    if (w.size() != 4) {
      say(errors_in_line);
      say(line);
      note_refused_answer(errors_in_line + printable_text(significant_text(line)));
      return false;
    }
    SubunitInfo info;
    info.pdb_name = w[0].substr(0, std::min<std::size_t>(w[0].size(), 80));
    run.report.text(To::both, "Coordinates of the " + cv_ordinal(j) + " subunit evaluated from",
                    info.pdb_name);
    rigidfit::Subunit unit_model;
    const char code = first_upper(w[2]);
    // A letter other than these five, or an empty word, leaves the subunit free.
    unit_model.movement = code == 'F'   ? rigidfit::movement_fixed
                          : code == 'X' ? rigidfit::movement_along_x
                          : code == 'Y' ? rigidfit::movement_along_y
                          : code == 'Z' ? rigidfit::movement_along_z
                          : code == 'D' ? rigidfit::movement_along_diagonal
                                        : rigidfit::movement_free;
    info.to_origin = first_upper(w[1]) == 'Y';
    // Must come before the body numbering, which advances by the copies set here.
    subunit_symmetry(w[3], model.global, info);
    info.first_body = next_body;
    next_body += info.copies;
    info.opened = subunit_pdb_file(info.pdb_name);
    OpenSpec spec;
    spec.status = FileStatus::existing;
    spec.read_only = true;
    if (open_unit(pdb_unit, info.opened, spec) != io_success) {
      note_refused_answer(unopened_input_text(info.opened));
      return false;
    }
    PdbFields fields;
    fields.centre = fields.coordinates = fields.labels = true;
    AtomList atoms;
    int status = 0;
    try {
      status = loapdb("READ", pdb_unit, rigidfit::max_subunit_atoms, "ALL", fields, atoms);
    } catch (...) {
      // The unit is released before the exception goes on, so that a later open does not find it
      // in use.
      close_unit(pdb_unit);
      throw;
    }
    close_unit(pdb_unit);
    if (status == pdb_truncated) {
      // With a command file the run ends here; in a dialogue the user is asked for another file.
      if (run.answers().active()) fail(" Number of atoms exceeds NATMAX ");
      say_refused_answer(
          list_directed_text({" Number of atoms exceeds ", rigidfit::max_subunit_atoms}));
      return false;
    }
    std::vector<int> ca_atom;
    for (int a = 0; a < atoms.count; ++a) {
      if (is_ca_or_p(atoms.labels[a])) ca_atom.push_back(a);
    }
    // A coordinate slot holds 5000 CA and P atoms: a larger subunit is refused.
    if (static_cast<int>(ca_atom.size()) > rigidfit::max_ca_atoms) {
      say_refused_answer(
          list_directed_text({" Number of CA atoms exceeds ", rigidfit::max_ca_atoms}));
      return false;
    }
    run.report.formatted(To::both, "(I6,' atoms read, center at ',3F8.2)",
                         {atoms.count, atoms.centre[0], atoms.centre[1], atoms.centre[2]});
    // The centre is kept before it is subtracted: it is the starting shift of an unmoved subunit
    // and is printed in the model file.
    unit_model.old_centre = atoms.centre;
    for (int a = 0; a < atoms.count; ++a) {
      // Coordinates become relative to the subunit's own centre, and the pose's shift carries its
      // position.
      for (int c = 0; c < 3; ++c) atoms.xyz[3 * a + c] -= atoms.centre[c];
      std::string label(atoms.labels[a].view());
      // The character at index 10 becomes the letter of this subunit's number, so two subunits
      // read from the same PDB file can be told apart.
      label[10] = rigidfit::chain_letter(j);
      atoms.labels[a] = AtomLabel(label);
    }
    unit_model.pdb_name = info.pdb_name;
    unit_model.ca_atom = std::move(ca_atom);
    // Must follow the centring, since these are copies of the coordinates. Atom 4 contributes
    // elements 12 to 14.
    for (int a : unit_model.ca_atom) {
      unit_model.ca_frame.insert(unit_model.ca_frame.end(), atoms.xyz.begin() + 3 * a,
                                 atoms.xyz.begin() + 3 * a + 3);
    }
    // The count is taken before the atoms are moved into the subunit.
    model.atom_counts.push_back(atoms.count);
    unit_model.atoms = std::move(atoms);
    unit_model.pose = {};
    if (info.to_origin) {
      run.report.line(To::both, " Subunit was shifted to origin");
    } else {
      // Shifting by the old centre puts the subunit back where its PDB file had it; without this
      // it stays at the origin.
      unit_model.pose.shift = unit_model.old_centre;
    }
    unit_model.best_pose = unit_model.pose;
    // The order follows the movement codes, which are negative for a restricted direction: −1
    // picks the first line and −4 the last. The fixed case is tested first and never reaches this
    // table.
    static constexpr const char* movement_lines[] = {
        " Movements/rotations along X only", " Movements/rotations along Y only",
        " Movements/rotations along Z only", " Movements/rotations along diagonal only"};
    if (unit_model.movement == rigidfit::movement_fixed) {
      run.report.line(To::both, " Subunit was fixed");
      ++run.fixed_subunits;
    } else if (unit_model.movement < 0) {
      run.report.line(To::both, movement_lines[-unit_model.movement - 1]);
    }
    unit_model.order = amplitude_order;
    run.subunits.push_back(std::move(unit_model));
    model.units.push_back(info);
  }
  return true;
}

// Runs after the curves and subunits are read, because their numbers give the shape of the table:
// one read per curve, one value per subunit. A row "-1 0 0.5" means the first subunit is absent,
// the second present without deuteration and the third present with 0.5.
bool read_cross_dependencies(ContrastRun& cv, int unit) {
  ContrastModel& model = cv.model;
  const double eps = cv.run.eps;
  const std::size_t n = model.units.size();
  CrossDependencies cross;
  for (std::size_t i = 0; i < model.curves.size(); ++i) {
    std::vector<double> values(n, 0.0);
    std::vector<FormatTarget> targets;
    // The targets point into values, which must not be resized before the read is done.
    for (double& v : values) targets.emplace_back(&v);
    if (read_list_directed(unit, targets) != 0) return false;
    for (double v : values) {
      if (!std::isfinite(v)) return false;
    }
    // A sample without subunits would leave its curve with no model to fit.
    if (std::none_of(values.begin(), values.end(), [&](double v) { return v >= -eps; })) {
      say_refused_answer(list_directed_text({empty_sample, static_cast<int>(i + 1)}));
      return false;
    }
    cross.value.push_back(std::move(values));
  }
  // Stored only when every row has passed, so a refused file leaves the model's table as it was.
  model.cross = std::move(cross);
  return true;
}

}  // namespace pelmo::rigidfitcv
