// Starting processes in the Windows builds: the run time's command runner for a command line
// and its program runner (_spawnvp, no interpreter) for an argument vector; the own program
// file from the module name.
#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "sys/shell.hpp"

namespace pelmo::detail {

std::string running_program_file() {
  char file[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, file, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(file, length);
}

bool is_program_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

char path_list_separator() { return ';'; }

int run_command_interpreter(const std::string& command_line, std::string& error_text) {
  errno = 0;
  const int status = std::system(command_line.c_str());
  if (status == -1) {
    const int error = errno;
    error_text = std::string("Cannot start the command interpreter: ") + std::strerror(error);
    return error;
  }
  return status;
}

int run_program_directly(const std::vector<std::string>& argv, std::string& error_text) {
  // The run time joins the vector into one command line and the program splits it again, so
  // each word is written to come back unchanged.
  std::vector<std::string> quoted;
  for (const std::string& word : argv) quoted.push_back(windows_argument_text(word));
  std::vector<const char*> pointers;
  for (const std::string& word : quoted) pointers.push_back(word.c_str());
  pointers.push_back(nullptr);
  const intptr_t status = _spawnvp(_P_WAIT, argv[0].c_str(), pointers.data());
  if (status == -1) {
    const int error = errno;
    error_text = "Cannot start " + argv[0] + ": " + std::strerror(error);
    return error;
  }
  return static_cast<int>(status);
}

int run_program_with_input(const std::vector<std::string>& argv, const std::string& input_file,
                           std::string& error_text) {
  // The child inherits standard input: it points at the file for the run and back after.
  const int input = _open(input_file.c_str(), _O_RDONLY);
  if (input < 0) {
    const int error = errno;
    error_text = "Cannot open " + input_file + ": " + std::strerror(error);
    return error;
  }
  const int saved = _dup(0);
  _dup2(input, 0);
  _close(input);
  const int status = run_program_directly(argv, error_text);
  _dup2(saved, 0);
  _close(saved);
  return status;
}

int run_program_with_output(const std::vector<std::string>& argv, const std::string& input_file,
                            std::string& output, std::string& error_text) {
  // The child inherits standard output pointing at a pipe, which a thread reads to its end
  // while the program runs.
  int ends[2];
  if (_pipe(ends, 65536, _O_BINARY | _O_NOINHERIT) != 0) {
    const int error = errno;
    error_text = "Cannot make a pipe for " + argv[0] + ": " + std::strerror(error);
    return error;
  }
  const int saved = _dup(1);
  _dup2(ends[1], 1);
  _close(ends[1]);
  std::thread reader([&output, from = ends[0]] {
    char buffer[4096];
    for (int n = 0; (n = _read(from, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  });
  const int status = input_file.empty() ? run_program_directly(argv, error_text)
                                        : run_program_with_input(argv, input_file, error_text);
  _dup2(saved, 1);  // the pipe's last writer of this process goes: the reader meets its end
  _close(saved);
  reader.join();
  _close(ends[0]);
  return status;
}

int run_program_in_folder(const std::vector<std::string>& argv, const std::string& folder,
                          std::string& error_text) {
  // The child inherits the working directory: it is the folder for the start and back after.
  std::error_code error;
  const std::filesystem::path saved = std::filesystem::current_path(error);
  std::filesystem::current_path(folder, error);
  if (error) {
    error_text = "Cannot start " + argv[0] + " in " + folder + ": " + error.message();
    return error.value();
  }
  const int status = run_program_directly(argv, error_text);
  std::filesystem::current_path(saved, error);
  return status;
}

int run_program_reading_pipes(const std::vector<std::string>& argv, const std::string& folder,
                              const std::vector<std::string>& pipe_names,
                              std::vector<std::string>& pipe_bytes, std::string& error_text) {
  // No named pipes in a folder here: the program writes the names as plain files, which are
  // read and removed after its end.
  const int status = run_program_in_folder(argv, folder, error_text);
  for (std::size_t i = 0; i < pipe_names.size(); ++i) {
    const std::filesystem::path path = std::filesystem::path(folder) / pipe_names[i];
    std::ifstream file(path, std::ios::binary);
    pipe_bytes[i].assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    file.close();
    std::error_code error;
    std::filesystem::remove(path, error);
  }
  return status;
}

}  // namespace pelmo::detail

#endif  // _WIN32
