// A debug report as a line of the log.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "ctl/DebugLog.h"

namespace dialdeck::ctl {
namespace {

using link::TDebugType;
using session::DebugReport;

// Checks the text debugLogLine makes of a report and the time stamp logTime makes of a clock
// reading. Each case pairs a report with the whole line expected, which fixes the order of the
// fields and the tabs between them. An empty device path and the inner-step flag have cases of
// their own, since both change the wording.
TEST(DebugLogTest, EachReportIsOneLineOfTabSeparatedFields) {
    struct Case {
        DebugReport report;
        std::string line;
    } cases[] = {
        {{"p2k", "usb:001:005:8", "Open Phone", TDebugType::dtInformation, false},
         "T\tp2k\tusb:001:005:8\tOpen Phone\tinformation"},
        {{"p2k", "usb:001:005:8", "Key Down Failed", TDebugType::dtError, false},
         "T\tp2k\tusb:001:005:8\tKey Down Failed\terror"},
        {{"modem", "/dev/ttyACM0", "Phone Write Data Failed", TDebugType::dtError, true},
         "T\tmodem\t/dev/ttyACM0\tPhone Write Data Failed\terror, inner step"},
        {{"modem", "", "Open Phone Failed", TDebugType::dtError, false},
         "T\tmodem\tno device yet\tOpen Phone Failed\terror"},
        // A device's path is outside text: a tab or an escape in it cannot forge a field.
        {{"modem", "/dev/tty\t\x1b[2J", "Open Phone", TDebugType::dtInformation, false},
         "T\tmodem\t/dev/tty\\x09\\x1b[2J\tOpen Phone\tinformation"},
    };
    // The time is passed in as ready text, so a plain "T" keeps the expected lines constant.
    for (const auto& c : cases) EXPECT_EQ(debugLogLine("T", c.report), c.line);
}

TEST(DebugLogTest, TheTimeIsLocalToTheMillisecond) {
    // A year after the epoch is 1971-01-01 00:00 UTC, so no time zone's offset takes the time
    // below zero.
    const auto when =
        std::chrono::system_clock::from_time_t(86400 * 365) + std::chrono::milliseconds(7);
    // Only the milliseconds are compared by value, because date and hour depend on the machine's
    // time zone; 7 must be padded to 007.
    EXPECT_TRUE(
        std::regex_match(logTime(when), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.007)")))
        << logTime(when);
}

}  // namespace
}  // namespace dialdeck::ctl
