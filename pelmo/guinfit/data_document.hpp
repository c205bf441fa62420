// The data document of guinfit's data-file library: text properties and named, numbered blocks
// of (s, I, σ) points read from one curve file, the callback table through which the readers
// fill it, the walking operations, and the choice of reader and writer by file extension.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::guinfit {

// Cursor value of a list that is not being walked.
inline constexpr std::size_t no_cursor = static_cast<std::size_t>(-1);

// One point of a block (docpoint); sigma is 0 when the file has no error column.
struct DocPoint {
  double s = 0;
  double intensity = 0;
  double sigma = 0;
};

// One text property (docproperty); a key may occur several times, in reading order.
struct DocProperty {
  std::string key;
  std::string value;
};

// One block of points (datablock); ids need not be unique within a document.
struct DataBlock {
  std::optional<std::string> name;
  std::int32_t id = 0;
  std::vector<DocPoint> points;
  std::size_t cursor = no_cursor;  // the point last given by first_point or next_point
};

// The document (datadoc): owns every text, block and point in it.
struct DataDoc {
  std::string name;  // the file name given to docload
  std::vector<DocProperty> properties;
  std::size_t property_cursor = no_cursor;
  std::deque<DataBlock> blocks;          // a deque keeps block addresses stable while appending
  std::size_t block_cursor = no_cursor;  // also the current block of addpoint
  // Why the last load failed (the system's error text), empty after a successful load.
  std::string load_error;
};

// The reader's callback table (readercallbacks): property, block and point, in this order. A
// reader that finds no property operation reports no properties.
struct ReaderCallbacks {
  std::function<void(const std::string& key, const std::string& value, DataDoc&)> property;
  std::function<void(const std::optional<std::string>& name, std::int32_t id, DataDoc&)> block;
  std::function<void(DataDoc&, double s, double intensity, double sigma)> point;
};

// A reader: (file name, callbacks, document) → 0, or −1 when the file cannot be read.
using CurveReader = int (*)(const std::string&, const ReaderCallbacks&, DataDoc&);
// A writer: (document, file name) → 0, or −1 when the file cannot be written.
using CurveWriter = int (*)(const DataDoc&, const std::string&);

// An empty document with counts 0.
std::unique_ptr<DataDoc> doccreate();
// Frees the document and everything in it, and empties the slot.
void docfree(std::unique_ptr<DataDoc>& document);
// Sets the name and loads the file with the reader of its extension (or of `format` when that
// is given and not empty); −1 when there is no reader, else the reader's status.
int docload(DataDoc& document, const std::string& file_name,
            std::optional<std::string_view> format = std::nullopt);
// Writes the document with the writer of the extension; −1 when there is none, else its status.
int docsave(const DataDoc& document, const std::string& file_name,
            std::optional<std::string_view> format = std::nullopt);

// Appends a property and clears the property cursor (the property callback of docload).
void addproperty(const std::string& key, const std::string& value, DataDoc& document);
// Appends an empty block and makes it current (the block callback of docload).
void addblock(const std::optional<std::string>& name, std::int32_t id, DataDoc& document);
// Appends a point to the current block; without a current block nothing happens.
void addpoint(DataDoc& document, double s, double intensity, double sigma);
// Appends a property for library users and returns it.
DocProperty& add_property(DataDoc& document, const std::string& key, const std::string& value);
// Appends an empty block for library users and returns it (it becomes current).
DataBlock& add_block(DataDoc& document, const std::optional<std::string>& name, std::int32_t id);
// Appends a point to the given block and returns it.
DocPoint& add_point(DataBlock& block, double s, double intensity, double sigma);

// Number of properties of the document.
std::size_t property_count(const DataDoc& document);
// Number of blocks of the document.
std::size_t block_count(const DataDoc& document);
// Starts the property walk: the first property, or none.
const DocProperty* first_property(DataDoc& document);
// The property after the cursor, or none.
const DocProperty* next_property(DataDoc& document);
// Starts a walk of the properties with this key (exact, case-sensitive): the first, or none.
const DocProperty* first_property_with_key(DataDoc& document, std::string_view key);
// The next property with this key after the cursor, or none.
const DocProperty* next_property_with_key(DataDoc& document, std::string_view key);
// Starts the block walk: the first block, or none.
DataBlock* first_block(DataDoc& document);
// The block after the cursor, or none.
DataBlock* next_block(DataDoc& document);
// The first block with this id (starting a walk by id), or none.
DataBlock* docblock(DataDoc& document, std::int32_t id);
// The next block with this id after the cursor, or none.
DataBlock* next_block_with_id(DataDoc& document, std::int32_t id);
// Name of a block; none for no block or an unnamed one.
std::optional<std::string> block_name(const DataBlock* block);
// Id of a block, −1 for no block.
std::int32_t block_id(const DataBlock* block);
// Point count of a block, 0 for no block.
std::size_t point_count(const DataBlock* block);
// Starts the point walk of a block: its first point, or none.
const DocPoint* first_point(DataBlock& block);
// The point after the block's cursor, or none.
const DocPoint* next_point(DataBlock& block);

// The reader for a file: by `format` when given and not empty, else by the text after the last
// "." of the name (the name "-" and a name without "." have none); lower-cased, exact match of
// "dat", "fit", "fir", "int" or "out"; none otherwise.
CurveReader readerbyext(std::string_view file_name, std::optional<std::string_view> format);
// The writer for a file, by the same rules; only "dat" has one.
CurveWriter writerbyext(std::string_view file_name, std::optional<std::string_view> format);

}  // namespace pelmo::guinfit
