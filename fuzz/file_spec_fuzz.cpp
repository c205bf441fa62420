// File specifications of every file system on arbitrary texts: a specification that splits
// without error composes into one that splits into the same fields again, and a plain name
// that splits composes back into itself.
#include "fuzz_support.hpp"
#include "sys/file_spec.hpp"
#include "sys/fixed_text.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

void whole_specification(std::string_view spec, const char* fs) {
  FileSpecFields fields = blank_spec_fields(256);
  int status = 0;
  r02pfs(spec, fields, fs, status);
  if (status != 0) return;
  std::string composed(512, ' ');
  r02cfs(composed, fields, fs, status);
  if (status != 0) return;
  FileSpecFields again = blank_spec_fields(256);
  r02pfs(trimmed_text(composed), again, fs, status);
  // A specification of no field (".") composes into a blank one, which is status 2.
  PELMO_FUZZ_CHECK(status == 0 || (status == spec_empty && trimmed_text(composed).empty()));
  PELMO_FUZZ_CHECK(again == fields);
}

void plain_name(std::string_view text, const char* fs) {
  std::string name(256, ' '), extension(256, ' ');
  int status = 0;
  r02pfn(text, name, extension, fs, status);
  if (status != 0) return;
  std::string composed(600, ' ');
  r02cfn(composed, name, extension, fs, status);
  if (status != 0) return;
  std::string name2(256, ' '), extension2(256, ' ');
  r02pfn(trimmed_text(composed), name2, extension2, fs, status);
  PELMO_FUZZ_CHECK(status == 0 && name2 == name && extension2 == extension);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietConsole console;
  const std::string_view text = as_text(data, std::min<std::size_t>(size, 300));
  for (const char* fs : {"FAT", "FAT32", "UNIX", "VMS"}) {
    whole_specification(text, fs);
    plain_name(text, fs);
  }
  return 0;
}
