// guinfit run as a subprocess (argument vectors, no shell): option forms, layouts, headers,
// output files and exit statuses, with "Error: " lines on the standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "guinfit.hpp"
#include "guinier_estimate.hpp"
#include "subprocess.hpp"  // for run_process
#include "synthetic_curves.hpp"

namespace pelmo::guinfit {
namespace {

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/guinfit";
const std::string data_dir = PELMO_TEST_DATA_DIR;

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs guinfit with the arguments and collects its streams and exit status.
Outcome run(const std::string& /*tag*/, const std::vector<std::string>& arguments) {
  const pelmo::testing::ProcessRun process = pelmo::testing::run_process(program, arguments);
  return {process.exit_status, process.output, process.errors};
}

// A noisy Guinier curve (Rg 30 Å, I(0) 100) written once for the runs that need a real result;
// named after the process, since the tests of this folder may run at the same time.
const std::string& good_curve() {
  static const std::string path = [] {
    const std::string name = "program_good_curve_" + std::to_string(getpid()) + ".dat";
    testing::write_dat(
        name, testing::noisy_curve(
                  testing::uniform_grid(0.001, 0.1, 200),
                  [](double s) { return testing::guinier_intensity(s, 100, 30); }, 0.01, 5));
    return name;
  }();
  return path;
}

TEST(GuinfitProgram, HelpVersionAndOptionsWithoutFiles) {
  // The usage text, written out: this build sets no support address, so its closing line is
  // left out.
  ASSERT_EQ(support_address(), "");
  EXPECT_EQ(usage_text("guinfit"),
            "USAGE: guinfit [OPTIONS] <DATAFILE(S)>\n"
            "\n"
            "Estimation of radius of gyration from SAS data by Guinier approximation.\n"
            "\n"
            "Output: estimated Rg, standard deviation of Rg, estimated I(0), standard\n"
            "deviation of I(0), first point of chosen Guinier interval, last point of chosen\n"
            "Guinier interval, estimated data quality, aggregation check.\n"
            "\n"
            "Known options:\n"
            "  -h, --help                print this help, then exit\n"
            "  -v, --version             print version information, then exit\n"
            "  -o, --output <FILE>       relative or absolute file path to save result\n"
            "  -f, --format <FORMAT>     output format, one of: csv, ssv, table\n"
            "      --mininterval <VALUE> minimum interval length in points (default: 10)\n"
            "      --smaxrg <VALUE>      maximum Smax*Rg value (default: 1.3)\n"
            "      --sminrg <VALUE>      maximum Smin*Rg value (default: 1.0)\n");
  const std::string usage = usage_text(program);
  ASSERT_EQ(usage.substr(0, 7 + program.size() + 26),
            "USAGE: " + program + " [OPTIONS] <DATAFILE(S)>\n\n");
  const std::string table =
      "File              Rg  stdev  I(0)    stdev  Guinier points   Quality\n";
  const std::string csv =
      "File,Rg,Rg StDev,I(0),I(0) StDev,First point,Last point,Quality,Aggregated\n";
  struct Row {
    std::vector<std::string> arguments;
    std::string out;
  };
  const Row rows[] = {
      {{"-h"}, usage},
      {{"--help"}, usage},
      {{"/h"}, usage},
      {{"/help"}, usage},
      {{"a.dat", "-h", "-v"}, usage},  // acts when met; later arguments are not examined
      {{"-v"}, "guinfit 2.0 (r486)\n"},
      {{"--version"}, "guinfit 2.0 (r486)\n"},
      {{"/v"}, "guinfit 2.0 (r486)\n"},
      {{"/version", "-h"}, "guinfit 2.0 (r486)\n"},
      {{"-f", "csv"}, csv},
      {{"--mininterval", "5"}, table},
      {{"-f", "ssv"}, ""},
      {{"--format", "nonsense", "--sminrg", "0.5"}, table},
  };
  int k = 0;
  for (const Row& row : rows) {
    const Outcome outcome = run("help_" + std::to_string(k++), row.arguments);
    EXPECT_EQ(outcome.status, 0) << k;
    EXPECT_EQ(outcome.out, row.out) << k;
    EXPECT_EQ(outcome.err, "") << k;
  }
  // No argument at all is a usage error: the same text, status 1.
  const Outcome bare = run("help_bare", {});
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.out, usage);
  EXPECT_EQ(bare.err, "");
}

TEST(GuinfitProgram, UnreadableFilesGetInitialValuesAndStatusOne) {
  const std::string missing = "no_such_curve.dat";
  const std::string no_reader = "curve.txt";
  const std::string empty_block = data_dir + "/five_columns.dat";
  const std::string not_found = "Error: no_such_curve.dat: No such file or directory\n";
  mkdir("curve_directory.dat", 0755);
  struct Row {
    std::vector<std::string> arguments;
    int status;
    std::string out, err;
  };
  const Row rows[] = {
      {{missing},
       1,
       "Rg   =   nan +/- nan (nan%)\nI(0) =   nan +/- nan\nPoints   0 to -1 (0 total)\n"
       "Quality: 0%\n(Searched from point -1 to -1, 0 intervals analysed)\n",
       not_found},
      {{"-f", "ssv", missing}, 1, "nan nan nan nan 0 -1 0 0 no_such_curve.dat\n", not_found},
      {{"-f", "csv", "-f", "ssv", missing},
       1,
       "nan nan nan nan 0 -1 0 0 no_such_curve.dat\n",
       not_found},
      {{"/f", "csv", missing},
       1,
       "File,Rg,Rg StDev,I(0),I(0) StDev,First point,Last point,Quality,Aggregated\n"
       "no_such_curve.dat,nan,nan,nan,nan,0,-1,0,0\n",
       not_found},
      // A final "-o" is a second data file: table layout, a line for each, two errors.
      {{missing, "-o"},
       1,
       "File              Rg  stdev  I(0)    stdev  Guinier points   Quality\n"
       "no_such_curve.da   nan nan%  nan      nan%    0- -1 (  0)     0% \n"
       "-o                 nan nan%  nan      nan%    0- -1 (  0)     0% \n",
       not_found + "Error: -o: unknown file type (expected .dat, .fit, .fir, .int or .out)\n"},
      {{"-f", "ssv", no_reader},
       1,
       "nan nan nan nan 0 -1 0 0 curve.txt\n",
       "Error: curve.txt: unknown file type (expected .dat, .fit, .fir, .int or .out)\n"},
      // A directory opens but cannot be read.
      {{"-f", "ssv", "curve_directory.dat"},
       1,
       "nan nan nan nan 0 -1 0 0 curve_directory.dat\n",
       "Error: curve_directory.dat: Is a directory\n"},
      // A file that is read but holds no usable block has no result: an error.
      {{"-f", "ssv", empty_block},
       1,
       "nan nan nan nan 0 -1 0 0 " + empty_block + "\n",
       "Error: " + empty_block + ": the file holds no data\n"},
      // A minimum interval of letters is 0, which the search refuses: no interval, an error.
      {{"-f", "ssv", "--mininterval", "abc", good_curve()},
       1,
       "nan nan nan nan 0 -1 0 0 " + good_curve() + "\n",
       "Error: " + good_curve() + ": no Guinier interval found\n"},
  };
  int k = 0;
  for (const Row& row : rows) {
    const Outcome outcome = run("unreadable_" + std::to_string(k++), row.arguments);
    EXPECT_EQ(outcome.status, row.status) << k;
    EXPECT_EQ(outcome.out, row.out) << k;
    EXPECT_EQ(outcome.err, row.err) << k;
  }
}

TEST(GuinfitProgram, ResultsOfARealCurveInEachLayout) {
  const GuinierResult expected = estimate(good_curve(), 10, 1.0, 1.304999);
  ASSERT_GT(expected.interval_count, 0u);
  EXPECT_NEAR(expected.rg, 30, 3 * expected.rg_sigma);

  const Outcome human = run("real_human", {good_curve()});
  EXPECT_EQ(human.status, 0);
  EXPECT_EQ(human.err, "");
  EXPECT_EQ(human.out.substr(0, 9), "Rg   =   ");
  EXPECT_EQ(std::count(human.out.begin(), human.out.end(), '\n'), 5);  // not aggregated

  const Outcome ssv = run("real_ssv", {"/f", "ssv", "/mininterval", "10", "/smaxrg", "1.304999",
                                       "/sminrg", "1.0", good_curve()});
  std::istringstream fields(ssv.out);
  double rg = 0, rg_sigma = 0, i0 = 0, i0_sigma = 0, quality = 0;
  int first = 0, last = 0, aggregated = -1;
  std::string name;
  fields >> rg >> rg_sigma >> i0 >> i0_sigma >> first >> last >> quality >> aggregated >> name;
  EXPECT_NEAR(rg, expected.rg, 1e-4 * expected.rg);
  EXPECT_NEAR(i0, expected.i0, 1e-4 * expected.i0);
  EXPECT_EQ(first, expected.first);
  EXPECT_EQ(last, expected.last);
  EXPECT_EQ(aggregated, 0);
  EXPECT_EQ(name, good_curve());

  // Two files: the table layout with its header; changed limits change the result.
  const Outcome table = run("real_table", {good_curve(), good_curve()});
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 3);
  const Outcome narrow = run("real_narrow", {"-f", "ssv", "--smaxrg", "0.9", good_curve()});
  std::istringstream narrow_fields(narrow.out);
  double narrow_rg = 0, skip = 0;
  int narrow_first = 0, narrow_last = 0;
  narrow_fields >> narrow_rg >> skip >> skip >> skip >> narrow_first >> narrow_last;
  EXPECT_LT(narrow_last, last);
}

TEST(GuinfitProgram, CurvesOutOfOrderOrWithNonFiniteRows) {
  // The points of the good curve as lines "s I σ" after its header.
  std::istringstream in(file_text(good_curve()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto write = [&](const std::string& name, const std::vector<std::string>& body) {
    std::ofstream out(name);
    for (const std::string& line : body) out << line << "\n";
  };
  // s descending: an error naming the file, not a meaningless Rg with status 0.
  std::vector<std::string> reversed = {lines[0]};
  reversed.insert(reversed.end(), lines.rbegin(), lines.rend() - 1);
  write("order_reversed.dat", reversed);
  const Outcome backwards = run("order_reversed", {"-f", "ssv", "order_reversed.dat"});
  EXPECT_EQ(backwards.status, 1);
  EXPECT_EQ(backwards.err, "Error: order_reversed.dat: s values do not ascend\n");
  EXPECT_EQ(backwards.out, "nan nan nan nan 0 -1 0 0 order_reversed.dat\n");
  // A nan row among the first ones, and one further on: the rows keep their numbers (the
  // first made the rows before it header, the second ended the block), so the result
  // equals that of the curve with those points left out in place.
  const Outcome plain = run("order_plain", {"-f", "ssv", good_curve()});
  for (const std::size_t row : {3u, 40u}) {
    std::vector<std::string> with_nan = lines, without = lines;
    std::istringstream fields(lines[row]);
    std::string s_text;
    fields >> s_text;
    with_nan[row] = s_text + " nan 1";
    without[row] = s_text + " -1 1";  // a point the search leaves out in the same way
    write("order_nan.dat", with_nan);
    write("order_negative.dat", without);
    const Outcome nan_rows = run("order_nan", {"-f", "ssv", "order_nan.dat"});
    const Outcome negative = run("order_negative", {"-f", "ssv", "order_negative.dat"});
    EXPECT_EQ(nan_rows.status, 0) << row;
    EXPECT_EQ(nan_rows.err,
              "Warning: order_nan.dat: rows with not-a-number or infinite values left out: 1\n")
        << row;
    EXPECT_EQ(nan_rows.out.substr(0, nan_rows.out.rfind(' ')),
              negative.out.substr(0, negative.out.rfind(' ')))
        << row;
  }
  EXPECT_EQ(plain.status, 0);
}

TEST(GuinfitProgram, OutputFiles) {
  // A run that fails (a data file missing or without data) makes no output file and leaves
  // an earlier one as it was; the standard output stays empty.
  std::filesystem::remove("files_result.csv");
  const Outcome csv = run("files_csv", {"-o", "files_result.csv", "no_such_curve.dat"});
  EXPECT_EQ(csv.status, 1);
  EXPECT_EQ(csv.out, "");
  EXPECT_FALSE(std::filesystem::exists("files_result.csv"));
  std::ofstream("files_result.csv") << "earlier\n";
  const Outcome ssv =
      run("files_ssv", {"-o", "files_result.csv", "-f", "ssv", data_dir + "/five_columns.dat"});
  EXPECT_EQ(ssv.status, 1);  // the file holds no data
  EXPECT_EQ(file_text("files_result.csv"), "earlier\n");
  // The layout follows the output name.
  const Outcome layout = run("files_layout", {"-o", "files_result.csv", good_curve()});
  EXPECT_EQ(layout.status, 0);
  EXPECT_EQ(layout.out, "");
  EXPECT_EQ(file_text("files_result.csv").substr(0, 17), "File,Rg,Rg StDev,");

  // xml is refused before the output file is touched: an existing file keeps its content.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-f", "xml", "-o", "files_keep.xml", good_curve()},
        std::vector<std::string>{"-o", "files_keep.xml", good_curve()}}) {
    std::ofstream("files_keep.xml") << "keep\n";
    const Outcome xml = run("files_xml", arguments);
    EXPECT_EQ(xml.status, 1);
    EXPECT_EQ(xml.err, "Error: XML format not supported yet.\n");
    EXPECT_EQ(xml.out, "");
    EXPECT_EQ(file_text("files_keep.xml"), "keep\n");
  }
  // Without a data file xml writes nothing and is no error; an existing output file is not
  // emptied either, whether xml comes from the format option or from the output name.
  EXPECT_EQ(run("files_xml_empty", {"-f", "xml"}).status, 0);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-f", "xml", "-o", "files_keep.xml"},
        std::vector<std::string>{"-o", "files_keep.xml"}}) {
    std::ofstream("files_keep.xml") << "keep\n";
    const Outcome xml = run("files_xml_no_data", arguments);
    EXPECT_EQ(xml.status, 0);
    EXPECT_EQ(xml.err, "");
    EXPECT_EQ(xml.out, "");
    EXPECT_EQ(file_text("files_keep.xml"), "keep\n");
  }

  const Outcome no_directory = run("files_nodir", {"-o", "no_such_dir/r.txt", good_curve()});
  EXPECT_EQ(no_directory.status, 1);
  EXPECT_EQ(no_directory.err, "Error: no_such_dir/r.txt: No such file or directory\n");

  // An output that is one of the data files, under any name, is refused before it is opened:
  // "-o X X" emptied X and ended with status 0.
  const std::string curve_copy = "files_own_output.dat";
  std::ofstream(curve_copy) << file_text(good_curve());
  unlink("files_own_output_link.dat");
  ASSERT_EQ(link(curve_copy.c_str(), "files_own_output_link.dat"), 0);
  for (const std::string& output :
       {curve_copy, "./" + curve_copy, std::string("files_own_output_link.dat")}) {
    const Outcome own = run("files_own", {"-o", output, good_curve(), curve_copy});
    EXPECT_EQ(own.status, 1) << output;
    EXPECT_EQ(own.err, "Error: " + output + ": the output file is one of the data files\n");
    EXPECT_EQ(own.out, "");
    EXPECT_EQ(file_text(curve_copy), file_text(good_curve())) << output;
  }

  // A write that fails (a full device) ends with an error line and status 1.
  const Outcome full = run("files_full", {"-o", "/dev/full", good_curve()});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "Error: /dev/full: No space left on device\n");
}

std::string md5_of(const std::string& name) {
  return pelmo::testing::run_process("/usr/bin/md5sum", {name}).output;
}

// The -o file by the output service's rules: a link planted at the name its temporary once
// had leads nowhere, a replaced file keeps its mode, and another user's link in a sticky
// shared folder is refused; the data file and the link's target keep their bytes.
TEST(GuinfitProgram, OutputFilesByTheOutputServiceRules) {
  namespace fs = std::filesystem;
  const std::string data = good_curve();
  const std::string data_md5 = md5_of(data);
  std::ofstream("rules_victim.txt") << "another file\n";
  const std::string victim_md5 = md5_of("rules_victim.txt");
  fs::remove(".rules_res.csv.part");
  fs::create_symlink("rules_victim.txt", ".rules_res.csv.part");
  const Outcome planted = run("rules_planted", {data, "-o", "rules_res.csv"});
  EXPECT_EQ(planted.status, 0) << planted.err;
  EXPECT_EQ(file_text("rules_res.csv").substr(0, 17), "File,Rg,Rg StDev,");
  EXPECT_EQ(md5_of("rules_victim.txt"), victim_md5);
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename().string().rfind(".pelmo-", 0), std::string::npos)
        << entry.path();
  }
  fs::remove(".rules_res.csv.part");

  std::ofstream("rules_r.txt") << "earlier\n";
  ASSERT_EQ(chmod("rules_r.txt", 0600), 0);
  const Outcome mode = run("rules_mode", {data, "-o", "rules_r.txt"});
  EXPECT_EQ(mode.status, 0) << mode.err;
  struct stat info {};
  ASSERT_EQ(stat("rules_r.txt", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_NE(file_text("rules_r.txt"), "earlier\n");

  if (geteuid() == 0) {
    // As root, a link that nobody made in a folder open to all with the sticky bit.
    fs::create_directories("rules_shared");
    ASSERT_EQ(chmod("rules_shared", 01777), 0);
    fs::create_symlink("../rules_victim.txt", "rules_shared/out.txt");
    ASSERT_EQ(lchown("rules_shared/out.txt", 65534, 65534), 0);
    const Outcome foreign = run("rules_foreign", {data, "-o", "rules_shared/out.txt"});
    EXPECT_EQ(foreign.status, 1);
    EXPECT_EQ(foreign.err, "Error: rules_shared/out.txt: the output file is a link of another "
                           "user in a shared folder\n");
    EXPECT_EQ(md5_of("rules_victim.txt"), victim_md5);
    // The user's own link there still replaces the file it names.
    ASSERT_EQ(lchown("rules_shared/out.txt", 0, 0), 0);
    const Outcome own = run("rules_own", {data, "-o", "rules_shared/out.txt"});
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_TRUE(fs::is_symlink("rules_shared/out.txt"));
    EXPECT_NE(md5_of("rules_victim.txt"), victim_md5);
    fs::remove_all("rules_shared");
  }
  EXPECT_EQ(md5_of(data), data_md5);
}

}  // namespace
}  // namespace pelmo::guinfit
