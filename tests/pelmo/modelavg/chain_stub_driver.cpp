// A stand-in for the programs of the automatic chain: appends its command word and arguments
// to "chain_calls.txt" and exits 1 when a file "fail_<word>" exists.
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  std::string word = argv[0];
  word = word.substr(word.find_last_of('/') + 1);
  std::ofstream calls("chain_calls.txt", std::ios::app);
  calls << word;
  for (int i = 1; i < argc; ++i) calls << '|' << argv[i];
  calls << '\n';
  return std::filesystem::exists("fail_" + word) ? 1 : 0;
}
