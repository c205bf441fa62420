// Large models, which the reader splits among a team of threads: every outcome (atoms and
// every bit of their values, status, screen text, fatal message, the record the unit goes on
// with) is the one of the reader of single records on the console (the stop at a record
// naming the file as well) and of a team of one, for bad fields at the start, at the cuts
// between the threads' runs and on the last line, the capacity, a selection, CR-LF ends and
// no final line end; gemmi reads the same numbers.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "sasdata/pdb_io.hpp"
#include "subprocess.hpp"  // for run_process
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

constexpr int pdb_unit = 33;

// A model of about 1.3 MB (teams of up to four threads): heavy atoms, hydrogens, waters,
// an ion, TER cards, header lines, negative zeros; the last record is a heavy atom.
std::vector<std::string> model_records() {
  std::mt19937 random(27121);
  const auto uniform = [&](double low, double high) {
    return low + (high - low) * static_cast<double>(random()) / random.max();
  };
  std::vector<std::string> records = {"HEADER    LARGE TEST MODEL", "REMARK   2 RESOLUTION."};
  const char* names[] = {" N  ", " CA ", " C  ", " O  ", " CB ", " H  ", " HA ", "HG12"};
  const char* residues[] = {"ALA", "GLY", "LEU", "SER", "LYS"};
  char line[128];
  int serial = 0;
  for (char chain : {'A', 'B', 'C', 'D'}) {
    for (int residue = 1; residue <= 520; ++residue) {
      for (const char* name : names) {
        const bool hydrogen = name[0] == 'H' || name[1] == 'H';
        double xyz[3];
        for (double& c : xyz) c = random() % 97 == 0 ? -0.0 : uniform(-999.0, 9999.0);
        std::snprintf(line, sizeof line,
                      "ATOM  %5d %4s %3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s",
                      ++serial % 100000, name, residues[residue % 5], chain, residue, xyz[0],
                      xyz[1], xyz[2], uniform(0, 1), uniform(0, 999), hydrogen ? " H" : " C");
        records.push_back(line);
      }
      if (residue % 40 == 0) {
        const bool ion = residue % 80 == 0;
        std::snprintf(line, sizeof line,
                      "HETATM%5d %-4s %3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s",
                      ++serial % 100000, ion ? "ZN" : " O  ", ion ? " ZN" : "HOH", chain,
                      residue + 5000, uniform(-99, 99), uniform(-99, 99), uniform(-99, 99), 1.0,
                      uniform(0, 99), ion ? "ZN" : " O");
        records.push_back(line);
      }
    }
    records.push_back("TER");
  }
  // A heavy atom ends the file.
  while (records.back().rfind("ATOM", 0) != 0 || records.back()[12] == 'H' ||
         records.back()[13] == 'H') {
    records.pop_back();
  }
  return records;
}

std::string joined(const std::vector<std::string>& records, std::string_view end, bool last_end) {
  std::string text;
  for (std::size_t k = 0; k < records.size(); ++k) {
    text += records[k];
    if (k + 1 < records.size() || last_end) text += end;
  }
  return text;
}

// Everything a read leaves behind.
struct Outcome {
  int status = 0;
  AtomList atoms;
  std::string screen, failure, next;
};

// One case: the model's text, the read's capacity, selection and fields.
struct Read {
  std::string text;
  int capacity = -1;
  std::string selection;
  PdbFields fields;
};

Outcome read_with(const Read& r, int unit) {
  Outcome o;
  std::istringstream in(unit == console_input_unit ? r.text : "");
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  try {
    o.status = loapdb("READ", unit, r.capacity, r.selection, r.fields, o.atoms);
  } catch (const Failure& f) {
    o.failure = f.what();
  }
  std::string next;
  if (read_line(unit, next) == io_success) o.next = next;
  o.screen = out.str();
  return o;
}

// The reader of single records: the model typed on the console.
Outcome read_on_console(const Read& r) { return read_with(r, console_input_unit); }

// The model as a file, read with at most `threads` threads.
Outcome read_from_file(const Read& r, int threads) {
  std::ofstream("large.pdb", std::ios::binary) << r.text;
#ifdef _OPENMP
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
#endif
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  EXPECT_EQ(open_unit(pdb_unit, "large.pdb", spec), 0);
  Outcome o = read_with(r, pdb_unit);
  close_unit(pdb_unit);
#ifdef _OPENMP
  omp_set_num_threads(saved);
#endif
  (void)threads;
  std::remove("large.pdb");
  return o;
}

std::vector<std::uint64_t> bits(const std::vector<double>& values) {
  std::vector<std::uint64_t> b;
  for (double v : values) b.push_back(std::bit_cast<std::uint64_t>(v));
  return b;
}

void expect_same(const Outcome& got, const Outcome& want, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.failure, want.failure);
  EXPECT_EQ(got.screen, want.screen);
  EXPECT_EQ(got.next, want.next);
  EXPECT_EQ(got.atoms.count, want.atoms.count);
  EXPECT_EQ(got.atoms.checksum, want.atoms.checksum);
  EXPECT_TRUE(bits(got.atoms.xyz) == bits(want.atoms.xyz));
  EXPECT_TRUE(got.atoms.labels == want.atoms.labels);
  EXPECT_TRUE(bits(got.atoms.occupancy) == bits(want.atoms.occupancy));
  EXPECT_TRUE(bits(got.atoms.b_factor) == bits(want.atoms.b_factor));
  const std::vector<double> centre(got.atoms.centre.begin(), got.atoms.centre.end()),
      wanted_centre(want.atoms.centre.begin(), want.atoms.centre.end());
  EXPECT_EQ(bits(centre), bits(wanted_centre));
}

bool is_hydrogen(const std::string& record) { return record[12] == 'H' || record[13] == 'H'; }
bool is_heavy_atom(const std::string& record) {
  return record.rfind("ATOM", 0) == 0 && !is_hydrogen(record);
}

// The index of the first record at or after `from` (before it: backwards) that passes `test`.
template <class Test>
std::size_t record_from(const std::vector<std::string>& records, std::size_t from, bool forward,
                        Test test) {
  while (!test(records[from])) from = forward ? from + 1 : from - 1;
  return from;
}

// The index of the record that holds byte `offset` of the model's text.
std::size_t record_at(const std::vector<std::string>& records, std::size_t offset) {
  std::size_t at = 0, k = 0;
  while (k + 1 < records.size() && at + records[k].size() + 1 <= offset)
    at += records[k++].size() + 1;
  return k;
}

// The record with its field that starts in column first + 1 made unreadable (same width).
void spoil(std::string& record, int first) { record[first + 3] = 'x'; }

PdbFields all_fields() {
  PdbFields f;
  f.centre = f.labels = f.occupancy = f.b_factor = true;
  return f;
}

TEST(LoaPdbLargeFile, TeamsReadAsTheSingleRecordReader) {
  const std::vector<std::string> model = model_records();
  const std::size_t size = joined(model, "\n", true).size();
  ASSERT_GT(size, std::size_t{1} << 20);
  // The heavy atoms around a fraction of the file: the last one of a thread's run and the
  // first of the next one, for the cuts of teams of two, three and four.
  const auto before = [&](double part) {
    return record_from(model, record_at(model, static_cast<std::size_t>(size * part)), false,
                       is_heavy_atom);
  };
  const auto after = [&](double part) {
    return record_from(model, record_at(model, static_cast<std::size_t>(size * part)) + 1, true,
                       is_heavy_atom);
  };
  const std::size_t first_atom = record_from(model, 0, true, is_heavy_atom);
  const std::size_t last = model.size() - 1;
  const std::size_t hydrogen = record_from(model, after(0.5), true, is_hydrogen);
  ASSERT_TRUE(is_heavy_atom(model[last]));
  int taken = 0;
  for (const std::string& r : model) {
    taken += (is_heavy_atom(r) || r.rfind("HETATM", 0) == 0) &&
             r.find("HOH") == std::string::npos && !is_hydrogen(r);
  }
  PdbFields centre_only, coordinates_only;
  centre_only.centre = true;
  centre_only.coordinates = false;
  struct Case {
    explicit Case(std::string text) : name(std::move(text)) {}
    Case& stopping() { return stops = true, *this; }
    Case& spoiling(std::size_t record, int column) {
      return spoiled.emplace_back(record, column), *this;
    }
    Case& up_to(int atoms) { return capacity = atoms, *this; }
    Case& selecting(std::string wanted) { return selection = std::move(wanted), *this; }
    Case& reading(const PdbFields& kept) { return fields = kept, *this; }
    Case& ending(std::string line_end, bool last = true) {
      return end = std::move(line_end), last_end = last, *this;
    }
    std::string name;
    bool stops = false;                                // a fatal stop is expected
    std::vector<std::pair<std::size_t, int>> spoiled;  // record, its field's first column - 1
    int capacity = -1;
    std::string selection;
    PdbFields fields = all_fields();
    std::string end = "\n";
    bool last_end = true;
  };
  const std::vector<Case> cases = {
      Case("whole model"),
      Case("coordinates only").reading(coordinates_only),
      Case("centre without coordinates").reading(centre_only),
      Case("selection CA").selecting("CA"),
      Case("selection of no atom").stopping().selecting("XX"),
      Case("CR-LF ends").ending("\r\n"),
      Case("no final line end").ending("\n", false),
      Case("CR-LF, no final line end, capacity").up_to(3000).ending("\r\n", false),
      Case("bad x of the first atom").stopping().spoiling(first_atom, 30),
      Case("bad occupancy early").stopping().spoiling(first_atom + 100, 54),
      Case("bad B factor before the half").stopping().spoiling(before(0.5), 60),
      Case("bad y after the half").stopping().spoiling(after(0.5), 38),
      Case("bad z before a third").stopping().spoiling(before(1.0 / 3), 46),
      Case("bad z after a third, centre only")
          .stopping()
          .spoiling(after(1.0 / 3), 46)
          .reading(centre_only),
      Case("bad x after three quarters").stopping().spoiling(after(0.75), 30),
      Case("bad last line").stopping().spoiling(last, 30).ending("\n", false),
      Case("bad last line, CR-LF").stopping().spoiling(last, 60).ending("\r\n"),
      Case("two bad records, the earlier stops")
          .stopping()
          .spoiling(after(0.75), 38)
          .spoiling(before(0.25), 54),
      Case("bad fields that are not read")
          .spoiling(after(0.5), 54)
          .spoiling(before(0.75), 60)
          .reading(coordinates_only),
      Case("bad hydrogen, skipped").spoiling(hydrogen, 30),
      Case("capacity zero").stopping().up_to(0),
      Case("capacity one").up_to(1),
      Case("capacity exactly the atoms").up_to(taken),
      Case("capacity one short").up_to(taken - 1),
      Case("capacity after a bad B factor").stopping().spoiling(before(0.5), 60).up_to(9000),
      Case("capacity before a bad field").spoiling(after(0.75), 30).up_to(6000),
      Case("capacity on a bad record").spoiling(after(0.5), 30).up_to(0),
  };
  for (Case c : cases) {
    // The last case cuts the list just before its bad record.
    if (c.name == "capacity on a bad record") {
      c.capacity = 0;
      for (std::size_t k = 0; k < c.spoiled[0].first; ++k) {
        c.capacity += (is_heavy_atom(model[k]) || model[k].rfind("HETATM", 0) == 0) &&
                      model[k].find("HOH") == std::string::npos && !is_hydrogen(model[k]);
      }
    }
    std::vector<std::string> records = model;
    for (const auto& [k, column] : c.spoiled) spoil(records[k], column);
    const Read r{joined(records, c.end, c.last_end), c.capacity, c.selection, c.fields};
    const Outcome single = read_on_console(r);
    // Read from a file, the stop at a record names the file as well.
    Outcome from_file = single;
    if (from_file.failure.find(" in string") != std::string::npos) {
      from_file.failure += " in file large.pdb";
    }
    for (int threads : {1, 2, 3, 4}) {
      Outcome got = read_from_file(r, threads);
      // A coordinate that does not read is named with its line as well: the first spoiled
      // record's, whatever the team.
      const std::string named = "\n Error: large.pdb: line ";
      if (const std::size_t at = got.failure.find(named);
          at != std::string::npos && at == from_file.failure.size()) {
        EXPECT_EQ(got.failure.substr(at, named.size() + 8).find(
                      named + std::to_string(c.spoiled[0].first + 1) + ":"),
                  0u)
            << got.failure;
        got.failure.resize(at);
      }
      expect_same(got, from_file, c.name + ", " + std::to_string(threads) + " threads");
    }
    // The outcomes the cases are meant to give.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!single.failure.empty(), c.stops) << single.failure;
    const bool cut = c.capacity >= 0 && c.capacity < taken;
    if (!c.stops || c.capacity == 0) {
      EXPECT_EQ(single.screen.find(" LOAPDB -W- : input truncated,") == 0, cut) << single.screen;
    }
    if (!c.stops) {
      EXPECT_EQ(single.status, cut ? pdb_truncated : pdb_complete);
      if (c.selection.empty()) {
        EXPECT_EQ(single.atoms.count, cut ? c.capacity : taken);
      }
    }
  }
}

TEST(LoaPdbLargeFile, GemmiReadsTheSameNumbers) {
  const std::vector<std::string> model = model_records();
  std::ofstream("gemmi.pdb", std::ios::binary) << joined(model, "\n", true);
  const testing::ProcessRun python = testing::run_process(
      "/usr/bin/python3", {std::string(PELMO_SOURCE_DIR) + "/tests/libpelmo/sasdata/pdb_gemmi.py",
                           "gemmi.pdb", "gemmi.txt"});
  if (python.exit_status == 3) {
    std::remove("gemmi.pdb");
    GTEST_SKIP() << python.output;
  }
  ASSERT_EQ(python.exit_status, 0) << python.output << python.errors;
  std::vector<std::vector<double>> truth;
  std::ifstream in("gemmi.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<double> values;
    for (std::string w; words >> w;) values.push_back(std::strtod(w.c_str(), nullptr));
    truth.push_back(values);
  }
  in.close();
  Read r{joined(model, "\n", true), -1, "", all_fields()};
  const Outcome team = read_from_file(r, 4);
  std::remove("gemmi.pdb");
  std::remove("gemmi.txt");
  ASSERT_EQ(team.failure, "");
  ASSERT_EQ(team.atoms.count, static_cast<int>(truth.size()));
  for (std::size_t k = 0; k < truth.size(); ++k) {
    ASSERT_EQ(truth[k].size(), 5u);
    for (int c = 0; c < 3; ++c) {
      // gemmi keeps doubles for positions, floats for occupancies and B factors.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(team.atoms.xyz[3 * k + c]),
                std::bit_cast<std::uint64_t>(truth[k][c]))
          << "atom " << k;
    }
    EXPECT_EQ(static_cast<float>(team.atoms.occupancy[k]), static_cast<float>(truth[k][3]))
        << "atom " << k;
    EXPECT_EQ(static_cast<float>(team.atoms.b_factor[k]), static_cast<float>(truth[k][4]))
        << "atom " << k;
  }
}

}  // namespace
}  // namespace pelmo
