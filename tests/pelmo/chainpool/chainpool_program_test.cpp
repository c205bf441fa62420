// chainpool runs with the clock set, in their own folder: a dialogue, switch and "/t" run of the
// two-domain lysozyme construct with its files named as the program names them, the run log and
// the size list byte for byte, the pool read back against the models' own curves; "/c" rebuilding
// every model byte for byte through the real program, as poolselect starts it, also after a run
// that kept only tmp.pdb; two runs with one clock alike; 0 structures; the refusals and stops.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "chainpool_run.hpp"
#include "console_capture.hpp"     // for run_with_answers
#include "lysozyme_construct.hpp"  // for write_lysozyme_construct
#include "model_building.hpp"
#include "num/random.hpp"               // for start_random_sequence
#include "pool_file.hpp"                // for read_pool_file
#include "program_run_directory.hpp"    // for ProgramRunDirectory
#include "scoped_variable.hpp"          // for ScopedVariable
#include "shared_folder_runs.hpp"       // for run_together, DefaultSignalAction
#include "sasdata/model_scattering.hpp" // for modelscat
#include "sys/format.hpp"               // for format_text
#include "sys/sysinf.hpp"               // for fill_sysinf
#include "text_files.hpp"               // for file_contents, write_text

namespace pelmo::chainpool {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::file_contents;
using pelmo::testing::write_text;

// The clock of the runs: 13:45:30.25 on Saturday 19 December 2026.
const LocalClock test_clock{2026, 12, 19, 13, 45, 30, 250};
constexpr std::int32_t test_seed = 134530250;  // ((13 × 100 + 45) × 100 + 30) × 1000 + 250
const std::string test_stamp = "Sat Dec 19 13:45:30 2026";

// The dialogue's answers for the lysozyme construct up to the number of structures.
std::string construct_answers(int structures) {
  return "\nlysozyme.seq\n2\nfirst.pdb\nsecond.pdb\n" + std::to_string(structures) + "\n";
}

std::string padded(const std::string& text, std::size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// The log a run of the lysozyme construct writes, laid out column by column from the log's
// description; seeds[k - 1] is structure k's.
std::string expected_log(bool native, const std::string& extension, const std::string& data,
                         const std::vector<std::int32_t>& seeds) {
  std::string log = " CHAINPOOL  Version 1.3\n Start:  " + test_stamp + "\n";
  log += native ? " Chain type:                  Native\n" : " Chain type                   Random\n";
  log += " Sequence file name           " + padded("lysozyme.seq", 60) + "\n";
  log += " Number of residues           129\n Number of domains             2\n";
  log += " Domain number           1 :  " + padded("first.pdb", 60) + "\n";
  log += " Domain number           2 :  " + padded("second.pdb", 60) + "\n";
  log += " Extension of pdb files       " + padded(extension, 60) + "\n";
  log += " Experimental data filename   " + padded(data, 60) + "\n";
  log += " Structure number         Seed\n";
  char line[40];
  for (std::size_t k = 0; k < seeds.size(); ++k) {
    std::snprintf(line, sizeof line, "   %5d     %20d\n", static_cast<int>(k + 1), seeds[k]);
    log += line;
  }
  return log;
}

// The seeds of structures 1..n as the library's builder leaves them, from the clock's seed.
std::vector<std::int32_t> replayed_seeds(ChainType type, int n) {
  ChainResidues residues = read_sequence("lysozyme.seq");
  std::vector<RigidDomain> domains;
  domains.push_back(read_domain("first.pdb", 1, 0, residues));
  domains.push_back(read_domain("second.pdb", 2, domains[0].end, residues));
  ModelBuilder builder(type);
  std::vector<DomainPlacement> placements;
  std::vector<std::int32_t> seeds = {test_seed};
  std::int32_t generator = 0;
  for (int k = 1; k < n; ++k) {
    start_random_sequence(seeds.back(), generator);
    builder.build(residues, domains, placements, generator, k);
    seeds.push_back(generator);
  }
  return seeds;
}

// The curve of a model file as the run computes it at the defaults.
struct ModelCurve {
  std::vector<double> s, intensity;
  double rg = 0.0, max_size = 0.0;
};
ModelCurve curve_of(const std::string& model) {
  ModelCurve curve;
  int n = 51, order = 15;
  modelscat(model, 0.5, curve.rg, curve.max_size, curve.s, curve.intensity, n, order,
            ModelScatteringForm::chain_pool);
  return curve;
}

class ChainpoolRun : public pelmo::testing::ProgramRunDirectory {
 protected:
  ChainpoolRun() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/chainpool") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    pelmo::testing::write_lysozyme_construct();
    inputs_ = files();
  }
  // Runs chainpool in this process with the arguments, the answers and the test clock.
  static pelmo::testing::ConsoleRun run_here(const std::vector<std::string>& arguments,
                                             const std::string& answers = "") {
    fill_sysinf();
    RunOptions options;
    options.clock = [] { return test_clock; };
    options.arguments = arguments;
    return pelmo::testing::run_with_answers(answers, [&] { run_chainpool(options); });
  }
  // The names in the folder.
  static std::set<std::string> files() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename());
    return names;
  }
  // The names the run added to the inputs.
  std::set<std::string> written() const {
    std::set<std::string> names;
    for (const std::string& name : files()) {
      if (!inputs_.count(name)) names.insert(name);
    }
    return names;
  }
  // Removes what the runs wrote.
  void remove_written() const {
    for (const std::string& name : written()) fs::remove_all(name);
  }
  std::set<std::string> inputs_;
};

TEST_F(ChainpoolRun, DialogueRunWritesItsFilesByteForByte) {
  const auto run = run_here({"/t"}, construct_answers(3) + "\n\n\n\n\n");
  ASSERT_EQ(run.status, 0) << run.screen;
  EXPECT_EQ(run.screen.substr(0, 4 * 60 + 28),
            " ***  ------------------------------------------------  ***\n"
            " ***   CHAINPOOL      Wintel/UNIX/Linux version 1.3     ***\n"
            " ***   Random C-alpha models of a flexible protein      ***\n"
            " ***  ------------------------------------------------  ***\n"
            "   Type of models to create\n");
  EXPECT_NE(run.screen.find(" Number of residues read ................................ : 129\n"),
            std::string::npos) << run.screen;
  EXPECT_EQ(written(), (std::set<std::string>{"00001a.pdb", "00002a.pdb", "00003a.pdb",
                                              "juna00.int", "Size_lista.txt", "Chainpoola.log"}));
  EXPECT_EQ(file_contents("Chainpoola.log"),
            expected_log(false, "a.pdb", "a.dat", replayed_seeds(ChainType::random_coil, 3)));
  // The size list and the pool hold each model's own curve at the defaults, the pool to the
  // six digits of its field.
  const pool::Pool pool = pool::read_pool_file("juna00.int");
  ASSERT_EQ(pool.curves.size(), 3u);
  ASSERT_EQ(pool.s.size(), 51u);
  for (int i = 0; i < 51; ++i) EXPECT_NEAR(pool.s[i], 0.01 * i, 1e-12);
  std::string size_list;
  for (int k = 1; k <= 3; ++k) {
    const ModelCurve curve = curve_of(format_text("(I5.5,A)", {k, "a.pdb"}));
    for (int i = 0; i < 51; ++i) {
      EXPECT_NEAR(pool.curves[k - 1][i], curve.intensity[i], 5e-6 * std::abs(curve.intensity[i]));
    }
    char line[40];
    std::snprintf(line, sizeof line, " %5d  %6.2f  %6.2f\n", k, curve.rg, curve.max_size);
    size_list += line;
  }
  EXPECT_EQ(file_contents("Size_lista.txt"), size_list);
}

TEST_F(ChainpoolRun, SwitchRunsRebuildEveryModelFromTheLog) {
  const std::vector<std::string> switches = {"/l",   "/seq", "lysozyme.seq", "/pdb", "2",
                                             "first.pdb", "second.pdb", "/nst", "3", "/mod",
                                             "n",    "/ext", "run1", "/dat", "exp.dat"};
  std::vector<std::string> keeping = switches;
  keeping.push_back("/t");
  ASSERT_EQ(run_here(keeping).status, 0);
  EXPECT_EQ(written(), (std::set<std::string>{"00001run1.pdb", "00002run1.pdb", "00003run1.pdb",
                                              "junrun100.int", "Size_listexp.txt",
                                              "Chainpoolrun1.log"}));
  EXPECT_EQ(file_contents("Chainpoolrun1.log"),
            expected_log(true, "run1.pdb", "exp.dat", replayed_seeds(ChainType::native_like, 3)));
  std::vector<std::string> kept;
  for (int k = 1; k <= 3; ++k) kept.push_back(file_contents(format_text("(I5.5,A)", {k, "run1.pdb"})));
  const std::string pool = file_contents("junrun100.int"), log = file_contents("Chainpoolrun1.log");
  const std::string sizes = file_contents("Size_listexp.txt");
  // The same clock without keeping: the same pool, list and log, the last model in tmp.pdb.
  remove_written();
  ASSERT_EQ(run_here(switches).status, 0);
  EXPECT_EQ(written(), (std::set<std::string>{"tmp.pdb", "junrun100.int", "Size_listexp.txt",
                                              "Chainpoolrun1.log"}));
  EXPECT_EQ(file_contents("junrun100.int"), pool);
  EXPECT_EQ(file_contents("Size_listexp.txt"), sizes);
  EXPECT_EQ(file_contents("Chainpoolrun1.log"), log);
  EXPECT_EQ(file_contents("tmp.pdb"), kept[2]);
  // poolselect's call: the program, "/c", the stem and the number, each model byte for byte.
  for (int k = 1; k <= 3; ++k) {
    const auto rebuilt = this->run({"/c", "run1", std::to_string(k)});
    EXPECT_EQ(rebuilt.exit_status, 0) << rebuilt.output;
    EXPECT_EQ(rebuilt.output, "");
    EXPECT_EQ(file_contents(format_text("(I5.5,A)", {k, "run1.pdb"})), kept[k - 1]) << k;
  }
}

TEST_F(ChainpoolRun, NoDomainAndNamingRules) {
  write_text("short.seq", "MKV\nGGSGGSGGSGGSGGSGGS\n");
  inputs_.insert("short.seq");
  struct Case {
    std::vector<std::string> arguments;
    std::set<std::string> files;
    std::string type_line;
    const char* source;
  };
  const Case cases[] = {
      {{"/lm", "/seq", "short.seq", "/nst", "2", "/mod", "native", "/ext", "run1.PDB"},
       {"tmp.pdb", "junrun1.PDB00.int", "Size_lista.txt", "Chainpoolrun1.PDB.log"},
       " Chain type                   Random",
       "/lm first selects switches; native is not n; .pdb is appended case by case"},
      {{"/list", "/seq", "short.seq", "/nst", "2", "/t", "/ext", "ab"},
       {"00001ab.pdb", "00002ab.pdb", "junab00.int", "Size_lista.txt", "Chainpoolab.log"},
       " Chain type                   Random",
       "ab becomes ab.pdb, whose stem is ab; the empty marker is the run's own"},
      {{"/list", "/seq", "short.seq", "/nst", "2", "/mod", "N", "/T"},
       {"00001a.pdb", "00002a.pdb", "juna00.int", "Size_lista.txt", "Chainpoola.log"},
       " Chain type:                  Native", "N chooses native-like; /T keeps the models"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    remove_written();
    const auto run = run_here(c.arguments);
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_EQ(written(), c.files);
    const auto log = pelmo::testing::file_lines(*std::find_if(
        c.files.begin(), c.files.end(), [](const std::string& n) { return n.rfind("Chainpool", 0) == 0; }));
    ASSERT_EQ(log.size(), 11u);  // nine header lines (no domain line) and two seed lines
    EXPECT_EQ(log[2], c.type_line);
    EXPECT_EQ(log[5], " Number of domains             0");
    EXPECT_EQ(log[6].substr(0, 30), " Extension of pdb files       ");
  }
  // A model without domains: 21 flexible Cα lines, residue 1 one bond from the origin.
  const auto lines = pelmo::testing::file_lines("00002a.pdb");
  ASSERT_EQ(lines.size(), 21u);
  for (const std::string& line : lines) EXPECT_EQ(line[21], 'A');
  const double x = std::stod(lines[0].substr(30, 8)), y = std::stod(lines[0].substr(38, 8)),
               z = std::stod(lines[0].substr(46, 8));
  EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 3.8, 0.9e-3);
  // ... rebuilt from its log, which names no domain.
  const std::string kept = file_contents("00002a.pdb");
  fs::remove("00002a.pdb");
  EXPECT_EQ(run_here({"/c", "a", "2"}).status, 0);
  EXPECT_EQ(file_contents("00002a.pdb"), kept);
}

TEST_F(ChainpoolRun, ZeroStructuresWriteNothing) {
  const auto run = run_here({"/t"}, construct_answers(0));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(written(), std::set<std::string>{});
}

TEST_F(ChainpoolRun, StopsNameTheirCauseAndExitOne) {
  const std::vector<std::string> run = {"/l", "/seq", "lysozyme.seq", "/nst", "2"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = run;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const std::string long_word(51, 'x');
  write_text("empty.seq", " \n");
  inputs_.insert("empty.seq");
  struct Case {
    std::vector<std::string> arguments;
    std::string blocked;  // a folder of this name stands in the way of an output
    std::string message;
    const char* source;
  };
  const Case cases[] = {
      {{"/l", "/seq", "missing.seq"}, "", " Sequence file does not exist\n", "missing /seq file"},
      {{"/l", "/nst", "2"}, "", " Sequence file does not exist\n", "no /seq at all"},
      {with({"/pdb", "2", "first.pdb", "missing.pdb"}), "", " Problem with the pdb files\n",
       "missing /pdb file"},
      {with({"/pdb", "11"}), "", " Number of domains must be 0 to 10: 11\n", "11 domains"},
      {with({"/pdb", "-1"}), "", " Number of domains must be 0 to 10: -1\n", "-1 domains"},
      {with({"/pdb", "two"}), "", " Not a number after /pdb: two\n", "/pdb two"},
      {with({"/nst", "15001"}), "", " The number of structures must be at most 15000: 15001\n",
       "15001 structures"},
      {with({"/nst", "1.5"}), "", " Not a number after /nst: 1.5\n", "/nst 1.5"},
      {with({"/lm", "high"}), "", " Not a number after /lm: high\n", "/lm high"},
      {with({"/ext", long_word}), "", " Command-line word longer than 50 characters: " + long_word + "\n",
       "a word past 50 characters is not cut"},
      {{"/l", "/seq", "empty.seq"}, "", " No residue in the sequence file empty.seq\n",
       "a sequence file with no residue"},
      {run, "juna00.int", " Cannot open the output file juna00.int\n", "the pool"},
      {run, "Size_lista.txt", " Cannot open the output file Size_lista.txt\n", "the size list"},
      {run, "Chainpoola.log", " Cannot open the output file Chainpoola.log\n", "the log"},
      {with({"/t"}), "00001a.pdb", " Cannot open the output file 00001a.pdb\n", "model 1"},
      {with({"/t"}), "00002a.pdb", " Cannot open the output file 00002a.pdb\n", "model 2"},
      {{"/c", "a"}, "", " Problem with the selected curve\n", "no structure number"},
      {{"/c", "a", "two"}, "", " The structure number is not a number: two\n", "/c a two"},
      {{"/c", "a", "0"}, "", " No such structure in the chainpool logfile: 0\n", "structure 0"},
      {{"/c", "a", "3"}, "", " No such structure in the chainpool logfile: 3\n",
       "beyond the log's two seed lines"},
      {{"/c", "b", "1"}, "", " Chainpool logfile missing\n", "no log of that stem"},
  };
  // The log of a two-structure run for the regeneration rows.
  ASSERT_EQ(run_here(run).status, 0);
  const std::string log = file_contents("Chainpoola.log");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    remove_written();
    if (c.arguments[0] == "/c") write_text("Chainpoola.log", log);
    if (!c.blocked.empty()) fs::create_directory(c.blocked);
    const auto stopped = run_here(c.arguments);
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.screen, c.message);
  }
  // A log cut short, and one naming a sequence that is gone, stop without asking.
  remove_written();
  write_text("Chainpoola.log", log.substr(0, log.find(" Extension")));
  auto stopped = run_here({"/c", "a", "1"});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.screen, " Unreadable chainpool logfile Chainpoola.log\n");
  write_text("Chainpoola.log", log);
  fs::rename("lysozyme.seq", "moved.seq");
  stopped = run_here({"/c", "a", "1"});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.screen, " Sequence file does not exist\n");
  fs::rename("moved.seq", "lysozyme.seq");
  // The program itself ends a stop with exit status 1.
  const auto program = this->run({"/l", "/seq", "missing.seq"});
  EXPECT_EQ(program.exit_status, 1);
  EXPECT_EQ(program.output, " Sequence file does not exist\n");
}

TEST_F(ChainpoolRun, DialogueAsksAgainAfterARefusal) {
  const std::string long_name(57, 'q');  // with ".seq" past the log's 60 columns
  fs::create_directory("juna00.int");
  const std::string answers = std::string("x\n") + "n\n" + long_name + "\nlysozyme.seq\n" +
                              "11\n-1\n2\nfirst.pdb\nsecond.pdb\n" + "1\n15001\n2\n" +
                              // first try: the pool cannot be opened, so the questions return
                              "51\n2\n1\n102\n\n\n" +
                              "\n\n\n" + std::string(52, 'e') + "\nb\n\n";
  const auto run = run_here({}, answers);
  ASSERT_EQ(run.status, 0) << run.screen;
  const char* messages[] = {
      " Unrecognized answer. Please reenter\n",
      " ASKNAM -E- File name too long.\n",
      " Maximum number of domains: 10\n",
      " Number of domains must be 0 to 10: -1\n",
      " More than one structures need to be created\n",
      " The number of structures must be at most 15000: 15001\n",
      " Maximum order of harmonics is 50. Number reduced to 50\n",
      " Maximum s value allowed is 1.5. Number reduced to 1.5.\n",
      " The number of points must be at least 2: 1\n",
      " Maximum number of points is 101. Points reduced to 101.\n",
      " ASKNAM -E- File name too long.\n",
  };
  std::size_t at = 0;
  for (const char* message : messages) {
    at = run.screen.find(message, at);
    ASSERT_NE(at, std::string::npos) << message << run.screen;
  }
  EXPECT_EQ(written(), (std::set<std::string>{"juna00.int", "tmp.pdb", "junb00.int",
                                              "Size_lista.txt", "Chainpoolb.log"}));
  const pool::Pool pool = pool::read_pool_file("junb00.int");
  EXPECT_EQ(pool.curves.size(), 2u);
  EXPECT_EQ(pool.s.size(), 101u);  // the answers of the first try stay the defaults
  EXPECT_NEAR(pool.s.back(), 1.5, 1e-12);
  // End of input at a question is a normal end with nothing written.
  remove_written();
  const auto ended = run_here({}, construct_answers(2).substr(0, 14));
  EXPECT_EQ(ended.status, 0);
}

// A sequence file without residue and a domain with an unreadable coordinate are refused and
// asked for again; a switch run stops on them (see the stops above).
TEST_F(ChainpoolRun, DialogueAsksForAnotherFileAfterARefusedOne) {
  write_text("empty.seq", "\n");
  write_text("bad.pdb", "ATOM      1  CA  LYS A   1      1.0xx   2.000   3.000\n");
  const auto run = run_here({}, "\nempty.seq\nlysozyme.seq\n1\nbad.pdb\nfirst.pdb\n0\n");
  EXPECT_EQ(run.status, 0);
  const std::size_t sequence = run.screen.find(" No residue in the sequence file empty.seq\n");
  ASSERT_NE(sequence, std::string::npos) << run.screen;
  EXPECT_NE(run.screen.find(" Number of residues read ................................ : 129\n",
                            sequence), std::string::npos) << run.screen;
  EXPECT_NE(run.screen.find(" Unreadable coordinates in the pdb file bad.pdb\n", sequence),
            std::string::npos) << run.screen;
  EXPECT_NE(run.screen.find("Total number of structures to generate"), std::string::npos);
}

TEST_F(ChainpoolRun, DialogueAsksAgainWhenTheFirstModelCannotBeWritten) {
  fs::create_directory("00001a.pdb");
  const auto run = run_here({"/t"}, construct_answers(2) + "\n\n\n\n\n" + "\n\n\nc\n\n");
  ASSERT_EQ(run.status, 0) << run.screen;
  EXPECT_EQ(written(), (std::set<std::string>{"00001a.pdb", "juna00.int", "Size_lista.txt",
                                              "Chainpoola.log", "00001c.pdb", "00002c.pdb",
                                              "junc00.int", "Chainpoolc.log"}));
  EXPECT_EQ(pool::read_pool_file("junc00.int").curves.size(), 2u);
  // The files of the first try stand empty: they were opened before the model failed.
  EXPECT_EQ(file_contents("juna00.int"), "");
}


// Runs as a user starts them, with their scratch in a folder of the test: two runs that keep
// no model, started together in one folder, each build and read back their own models (the
// marker and every model are the run's scratch) and end well, and the last model stands whole
// under tmp.pdb; a run ended by SIGHUP leaves none of its temporaries behind.
class ChainpoolSharedFolder : public ChainpoolRun {
 protected:
  void SetUp() override {
    ChainpoolRun::SetUp();
    fs::create_directories("tmp");
    tmpdir_.set((fs::current_path() / "tmp").string());
    inputs_ = files();
  }
  static bool temporary_folder_is_empty() { return fs::is_empty("tmp"); }
  pelmo::testing::ScopedVariable tmpdir_{"TMPDIR"};
};

TEST_F(ChainpoolSharedFolder, TwoRunsTogetherAndARunEndedByHangUp) {
  // Each run takes a few tenths of a second: started together, they overlap (two pairs, as
  // a pair may start one run late).
  const std::vector<std::string> words = {"/l", "/seq", "lysozyme.seq", "/nst", "10"};
  for (int pair = 1; pair <= 2; ++pair) {
    SCOPED_TRACE(pair);
    remove_written();
    const auto runs = pelmo::testing::run_together(program_file(), {words, words});
    for (const auto& run : runs) {
      EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
      EXPECT_EQ(pelmo::testing::count_of(run.output, "Wrong PDB"), 0) << run.output;
    }
    EXPECT_EQ(written(), (std::set<std::string>{"tmp.pdb", "juna00.int", "Size_lista.txt",
                                                "Chainpoola.log"}));
    // The last model whole: one Cα record a residue of the 129-residue sequence.
    EXPECT_EQ(pelmo::testing::count_of(file_contents("tmp.pdb"), " CA "), 129);
    EXPECT_EQ(pool::read_pool_file("juna00.int").curves.size(), 10u);
    EXPECT_TRUE(temporary_folder_is_empty());
  }
  // A hang-up while the collecting files are still temporaries.
  remove_written();
  const pelmo::testing::DefaultSignalAction default_action(SIGHUP);
  const std::string script =
      "\"$0\" /l /seq lysozyme.seq /nst 15000 > /dev/null & pid=$!\n"
      "n=0\n"
      "until ls -a | grep -q '[.]part$' || [ $n -ge 2000 ]; do sleep 0.01; n=$((n + 1)); done\n"
      "kill -HUP $pid\nwait $pid\necho \"status $?\"\n";
  const auto run = pelmo::testing::run_process("/bin/sh", {"-c", script, program_file()});
  EXPECT_EQ(run.output, "status 129\n") << "ended by the hang-up: " << run.errors;
  EXPECT_EQ(written(), std::set<std::string>{});
  EXPECT_TRUE(temporary_folder_is_empty());
}

}  // namespace
}  // namespace pelmo::chainpool
