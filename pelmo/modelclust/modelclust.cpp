// The run of modelclust: settings, the list, every pair compared, average-linkage clusters and
// their summary, and for each cluster its representative with the other members moved onto it.
#include "modelclust.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "clustering.hpp"                 // for clustmerge
#include "map_average.hpp"                // for mapaverage
#include "map_filter.hpp"                 // for mapfilter
#include "nsd_alignment.hpp"              // for nsdalign
#include "num/sorting.hpp"                // for minmax
#include "rmsd_superposition.hpp"         // for rmsdsup, model_base_name
#include "sasdata/multipole_tables.hpp"  // for indxpr
#include "sys/captions.hpp"               // for outdnum, outinum
#include "sys/command_line.hpp"           // for r02twkv1, s_getcl, s_iargc
#include "sys/dialogue.hpp"               // for askans, asknam, askinum, askyon
#include "sys/directory.hpp"              // for list_matching_files
#include "sys/failure.hpp"                // for fail
#include "sys/format.hpp"                 // for write_formatted, write_list_directed
#include "sys/number_text.hpp"            // for r02c2i1
#include "sys/run_inputs.hpp"              // for note_run_input, note_named_file
#include "sys/run_scratch.hpp"             // for run_scratch_file, publish_scratch_file
#include "sys/strings.hpp"                // for r02len
#include "sys/units.hpp"                  // for write_line, open_unit

namespace pelmo::modelclust {
namespace {

constexpr int screen = console_output_unit;
// The same number as the log unit in clustmerge, which closes it before run_modelclust opens it
// again.
constexpr int list_unit = 77;
// Opened while list_unit is still open, so the two numbers must differ.
constexpr int align_log_unit = 55;
constexpr std::size_t name_length = 78;

const std::vector<std::string> usage = {
    "USAGE: ",
    "modelclust3 [<Inp_File1>]...[<Inp_FileK>] [Options] ",
    "Inp_File? may be either a set of models in pdb format",
    "or a single ascii file containing a list of pdb files",
    std::string(30, ' '),
    "Options: ",
    "/RES Superpose <A>tomic structures (RMSD-based) or ",
    "     low-resolution <S>hape models (NSD-based,default)",
    "/BB  Consider all atoms(0) or backbone only(1),default",
    "/EN  Enable enantiomorphs <Y>es/<N>o    (default: Yes)",
    "/SY  Symmetry Pn[2] (n=1..12), P23, P432 (default: P1)",
    "     /en and /sy only take effect for shape alignment ",
    std::string(54, ' '),
    "Press Enter(CR) to terminate the program...",
};

// std::toupper is undefined for negative values other than EOF, which a plain char can hold, hence
// the cast to unsigned char.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string& text) { return text.substr(0, r02len(text)); }

// The format takes one text, a number and five texts, so the values must keep this order; position
// counts keywords from 1.
void report_keyword(const char* first_line, int position, const std::string& key,
                    const std::string& value) {
  write_list_directed(screen, {first_line});
  write_formatted(screen, "(A,I3,5A)",
                  {" Keyword # ", position, ":  [", trimmed(key), "]  =  [", trimmed(value), "]"});
}

bool has_wildcard(const std::string& word) {
  return word.find_first_of("*?") != std::string::npos;
}

// The names a word stands for in the listing: the matches of a pattern, or the file itself.
void add_listed(const std::string& word, std::vector<std::string>& names) {
  // A pattern without matches adds nothing and gets no warning here. A plain word that is not a
  // regular file is reported and left out, and the run goes on without it.
  if (has_wildcard(word)) {
    for (std::string& name : list_matching_files(word)) names.push_back(std::move(name));
  } else if (std::filesystem::is_regular_file(word)) {
    names.push_back(word);
  } else {
    write_line(screen, " Warning: no file " + word);
  }
}

// A name's place in the returned list becomes its model number. Reading stops at cluster_capacity
// names, so later lines are ignored.
std::vector<std::string> read_list(const std::string& list_file) {
  if (!std::filesystem::is_regular_file(list_file)) fail(missing_list, list_file);
  std::ifstream in(list_file);
  note_run_input(list_file);
  std::vector<std::string> names;
  std::string line;
  while (static_cast<int>(names.size()) < cluster_capacity && std::getline(in, line)) {
    // Lines ended by CR LF can leave the CR behind, which would otherwise become part of the name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    names.push_back(trimmed(line.substr(0, name_length)));
    note_named_file(names.back());
  }
  return names;
}

// Collects the settings that parse_command_line takes from keywords. The answers are stored as
// given apart from their case, so check_settings has to run afterwards.
ClusterOptions run_dialogue() {
  ClusterOptions options;
  std::string list(name_length, ' ');
  asknam("List of pdb files (CR to take all)", "txt", list);
  // A blank answer leaves file_words empty, which model_names takes as every .pdb file.
  if (!trimmed(list).empty()) options.file_words.push_back(trimmed(list));
  std::string kind(name_length, ' ');
  askans("Align <s>hapes or <a>tomic models?", "shapes", kind);
  options.settings.kind = static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
  askinum("Enter mode (0: all atoms, 1: backbone only)", options.settings.selection);
  // Any letter but A ends as S in check_settings, so the questions for shapes are asked for all of
  // them.
  if (options.settings.kind != 'A') {
    write_line(screen, " Symmetry: P1...19 or Pn2 (n=1,..,12)");
    std::string symmetry(4, ' ');
    askans("or P23 or P432 or PICO", "P1", symmetry);
    options.settings.symmetry = upper(trimmed(symmetry.substr(0, 4)));
    char answer = 'Y';
    askyon("Enable enantiomorphs?", "Y", answer);
    options.settings.enantiomorphs =
        static_cast<char>(std::toupper(static_cast<unsigned char>(answer)));
  }
  return options;
}

// The moved models of the run (base + "r.pdb" of each moving model): written to the run's
// scratch and read back from there, and given their names only when the run has ended well,
// so that a run stopped part way (a bad model) leaves those of an earlier run as they were.
class MovedModels {
 public:
  // The scratch file the moved model of `moving` is written to.
  std::string stage(const std::string& moving) {
    // The first call for a name fixes its scratch file, and later calls return that same file
    // because try_emplace leaves an existing entry alone. The key is the final name, so two models
    // with the same base name share one entry.
    const std::string name = model_base_name(moving) + "r.pdb";
    const std::string staged = "moved" + std::to_string(staged_.size() + 1) + ".pdb";
    return staged_.try_emplace(name, run_scratch_file(staged)).first->second;
  }
  // The file a listed model is read from: its staged file, or the name itself.
  std::string read_path(const std::string& name) const {
    // process_cluster logs moved members under their final names, which publish gives out only
    // later, so those are turned into scratch paths here. A name that was not staged passes
    // unchanged.
    const auto found = staged_.find(name);
    return found == staged_.end() ? name : found->second;
  }
  // Gives every moved model its name.
  void publish() const {
    for (const auto& [name, staged] : staged_) publish_scratch_file(staged, name);
  }

 private:
  std::map<std::string, std::string> staged_;
};

std::string cluster_label(int c) {
  return "Cluster" + format_text("(I3)", {c});
}

// The member of the cluster with the smallest mean distance to the others (the earlier on
// ties) and that mean.
std::pair<int, double> representative(const Cluster& members, std::span<const double> d,
                                      double dmax) {
  const auto at = [&](int i, int j) { return i > j ? d[indxpr(i, j) - 1] : d[indxpr(j, i) - 1]; };
  int best = members[0];
  // Above every possible mean, so the first member is taken to begin with.
  double best_mean = dmax + 1.0;
  for (int m : members) {
    double sum = 0;
    for (int other : members)
      if (other != m) sum += at(m, other);
    // Divides by the number of other members, so the cluster needs at least two. With distances 2
    // (models 1 and 2), 4 (1 and 3) and 3 (2 and 3) the means are 3, 2.5 and 3.5, and model 2 is
    // returned.
    const double mean = sum / (members.size() - 1);
    if (mean < best_mean) {
      best_mean = mean;
      best = m;
    }
  }
  return {best, best_mean};
}

// Superposes each other member on the representative and logs the names, the representative first.
// For shapes that log then goes by name into the averaging settings, and the averaged map into the
// filter.
void process_cluster(const Cluster& members, int rep, const std::vector<std::string>& names,
                     ClusterSettings& settings, MovedModels& moved) {
  const std::string& rep_name = names[rep - 1];
  const std::string base = model_base_name(rep_name);
  const std::string log = "modelalign" + base + ".log";
  if (open_unit(align_log_unit, log, {.status = FileStatus::replace}) != 0) {
    fail(" Cannot open file ", log);
  }
  std::string field = rep_name;
  field.resize(name_length, ' ');
  write_line(align_log_unit, field);
  for (int m : members) {
    if (m == rep) continue;
    write_line(align_log_unit, model_base_name(names[m - 1]) + "r.pdb");
    // Called for the file it writes: the distances used for clustering are already in the matrix,
    // so the result is dropped.
    model_distance(rep_name, names[m - 1], settings, moved.stage(names[m - 1]));
  }
  // Closed before the averaging below, which is handed this log by name.
  close_unit(align_log_unit);
  if (settings.kind != 'S') return;
  // Shape models: the cluster's aligned models averaged into a map, and its compact core.
  const std::string map = base + "-avr.pdb";
  mapavg::write_average_banner();
  mapavg::AverageSettings average = mapavg::cluster_average_settings(log, map);
  // The log holds final names whose files are still in the scratch, so the averaging gets
  // read_path to find them. moved is captured by reference and outlives average.
  average.model_file = [&moved](const std::string& name) { return moved.read_path(name); };
  mapavg::mapaverage(average);
  mapavg::write_filter_banner();
  // Takes the map named in the averaging settings above, so mapaverage has to run first.
  mapavg::mapfilter(mapavg::cluster_filter_settings(map, base + "-flt.pdb"));
}

}  // namespace

// Plain words become file_words and keywords become settings. The first error returns at once with
// help and refused both set; letters are stored unchecked and left to check_settings.
ClusterOptions parse_command_line(const std::string& line) {
  ClusterOptions options;
  // One slot more than the 32 of each list: a line that fills it holds more than the lists
  // take, and is refused as a whole rather than cut.
  constexpr int list_room = 32;
  std::vector<std::string> keys(list_room + 1, std::string(64, ' ')), values = keys, words = keys;
  int key_count = 0, word_count = 0, status = 0;
  r02twkv1(line, " =", "''\"\"", "", "/-", keys, values, key_count, words, word_count, status);
  // Here -1 is the one status that lets the line through; 0 is refused as well.
  if (status != -1 || key_count > list_room || word_count > list_room) {
    write_list_directed(screen, {" Errors in comand line are encountered: ", trimmed(line)});
    options.help = options.refused = true;
    return options;
  }
  for (int i = 0; i < word_count; ++i) options.file_words.push_back(trimmed(words[i]));
  for (int i = 0; i < key_count; ++i) {
    // Cuts off the leading mark, so "/en" becomes "EN". The settings below are matched by prefix,
    // so longer spellings are taken too.
    const std::string key = upper(trimmed(keys[i])).substr(1);
    const std::string value = trimmed(values[i]);
    // Help is recognised only as the first keyword; further on it ends in the unknown-keyword
    // branch.
    if (i == 0 && (key == "H" || key == "HELP")) {
      for (const std::string& text : usage) write_list_directed(screen, {text});
      std::string ignored;
      read_line(console_input_unit, ignored);
      options.help = true;
      return options;
    }
    // A keyword without a value gives a blank, which check_settings turns into Y for the
    // enantiomorphs and S for the kind.
    const char first = value.empty() ? ' '
                                     : static_cast<char>(std::toupper(
                                           static_cast<unsigned char>(value[0])));
    if (key.substr(0, 2) == "EN") {
      options.settings.enantiomorphs = first;
    } else if (key.substr(0, 2) == "SY") {
      options.settings.symmetry = upper(value.substr(0, 4));
    } else if (key.substr(0, 3) == "RES") {
      options.settings.kind = first;
    } else if (key.substr(0, 2) == "BB") {
      int number_status = 0;
      const int selection = r02c2i1(value, number_status);
      // A value that does not convert refuses the whole line, whereas an unusable letter for EN or
      // RES is replaced later.
      if (number_status != 0) {
        report_keyword(" Error: Illegal keyword value: ", i + 1, upper(trimmed(keys[i])), value);
        options.help = options.refused = true;
        return options;
      }
      options.settings.selection = selection;
    } else {
      report_keyword(" Error: unknown keyword: ", i + 1, upper(trimmed(keys[i])), value);
      options.help = options.refused = true;
      return options;
    }
  }
  return options;
}

// Replaces what it cannot use instead of refusing it: every enantiomorph letter but N becomes Y,
// every selection but 0 becomes 1, every kind but A becomes S. model_distance and process_cluster
// rely on the kind being one of those two letters.
void check_settings(ClusterSettings& settings) {
  if (settings.enantiomorphs != 'N') settings.enantiomorphs = 'Y';
  const std::string& s = settings.symmetry;
  if (s.empty() || s[0] != 'P') {
    settings.symmetry = "P1";
  } else {
    int status = -10;  // the conversion prints its complaint
    r02c2i1(s.substr(1), status);
    if (status != 0) settings.symmetry = "P1";
  }
  if (settings.selection != 0) settings.selection = 1;
  if (settings.kind != 'A') settings.kind = 'S';
}

std::vector<std::string> model_names(const std::vector<std::string>& file_words) {
  const bool all = file_words.empty() || (file_words.size() == 1 &&
                                          upper(file_words[0]).substr(0, 3) == "ALL");
  // One plain word is the name of a list, while several words or a pattern stand for the models
  // themselves; a single model file given alone is therefore read as a list.
  if (!all && file_words.size() == 1 && !has_wildcard(file_words[0])) {
    return read_list(file_words[0]);
  }
  std::vector<std::string> names;
  if (all) {
    add_listed("*.pdb", names);
  } else {
    for (const std::string& word : file_words) add_listed(word, names);
  }
  // The names are written to a file and read back, which puts them under the same limits of 78
  // characters and 100 names as a list from the user.
  write_result_lines(list_file_made, names);
  return read_list(list_file_made);
}

double model_distance(const std::string& first, const std::string& second,
                      ClusterSettings& settings, const std::string& output) {
  // Atomic models are compared without symmetry and enantiomorphs; these go to the shape alignment
  // alone.
  if (settings.kind == 'A') return rmsdsup(first, second, settings.selection, output);
  return nsdalign(first, second, settings.symmetry, settings.selection, settings.enantiomorphs,
                  output);
}

void run_modelclust() {
  write_line(screen, "");
  write_line(screen, " ****************************************** ");
  write_line(screen, " *  MODELCLUST: clustering of shapes or   * ");
  write_line(screen, " *  atomic structures (rigid body models) * ");
  write_line(screen, " ****************************************** ");
  write_line(screen, "");
  ClusterOptions options;
  if (s_iargc() == 0) {
    options = run_dialogue();
  } else {
    options = parse_command_line(s_getcl(256));
    // A refused line has printed its lines already: a fatal stop with nothing more to say.
    if (options.refused) throw Failure("");
    // Tested after refused, since a refused line sets help as well.
    if (options.help) return;
  }
  ClusterSettings& settings = options.settings;
  // Has to come before the first comparison, as both sources of options can leave blank or unknown
  // letters.
  check_settings(settings);

  const std::vector<std::string> names = model_names(options.file_words);
  const int n = static_cast<int>(names.size());
  outinum(screen, "Total number of structures to be processed", n);
  write_list_directed(screen, {" -- 3D Structure alignment -- "});
  // One entry per pair, so four models need 6. With fewer than two models the matrix is empty and
  // clustmerge stops the run.
  std::vector<double> d(n > 1 ? n * (n - 1) / 2 : 0);
  MovedModels moved;
  // j stays above i, so each pair is compared once and indxpr gets the larger number first.
  for (int j = 2; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      const double distance =
          model_distance(names[j - 1], names[i - 1], settings, moved.stage(names[j - 1]));
      d[indxpr(j, i) - 1] = distance;
      outdnum(screen, names[j - 1] + " vs " + names[i - 1], distance);
    }
  }
  write_line(screen, "");
  write_list_directed(screen, {" -- Clustering -- "});
  const std::vector<Cluster> clusters = clustmerge(cluster_capacity, n, d);
  double dmin = 0, dmax = 0;
  // d is not empty here, because clustmerge has already stopped a run of fewer than two models.
  minmax(d, dmin, dmax);

  // Appended, because clustmerge has just written the merge steps to this file.
  if (open_unit(list_unit, clustering_log, {.position = FilePosition::append}) != 0) {
    fail(" Cannot open file ", clustering_log);
  }
  // One entry per cluster in cluster order, isolated ones included, because the distance table at
  // the end looks them up by cluster number.
  std::vector<int> representatives;
  for (std::size_t c = 0; c < clusters.size(); ++c) {
    const Cluster& members = clusters[c];
    const std::string label = cluster_label(static_cast<int>(c) + 1);
    if (members.size() >= 2) {
      const auto [rep, deviation] = representative(members, d, dmax);
      representatives.push_back(rep);
      write_list_directed(list_unit,
                          {label + " (representative, deviation): " + names[rep - 1], deviation});
      if (members.size() == 2) {
        // Two members have equal means, so representative returns members[0], which is the higher
        // number: models 2 and 5 are stored as 5, 2, and 5 represents them with 2 as its
        // equivalent.
        const int other = members[0] == rep ? members[1] : members[0];
        write_list_directed(list_unit, {" The cluster contains 2 members. Equivalent model: " +
                                        names[other - 1]});
      }
      process_cluster(members, rep, names, settings, moved);
    } else {
      representatives.push_back(members[0]);
      write_list_directed(list_unit, {label + " (isolated): " + names[members[0] - 1]});
    }
  }
  // With one cluster there is no pair of representatives to tabulate, so a note on reading the
  // deviation takes the table's place.
  if (clusters.size() == 1) {
    write_list_directed(list_unit, {"Please note that single cluster is equivalent"});
    write_list_directed(list_unit, {"to the case when all structures are isolated"});
    write_list_directed(list_unit, {"Take the ultimate decision based on deviation"});
  } else {
    write_line(list_unit, "");
    write_list_directed(list_unit, {"Distances between the representatives"});
    write_list_directed(list_unit, {"      (Cluster1, Cluster2, Distance):"});
    const int ncl = static_cast<int>(clusters.size());
    for (int c1 = 1; c1 < ncl; ++c1) {
      for (int c2 = c1 + 1; c2 <= ncl; ++c2) {
        const int a = representatives[c1 - 1], b = representatives[c2 - 1];
        // Clusters are ordered by their largest member, not by their representative, so a can be
        // above or below b and the pair is put in order for indxpr.
        const double distance = a > b ? d[indxpr(a, b) - 1] : d[indxpr(b, a) - 1];
        write_list_directed(list_unit, {c1, c2, distance});
      }
    }
  }
  close_unit(list_unit);
  moved.publish();
}

}  // namespace pelmo::modelclust
