// The curve-file readers and the writer of guinfit's data-file library: the numeric-block
// detection shared by the .dat, .fit/.fir and .int readers, column extraction into blocks,
// the pdis .out reader by its marker lines, and the experimental-curve writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data_document.hpp"  // for DataDoc, ReaderCallbacks

namespace pelmo::guinfit {

// The lines of a curve file split at its numeric block.
struct CurveLines {
  std::vector<std::string> header;  // the lines before the data lines
  std::vector<std::string> data;    // the data lines, to the block's end or the file's end
};

// Reads every line of a file (without its line end and a trailing carriage return); none when
// the file cannot be opened or read, with the system's error text in `error`.
std::optional<std::vector<std::string>> read_file_lines(const std::string& file_name,
                                                        std::string& error);
// Finds the numeric block among trimmed, non-empty lines: a run of number lines of one width
// is confirmed at 6 lines and ends at the first other line; without a confirmed run the data
// lines run from the start of the last run opened (the first line if none) to the end.
CurveLines split_at_numeric_block(std::vector<std::string> lines);
// Reads a file, reduces its lines by trimline, drops the empty ones and splits them at the
// numeric block; −1 (with the error text in the document) when the file cannot be read.
int readlines(const std::string& file_name, CurveLines& lines, DataDoc& document);
// Makes one block from columns of the data lines (1-based; a σ column below 1 means none) and
// reports it through the callbacks; 0, or −1 when the run is narrower than a column it needs
// (no block then). An empty run gives 0 and no block; a line without all the columns the block
// reads gives no point.
int readcolumns(const std::vector<std::string>& lines, int x_column, int y_column,
                int sigma_column, const std::optional<std::string>& block_name, double x_factor,
                double y_factor, std::int32_t block_id, const ReaderCallbacks& callbacks,
                DataDoc& document);

// Reads an experimental curve (.dat): parents and sample from the header, block "data", id 1.
int readdat(const std::string& file_name, const ReaderCallbacks& callbacks, DataDoc& document);
// Reads a fit file (.fit, .fir): blocks "data" and "fit", both id 1, by the data width.
int readfit(const std::string& file_name, const ReaderCallbacks& callbacks, DataDoc& document);
// Reads an atomic-model intensity file (.int) of width 5: blocks "final", "atomic",
// "excluded volume" and "hydration shell", all id 1.
int readint(const std::string& file_name, const ReaderCallbacks& callbacks, DataDoc& document);
// Reads the output file of pdis (.out) by its marker lines: run properties, blocks "data" and
// "fit" (id 1), "distance distribution" (id 2), and the real- and reciprocal-space Rg and I(0).
int readout(const std::string& file_name, const ReaderCallbacks& callbacks, DataDoc& document);
// Writes the experimental-curve format: parents line, sample line, then "%14e %14e %14e" per
// point of the first block with id 1; "-" is the standard output; −1 when it cannot be written.
int writedat(const DataDoc& document, const std::string& file_name);

}  // namespace pelmo::guinfit
