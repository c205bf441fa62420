// chainseed at its limits: twelve domains are placed (a thirteenth is refused elsewhere), a
// domain file of 10000 CA atoms is read whole and one of 10001 stops with its message; and its
// model read back by the library's model reader, the one domainlink starts from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "sasdata/dummy_atom_model.hpp"  // for loadam
#include "start_model.hpp"
#include "sys/program_frame.hpp"  // for exit_status_of
#include "sys/units.hpp"          // for ConsoleRedirect

namespace pelmo::domainlink {
namespace {

std::string text_of(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// CA records of one residue name, 3.0 Å apart along x from x0.
std::string ca_records(const char* residue, int count, double x0) {
  std::string text;
  char line[100];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "ATOM  %5d  CA  %3s A%4d    %8.3f%8.3f%8.3f  1.00 10.00\n",
                  i % 100000, residue, i % 10000, x0 + 3.0 * i, 0.0, 0.0);
    text += line;
  }
  return text;
}

struct LimitRun {
  int exit_status = -1;
  std::string screen, status, model;
};

LimitRun run_with(const std::string& answers) {
  std::remove("linkfit.err");
  std::remove("limit_model.pdb");
  ChainseedOptions options;
  options.clock = [] {
    LocalClock c;
    c.hour = 8, c.minute = 30, c.second = 15;
    return c;
  };
  std::istringstream in(answers);
  std::ostringstream out;
  LimitRun run;
  {
    ConsoleRedirect redirect(in, out);
    run.exit_status = exit_status_of([&] { run_chainseed(options); });
  }
  run.screen = out.str();
  run.status = text_of("linkfit.err");
  run.model = text_of("limit_model.pdb");
  return run;
}

TEST(ChainseedLimits, TwelveDomainsArePlaced) {
  // Twelve one-residue domains in a row, each 3 Å from the last: nothing moved or inserted.
  const char* names[] = {"ALA", "ARG", "ASN", "ASP", "CYS", "GLN",
                         "GLU", "GLY", "HIS", "ILE", "LEU", "LYS"};
  std::ofstream("limit12.seq") << "ARNDCQEGHILK\n";
  std::string answers = "limit12.seq\n12\n";
  for (int j = 0; j < 12; ++j) {
    const std::string file = "limit12_" + std::to_string(j) + ".pdb";
    std::ofstream(file) << ca_records(names[j], 1, 3.0 * j);
    answers += file + "\n";
  }
  const LimitRun run = run_with(answers + "N\nlimit_model.pdb\n");
  ASSERT_EQ(run.exit_status, 0) << run.screen;
  EXPECT_EQ(run.screen.find("was moved"), std::string::npos);
  std::istringstream model(run.model);
  std::string line;
  int i = 0;
  while (std::getline(model, line)) {
    ASSERT_LT(i, 12);
    EXPECT_EQ(line.substr(17, 3), names[i]);
    EXPECT_EQ(std::stod(line.substr(30, 8)), 3.0 * i);
    EXPECT_EQ(line.substr(66), " 3 2 201");
    ++i;
  }
  EXPECT_EQ(i, 12);
}

TEST(ChainseedLimits, TenThousandCaAtomsAreReadAndOneMoreStops) {
  std::ofstream("limit_g.seq") << std::string(10000, 'G') << "\n";
  std::ofstream("limit_10000.pdb") << ca_records("GLY", 10000, -1000.0);
  std::ofstream("limit_10001.pdb") << ca_records("GLY", 10001, -1000.0);
  const LimitRun whole = run_with("limit_g.seq\n1\nlimit_10000.pdb\nN\nlimit_model.pdb\n");
  ASSERT_EQ(whole.exit_status, 0) << whole.screen.substr(0, 2000);
  EXPECT_EQ(std::count(whole.model.begin(), whole.model.end(), '\n'), 10000);
  const LimitRun over = run_with("limit_g.seq\n1\nlimit_10001.pdb\n");
  EXPECT_EQ(over.exit_status, 1);
  const std::string message = " - E -- more than 10000 CA atoms in the file limit_10001.pdb";
  EXPECT_NE(over.screen.find(message + "\n"), std::string::npos) << over.screen;
  EXPECT_EQ(over.status, " LinkFit --E- Fatal error running the program\n" + message + "\n");
  EXPECT_EQ(over.model, "");
}

TEST(ChainseedLimits, TheModelReadsBackWithItsCodes) {
  // Two domains (ALA ARG, then HIS ILE 10 Å on) with a tail each side and a loop of 3 bonds.
  std::ofstream("limit_rt.seq") << "GG AR LL HI GGG\n";
  std::ofstream("limit_rt_a.pdb") << ca_records("ALA", 1, 0.0) + ca_records("ARG", 1, 3.0);
  std::ofstream("limit_rt_b.pdb") << ca_records("HIS", 1, 13.0) + ca_records("ILE", 1, 16.0);
  const LimitRun run =
      run_with("limit_rt.seq\n2\nlimit_rt_a.pdb\nlimit_rt_b.pdb\nN\nlimit_model.pdb\n");
  ASSERT_EQ(run.exit_status, 0) << run.screen;
  OpenSpec spec;
  spec.status = FileStatus::existing;
  ASSERT_EQ(open_unit(3, "limit_model.pdb", spec), io_success);
  DummyAtomModel model;
  ASSERT_EQ(loadam("Read", 3, 50000, model), 0);
  close_unit(3);
  ASSERT_EQ(model.count, 11);
  const int marker[] = {0, 0, 3, 3, 0, 0, 3, 3, 0, 0, 0};
  std::istringstream lines(run.model);
  std::string line;
  for (int i = 0; i < 11 && std::getline(lines, line); ++i) {
    EXPECT_EQ(model.core[i], marker[i]) << i;
    EXPECT_EQ(model.current[i], 2) << i;
    EXPECT_EQ(model.allowed[i], 2) << i;
    EXPECT_EQ(model.phases[i][0], 0) << i;
    EXPECT_EQ(model.phases[i][1], 1) << i;
    EXPECT_EQ(model.code(i), 1) << i;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(model.xyz[3 * i + c], std::stod(line.substr(30 + 8 * c, 8)));
  }
  EXPECT_EQ(model.xyz[3 * 2], 0.0);  // the domains stay in their file frame
  EXPECT_EQ(model.xyz[3 * 7], 16.0);
  EXPECT_EQ(run.screen.find("was moved"), std::string::npos);
}

}  // namespace
}  // namespace pelmo::domainlink
