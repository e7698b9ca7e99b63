// doctor's own findings on the virtual bus, after those the system gives.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ctl/Doctor.h"
#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"

namespace dialdeck::ctl {
namespace {

using platform::Finding;
using sim::PhoneMode;

// Runs doctor against a virtual bus and compares its printed findings and its exit status. Each
// call of run makes a new PhoneSession on the same bus, so phones plugged in earlier in a test are
// met again by the next run. A test calls run first and reads status afterwards, which holds the
// result of the latest run.
class DoctorTest : public ::testing::Test {
  protected:
    // Returns one element for each line printed, so a raw line break inside a finding would show
    // up as an extra element.
    std::vector<std::string> run(const std::vector<Finding>& system = {}) {
        std::ostringstream out, err;
        session::PhoneSession phones(bus);
        status = doctor(phones, system, {out, err});
        EXPECT_EQ(err.str(), "");
        std::vector<std::string> result;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }

    sim::ManualClock clock{1000};
    sim::VirtualBus bus{clock};
    int status = -1;
};

TEST_F(DoctorTest, ReadyOnlyWhenAPhoneInP2KModeOpens) {
    EXPECT_EQ(run(), std::vector<std::string>{"fail no phone found, in P2K mode or as a modem"});
    EXPECT_EQ(status, kExitFailure);

    sim::VirtualPhone& modem = bus.plugPhone(PhoneMode::Modem);
    EXPECT_EQ(run(), std::vector<std::string>{
                         "warn phone " + modem.usbId() + " (" + modem.modemPath() +
                         ") is in modem mode: 'dialdeckctl switch' or Dialdeck's window switches "
                         "it to P2K mode"});
    EXPECT_EQ(status, kExitFailure);

    // The modem stays plugged in, yet the finding on the P2K phone is expected ahead of it, at
    // index 0.
    sim::VirtualPhone& phone = bus.plugPhone(PhoneMode::P2K);
    phone.inject(sim::Fault::OpenFails);
    EXPECT_EQ(run()[0], "fail phone " + phone.p2kId() + " (" + phone.p2kPath() +
                            ") is in P2K mode but does not open");
    EXPECT_EQ(status, kExitFailure);

    // Nothing is plugged again or cleared here: the injected fault was used up by the run before,
    // so the same phone now opens.
    const auto lines = run();
    EXPECT_EQ(lines[0], "ok   phone " + phone.p2kId() + " (" + phone.p2kPath() +
                            ") is open and ready to take keys");
    EXPECT_TRUE(lines[1].starts_with("ok   phone " + modem.usbId()));  // no longer a warning
    EXPECT_EQ(status, kExitOk);
}

TEST_F(DoctorTest, TheSystemsFindingsComeFirstEscapedAndDoNotDecide) {
    bus.plugPhone(PhoneMode::P2K);
    // The third line is doctor's own, on the phone. That phone opens, so the status is kExitOk in
    // spite of the system's Fail.
    const auto lines = run({{Finding::Level::Fail, "1-1: no rule\x1b[2J"},
                            {Finding::Level::Warn, "held by \"minicom\"\n"}});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "fail 1-1: no rule\\x1b[2J");
    EXPECT_EQ(lines[1], "warn held by \"minicom\"\\x0a");
    EXPECT_EQ(status, kExitOk);
}

}  // namespace
}  // namespace dialdeck::ctl
