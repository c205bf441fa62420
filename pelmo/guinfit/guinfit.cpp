// The guinfit run: parses the command line, checks the layout before any output file is
// touched, writes the header and one result per data file, and ends with status 0, or 1 after
// an "Error: " line (unwritable output, xml, or a data file that could not be read or gave no
// result) or without any argument.
#include "guinfit.hpp"

#include <climits>
#include <cstdlib>
#include <optional>

#include "guinier_estimate.hpp"  // for estimate_file
#include "output_file.hpp"       // for OutputFile
#include "sys/output_check.hpp"  // for output_written

#ifndef PELMO_SUPPORT_ADDRESS
#define PELMO_SUPPORT_ADDRESS ""
#endif

namespace pelmo::guinfit {
namespace {

constexpr const char* xml_refused = "XML format not supported yet.";
// Precedes the count of the rows of a data file that were left out for such a value.
constexpr const char* non_finite_rows_left_out =
    "rows with not-a-number or infinite values left out: ";

bool is_one_of(const std::string& argument, std::initializer_list<const char*> forms) {
  for (const char* form : forms) {
    if (argument == form) return true;
  }
  return false;
}

// The leading decimal integer of a text (0 when there is none), kept inside the 32-bit range.
std::int32_t leading_integer(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// The leading decimal number of a text (0 when there is none).
double leading_number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace

GuinfitOptions parse_arguments(const std::vector<std::string>& arguments) {
  GuinfitOptions options;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    if (is_one_of(argument, {"-h", "--help", "/h", "/help"})) {
      options.action = Action::help;
      return options;
    }
    if (is_one_of(argument, {"-v", "--version", "/v", "/version"})) {
      options.action = Action::version;
      return options;
    }
    const bool has_value = k + 1 < arguments.size();
    if (has_value && is_one_of(argument, {"-o", "--output", "/o", "/output"})) {
      options.output = arguments[++k];
    } else if (has_value && is_one_of(argument, {"-f", "--format", "/f", "/format"})) {
      options.format = arguments[++k];
    } else if (has_value && is_one_of(argument, {"--mininterval", "/mininterval"})) {
      options.min_interval = leading_integer(arguments[++k]);
    } else if (has_value && is_one_of(argument, {"--smaxrg", "/smaxrg"})) {
      options.smaxrg = leading_number(arguments[++k]);
    } else if (has_value && is_one_of(argument, {"--sminrg", "/sminrg"})) {
      options.sminrg = leading_number(arguments[++k]);
    } else {
      options.data_files.push_back(argument);
    }
  }
  return options;
}

Layout choose_layout(const GuinfitOptions& options) {
  Layout layout = Layout::table;
  if (options.output) {
    const std::size_t dot = options.output->rfind('.');
    const std::string ending = dot == std::string::npos ? "" : options.output->substr(dot);
    if (ending == ".csv") layout = Layout::csv;
    if (ending == ".xml") layout = Layout::xml;
  } else if (options.data_files.size() == 1) {
    layout = Layout::human;
  }
  if (options.format) {
    if (const std::optional<Layout> named = layout_named(*options.format)) layout = *named;
  }
  return layout;
}

std::string support_address() { return PELMO_SUPPORT_ADDRESS; }

std::string usage_text(const std::string& program_name) {
  std::string text = "USAGE: " + program_name + " [OPTIONS] <DATAFILE(S)>\n\n";
  text +=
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
      "      --sminrg <VALUE>      maximum Smin*Rg value (default: 1.0)\n";
  // No support address is known to this build unless its builder sets one; the closing line
  // is then left out rather than showing an empty or invented address.
  const std::string address = support_address();
  if (!address.empty()) text += "\nReport bugs to <" + address + ">.\n";
  return text;
}

std::string version_text() { return "guinfit 2.0 (r486)\n"; }

int run_guinfit(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const std::string program_name = argv.empty() ? "guinfit" : argv.front();
  const std::vector<std::string> arguments(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
  const GuinfitOptions options = parse_arguments(arguments);
  // Without any argument there is nothing to do: the usage text, then the status of a usage
  // error.
  if (arguments.empty() || options.action == Action::help) {
    out << usage_text(program_name);
    return out.flush() && !arguments.empty() ? 0 : 1;
  }
  if (options.action == Action::version) {
    out << version_text();
    return out.flush() ? 0 : 1;
  }
  // The layout is settled before the output file is opened, so that a refused layout leaves
  // an existing file as it was.
  const Layout layout = choose_layout(options);
  if (layout == Layout::xml) {
    if (options.data_files.empty()) return 0;  // xml writes nothing: no file is emptied
    err << "Error: " << xml_refused << "\n";
    return 1;
  }
  // The output is refused when it leads to one of the data files (under any name), which it
  // would lose before it is read, or is another user's link in a shared folder.
  std::optional<OutputFile> file;
  if (options.output) {
    file.emplace(*options.output, options.data_files);
    if (!file->is_open()) {
      err << "Error: " << *options.output << ": " << file->failure() << "\n";
      return 1;
    }
  }
  std::ostream& results = file ? file->stream() : out;
  int status = 0;
  results << layout_header(layout);
  for (const std::string& data_file : options.data_files) {
    const FileEstimate outcome =
        estimate_file(data_file, options.min_interval, options.sminrg, options.smaxrg);
    if (outcome.non_finite_rows > 0) {
      err << "Warning: " << data_file << ": " << non_finite_rows_left_out << outcome.non_finite_rows
          << "\n";
    }
    if (!outcome.failure.empty()) {
      err << "Error: " << data_file << ": " << outcome.failure << "\n";
      status = 1;
    }
    writeresult(results, layout, data_file, outcome.result);
  }
  const std::string name = options.output ? *options.output : "standard output";
  if (!output_written(results, name, err)) return 1;
  // A failed run leaves no result file: the temporary goes, and an earlier file stays.
  if (status != 0) return status;
  // The results stand under their name only once the closed file is renamed there.
  if (file && !file->close()) {
    err << "Error: " << name << ": " << file->failure() << "\n";
    return 1;
  }
  return status;
}

}  // namespace pelmo::guinfit
