// The desk's start values and its current data row.
#include <gtest/gtest.h>

#include <string>

#include "desk_state.hpp"

namespace pelmo::curvedesk {
namespace {

// Nothing is assigned before the checks, so they see the plain default construction. Each value is
// turned into text, which lets numbers, flags and names share one table and one comparison.
TEST(DeskStartValues, EveryFieldAsTheStartTablesGiveIt) {
  const DeskState s;
  struct Case {
    const char* field;
    std::string got, expected;
  };
  // Doubles go through the same conversion on both sides, so 100.0 is compared as "100.000000".
  // Six decimals are kept, and a smaller difference does not show.
  auto text = [](double v) { return std::to_string(v); };
  // Some entries fold several fields into one string. Flags are printed side by side in the order
  // written, so "1100" means the first two are set and the last two are not. Others are added up:
  // 45 is the total of the three detector nend values and 2000 that of the two beam centre
  // coordinates, so such an entry fixes the sum and not its parts. Array indices count from 0,
  // which makes component_weights[9] the tenth.
  const Case cases[] = {
      // The Data processing dialog's state and the Range dialog.
      {"sync", std::to_string(s.sync), "0"},
      {"full range", std::to_string(s.full_range), "0"},
      {"range", std::to_string(s.range_from) + ".." + std::to_string(s.range_to), "1..9999"},
      {"capture flags", std::to_string(s.sync_beg_armed && s.sync_end_armed), "1"},
      {"capture values", std::to_string(s.sync_beg_value) + "," + std::to_string(s.sync_end_value), "1,1"},
      {"plot mode", std::to_string(s.plot_mode), "0"},
      {"range first file", s.range.first_file, "i01"},
      {"range last file", s.range.last_file, ""},
      {"range rows", std::to_string(s.range.first_row) + " " + std::to_string(s.range.units) + " " +
                         std::to_string(s.range.nbeg) + " " + std::to_string(s.range.nend) + " " +
                         std::to_string(s.range.increment),
       "1 1 1 9999 1"},
      // Distance distribution, dialog 106.
      {"pdis input2", s.pdis.input2, "none"},
      {"pdis output", s.pdis.output, "pdis.out"},
      {"pdis input1", s.pdis.input1, ""},
      {"pdis checks", std::to_string(s.pdis.zero_at_rmin) + std::to_string(s.pdis.zero_at_rmax) +
                          std::to_string(s.pdis.display_search) + std::to_string(s.pdis.compute_errors),
       "1100"},
      {"pdis range", std::to_string(s.pdis.nbeg) + ".." + std::to_string(s.pdis.nend), "1..9999"},
      {"pdis job units", std::to_string(s.pdis.job) + " " + std::to_string(s.pdis.units), "0 1"},
      // Two-dimensional detector processing, dialog 107.
      {"mar2d log", s.mar2d.log_file, "mar.log"},
      {"mar2d masks", s.mar2d.mask_file + " " + s.mar2d.shielded_mask_file, "fit2d.msk zero.msk"},
      {"mar2d response", s.mar2d.detector_response, "none"},
      {"mar2d channels", std::to_string(s.mar2d.calibration_channel) + " " +
                             std::to_string(s.mar2d.first_channel) + ".." +
                             std::to_string(s.mar2d.last_channel),
       "3 1..3450"},
      {"mar2d scale", text(s.mar2d.scale_factor), text(10000000.0)},
      {"mar2d beam", text(s.mar2d.beam_centre_x + s.mar2d.beam_centre_y), text(2000.0)},
      {"mar2d checks", std::to_string(s.mar2d.ascii_conversion) + std::to_string(s.mar2d.overwrite_kalep) +
                           std::to_string(s.mar2d.only_new_files),
       "100"},
      // Frame averaging 108, detector response 109.
      {"frames channels", std::to_string(s.frame_average.first_channel) + ".." +
                              std::to_string(s.frame_average.last_channel),
       "1..1024"},
      {"detector output", s.detector.output_file, "m01000.det"},
      {"detector ends", std::to_string(s.detector.nend[0] + s.detector.nend[1] + s.detector.nend[2]), "45"},
      {"detector channels", std::to_string(s.detector.nfirst) + ".." + std::to_string(s.detector.nlast), "1..1024"},
      // Volume fractions 110, bodymix 112, bodyfit 113.
      {"fracfit output", s.fracfit.output_file, "fracfit.fit"},
      {"fracfit weight", text(s.fracfit.molecular_weight), text(100.0)},
      {"fracfit tenth component", text(s.fracfit.component_weights[9]), text(100.0)},
      {"fracfit flags", std::to_string(s.fracfit.plot_data) + std::to_string(s.fracfit.default_values), "11"},
      {"fracfit range", std::to_string(s.fracfit.nbeg) + ".." + std::to_string(s.fracfit.nend), "1..9999"},
      {"bodymix", std::to_string(s.bodymix.units) + " " + text(s.bodymix.fraction), "1 " + text(1.0)},
      {"bodyfit", std::to_string(s.bodyfit.body_type) + " " + std::to_string(s.bodyfit.nend), "0 9999"},
      {"a place record", std::to_string(s.pdis.place.width + s.bodyfit.place.left), "0"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run lists every field that differs, by its
  // label.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.field;
  // Rows are numbered from 1 up to and including slot_rows, and all of them have to start out
  // alike, the result row 13 too.
  for (int number = 1; number <= slot_rows; ++number) {
    const SlotRow& row = s.row(number);
    EXPECT_TRUE(row.file_name.empty() && row.path.empty() && row.nbeg_text.empty()) << number;
    EXPECT_EQ(row.nbeg, 1);
    // 9999 is a start value, not a length read from a file; the plot later cuts nend down to the
    // points the file holds.
    EXPECT_EQ(row.nend, 9999);
    // Agrees with the range above when both ends are counted: 9999 - 1 + 1 = 9999. A row's npts
    // has to follow whenever its nbeg or nend changes.
    EXPECT_EQ(row.npts, 9999);
    EXPECT_EQ(row.units, 1);
    EXPECT_EQ(row.conc, 1.0);
    EXPECT_EQ(row.multiplier, 1.0);
    EXPECT_FALSE(row.active);
  }
}

// A row counts only if it is active and the text chosen by the key is not blank. Row 13 is looked
// at before the others, and among those the lower number wins.
TEST(DeskCurrentRow, RowsByKeyTextAndActiveFlag) {
  // Only the rows listed are filled; the rest keep their start values and are therefore inactive.
  struct Setup {
    int row;
    const char* name;
    const char* path;
    bool active;
  };
  struct Case {
    const char* what;
    std::vector<Setup> rows;
    // Chooses which text must be filled. With row 2 named but without a path and row 5 complete,
    // the path key gives 5 and the name key gives 2.
    RowKey key;
    // Empty when no row qualifies, so a caller has to test the result before using it as a row
    // number.
    std::optional<int> expected;
  } cases[] = {
      {"right after start-up no row is current", {}, RowKey::file_name, std::nullopt},
      {"a result row with a name but off is skipped", {{13, "res.dat", "/r/res.dat", false}, {7, "b.dat", "/b.dat", true}},
       RowKey::file_name, 7},
      {"an active row 3 wins over an active row 7", {{7, "b.dat", "/b.dat", true}, {3, "a.dat", "/a.dat", true}},
       RowKey::file_name, 3},
      {"the active result row comes first", {{3, "a.dat", "/a.dat", true}, {13, "res.dat", "/res.dat", true}},
       RowKey::path, 13},
      {"a blank path with a name set takes the next row",
       {{2, "a.dat", "", true}, {5, "b.dat", "/b.dat", true}}, RowKey::path, 5},
      {"by name the same row 2 counts", {{2, "a.dat", "", true}, {5, "b.dat", "/b.dat", true}},
       RowKey::file_name, 2},
      {"an all-blank name counts as none", {{4, "   ", "/x.dat", true}}, RowKey::file_name, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new state for each case, since an active row left over from the case before could win the
    // search.
    DeskState state;
    // Rows are filled in the order listed, which need not be ascending: one case sets row 7 before
    // row 3 and still expects 3, so the row number decides and not the order of filling.
    for (const Setup& s : c.rows) {
      state.row(s.row).file_name = s.name;
      state.row(s.row).path = s.path;
      state.row(s.row).active = s.active;
    }
    EXPECT_EQ(current_data_row(state, c.key), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace pelmo::curvedesk
