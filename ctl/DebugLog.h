#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "session/DebugReport.h"

namespace dialdeck::ctl {

// The local time of a log line, to the millisecond: "2026-12-19 17:45:01.123".
std::string logTime(std::chrono::system_clock::time_point when);

// One debug report of an item as a line of the log (without its line break), its fields
// separated by tabs: the time, the link ("p2k", "modem"), the item's device path (escaped;
// "no device yet" when the item has none), the report's text, and "information" or "error"
// ("error, inner step" for the report of an inner step).
std::string debugLogLine(std::string_view time, const session::DebugReport& report);

// The line of a report now.
std::string debugLogLine(const session::DebugReport& report);

}  // namespace dialdeck::ctl
