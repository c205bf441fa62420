// Date and time texts of fastshape's log: yyyy-mm-dd and hh:mm:ss of the local clock.
#pragma once

#include <ctime>
#include <string>

namespace pelmo::fastshape {

// The date of a broken-down time as yyyy-mm-dd.
std::string date_text(const std::tm& when);
// The time of day of a broken-down time as hh:mm:ss.
std::string time_text(const std::tm& when);
// Today's local date as ten characters yyyy-mm-dd.
std::string util_date();
// The local time as eight characters hh:mm:ss.
std::string util_time();

}  // namespace pelmo::fastshape
