// autopdis in a folder that other users may write to: links planted under the names its
// temporaries once took (.pelmo-<pid>-<n>.part) redirect nothing, and the result it replaces
// keeps the mode its owner gave it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Starts `program` on `argument` in the current folder once `plant` has run with the child's
// process number, as another user's links would be waiting for it; the exit status.
template <typename Plant>
int run_after_planting(const std::string& program, const std::string& argument, Plant plant) {
  int go[2];
  if (pipe(go) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(go[1]);
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(go[0]);
  plant(child);
  if (write(go[1], "x", 1) != 1) return -1;
  close(go[1]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(AutopdisSharedFolder, PlantedLinksRedirectNothingAndTheModeStays) {
  const fs::path top = fs::current_path() / "shared_folder_case";
  fs::remove_all(top);
  fs::create_directories(top / "private");
  fs::create_directories(top / "shared");
  // A folder every user may write to, without the sticky bit that would make the kernel
  // refuse other users' links.
  fs::permissions(top / "shared", fs::perms::all);
  const fs::path victim = top / "private" / "victim";
  std::ofstream(victim) << "the owner's own file\n";
  fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/conalbumin_sans.dat",
                top / "shared" / "lys.dat");
  std::ofstream(top / "shared" / "lys.out") << "an earlier result\n";
  fs::permissions(top / "shared" / "lys.out", fs::perms(0600));
  const fs::path saved = fs::current_path();
  fs::current_path(top / "shared");
  const int status = run_after_planting(
      std::string(PELMO_PROGRAM_DIR) + "/autopdis", "lys.dat", [&](pid_t child) {
        for (int n = 0; n < 64; ++n) {
          const std::string link =
              ".pelmo-" + std::to_string(child) + "-" + std::to_string(n) + ".part";
          fs::create_symlink(victim, link);
          // Planted by another user (nobody).
          if (geteuid() == 0) lchown(link.c_str(), 65534, 65534);
        }
      });
  for (const auto& entry : fs::directory_iterator(".")) {
    if (entry.path().filename().string().rfind(".pelmo-", 0) == 0) fs::remove(entry.path());
  }
  fs::current_path(saved);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(bytes_of(victim), "the owner's own file\n");
  const std::string result = bytes_of(top / "shared" / "lys.out");
  EXPECT_NE(result, "an earlier result\n");
  EXPECT_FALSE(result.empty());
  struct stat info {};
  ASSERT_EQ(stat((top / "shared" / "lys.out").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  fs::remove_all(top);
}

}  // namespace
