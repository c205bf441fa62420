// The working folder of a benchmark: a fresh folder below the temporary folder ($TMPDIR or
// /tmp), named from a readable prefix and made unique by mkdtemp, so that two runs at once never
// share one; optionally the current folder while it lives (the previous one restored at its
// end). It is removed with everything in it when it goes, so a benchmark whose file units stay
// open keeps its folder at least as long as those units (a static made before the run).
#pragma once

#include <stdlib.h>  // for mkdtemp

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace pelmo::benchmarks {

class BenchFolder {
 public:
  // Whether the folder becomes the current folder while it lives.
  enum class Current { stay, enter };

  explicit BenchFolder(std::string_view prefix, Current current = Current::stay)
      : path_(made_folder(prefix)) {
    if (current == Current::enter) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~BenchFolder() {
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of a file in the folder.
  std::filesystem::path file(std::string_view name) const { return path_ / name; }

 private:
  static std::filesystem::path made_folder(std::string_view prefix) {
    std::string name =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(name.data()) == nullptr) {
      throw std::filesystem::filesystem_error("cannot make the benchmark's folder", name,
                                              std::error_code(errno, std::generic_category()));
    }
    return name;
  }

  std::filesystem::path path_, previous_;
};

}  // namespace pelmo::benchmarks
