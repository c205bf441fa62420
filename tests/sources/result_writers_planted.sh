#!/bin/bash
# The source check of results written outside the output service, on planted cases: a copy of
# the files its allow-list names passes, and each way to create or change a file, planted in a
# file of its own or in an allowed file outside its allowed functions, fails the check with
# that line named; lines that only read pass. Usage: result_writers_planted.sh <source folder>
set -euo pipefail
source_folder=$(cd "$1" && pwd)
check="$source_folder/tests/sources/result_writers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tree of the allowed files alone: the check passes on it as on the whole tree.
tree="$work/tree"
mkdir -p "$tree"
for entry in $(sed -n "/^allowed=(/,/^)/s/^  '\([^|]*\)|.*/\1/p" "$check" | sort -u); do
  mkdir -p "$tree/$(dirname "$entry")"
  cp "$source_folder/$entry" "$tree/$entry"
done
bash "$check" "$tree" > /dev/null

# Planted cases: the file, then "@@" and the lines added to it; the last line is the one the
# check must name.
planted=(
  'pelmo/planted/planted.cpp@@void w() {
  std::ofstream out("r.txt");'
  'pelmo/planted/planted.cpp@@using namespace std;
void w() {
  ofstream out("r.txt");'
  'pelmo/planted/planted.cpp@@void w() {
  std::fstream f("r.txt", std::ios::in | std::ios::out);'
  'pelmo/planted/planted.cpp@@void w() {
  std::basic_filebuf<char> b;'
  'pelmo/planted/planted.cpp@@void w() {
  std::FILE* f = std::fopen("r.txt", "w");'
  'pelmo/planted/planted.cpp@@void w() {
  std::FILE* f = fopen("r.txt", "a+");'
  'pelmo/planted/planted.cpp@@void w() {
  std::FILE* f = fopen("r.txt", "r+");'
  'pelmo/planted/planted.cpp@@void w(const char* mode) {
  std::FILE* f = std::fopen("r.txt", mode);'
  'pelmo/planted/planted.cpp@@void w() {
  const int fd = ::open("r.txt", O_WRONLY | O_CREAT, 0644);'
  'pelmo/planted/planted.cpp@@void w() {
  const int fd = creat("r.txt", 0644);'
  'pelmo/planted/planted.cpp@@void w(int folder) {
  const int fd = openat(folder, "r.txt", O_RDWR);'
  'pelmo/planted/planted.cpp@@void w() {
  std::rename("r.txt.part", "r.txt");'
  'pelmo/planted/planted.cpp@@using namespace std;
void w() {
  rename("r.txt.part", "r.txt");'
  'pelmo/planted/planted.cpp@@void w(std::error_code& ec) {
  std::filesystem::rename("r.txt.part", "r.txt", ec);'
  'pelmo/planted/planted.cpp@@namespace fs = std::filesystem;
void w() {
  fs::copy("a.pdb", "r.pdb");'
  'pelmo/planted/planted.cpp@@void w() {
  std::filesystem::copy_file("a.pdb", "r.pdb", std::filesystem::copy_options::overwrite_existing);'
  'pelmo/planted/planted.cpp@@using namespace std::filesystem;
void w() {
  copy("a.pdb", "r.pdb");'
  'pelmo/planted/planted.cpp@@using namespace std::filesystem;
void w() {
  copy_file("a.pdb", "r.pdb", copy_options::overwrite_existing);'
  'pelmo/planted/planted.cpp@@void w() {
  std::filesystem::resize_file("r.txt", 0);'
  'pelmo/planted/planted.cpp@@void w() {
  std::filesystem::create_symlink("a.pdb", "r.pdb");'
  'pelmo/planted/planted.cpp@@void w() {
  ::link("a.pdb", "r.pdb");'
  'pelmo/planted/planted.cpp@@void w() {
  ::chmod("r.txt", 0666);'
  'pelmo/planted/planted.cpp@@void w() {
  char name[] = "rXXXXXX";
  const int fd = mkstemp(name);'
  'pelmo/planted/planted.cpp@@void w() {
  ::mkfifo("r.pipe", 0600);'
  'pelmo/planted/planted.cpp@@void w(std::ofstream& out) {
  out.open("r.txt", std::ios::app);'
  'libpelmo/sys/units.cpp@@namespace pelmo {
void another_writer() {
  std::rename("r.txt.part", "r.txt");'
  'pelmo/guinfit/output_file.cpp@@void another_writer() {
  std::ofstream out("r.txt");'
)
failures=0
for case in "${planted[@]}"; do
  file=${case%%@@*}
  lines=${case#*@@}
  mkdir -p "$tree/$(dirname "$file")"
  [ -f "$tree/$file" ] && cp "$tree/$file" "$work/saved"
  printf '%s\n}\n' "$lines" >> "$tree/$file"
  line=$(($(wc -l < "$tree/$file") - 1))
  status=0
  report=$(bash "$check" "$tree" 2>&1 > /dev/null) || status=$?
  if [ "$status" -ne 1 ] || ! grep -q "^$file:$line " <<< "$report"; then
    echo "not caught (status $status): $file: ${lines##*$'\n'}" >&2
    echo "$report" >&2
    failures=$((failures + 1))
  fi
  if [ -f "$work/saved" ]; then mv "$work/saved" "$tree/$file"; else rm "$tree/$file"; fi
done

# Lines that read, take streams by reference, or copy in memory write no file.
mkdir -p "$tree/pelmo/planted"
cat > "$tree/pelmo/planted/planted.cpp" <<'CODE'
// std::rename("a", "b") is not called here; nor is fopen("x", "w").
void r(std::ofstream& out, std::fstream* other, std::vector<int>& a, std::vector<int>& b) {
  std::ifstream in("r.txt");
  std::FILE* f = std::fopen("r.txt", "rb");
  std::fstream g("r.txt", std::ios::in | std::ios::binary);
  std::copy(a.begin(), a.end(), b.begin());
  std::ranges::copy(a, b.begin());
  std::stringstream s(std::ios::in | std::ios::out);
  const int fd = ::open("r.txt", O_RDONLY);
  const bool linked = entries[0].link() == 0 || header->link() == 0;
}
CODE
if ! report=$(bash "$check" "$tree" 2>&1); then
  echo "a reading line was taken for a write:" >&2
  echo "$report" >&2
  failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then exit 1; fi
echo "every planted way to write around the output service was caught (${#planted[@]} cases)"
