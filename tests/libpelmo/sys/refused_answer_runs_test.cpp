// Programs run as a user would whose input ends at a question asked again because its answer
// was refused: the run fails with status 1 and the refusal's reason as its last line, writes no
// result and leaves its inputs byte for byte as they were. The end of input at a question that
// was not refused still ends the run with status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "case_folder.hpp"   // for CaseFolderTest
#include "subprocess.hpp"    // for run_process
#include "text_files.hpp"    // for write_text
#include "write_faults.hpp"  // for folder_files

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using testing::ProcessRun;
using testing::run_process;

struct RefusedCase {
  std::string name;
  std::string program;
  std::vector<std::string> arguments;
  std::string answers;
  int status;
  std::string last_line;  // in the run's last line (behind the prompts there)
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedAnswerRuns : public testing::CaseFolderTest<RefusedCase> {
 protected:
  RefusedAnswerRuns() : CaseFolderTest("refused") {}
};

// The inputs of every case: the bundled curve, an empty file and one of random-looking bytes.
void make_inputs() {
  fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme_saxs.dat",
                "lysozyme_saxs.dat");
  testing::write_text("empty.dat", "");
  std::string bytes;
  for (unsigned k = 0; k < 300; ++k) bytes += static_cast<char>((k * 197u + 31u) % 256u);
  testing::write_text("binary.dat", bytes);
}

std::string last_line_of(const std::string& output) {
  std::string text = output;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t start = text.rfind('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

TEST_P(RefusedAnswerRuns, EndWithTheReasonAndKeepTheFolder) {
  const RefusedCase& c = GetParam();
  make_inputs();
  const std::map<std::string, std::string> before = testing::folder_files();
  const ProcessRun run =
      run_process(std::string(PELMO_PROGRAM_DIR) + "/" + c.program, c.arguments, {c.answers});
  EXPECT_EQ(run.exit_status, c.status) << run.output << run.errors;
  EXPECT_NE(last_line_of(run.output).find(c.last_line), std::string::npos) << run.output;
  // Nothing written, nothing changed.
  EXPECT_EQ(testing::folder_files(), before);
}

const std::string long_flm_path = "./" + std::string(251, 'a') + ".flm";

// pdis's dialogue up to the kernel-storage file: the defaults, no plot, Rmax 45.
const std::string pdis_to_kernel_name = "\nlysozyme_saxs.dat\n\n\n\n\n\nn\n\n\n\n\n\n45\n\n\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, RefusedAnswerRuns,
    ::testing::Values(
        // The command line's words are the first answers; taken apart by nobody, the dialogue
        // asks for them, and the empty line answers only the first question.
        RefusedCase{"bodyfit_unmatched_quote", "bodyfit",
                    {"q'\"x.dat", "/b", "1", "1", "9999", "3"}, "\n", 1,
                    " Unmatched quotes in the command line, no word taken: "},
        RefusedCase{"bodyfit_body_not_a_number", "bodyfit", {"lysozyme_saxs.dat"}, "abc\n", 1,
                    " Not a number: \"abc\""},
        RefusedCase{"bodyfit_unreadable_data_file", "bodyfit", {"binary.dat"}, "1\n", 1,
                    " Error opening data file binary.dat"},
        RefusedCase{"bodyfit_input_ends_at_a_question", "bodyfit", {"lysozyme_saxs.dat"}, "", 0,
                    " Enter Number of Body"},
        RefusedCase{"hullgen_name_too_long", "hullgen", {long_flm_path}, "", 1,
                    " LOASAV: Error"},
        RefusedCase{"pdis_empty_data_file", "pdis", {}, "\nempty.dat\n\n\n", 1,
                    " No data found on the first data file."},
        RefusedCase{"pdis_binary_data_file", "pdis", {}, "\nbinary.dat\n\n\n", 1,
                    " No data found on the first data file."},
        RefusedCase{"pdis_output_is_the_data", "pdis", {},
                    "\nlysozyme_saxs.dat\nlysozyme_saxs.dat\n", 1,
                    " This file belongs to the job and is not replaced: lysozyme_saxs.dat"},
        RefusedCase{"pdis_kernel_is_the_data", "pdis", {},
                    pdis_to_kernel_name + "lysozyme_saxs.dat\n", 1,
                    " This file belongs to the job and is not replaced: lysozyme_saxs.dat"},
        RefusedCase{"pdis_input_ends_at_a_question", "pdis", {}, "\nlysozyme_saxs.dat\n", 0,
                    " Printer type"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pelmo
