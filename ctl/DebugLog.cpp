/*
 * Formats a debug report as one line of tab-separated fields, with the local time in front.
 */
#include "ctl/DebugLog.h"

#include <cstdio>
#include <ctime>

#include "ctl/Commands.h"

namespace dialdeck::ctl {

std::string logTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch() %
                                                                          std::chrono::seconds(1))
                        .count();
    // One thread does the logging: localtime's shared result is read before the next call.
    const std::tm* local = std::localtime(&seconds);
    // A time that cannot be converted still fills its column.
    if (local == nullptr) return "?";
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
    // Writes over strftime's terminator at text + n. Before the epoch the remainder is negative,
    // and adding 1000 keeps it to three digits: -250 prints as .750.
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(ms < 0 ? ms + 1000 : ms));
    return text;
}

std::string debugLogLine(std::string_view time, const session::DebugReport& report) {
    std::string line(time);
    line += '\t';
    line += report.link;
    line += '\t';
    // Path and text are escaped, so a TAB inside them becomes \x09 and cannot add a column. Time
    // and link go in as they are.
    line += report.devicePath.empty() ? std::string("no device yet") : escaped(report.devicePath);
    line += '\t';
    line += escaped(report.text);
    line += '\t';
    line += report.type == link::TDebugType::dtError ? "error" : "information";
    if (report.subError) line += ", inner step";
    return line;
}

std::string debugLogLine(const session::DebugReport& report) {
    return debugLogLine(logTime(std::chrono::system_clock::now()), report);
}

}  // namespace dialdeck::ctl
