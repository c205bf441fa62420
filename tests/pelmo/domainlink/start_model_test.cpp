// chainseed end to end on small domain files written by the tests: domains placed at their
// match in the sequence, loops and terminal chains of 3.8-Å bonds, the move of a domain too far
// for its loop (to 2.508 Å a bond), centring, the record columns byte for byte, one clock one
// model, residue numbers past 9999, the answers asked again, and every stop with its status file.
#include "start_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chain_generation.hpp"   // for Point, ca_distance
#include "subprocess.hpp"
#include "sys/program_frame.hpp"  // for exit_status_of
#include "sys/units.hpp"          // for ConsoleRedirect

namespace pelmo::domainlink {
namespace {

struct CaAtom {
  const char* residue;
  Point xyz;
};

std::string text_of(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// A domain file: a header line, the CA records with their N and C neighbours, a HETATM.
void write_domain(const std::string& name, const std::vector<CaAtom>& atoms) {
  std::string text = "HEADER    TEST DOMAIN\n";
  char line[100];
  int serial = 1;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const Point& p = atoms[i].xyz;
    for (const char* atom : {" N  ", " CA ", " C  "}) {
      const double dx = atom[1] == 'N' ? -0.5 : atom[1] == 'C' && atom[2] == ' ' ? 0.5 : 0.0;
      std::snprintf(line, sizeof line, "ATOM  %5d %s %3s A%4d    %8.3f%8.3f%8.3f  1.00 10.00\n",
                    serial++, atom, atoms[i].residue, static_cast<int>(i) + 1, p[0] + dx, p[1],
                    p[2]);
      text += line;
    }
  }
  text += "HETATM 9999  O   HOH A 999       1.000   2.000   3.000  1.00 10.00\nEND\n";
  write_file(name, text);
}

// A straight domain of the given residues, 3.8 Å apart along x from `start`.
std::vector<CaAtom> straight(const std::vector<const char*>& residues, const Point& start) {
  std::vector<CaAtom> atoms;
  for (std::size_t i = 0; i < residues.size(); ++i)
    atoms.push_back({residues[i], {start[0] + 3.8 * i, start[1], start[2]}});
  return atoms;
}

struct ModelResidue {
  std::string line, name;
  int serial = 0, number = 0, marker = -1;
  Point xyz{};
};

std::vector<ModelResidue> read_model(const std::string& name) {
  std::vector<ModelResidue> model;
  std::istringstream in(text_of(name));
  std::string line;
  while (std::getline(in, line)) {
    ModelResidue r;
    r.line = line;
    r.serial = std::stoi(line.substr(6, 5));
    r.name = line.substr(17, 3);
    r.number = std::stoi(line.substr(22, 4));
    for (int c = 0; c < 3; ++c) r.xyz[c] = std::stod(line.substr(30 + 8 * c, 8));
    r.marker = std::stoi(line.substr(66, 2));
    model.push_back(r);
  }
  return model;
}

struct SeedRun {
  int exit_status = -1;
  std::string screen, status;
  std::vector<ModelResidue> model;
};

SeedRun run_chainseed_with(const std::string& answers, int hour = 13, int minute = 45,
                       int second = 7, const std::string& model_file = "") {
  std::remove("linkfit.err");
  if (!model_file.empty()) std::remove(model_file.c_str());
  ChainseedOptions options;
  options.clock = [=] {
    LocalClock c;
    c.year = 2026, c.hour = hour, c.minute = minute, c.second = second;
    return c;
  };
  std::istringstream in(answers);
  std::ostringstream out;
  SeedRun run;
  {
    ConsoleRedirect redirect(in, out);
    run.exit_status = exit_status_of([&] { run_chainseed(options); });
  }
  run.screen = out.str();
  run.status = text_of("linkfit.err");
  if (!model_file.empty()) run.model = read_model(model_file);
  return run;
}

double distance(const Point& a, const Point& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(Chainseed, OneDomainCoveringTheSequence) {
  write_file("one.seq", "ACDEF\n");
  write_domain("one.pdb", straight({"ALA", "CYS", "ASP", "GLU", "PHE"}, {-3.8, 1.25, -2.5}));
  // Not centred: the domain's own coordinates, every column as written.
  SeedRun kept = run_chainseed_with("one.seq\n1\none.pdb\nN\none_model\n", 13, 45, 7, "one_model.pdb");
  ASSERT_EQ(kept.exit_status, 0) << kept.screen;
  ASSERT_EQ(kept.model.size(), 5u);
  EXPECT_EQ(kept.model[2].line,
            "ATOM      3  CA  ASP     3       3.800   1.250  -2.500  1.00 20.00 3 2 201");
  for (const ModelResidue& r : kept.model) EXPECT_EQ(r.marker, 3);
  EXPECT_NE(kept.screen.find("Number of residues read ................................ : 5"),
            std::string::npos)
      << kept.screen;
  EXPECT_EQ(kept.status, "");  // no status file after a normal end
  // Centred (the default answer): the mean at the origin.
  SeedRun centred = run_chainseed_with("one.seq\n1\none.pdb\n\none_model.pdb\n", 13, 45, 7,
                                   "one_model.pdb");
  ASSERT_EQ(centred.exit_status, 0);
  EXPECT_EQ(centred.model[2].line,
            "ATOM      3  CA  ASP     3       0.000   0.000   0.000  1.00 20.00 3 2 201");
  EXPECT_NEAR(centred.model[0].xyz[0], -7.6, 1e-9);
}

// Every bond of the model that touches a generated residue, or joins two domains, as read back
// from the file: F8.3 rounds each coordinate by up to 5e-4 Å, a bond by up to 1.8e-3 Å.
void expect_generated_bonds(const std::vector<ModelResidue>& model, const char* what) {
  for (std::size_t i = 1; i < model.size(); ++i) {
    if (model[i - 1].marker == 3 && model[i].marker == 3) continue;
    EXPECT_NEAR(distance(model[i - 1].xyz, model[i].xyz), ca_distance, 1.8e-3) << what << " " << i;
  }
}

TEST(Chainseed, LoopsAndTerminalChainsOfCaBonds) {
  // MW + ACDEF + LLLLLL (a loop of 7 bonds) + GHIK + WWW; the second domain 17.9 Å away.
  write_file("two.seq", "MW ACDEF LLLLLL\nGHIKWWW\n");
  write_domain("two_a.pdb", straight({"ALA", "CYS", "ASP", "GLU", "PHE"}, {0, 0, 0}));
  write_domain("two_b.pdb", straight({"GLY", "HIS", "ILE", "LYS"}, {30, 10, 0}));
  const std::string answers = "two.seq\n2\ntwo_a.pdb\ntwo_b.pdb\nN\ntwo_model.pdb\n";
  SeedRun a = run_chainseed_with(answers, 13, 45, 7, "two_model.pdb");
  ASSERT_EQ(a.exit_status, 0) << a.screen;
  ASSERT_EQ(a.model.size(), 20u);
  EXPECT_EQ(a.screen.find("was moved"), std::string::npos);
  const std::string names[] = {"MET", "TRP", "ALA", "CYS", "ASP", "GLU", "PHE", "LEU", "LEU",
                               "LEU", "LEU", "LEU", "LEU", "GLY", "HIS", "ILE", "LYS", "TRP",
                               "TRP", "TRP"};
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(a.model[i].name, names[i]);
    EXPECT_EQ(a.model[i].serial, i + 1);
    EXPECT_EQ(a.model[i].number, i + 1);
    EXPECT_EQ(a.model[i].marker, (i >= 2 && i <= 6) || (i >= 13 && i <= 16) ? 3 : 0) << i;
    EXPECT_EQ(a.model[i].line.substr(66), a.model[i].marker == 3 ? " 3 2 201" : " 0 2 201");
  }
  EXPECT_EQ(a.model[13].xyz, (Point{30, 10, 0}));  // the domains stay where their files put them
  expect_generated_bonds(a.model, "two");
  // The same clock gives the same model; another clock other tails and the same loop.
  SeedRun again = run_chainseed_with(answers, 13, 45, 7, "two_model.pdb");
  SeedRun other = run_chainseed_with(answers, 9, 5, 2, "two_model.pdb");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(again.model[i].line, a.model[i].line);
  EXPECT_NE(other.model[0].line, a.model[0].line);
  EXPECT_NE(other.model[19].line, a.model[19].line);
  for (int i = 2; i < 17; ++i) EXPECT_EQ(other.model[i].line, a.model[i].line) << i;
  expect_generated_bonds(other.model, "other clock");
}

TEST(Chainseed, DomainsTooFarForTheirLoopAreMoved) {
  struct Row {
    const char* sequence;
    Point second_start;  // the first domain ends at (0, 0, 0)
    int bonds;
    bool moved;
  };
  for (const Row& r : {Row{"ACDEGHIK", {5, 6, 0}, 1, true},          // adjacent, 7.8 Å apart
                       Row{"ACDEGHIK", {3.0, 1.0, 0.5}, 1, false},   // adjacent, near enough
                       Row{"ACDELGHIK", {7.6, 0, 0}, 2, true},       // exactly 3.8·n
                       Row{"ACDELLLGHIK", {10, 4, -3}, 4, false},    // 11.6 Å for 4 bonds
                       Row{"ACDELLGHIK", {40, 0, 0}, 3, true}}) {   // far away
    write_file("far.seq", std::string(r.sequence) + "\n");
    write_domain("far_a.pdb", straight({"ALA", "CYS", "ASP", "GLU"}, {-11.4, 0, 0}));
    write_domain("far_b.pdb", straight({"GLY", "HIS", "ILE", "LYS"}, r.second_start));
    SeedRun run = run_chainseed_with("far.seq\n2\nfar_a.pdb\nfar_b.pdb\nN\nfar_model.pdb\n", 1, 2, 3,
                                 "far_model.pdb");
    ASSERT_EQ(run.exit_status, 0) << run.screen;
    const std::size_t at = run.screen.find(" Too small number of residues in the loop: subunit # 2 was moved\n");
    EXPECT_EQ(at != std::string::npos, r.moved) << r.sequence << run.screen;
    const Point end = run.model[3].xyz, start = run.model[4 + r.bonds - 1].xyz;
    const double gap = distance(end, start);
    if (r.moved) {
      EXPECT_NEAR(gap, 2.508 * r.bonds, 2e-3) << r.sequence;
      // The whole second domain moved by one shift, along the line of the ends.
      const Point last = run.model[run.model.size() - 1].xyz;
      EXPECT_NEAR(distance(start, last), 3 * 3.8, 2e-3);
    } else {
      EXPECT_NEAR(gap, distance({0, 0, 0}, r.second_start), 1e-3) << r.sequence;
    }
    if (r.bonds > 1) expect_generated_bonds(run.model, r.sequence);
  }
}

TEST(Chainseed, ResidueNumbersPastFourDigitsWrap) {
  write_file("long.seq", "C" + std::string(9999, 'G') + "\n");
  write_domain("long.pdb", straight({"CYS"}, {0, 0, 0}));
  SeedRun run = run_chainseed_with("long.seq\n1\nlong.pdb\n\nlong_model.pdb\n", 23, 59, 59,
                               "long_model.pdb");
  ASSERT_EQ(run.exit_status, 0) << run.screen.substr(0, 2000);
  ASSERT_EQ(run.model.size(), 10000u);
  EXPECT_EQ(run.model[9998].line.substr(6, 20), " 9999  CA  GLY  9999");
  EXPECT_EQ(run.model[9999].line.substr(6, 20), "10000  CA  GLY     0");
  expect_generated_bonds(run.model, "long");
}

TEST(Chainseed, NamesThatDoNotOpenAreAskedAgain) {
  write_file("again.seq", "ACD\n");
  write_domain("again.pdb", straight({"ALA", "CYS", "ASP"}, {0, 0, 0}));
  SeedRun run = run_chainseed_with("again.seq\n1\nnot_there.pdb\nagain\n\n/no/such/folder/x\nagain_model\n",
                               1, 1, 1, "again_model.pdb");
  ASSERT_EQ(run.exit_status, 0) << run.screen;
  EXPECT_EQ(run.model.size(), 3u);
  std::size_t asked = 0;
  for (std::size_t at = 0; (at = run.screen.find("Input pdb file name", at)) != std::string::npos; ++at)
    ++asked;
  EXPECT_EQ(asked, 2u);
  EXPECT_NE(run.screen.find("Output pdb file name", run.screen.find("Output pdb file name") + 1),
            std::string::npos);
  // The input ends where a refused name is asked again: the reason and status 1.
  for (const auto& [answers, reason] :
       {std::pair{"again.seq\n1\nnot_there.pdb\n",
                  " Error -- cannot open the file not_there.pdb: no such file\n"},
        std::pair{"again.seq\n1\nagain\n\n/no/such/folder/x\n",
                  " Error -- cannot write the file /no/such/folder/x.pdb: No such file or "
                  "directory\n"}}) {
    run = run_chainseed_with(answers, 1, 1, 1);
    EXPECT_EQ(run.exit_status, 1) << answers;
    EXPECT_TRUE(run.screen.ends_with(":  " + std::string(reason).substr(1))) << run.screen;
  }
  // A sequence file that does not open gives an empty sequence, and the user is told why.
  run = run_chainseed_with("missing.seq\n", 1, 1, 1);
  EXPECT_NE(run.screen.find(":  Error -- cannot open the file missing.seq: no such file\n"),
            std::string::npos)
      << run.screen;
}

TEST(Chainseed, EveryStopExitsOneAndLeavesItsStatusFile) {
  write_file("stop.seq", "ACDEFGHIK\n");
  write_file("stop_lower.seq", "ACDEf\n");
  write_file("stop_long.seq", std::string(10001, 'A') + "\n");
  write_domain("stop_ok.pdb", straight({"ALA", "CYS"}, {0, 0, 0}));
  write_domain("stop_unknown.pdb", straight({"ALA", "CYS", "XYZ", "GLU"}, {0, 0, 0}));
  write_domain("stop_nomatch.pdb", straight({"TRP", "TRP"}, {0, 0, 0}));
  write_domain("stop_longer.pdb", straight({"ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HIS",
                                            "ILE", "LYS", "LEU"}, {0, 0, 0}));
  write_file("stop_empty.pdb", "HEADER    NO CA\nHETATM    1  O   HOH A   1       1.000   2.000   3.000\n");
  struct Row {
    std::string answers, message;
  };
  const std::vector<Row> rows = {
      {"stop.seq\n\n", " - E -- the number of domains must be 1 to 12"},
      {"stop.seq\n13\n", " - E -- the number of domains must be 1 to 12"},
      {"stop.seq\n-1\n", " - E -- the number of domains must be 1 to 12"},
      {"stop_lower.seq\n", " INVSEQ --E- Unknown residue encounteredf"},
      {"stop_long.seq\n", " - E -- more than 10000 residues in the sequence"},
      {"stop.seq\n1\nstop_unknown.pdb\n", " Unknown residue, string no. 2 XYZ"},
      {"stop.seq\n1\nstop_nomatch.pdb\n",
       " - E -- sequence alignment failed check your sequence and/or pdb files"},
      {"stop.seq\n1\nstop_longer.pdb\n",
       " - E -- sequence alignment failed check your sequence and/or pdb files"},
      {"stop.seq\n2\nstop_ok.pdb\nstop_ok.pdb\n",  // the second copy has no match after the first
       " - E -- sequence alignment failed check your sequence and/or pdb files"},
      {"missing.seq\n1\nstop_ok.pdb\n",  // no sequence file: no residues
       " - E -- sequence alignment failed check your sequence and/or pdb files"},
      {"stop.seq\n1\nstop_empty.pdb\n", " - E -- no CA atoms in the file stop_empty.pdb"},
  };
  for (const Row& r : rows) {
    SeedRun run = run_chainseed_with(r.answers);
    EXPECT_EQ(run.exit_status, 1) << r.answers;
    EXPECT_NE(run.screen.find(r.message + "\n"), std::string::npos) << r.answers << run.screen;
    EXPECT_EQ(run.status, " LinkFit --E- Fatal error running the program\n" + r.message + "\n")
        << r.answers;
  }
  // End of input at a question ends the run normally, without a status file.
  SeedRun ended = run_chainseed_with("stop.seq\n1\n");
  EXPECT_EQ(ended.exit_status, 0);
  EXPECT_EQ(ended.status, "");
}

TEST(Chainseed, TheProgramItself) {
  // The executable: a normal run exits 0 and writes its model, a stop exits 1 with its status.
  write_file("program.seq", "ACD\n");
  write_domain("program.pdb", straight({"ALA", "CYS", "ASP"}, {0, 0, 0}));
  std::remove("program_model.pdb");
  std::remove("linkfit.err");
  const std::string program = std::string(PELMO_PROGRAM_DIR) + "/chainseed";
  const testing::ProcessRun good =
      testing::run_process(program, {}, {"program.seq\n1\nprogram.pdb\nY\nprogram_model\n"});
  EXPECT_EQ(good.exit_status, 0) << good.output << good.errors;
  EXPECT_EQ(read_model("program_model.pdb").size(), 3u);
  EXPECT_EQ(text_of("linkfit.err"), "");
  const testing::ProcessRun bad = testing::run_process(program, {}, {"program.seq\n0\n"});
  EXPECT_EQ(bad.exit_status, 1);
  EXPECT_NE(bad.output.find(" - E -- the number of domains must be 1 to 12\n"), std::string::npos)
      << bad.output;
  EXPECT_EQ(text_of("linkfit.err"), " LinkFit --E- Fatal error running the program\n"
                                    " - E -- the number of domains must be 1 to 12\n");
}

}  // namespace
}  // namespace pelmo::domainlink
