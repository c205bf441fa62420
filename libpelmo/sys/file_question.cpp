// The file-name question completed from a default specification, and the table reader and
// writer of text files of numbers.
#include "sys/file_question.hpp"

#include "sys/dialogue.hpp"    // for r02mplfix, i05ask
#include "sys/file_spec.hpp"   // for r02pfs, r02cfs
#include "sys/fixed_text.hpp"  // for significant_part, assign_fixed
#include "sys/line_input.hpp"  // for i05rsl
#include "sys/messages.hpp"    // for i05mes
#include "sys/strings.hpp"     // for r02trim
#include "sys/sysinf.hpp"      // for sysinf

namespace pelmo {

namespace {

constexpr std::size_t spec_field_length = 256;
constexpr std::size_t answer_line_length = 1024;

bool is_wildcard_or_blank(const std::string& field) {
  const std::string_view text = trimmed_text(field);
  return text.empty() || text == "*";
}

// Completes the fields of an answer from those of the default: the extension (and version)
// when the answer has "*" or none and no dot, the node, device, directory and name when the
// answer's name is blank or "*".
void complete_from_default(FileSpecFields& answer, const FileSpecFields& fallback,
                           std::string_view typed) {
  const std::string_view extension = trimmed_text(answer[spec_extension]);
  if (extension == "*" || (extension.empty() && typed.find('.') == std::string_view::npos)) {
    answer[spec_extension] = fallback[spec_extension];
    answer[spec_other] = fallback[spec_other];
  }
  if (is_wildcard_or_blank(answer[spec_name])) {
    for (int index : {spec_node, spec_device, spec_directory, spec_name})
      answer[index] = fallback[index];
  }
}

}  // namespace

void i05efprompt(std::string_view prompt, std::string_view default_text, int prompt_column) {
  std::string line(80, ' ');
  r02mplfix(prompt, significant_part(default_text), line,
            static_cast<std::size_t>(std::max(prompt_column - 3, 0)));
  i05ask(line, prompt_column);
}

void i05efnd(std::string_view prompt, std::string& spec, std::string_view comment_set,
             int prompt_column, int& status) {
  status = 0;
  if (significant_length(spec) == 0) {
    i05mes("I05EFND --W- No default name string specified.");
    status = efnd_no_default;
    assign_fixed(spec, "");
  }
  SystemBlock& block = sysinf();
  if (significant_length(block.fsName) == 0) {
    i05mes("I05EFND --W- No file system specified, FAT will be used.");
    assign_fixed(block.fsName, "FAT32");
    status = efnd_no_file_system;
  }
  const std::string fs_word(significant_part(block.fsName));
  FileSpecFields fallback = blank_spec_fields(spec_field_length);
  int split_status = 0;
  r02pfs(spec, fallback, fs_word, split_status);
  if (split_status != 0) status = split_status;
  if (split_status < 0) {
    assign_fixed(spec, "");
    return;
  }
  const std::string default_text(significant_part(spec));
  while (true) {
    i05efprompt(prompt, default_text, prompt_column);
    std::string typed(answer_line_length, ' ');
    int length = 0, read_status = 0;
    i05rsl(block.inUnit > 0 ? block.inUnit : 5, typed, length, comment_set, read_status);
    r02trim(typed, length);
    const std::string_view answer = significant_part(typed);
    // An empty answer, a comment line and end of input all keep the default here.
    if (answer.empty() || answer == ".") return;
    FileSpecFields fields = blank_spec_fields(spec_field_length);
    r02pfs(answer, fields, fs_word, split_status);
    if (split_status != 0) continue;
    complete_from_default(fields, fallback, answer);
    std::string composed(answer_line_length, ' ');
    int compose_status = 0;
    r02cfs(composed, fields, fs_word, compose_status);
    if (compose_status < 0) continue;
    if (compose_status != 0) status = compose_status;
    assign_fixed(spec, significant_part(composed));
    return;
  }
}

}  // namespace pelmo
