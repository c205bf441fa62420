// A stand-in for the programs the desk starts: appends to "<its own path>.record" its
// argument words, its working directory, what its standard input is (the file it reads and
// the bytes it holds) and, for each argument that names a file, its line count while it runs;
// and, for each path of PELMO_FAKE_WATCH (separated by ":"), whether it is there and its line
// count; writes one answer line naming itself to its standard output; then ends with status
// 3, which the desk does not look at.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  std::ofstream record(std::string(argv[0]) + ".record", std::ios::app);
  for (int i = 0; i < argc; ++i) record << "argv " << argv[i] << "\n";
  record << "cwd " << std::filesystem::current_path().string() << "\n";
  std::error_code error;
  record << "stdin " << std::filesystem::read_symlink("/proc/self/fd/0", error).string() << "\n";
  const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  record << "stdin bytes " << input.size() << "\n";
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i]);
    if (!file) continue;
    std::size_t lines = 0;
    for (std::string line; std::getline(file, line);) ++lines;
    record << "file " << argv[i] << " lines " << lines << "\n";
  }
  if (const char* watch = std::getenv("PELMO_FAKE_WATCH")) {
    std::string paths = watch;
    for (std::size_t at = 0; at <= paths.size();) {
      std::size_t end = paths.find(':', at);
      if (end == std::string::npos) end = paths.size();
      const std::string path = paths.substr(at, end - at);
      at = end + 1;
      if (path.empty()) continue;
      std::ifstream file(path);
      if (!file) {
        record << "absent " << path << "\n";
        continue;
      }
      std::size_t lines = 0;
      for (std::string line; std::getline(file, line);) ++lines;
      record << "present " << path << " lines " << lines << "\n";
    }
  }
  std::cout << "answer of " << std::filesystem::path(argv[0]).filename().string() << std::endl;
  return 3;
}
