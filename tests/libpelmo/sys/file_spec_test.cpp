// File specifications of FAT, FAT32, UNIX and VMS: one table of splits with their exact message
// lines, one table of compositions, round trips, the plain-name routines and the field query.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sys/file_spec.hpp"
#include "console_capture.hpp"  // for console_text_of
#include "sys/fixed_text.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

using testing::console_text_of;

// Continuation lines: the message blank, twelve blanks, the text.
const std::string cont = std::string(13, ' ');

// Gives one specification to split together with the six fields, the status and the exact console
// text expected of r02pfs. The tests drive the splitter r02pfs and the composer r02cfs apart and
// then in a chain, where the fields of one are the input of the other and a second split must find
// the same fields. The routines for a plain name, r02pfn and r02cfn, the limit query z03fslen and
// the single-field query r02fse follow. Fields and results are blank-padded to lengths the caller
// chooses, so expected texts are padded before they are compared.
struct SplitCase {
  const char* fs;
  std::string spec;
  std::array<const char*, 6> fields;  // trimmed fields NODE .. OTHER
  int status;
  std::string messages;
  const char* source;
};

// The sign of the status tells the outcome: 0 is a clean split, a positive value a usable result
// with a remark (1 for a shortened field, 2 for a blank specification), and a negative value a
// refusal. A refusal keeps the fields filled before the fault: A:B:C leaves the device A, and
// a/~/x leaves the directory a.
TEST(FileSpecification, SplitsEveryFileSystem) {
  // 253 letters and the four characters of .dat make 257, one above the limit. The expected
  // message line is cut to 256 characters with its leading message blank: 13 blanks, a blank and a
  // quote take 15, so 241 letters remain and the closing quote is lost.
  const std::string long_spec = std::string(253, 'a') + ".dat";  // 257 characters
  // Length limits come from the file system, not from the 256-character fields: LONGFILENAME.TEXT
  // becomes LONGFILE and TEX under FAT but stays whole under FAT32. Under UNIX the first dot ends
  // the name, so a.b.c has the extension b.c, while FAT refuses the second dot. The name check
  // prints before the splitter, so the order of the messages matters.
  const std::vector<SplitCase> cases = {
      {"FAT", "C:\\DIR\\SUB\\FILE.EXT", {"", "C", "DIR\\SUB", "FILE", "EXT", ""}, 0, "",
       "documented FAT example"},
      {"FAT", "\\DIR\\FILE", {"", "", "\\DIR", "FILE", "", ""}, 0, "",
       "an absolute directory keeps its root backslash"},
      {"FAT", "C:DIR\\FILE", {"", "C", "DIR", "FILE", "", ""}, 0, "", "device without root"},
      {"FAT", "AB:FILE", {"", "A", "", "FILE", "", ""}, 1,
       " R02PFS ---W- DEVICE name too long:\n" + cont + " \"AB\"\n" + cont + " truncated to:\n" +
           cont + " \"A\"\n",
       "documented: the device is cut to one letter"},
      {"FAT", "LONGFILENAME.TEXT", {"", "", "", "LONGFILE", "TEX", ""}, 1,
       " R02PFN ---W- File name string too long:\n" + cont + " \"LONGFILENAME\"\n" + cont +
           " truncated to:\n" + cont + " \"LONGFILE\"\n" +
           " R02PFN ---W- Extension string too long:\n" + cont + " \"TEXT\"\n" + cont +
           " truncated to:\n" + cont + " \"TEX\"\n",
       "8.3 limits of FAT"},
      {"FAT32", "LONGFILENAME.TEXT", {"", "", "", "LONGFILENAME", "TEXT", ""}, 0, "",
       "FAT32 keeps long names"},
      {"FAT", "a.b.c", {"", "", "", "", "", ""}, -1,
       " R02PFN ---E- Too many dots in  \"a.b.c\"\n R02PFS ---E- Multiple EXTENSION definition"
       " in\n" + cont + " \"a.b.c\"\n",
       "documented: the name check's message, then the split's"},
      {"FAT", "A:B:C", {"", "A", "", "", "", ""}, -1,
       " R02PFS ---E- Multiple DEVICE definition in\n" + cont + " \"A:B:C\"\n",
       "documented: a second device"},
      {"fat", "x.dat", {"", "", "", "", "", ""}, -10,
       " R02PFS ---E- Unknown file system identifier: \"fat\"\n" + cont +
           " Must be FAT, FAT32, UNIX, VMS, ...\n" + cont +
           " Check whether \"@sysinf.fd\" is included in the main program.\n",
       "documented: FAT rules need the word in capitals"},
      {"XYZ", "x.dat", {"", "", "", "", "", ""}, -10,
       std::string(" Z03FSLEN -W- Unknown file system identifier: \"XYZ\".\n") +
           " Z03FSLEN -W- Unknown file system identifier: \"XYZ\".\n" +
           " Z03FSLEN -W- Unknown file system identifier: \"XYZ\".\n" +
           " Z03FSLEN -W- Unknown file system identifier: \"XYZ\".\n" +
           " Z03FSLEN -W- Unknown file system identifier: \"XYZ\".\n" +
           " Z03FSLEN -W- Unknown file system identifier: \"XYZ\".\n" +
           " R02PFS ---E- Unknown file system identifier: \"XYZ\"\n" + cont +
           " Must be FAT, FAT32, UNIX, VMS, ...\n" + cont +
           " Check whether \"@sysinf.fd\" is included in the main program.\n",
       "unknown word: the six limits are taken before the rules are chosen"},
      {"UNIX", "/usr/lib/x.dat", {"", "", "/usr/lib", "x", "dat", ""}, 0, "",
       "an absolute path stays absolute"},
      {"UNIX", "usr/lib/x.dat", {"", "", "usr/lib", "x", "dat", ""}, 0, "", "relative path"},
      {"UNIX", "/", {"", "", "/", "", "", ""}, 0, "", "documented: the root alone"},
      {"UNIX", "/x.dat", {"", "", "/", "x", "dat", ""}, 0, "", "a file in the root"},
      {"UNIX", "a.b.c", {"", "", "", "a", "b.c", ""}, 0, "", "documented: UNIX later dots"},
      {"UNIX", ".profile", {"", "", "", "", "profile", ""}, 0, "", "documented: hidden file"},
      {"UNIX", "../../data/x.dat", {"", "", "../../data", "x", "dat", ""}, 0, "",
       "documented: parent directories"},
      {"UNIX", "~/x", {"", "", "~", "x", "", ""}, 0, "", "home directory first"},
      {"UNIX", "a/~/x", {"", "", "a", "", "", ""}, -2,
       " R02PFS ---E- DIRECTORY field not in order in\n" + cont + " \"a/~/x\"\n",
       "documented: ~ only as the first component"},
      {"UNIX", "a b", {"", "", "", "a", "", ""}, -1,
       " R02PFS ---E- Multiple FILE NAME definition in\n" + cont + " \"a b\"\n",
       "a blank separates two names"},
      {"UNIX", "x.dat y/", {"", "", "", "x", "dat", ""}, -2,
       " R02PFS ---E- FILE NAME field not in order in\n" + cont + " \"x.dat y/\"\n",
       "a directory after the file name"},
      {"UNIX", " \t ", {"", "", "", "", "", ""}, 2, "", "documented: blank specification"},
      {"UNIX", long_spec, {"", "", "", "", "", ""}, -6,
       " R02PFS ---E- Too long file specification, exceeds 256 in\n" +
           (cont + " \"" + long_spec).substr(0, 256) + "\n",
       "documented: 257 characters; a message line keeps 255 characters"},
      {"VMS", "NODE::DISK:[DIR.SUB]FILE.EXT;1", {"NODE", "DISK", "DIR.SUB", "FILE", "EXT", "1"},
       0, "", "all six VMS fields"},
      {"VMS", "DISK:<A.B>X.Y", {"", "DISK", "A.B", "X", "Y", ""}, 0, "", "angle brackets"},
      {"VMS", "DISK:[DIR", {"", "DISK", "", "", "", ""}, -3,
       " R02PFS ---E- Wrong DIRECTORY field in\n" + cont + " \"DISK:[DIR\"\n",
       "unmatched bracket"},
      {"VMS", "[<>]X", {"", "", "", "", "", ""}, -3,
       " R02PFS ---E- Wrong DIRECTORY field in\n" + cont + " \"[<>]X\"\n",
       "brackets inside the brackets name no directory that composes back"},
      {"VMS", "X.Y;1 DISK:", {"", "", "", "X", "Y", "1"}, -2,
       " R02PFS ---E- OTHER field not in order in\n" + cont + " \"X.Y;1 DISK:\"\n",
       "a device after the version; the message names the field last filled"},
  };
  for (const SplitCase& c : cases) {
    // Fields and status are made anew for each case, so nothing from the case before can pass for
    // a result; 99 is a status that no case expects.
    FileSpecFields fields = blank_spec_fields(256);
    int status = 99;
    const std::string messages = console_text_of([&] { r02pfs(c.spec, fields, c.fs, status); });
    EXPECT_EQ(status, c.status) << c.spec << ": " << c.source;
    EXPECT_EQ(messages, c.messages) << c.spec << ": " << c.source;
    // The padded comparison also checks that fields the specification does not mention are blank
    // over their whole length.
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(fields[i].size(), 256u);
      EXPECT_EQ(fields[i], padded_text(c.fields[i], 256)) << c.spec << " field " << i;
    }
  }
}

// Gives six fields to compose and the specification expected from them. A refused case expects an
// empty text, which after padding means an entirely blank result and not a partly built one. The
// status and the messages are separate checks, since a shortened device prints a warning here
// while the status stays 0.
struct ComposeCase {
  const char* fs;
  std::array<const char*, 6> fields;
  const char* expected;
  int status;
  const char* messages;
  const char* source;
};

TEST(FileSpecification, ComposesEveryFileSystem) {
  // Separators that callers leave on a field are dropped and put back once: C:, \DIR\, .FILE. and
  // .EXT give C:\DIR\FILE.EXT. Fields the file system lacks are ignored, so the node and version
  // of the FAT32 case leave no trace. A separator inside a name is refused, because splitting the
  // result would put its parts into other fields.
  const std::vector<ComposeCase> cases = {
      {"FAT", {"", "C", "DIR\\SUB", "FILE", "EXT", ""}, "C:\\DIR\\SUB\\FILE.EXT", 0, "",
       "documented round trip"},
      {"FAT", {"", "C", "DIR", "FILE", "", ""}, "C:\\DIR\\FILE", 0, "",
       "the device brings the root; no dot for an empty extension"},
      {"FAT", {"", "", "\\DIR", "FILE", "", ""}, "\\DIR\\FILE", 0, "",
       "an absolute directory stays absolute"},
      {"FAT32", {"NODE", "C:", "\\DIR\\", ".FILE.", ".EXT", "1"}, "C:\\DIR\\FILE.EXT", 0, "",
       "separators stripped; FAT32 has no node or version"},
      {"FAT", {"", "", "", "a:b", "", ""}, "", -1,
       " R02CFS ---E- Wrong FILE specification: \"a:b\".\n", "forbidden colon in a name"},
      {"FAT32", {"", "DD", "", "x", "", ""}, "D:\\x", 0,
       " R02CFS ---W- Exceeded DEVICE field length:\n              \"DD\"\n"
       "              truncated to:\n              \"D\"\n",
       "a device longer than one letter"},
      {"UNIX", {"N", "D", "/usr/lib/", "x", "dat", "1"}, "/usr/lib/x.dat", 0, "",
       "absolute path; UNIX has no node, device or version"},
      {"UNIX", {"", "", "/", "x", "", ""}, "/x", 0, "", "documented: the root"},
      {"UNIX", {"", "", "", "data", "", ""}, "data", 0, "", "no dot for an empty extension"},
      {"UNIX", {"", "", "", "", "profile", ""}, ".profile", 0, "", "hidden file"},
      {"UNIX", {"", "", "../x", "a", "b.c", ""}, "../x/a.b.c", 0, "", "parent directory"},
      {"UNIX", {"", "", ".config/pelmo", "a", "", ""}, ".config/pelmo/a", 0, "",
       "a hidden directory is a directory"},
      {"UNIX", {"", "", "", "a/b", "", ""}, "", -1,
       " R02CFS ---E- Wrong FILE specification: \"a/b\".\n", "slash in a name"},
      {"VMS", {"NODE", "DISK", "DIR.SUB", "FILE", "EXT", "1"}, "NODE::DISK:[DIR.SUB]FILE.EXT;1",
       0, "", "all six VMS fields"},
      {"VMS", {"", "", "", "data", "", ""}, "data.", 0, "", "VMS names keep their dot"},
      {"VMS", {"", "", "}A", "x", "", ""}, "", -1,
       " R02CFS ---E- Wrong DIRECTORY specification: \"}A\".\n",
       "a brace is no bracket the splitter takes: it would be lost on the way back"},
      {"VMS", {"", "", "", "", "", "x;y"}, "", -1,
       " R02CFS ---E- Wrong VERSION specification: \"x;y\".\n", "VMS names OTHER VERSION"},
      {"XYZ", {"", "", "", "data", "", ""}, "", -10,
       " Z03FSLEN -W- Unknown file system identifier: \"XYZ\".\n"
       " Z03FSLEN -W- Unknown file system identifier: \"XYZ\".\n"
       " Z03FSLEN -W- Unknown file system identifier: \"XYZ\".\n"
       " Z03FSLEN -W- Unknown file system identifier: \"XYZ\".\n"
       " Z03FSLEN -W- Unknown file system identifier: \"XYZ\".\n"
       " Z03FSLEN -W- Unknown file system identifier: \"XYZ\".\n"
       " R02CFS ---E- Unknown file system: \"XYZ\".\n",
       "unknown word: the six limits are taken first, each with its warning"},
  };
  for (const ComposeCase& c : cases) {
    FileSpecFields fields = blank_spec_fields(64);
    for (int i = 0; i < 6; ++i) fields[i] = padded_text(c.fields[i], 64);
    // The asterisks show that all 80 places are overwritten, the blanks behind a short result and
    // those of a refused one included.
    std::string spec(80, '*');
    int status = 99;
    const std::string messages = console_text_of([&] { r02cfs(spec, fields, c.fs, status); });
    EXPECT_EQ(spec, padded_text(c.expected, 80)) << c.source;
    EXPECT_EQ(status, c.status) << c.source;
    EXPECT_EQ(messages, c.messages) << c.source;
  }
}

TEST(FileSpecification, ComposedSpecificationLongerThanTheSplitterTakesIsRefused) {
  // A VMS name of 256 characters splits, but its dot of "no extension" makes 257.
  FileSpecFields fields = blank_spec_fields(256);
  // Index 3 is the file name in the order node, device, directory, name, extension, other.
  fields[3] = std::string(256, 'H');
  // With 300 places the caller's text has room for all 257 characters, so the refusal can come
  // only from the limit of 256.
  std::string spec(300, '*');
  int status = 99;
  const std::string messages = console_text_of([&] { r02cfs(spec, fields, "VMS", status); });
  EXPECT_EQ(status, -6);
  EXPECT_EQ(spec, std::string(300, ' '));
  // rfind with start position 0 matches only at the beginning, so this compares the first message
  // line and leaves the echo of the long specification unchecked.
  EXPECT_EQ(messages.rfind(" R02CFS ---E- Too long file specification, exceeds 256 in\n", 0), 0u);
}

// Composing the split fields must give the same text, character for character. For rel/x.y.z the
// split gives the directory rel, the name x and the extension y.z, and the composer has to restore
// the slash and the first dot between them. The entries ending in a dot or holding a bare ~ cover
// names that look like an empty extension or a home directory.
TEST(FileSpecification, SplitThenComposeGivesTheSpecificationBack) {
  const std::vector<std::pair<const char*, const char*>> specs = {
      {"FAT", "C:\\DIR\\SUB\\FILE.EXT"}, {"FAT", "\\DIR\\FILE"},   {"FAT32", "D:\\long name"},
      {"UNIX", "/home/user/out.dat"},    {"UNIX", "rel/x.y.z"},    {"UNIX", "/x"},
      {"VMS", "N::D:[A.B]F.E;2"},        {"UNIX", "../up/file"},
      // UNIX names keep every dot (these came back as "ab.c" and "/d/x.y"; "x." stays "x",
      // the file-name question's way of saying "no extension").
      {"UNIX", "ab..c"},                 {"UNIX", "/d/x..y."},     {"UNIX", ".profile"},
      // A file named "~" below a directory (it was taken for the home directory, out of order).
      {"UNIX", "/~"}, {"UNIX", "~."}, {"UNIX", "a/~./b"}};
  for (const auto& entry : specs) {
    // Named copies: a lambda may not capture structured bindings before C++20 in clang.
    const char* const fs = entry.first;
    const char* const spec = entry.second;
    FileSpecFields fields = blank_spec_fields(256);
    int status = 0;
    std::string back(256, ' ');
    console_text_of([&] {
      r02pfs(spec, fields, fs, status);
      // Composition would overwrite the status, so it runs only after a split that was not
      // refused; otherwise the error of the split would be lost before the checks.
      if (status >= 0) r02cfs(back, fields, fs, status);
    });
    // This entry is expected to fail in the split, so it is checked for its refusal and leaves the
    // loop before the comparison, where its result is still blank.
    if (std::string(spec) == "D:\\long name") {
      EXPECT_EQ(status, -1) << "a blank separates two names under FAT";
      continue;
    }
    EXPECT_EQ(status, 0) << spec;
    EXPECT_EQ(back, padded_text(spec, 256)) << fs;
  }
}

TEST(FileSpecification, BlanksAtTheEndsOfAFieldGo) {
  // Blanks (a TAB, a NUL) inside brackets were kept in the field, which r02cfs then dropped:
  // split, compose and split did not give the same fields (found by fuzzing).
  const std::string spec("D:[\t\0A.B]F.E", 12);
  // The specification above is built with its length, 12, because a plain literal would end at the
  // NUL inside the brackets.
  FileSpecFields fields = blank_spec_fields(64), again = blank_spec_fields(64);
  std::string composed(128, ' ');
  int status = 0;
  console_text_of([&] {
    r02pfs(spec, fields, "VMS", status);
    r02cfs(composed, fields, "VMS", status);
    // The composed text is padded to 128 places, so it is trimmed before it is split again. By
    // then it reads D:[A.B]F.E, without the TAB and the NUL, and both splits must agree in all six
    // fields.
    r02pfs(trimmed_text(composed), again, "VMS", status);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(trimmed_text(fields[spec_directory]), "A.B");
  EXPECT_EQ(again, fields);
}

// A word after a blank counts as a second file name even when the first word had only an
// extension, as in .a, or came after a directory. Each of these must end like the split of two
// plain names.
TEST(FileSpecification, SecondFileNameWordIsRefused) {
  // ".a b" gave the extension "a" and then the name "b", which composed to "b.a".
  for (const char* spec : {".a b", "dir/.a b", "a.b c"}) {
    FileSpecFields fields = blank_spec_fields(64);
    int status = 0;
    console_text_of([&] { r02pfs(spec, fields, "UNIX", status); });
    EXPECT_EQ(status, spec_multiple) << spec;
  }
}

// Two limits act one after the other. FAT first cuts DIRECTORY to its eight letters with a
// warning, and the remaining DIRECTOR is still longer than the caller's four places, which is an
// error. The device C was stored before that, so it stays, while the name X is never reached.
TEST(FileSpecification, FieldLongerThanTheCallersLength) {
  FileSpecFields fields = blank_spec_fields(4);
  int status = 0;
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    r02pfs("C:\\DIRECTORY\\X", fields, "FAT", status);
  }
  EXPECT_EQ(status, -5);
  EXPECT_EQ(out.str(), " R02PFN ---W- File name string too long:\n" + cont + " \"DIRECTORY\"\n" +
                           cont + " truncated to:\n" + cont + " \"DIRECTOR\"\n" +
                           " R02PFS ---E- Dimensioned DIRECTORY field length exceeded in\n" +
                           cont + " \"C:\\DIRECTORY\\X\"\n");
  EXPECT_EQ(fields[spec_device], "C   ");
  EXPECT_EQ(fields[spec_name], "    ") << "later fields stay blank";
}

// The routines differ in how they take the file system word: z03fslen and r02cfn accept fat in
// small letters, while the split table above expects r02pfs to refuse it. A limit of 0 means that
// the file system has no such field, and it comes with status 0, so a caller cannot take it for an
// error.
TEST(FileSpecification, FieldLimitsAndPlainNames) {
  int status = 0;
  EXPECT_EQ(z03fslen("FAT", "NAME", status), 8);
  EXPECT_EQ(z03fslen("fat", "ext", status), 3);
  EXPECT_EQ(z03fslen("FAT32", "NAME", status), 256);
  EXPECT_EQ(z03fslen("FAT", "NODE", status), 0);
  EXPECT_EQ(z03fslen("VMS", "OTHER", status), 256);
  EXPECT_EQ(z03fslen("UNIX", "FILENAME", status), 0) << "FI is no field prefix";
  EXPECT_EQ(status, 0);
  // A blank word still yields a usable limit of 256, together with the warning and status -10, so
  // only the status tells this answer from a real limit.
  std::string out = console_text_of([&] { EXPECT_EQ(z03fslen("", "DEV", status), 256); });
  EXPECT_EQ(status, -10);
  EXPECT_EQ(out, " Z03FSLEN -W- Unknown file system identifier: \" \".\n");

  // Eight and three places are just enough for the names of FAT. Under UNIX the permitted names
  // are longer, so there these lengths become the limit that counts.
  std::string name(8, ' '), extension(3, ' ');
  out = console_text_of([&] { r02pfn("dir/x.dat", name, extension, "UNIX", status); });
  EXPECT_EQ(status, -9);
  EXPECT_EQ(out, " R02PFN ---E- Directory field is not permitted in\n" + cont +
                     " \"dir/x.dat\"\n");
  // The eleven letters are within the UNIX limit but exceed the eight places given, so the call is
  // refused with -5 and not shortened with a warning.
  out = console_text_of([&] { r02pfn("toolongname", name, extension, "UNIX", status); });
  EXPECT_EQ(status, -5);
  EXPECT_EQ(out, " R02PFN ---E- Dimensioned FILE NAME field length exceeded in\n" + cont +
                     " \"toolongname\"\n");
  // A dot at the end separates a name from an empty extension: abc stays without its dot and the
  // extension is blank.
  out = console_text_of([&] { r02pfn("abc.", name, extension, "FAT", status); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(name, "abc     ");
  EXPECT_EQ(extension, "   ");
  // Blanks around the dot go, as the composition drops them (found by fuzzing: " a" came
  // back from r02cfn as "a", so split and compose did not agree).
  out = console_text_of([&] { r02pfn("x . a", name, extension, "VMS", status); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(name, "x       ");
  EXPECT_EQ(extension, "a  ");

  // An unknown word: the two limits are taken first, each with its warning.
  const std::string unknown_limit =
      " Z03FSLEN -W- Unknown file system identifier: \"NTFS\".\n";
  // A plain name has two limits, name and extension, so the warning appears twice here, against
  // six times where all fields are handled.
  out = console_text_of([&] { r02pfn("x.dat", name, extension, "NTFS", status); });
  EXPECT_EQ(status, -10);
  EXPECT_EQ(out, unknown_limit + unknown_limit +
                     " R02PFN ---E- Unknown file system identifier: \"NTFS\"\n" + cont +
                     " Must be FAT, FAT32, UNIX, VMS, ...\n" + cont +
                     " Check whether \"@sysinf.fd\" is included in the main program.\n");

  // Twelve places hold eight letters, the dot and three letters, so the shortened LONGFILE.TEX
  // fits exactly and only the FAT limits are at work.
  std::string file_name(12, ' ');
  out = console_text_of([&] { r02cfn(file_name, "LONGFILENAME", "TEXT", "fat", status); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(file_name, "LONGFILE.TEX");
  EXPECT_EQ(out, " R02CFN ---W- File name too long, truncated to \"LONGFILE\"\n"
                 " R02CFN ---W- Extension too long, truncated to \"TEX\"\n");
  // The backslash separates directories under FAT32, so a name that holds one would compose to a
  // path; it is refused with -9.
  out = console_text_of([&] { r02cfn(file_name, "a\\b", "", "FAT32", status); });
  EXPECT_EQ(status, -9);
  EXPECT_EQ(out, " R02CFN ---E- Device and directory fields are not  permitted in\n" + cont +
                     " \"a\\b\"\n");
  out = console_text_of([&] { r02cfn(file_name, "x", "dat", "NTFS", status); });
  EXPECT_EQ(status, -10);
  EXPECT_EQ(file_name, std::string(12, ' '));
  EXPECT_EQ(out, unknown_limit + unknown_limit +
                     " R02CFN ---E- Unknown file system specified: \"NTFS\"\n");
  // name.ext needs eight places and has four. The part that fits is left in the text, so a caller
  // has to look at the status before using it.
  std::string tiny(4, ' ');
  out = console_text_of([&] { r02cfn(tiny, "name", "ext", "UNIX", status); });
  EXPECT_EQ(status, -5);
  EXPECT_EQ(tiny, "name");
  EXPECT_EQ(out, " R02CFN ---E- Dimensioned file specification length exceeded.\n");
}

// The element word is taken in mixed case and with blanks around it. The last argument sets the
// length of the returned text, and the length variable receives that of the field itself, 3 for
// run.
TEST(FileSpecification, SingleFieldQuery) {
  int length = -1, status = -1;
  std::string field = r02fse("/data/run.dat", "Name", "UNIX", length, status, 16);
  EXPECT_EQ(field, "run             ");
  EXPECT_EQ(length, 3);
  EXPECT_EQ(status, 0);
  // Two places are too few for DAT, so DA comes back while the length still says 3 and the status
  // of the split is not changed. Comparing the length with the places asked for shows that the
  // field was cut.
  field = r02fse("C:\\X\\RUN.DAT", " extension ", "FAT", length, status, 2);
  EXPECT_EQ(field, "DA");
  EXPECT_EQ(length, 3);
  // FILENAME names no element here and is an error with its own status, -11, whereas z03fslen
  // answers the same word with a limit of 0 and no error. The field is blanked and the length set
  // to 0, so the values of the call before do not survive.
  const std::string out = console_text_of([&] {
    field = r02fse("run.dat", "FILENAME", "UNIX", length, status, 8);
  });
  EXPECT_EQ(field, std::string(8, ' '));
  EXPECT_EQ(length, 0);
  EXPECT_EQ(status, -11);
  EXPECT_EQ(out, " R02FSE ---E- Wrong element identifier: \"FILENAME\".\n");
}

}  // namespace
}  // namespace pelmo
