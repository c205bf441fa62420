// The result layouts of guinfit: human (six lines), table, csv and ssv, their headers, and the
// layout names the format option knows. xml is named but has no writer.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "guinier_search.hpp"  // for GuinierResult

namespace pelmo::guinfit {

// The four layouts of a result, and xml, which is refused.
enum class Layout { human, table, csv, ssv, xml };

// The layout a format option value names exactly ("csv", "ssv", "table", "xml"), or none.
std::optional<Layout> layout_named(std::string_view value);
// The header line of a layout with its newline; empty for the layouts without one.
std::string layout_header(Layout layout);
// The text of one result in a layout, ending with a newline; empty for xml.
std::string result_text(Layout layout, const std::string& file_name, const GuinierResult& result);
// Writes one result in a layout to the stream.
void writeresult(std::ostream& out, Layout layout, const std::string& file_name,
                 const GuinierResult& result);

}  // namespace pelmo::guinfit
