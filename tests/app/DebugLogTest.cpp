// The window's debug reports as the log writes them: an open, a failed press, a switch.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MemoryTextFiles.h"
#include "ctl/DebugLog.h"

namespace dialdeck::app {
namespace {

using sim::PhoneMode;
using testing::FormFixture;

// The lines outlive the window, which still reports as it goes (the links close their items).
struct RecordedLines {
    std::vector<std::string> lines;
};

class DebugLogTest : public ::testing::Test, protected RecordedLines, public FormFixture {
  protected:
    session::DebugSink recorder() {
        return [this](const session::DebugReport& report) {
            lines.push_back(ctl::debugLogLine("T", report));
        };
    }
};

TEST_F(DebugLogTest, AnOpenAFailedPressAndASwitchFromTheStartOn) {
    sim::VirtualPhone& phone = bus.plugPhone(PhoneMode::P2K);
    makeFormWithoutPhone(recorder());
    const std::string path = phone.p2kPath();
    EXPECT_EQ(lines, std::vector<std::string>{"T\tp2k\t" + path + "\tOpen Phone\tinformation"});

    lines.clear();
    phone.inject(sim::Fault::WaitFails);
    form->clickAction(phonekeys::KeyIndex{5});
    EXPECT_EQ(lines, (std::vector<std::string>{"T\tp2k\t" + path + "\tKey Down Failed\terror",
                                               "T\tp2k\t" + path + "\tClose Phone\tinformation"}));

    lines.clear();
    const std::string port = bus.plugPhone(PhoneMode::Modem).modemPath();
    bus.dispatchNotices();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "T\tmodem\t" + port + "\tPhone Switch\tinformation"),
        lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "T\tmodem\t" + port + "\tPhone Write Data\tinformation, inner step"),
              lines.end());
}

}  // namespace
}  // namespace dialdeck::app
