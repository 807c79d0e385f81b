#pragma once
// Calendar texts of UTC time. The formatting library turns a system-clock
// time into the machine's local time, so time stamps that say "Z" are built
// from the UTC calendar here instead.

#include <chrono>
#include <string>

namespace zarvo {

// "2025-03-07T21:30:10"
std::string utc_date_time_text(std::chrono::sys_seconds when);
// "2025-03-07"
std::string utc_date_text(std::chrono::sys_days day);

}  // namespace zarvo
