// The reader of the storage file's data sets, which RECOVER uses: the blocks of one data set
// found by its marker and their tags, each count checked before anything is stored with it.
#pragma once

#include <string_view>

#include "quarn/data_set.hpp"

namespace pelmo::quarn {

// How a data set was read.
enum class StorageRead { read, failed, no_variables };

// Reads the data set of the marker from the storage file open on the unit: the short form
// (starting point, scaling, fixing, bounds; nVar must be defined and equal) or the whole data
// set with its three file names. A dimension outside 1..128 or a status vector that disagrees
// with it is refused before it is stored; items read before a failure stay changed.
StorageRead read_data_set(DataSet& data, int unit, std::string_view marker, bool short_form);

}  // namespace pelmo::quarn
