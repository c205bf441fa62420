// The data document: appends, walks with cursors, and the choice of reader and writer by the
// file's extension. The readers themselves are in curve_readers.cpp and pdis_out_reader.cpp.
#include "data_document.hpp"

#include <cctype>

#include "curve_readers.hpp"  // for readdat, readfit, readint, readout, writedat

namespace pelmo::guinfit {
namespace {

// The lower-cased extension that chooses a reader or writer; empty when there is none.
std::string extension_for(std::string_view file_name, std::optional<std::string_view> format) {
  std::string extension;
  // An empty format counts as none given. A format is compared without removing a dot, so "DAT"
  // chooses the .dat routines while ".dat" matches nothing.
  if (format && !format->empty()) {
    extension = std::string(*format);
  } else {
    if (file_name == "-") return {};
    // The search covers the whole path: "run.2/curve" gives "2/curve", which matches no reader,
    // and "a.b.DAT" gives "dat".
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos) return {};
    extension = std::string(file_name.substr(dot + 1));
  }
  // Through unsigned char, because tolower is undefined for the negative values a plain char may
  // hold.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// The readers must report a block before its points, since addpoint has no block argument and
// relies on the cursor addblock leaves.
ReaderCallbacks document_callbacks() {
  ReaderCallbacks callbacks;
  callbacks.property = addproperty;
  callbacks.block = addblock;
  callbacks.point = addpoint;
  return callbacks;
}

}  // namespace

std::unique_ptr<DataDoc> doccreate() { return std::make_unique<DataDoc>(); }

// Takes the caller's own pointer, which is null afterwards, so a repeated call does nothing.
void docfree(std::unique_ptr<DataDoc>& document) { document.reset(); }

int docload(DataDoc& document, const std::string& file_name,
            std::optional<std::string_view> format) {
  // Only the name and the error text are replaced. Properties and blocks already present stay, and
  // the reader appends behind them.
  document.name = file_name;
  document.load_error.clear();
  const CurveReader reader = readerbyext(file_name, format);
  if (reader == nullptr) {
    document.load_error = "unknown file type (expected .dat, .fit, .fir, .int or .out)";
    return -1;
  }
  // A result of 0 does not promise a block: readdat, for one, also gives 0 when the data width is
  // none it knows.
  return reader(file_name, document_callbacks(), document);
}

int docsave(const DataDoc& document, const std::string& file_name,
            std::optional<std::string_view> format) {
  // "-" has no extension, so writing to standard output needs the format "dat".
  const CurveWriter writer = writerbyext(file_name, format);
  if (writer == nullptr) return -1;
  return writer(document, file_name);
}

void addproperty(const std::string& key, const std::string& value, DataDoc& document) {
  add_property(document, key, value);
}

void addblock(const std::optional<std::string>& name, std::int32_t id, DataDoc& document) {
  add_block(document, name, id);
}

void addpoint(DataDoc& document, double s, double intensity, double sigma) {
  // A point without a current block is dropped. The cursor is shared with the block walks, so a
  // walk made between two points changes which block receives the next one.
  if (document.block_cursor >= document.blocks.size()) return;
  add_point(document.blocks[document.block_cursor], s, intensity, sigma);
}

DocProperty& add_property(DataDoc& document, const std::string& key, const std::string& value) {
  document.properties.push_back({key, value});
  // Ends a property walk in progress: next_property gives null until first_property starts again.
  document.property_cursor = no_cursor;
  return document.properties.back();
}

DataBlock& add_block(DataDoc& document, const std::optional<std::string>& name, std::int32_t id) {
  DataBlock& block = document.blocks.emplace_back();
  block.name = name;
  block.id = id;
  // Makes the new block the target of addpoint; a block walk in progress therefore finds nothing
  // further.
  document.block_cursor = document.blocks.size() - 1;
  return block;
}

DocPoint& add_point(DataBlock& block, double s, double intensity, double sigma) {
  // Unlike the other two appends this leaves the cursor alone, so a point walk still in progress
  // also reaches the new point.
  return block.points.emplace_back(DocPoint{s, intensity, sigma});
}

std::size_t property_count(const DataDoc& document) { return document.properties.size(); }

std::size_t block_count(const DataDoc& document) { return document.blocks.size(); }

const DocProperty* first_property(DataDoc& document) {
  document.property_cursor = 0;
  return document.properties.empty() ? nullptr : &document.properties[0];
}

const DocProperty* next_property(DataDoc& document) {
  // Tested before the increment, so that a finished walk stays finished instead of stepping on
  // from the end mark.
  if (document.property_cursor == no_cursor) return nullptr;
  if (++document.property_cursor >= document.properties.size()) {
    document.property_cursor = no_cursor;
    return nullptr;
  }
  return &document.properties[document.property_cursor];
}

const DocProperty* first_property_with_key(DataDoc& document, std::string_view key) {
  for (const DocProperty* p = first_property(document); p; p = next_property(document)) {
    if (p->key == key) return p;
  }
  return nullptr;
}

// Resumes behind the cursor. With the keys parent, sample-code, parent, the first search stops at
// index 0, this one at index 2, and another call gives null.
const DocProperty* next_property_with_key(DataDoc& document, std::string_view key) {
  for (const DocProperty* p = next_property(document); p; p = next_property(document)) {
    if (p->key == key) return p;
  }
  return nullptr;
}

DataBlock* first_block(DataDoc& document) {
  document.block_cursor = 0;
  if (document.blocks.empty()) {
    document.block_cursor = no_cursor;
    return nullptr;
  }
  return &document.blocks[0];
}

DataBlock* next_block(DataDoc& document) {
  if (document.block_cursor == no_cursor) return nullptr;
  if (++document.block_cursor >= document.blocks.size()) {
    document.block_cursor = no_cursor;
    return nullptr;
  }
  return &document.blocks[document.block_cursor];
}

// The cursor stays on the block found, so next_block_with_id continues from there: after readfit,
// id 1 gives "data" here and "fit" next.
DataBlock* docblock(DataDoc& document, std::int32_t id) {
  for (DataBlock* b = first_block(document); b; b = next_block(document)) {
    if (b->id == id) return b;
  }
  return nullptr;
}

DataBlock* next_block_with_id(DataDoc& document, std::int32_t id) {
  for (DataBlock* b = next_block(document); b; b = next_block(document)) {
    if (b->id == id) return b;
  }
  return nullptr;
}

// An unnamed block and a null pointer give the same empty result.
std::optional<std::string> block_name(const DataBlock* block) {
  return block ? block->name : std::nullopt;
}

std::int32_t block_id(const DataBlock* block) { return block ? block->id : -1; }

std::size_t point_count(const DataBlock* block) { return block ? block->points.size() : 0; }

// Each block has its own point cursor, so points of two blocks can be walked side by side.
const DocPoint* first_point(DataBlock& block) {
  block.cursor = 0;
  return block.points.empty() ? nullptr : &block.points[0];
}

const DocPoint* next_point(DataBlock& block) {
  if (block.cursor == no_cursor || ++block.cursor >= block.points.size()) {
    block.cursor = no_cursor;
    return nullptr;
  }
  return &block.points[block.cursor];
}

CurveReader readerbyext(std::string_view file_name, std::optional<std::string_view> format) {
  const std::string extension = extension_for(file_name, format);
  if (extension == "dat") return readdat;
  if (extension == "fit" || extension == "fir") return readfit;
  if (extension == "int") return readint;
  if (extension == "out") return readout;
  return nullptr;
}

CurveWriter writerbyext(std::string_view file_name, std::optional<std::string_view> format) {
  // With the format "dat" a name such as "x.fit" is accepted too, and the curve format is written
  // under it.
  return extension_for(file_name, format) == "dat" ? writedat : nullptr;
}

}  // namespace pelmo::guinfit
