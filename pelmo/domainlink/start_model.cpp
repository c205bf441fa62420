// The run of chainseed. Domains are placed at their first match in the sequence after the
// previous domain, consecutive domains are joined by zig-zag loops (a domain too far away for
// its loop is moved towards the previous one first), the terminal parts grow as random chains
// of 3.8-Å steps, and the model is written as one CA record per residue with the marker
// domainlink reads (3 for a residue of a domain file, 0 for a generated one).
#include "start_model.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "chain_generation.hpp"     // for invseq, genchain, loopchain, chain_directions
#include "num/random.hpp"           // for random_seed_from
#include "sasdata/pdb_io.hpp"       // for pdb_coordinates_fault
#include "sasdata/residues.hpp"     // for residue_names
#include "sys/captions.hpp"         // for outinum
#include "sys/command_answers.hpp"  // for run_with_fatal_path
#include "sys/dialogue.hpp"       // for asknam, askinum, askyon, file_question_length
#include "sys/failure.hpp"        // for fail
#include "sys/file_identity.hpp"  // for unopened_input_text, unusable_input_text
#include "sys/fixed_text.hpp"     // for trimmed_text, printable_text
#include "sys/format.hpp"         // for write_formatted, read_formatted, format_text
#include "sys/line_input.hpp"     // for note_refused_answer
#include "sys/units.hpp"          // for open_unit, read_line, write_line, close_unit

namespace pelmo::domainlink {
namespace {

constexpr int file_unit = 3;

const FatalPath linkfit_fatal_path{"LinkFit", "linkfit.err", 160};

const char* const banner[] = {
    " ****************************************************************",
    " *                                                              *",
    " *  Builds the start model for domainlink from the one-letter   *",
    " *  sequence of the whole molecule and the atomic models of the *",
    " *  domains in PDB format: the missing fragments are generated  *",
    " *  as random CA chains for the terminal parts, or as CA chains *",
    " *  joining the domains in their given positions.               *",
    " *                                                              *",
    " *  Revision date 18/06/2004                                    *",
    " *                                                              *",
    " ****************************************************************",
};

// The model: a CA position and a marker per residue.
struct Model {
  std::vector<int> codes;
  std::vector<Point> xyz;
  std::vector<int> marker;
};

// CA atoms of one domain file, in the order of the file.
struct DomainAtoms {
  std::vector<Point> xyz;
  std::vector<int> codes;
};

Point minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point plus(const Point& a, const Point& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
double length(const Point& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

int residue_code_of(std::string_view name) {
  for (int c = 0; c < 20; ++c) {
    if (residue_names[c] == name) return c + 1;
  }
  return 0;
}

// Reads the CA atoms of an open domain file; false on a read error (the name is asked again).
bool read_domain_atoms(const std::string& name, DomainAtoms& atoms) {
  atoms = {};
  std::string record;
  std::size_t line_number = 0;
  while (true) {
    const int status = read_line(file_unit, record);
    if (status == io_end_of_file) return true;
    if (status != io_success) return false;
    ++line_number;
    record.resize(78, ' ');
    if (record.compare(0, 4, "ATOM") != 0 || record.compare(13, 2, "CA") != 0) continue;
    const std::string residue = record.substr(17, 3);
    const int code = residue_code_of(residue);
    if (code == 0) {
      fail(unknown_pdb_residue, static_cast<int>(atoms.xyz.size()), " ", residue);
    }
    if (static_cast<int>(atoms.xyz.size()) == max_model_residues) fail(too_many_ca_atoms, name);
    Point p{};
    if (read_formatted(record.substr(30, 24), "(3f8.3)", {&p[0], &p[1], &p[2]}) != 0) {
      return false;
    }
    // A coordinate that is not finite or beyond its fixed-point field is refused with the
    // file, the line and the value: taken, it would make a start model of no numbers.
    if (const std::string fault = pdb_coordinates_fault(name, line_number, record);
        !fault.empty()) {
      write_line(console_output_unit, fault);
      return false;
    }
    atoms.xyz.push_back(p);
    atoms.codes.push_back(code);
  }
}

// Asks for a domain file until one opens and reads.
DomainAtoms ask_domain_atoms() {
  while (true) {
    std::string name(file_question_length, ' ');
    asknam("Input pdb file name", "pdb", name);
    const std::string path(trimmed_text(name));
    OpenSpec spec;
    spec.status = FileStatus::existing;
    spec.read_only = true;
    if (open_unit(file_unit, path, spec) != io_success) {
      note_refused_answer(unopened_input_text(path));
      continue;
    }
    DomainAtoms atoms;
    const bool read = read_domain_atoms(path, atoms);
    close_unit(file_unit);
    if (!read) {
      note_refused_answer(unusable_input_text(path));
      continue;
    }
    if (atoms.xyz.empty()) fail(no_ca_atoms, path);
    return atoms;
  }
}

// Places a domain at its first match after residue `after`; returns its first residue.
int place_domain(const DomainAtoms& atoms, int after, Model& model) {
  const int residues = static_cast<int>(model.codes.size());
  const int count = static_cast<int>(atoms.xyz.size());
  if (after + count > residues) fail(alignment_failed);
  for (int h = 0; after + h + count <= residues; ++h) {
    bool match = true;
    for (int i = 0; i < count && match; ++i) match = atoms.codes[i] == model.codes[after + h + i];
    if (!match) continue;
    for (int i = 0; i < count; ++i) {
      model.xyz[after + h + i] = atoms.xyz[i];
      model.marker[after + h + i] = 3;
    }
    return after + h + 1;
  }
  fail(alignment_failed);
}

// Residues 1..first−1 from a random chain whose last point falls on residue `first`.
void grow_n_terminus(int first, Model& model, const DirectionGrid& grid, std::int32_t& idum) {
  std::vector<Point> chain;
  genchain(first, chain, grid, {}, {}, idum, 1);
  const Point shift = minus(model.xyz[first - 1], chain[first - 1]);
  for (int i = 0; i + 1 < first; ++i) model.xyz[i] = plus(chain[i], shift);
}

// Residues last+1..NRES from a random chain started at residue `last`.
void grow_c_terminus(int last, Model& model, const DirectionGrid& grid, std::int32_t& idum) {
  const int residues = static_cast<int>(model.codes.size());
  std::vector<Point> chain;
  genchain(residues - last + 1, chain, grid, {}, {}, idum, 1);
  for (int i = 1; i < residues - last + 1; ++i) {
    model.xyz[last + i - 1] = plus(chain[i], model.xyz[last - 1]);
  }
}

// The loop from residue k (end of domain `domain`) to residue J (start of the next, which
// ends at residue next_end); a next domain too far for n = J − k bonds is moved first.
void join_domains(int domain, int k, int start, int next_end, Model& model) {
  const int n = start - k;
  const Point from = model.xyz[k - 1];
  const double d = length(minus(model.xyz[start - 1], from));
  if (d >= ca_distance * n) {
    write_formatted(
        console_output_unit, "(A, i2, A)",
        {" Too small number of residues in the loop: subunit #", domain + 1, " was moved"});
    const double keep = 1 - moved_gap_per_bond * n / d;
    const Point shift = minus(from, model.xyz[start - 1]);
    for (int i = start; i <= next_end; ++i) {
      for (int c = 0; c < 3; ++c) model.xyz[i - 1][c] += shift[c] * keep;
    }
  }
  if (n < 2) return;
  std::vector<Point> loop;
  loopchain(n, loop, minus(model.xyz[start - 1], from));
  for (int i = 2; i <= n; ++i) model.xyz[k + i - 2] = plus(loop[i - 1], from);
}

void centre(Model& model) {
  Point mean{0, 0, 0};
  for (const Point& p : model.xyz)
    for (int c = 0; c < 3; ++c) mean[c] += p[c];
  for (double& m : mean) m /= static_cast<double>(model.xyz.size());
  for (Point& p : model.xyz) p = minus(p, mean);
}

void write_model(const Model& model) {
  while (true) {
    std::string name(file_question_length, ' ');
    asknam("Output pdb file name", "pdb", name);
    OpenSpec spec;
    spec.status = FileStatus::replace;
    const std::string path(trimmed_text(name));
    const int status = open_unit(file_unit, path, spec);
    if (status == io_success) break;
    note_refused_answer(" Error -- cannot write the file " + printable_text(path) + ": " +
                        (status > 0 ? std::strerror(status) : "it cannot be created"));
  }
  for (std::size_t r = 0; r < model.xyz.size(); ++r) {
    const int i = static_cast<int>(r) + 1;
    const Point& p = model.xyz[r];
    // Residue numbers beyond four digits wrap (I4 would write "****").
    write_formatted(file_unit,
                    "('ATOM  ', I5, '  ', A2, '  ', A3, '  ', I4, 4X, 3F8.3   ,           2F6.2, "
                    "2I2, 1X, 6I1 )",
                    {i, "CA", residue_names[model.codes[r] - 1], i % 10000, p[0], p[1], p[2], 1.0,
                     20.0, model.marker[r], 2, 2, 0, 1});
  }
  close_unit(file_unit);
}

void build_start_model(const ChainseedOptions& options) {
  const DirectionGrid grid = chain_directions();
  const LocalClock clock = options.clock();
  std::int32_t idum = -random_seed_from(0, clock);
  write_line(console_output_unit, "");
  for (const char* line : banner) write_line(console_output_unit, line);

  Model model;
  std::string name(file_question_length, ' ');
  asknam("Input sequence file name", "seq", name);
  // A sequence file that does not open gives an empty sequence; the user is told why.
  if (const std::string path(trimmed_text(name)); !std::ifstream(path)) {
    write_line(console_output_unit, unopened_input_text(path));
  }
  invseq(name, model.codes);
  const int residues = static_cast<int>(model.codes.size());
  outinum(console_output_unit, "Number of residues read", residues);
  if (residues > max_model_residues) fail(too_many_residues);
  model.xyz.assign(residues, Point{0, 0, 0});
  model.marker.assign(residues, 0);

  int domains = 0;
  askinum("Number of domains", domains);
  if (domains < 1 || domains > max_domains) fail(domain_count_refused);
  std::vector<int> first(domains), last(domains);
  int after = 0;
  for (int j = 0; j < domains; ++j) {
    const DomainAtoms atoms = ask_domain_atoms();
    first[j] = place_domain(atoms, after, model);
    last[j] = first[j] + static_cast<int>(atoms.xyz.size()) - 1;
    after = last[j];
  }

  if (first[0] != 1) grow_n_terminus(first[0], model, grid, idum);
  for (int j = 0; j + 1 < domains; ++j)
    join_domains(j + 1, last[j], first[j + 1], last[j + 1], model);
  if (last[domains - 1] != residues) grow_c_terminus(last[domains - 1], model, grid, idum);

  char shift = 'Y';
  askyon("Shift the structure to the origin ?", "Y", shift);
  if (shift != 'N') centre(model);
  write_model(model);
}

}  // namespace

void run_chainseed(const ChainseedOptions& options) {
  run_with_fatal_path(linkfit_fatal_path, [&] { build_start_model(options); });
}

}  // namespace pelmo::domainlink
