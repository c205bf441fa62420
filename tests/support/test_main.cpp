// The main of every test program: the tests run in a fresh folder of their own below $TMPDIR
// (or /tmp), which is also TMPDIR for them and for every program they start, so that the
// scratch files of the tests, of the programs and of the window layer (its XDG runtime folder)
// all land there; the folder is removed when the tests end. PELMO_KEEP_TEST_FILES=1 keeps it
// for a look after a failure (its name is printed).
#include <gtest/gtest.h>
#include <stdlib.h>  // for mkdtemp, setenv
#include <unistd.h>  // for chdir

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The child of a "threadsafe" death test runs this main again inside its parent's folder.
bool is_death_test_child(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) return true;
  }
  return false;
}

// A new empty folder below $TMPDIR (or /tmp); empty when it cannot be made.
std::string make_test_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") +
                        "/pelmo-test-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return {};
  return name.data();
}

// Gives the owner every right on the folder and on each folder below it, so that the folders
// a test made read-only can be emptied.
void open_folders(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
  fs::recursive_directory_iterator entry(root, fs::directory_options::skip_permission_denied,
                                         error);
  for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    if (entry->is_directory(error) && !entry->is_symlink(error))
      fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  if (!is_death_test_child(argc, argv)) {
    folder = make_test_folder();
    if (folder.empty() || chdir(folder.c_str()) != 0) {
      std::perror("pelmo tests: no temporary folder");
      return 1;
    }
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  if (!folder.empty()) {
    const char* keep = std::getenv("PELMO_KEEP_TEST_FILES");
    if (keep != nullptr && *keep != '\0' && *keep != '0') {
      std::fprintf(stderr, "pelmo tests: files kept in %s\n", folder.c_str());
    } else {
      std::error_code error;
      std::filesystem::current_path("/", error);
      open_folders(folder);
      std::filesystem::remove_all(folder, error);
    }
  }
  return status;
}
